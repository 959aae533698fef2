// Axis configuration and the channel defaults written at start-up.
#ifndef SENSOR_SENSOR_CFG_H_
#define SENSOR_SENSOR_CFG_H_

void set_cfg_axis(void);

#endif  // SENSOR_SENSOR_CFG_H_

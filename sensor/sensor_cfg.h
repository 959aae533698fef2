// Axis configuration and the channel defaults written at start-up.
#ifndef SENSOR_SENSOR_CFG_H_
#define SENSOR_SENSOR_CFG_H_

inline constexpr const char kAxisCfgPath[] = "/system/etc/sensor/tilmon_cfg_axis";

// Reads the placement indexes from tilmon_cfg_axis ("place_a=N",
// "place_m=N" lines), then writes the channel defaults.
void set_cfg_axis(void);

#endif  // SENSOR_SENSOR_CFG_H_

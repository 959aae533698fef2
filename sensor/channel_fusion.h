// The SP_FUSION provider's handlers and the channels' get-data handlers.
#ifndef SENSOR_CHANNEL_FUSION_H_
#define SENSOR_CHANNEL_FUSION_H_

#include <stdint.h>

#include "sensor/sensor_provider.h"

// Declares the handlers through which a sensor provider enables channels, sets intervals, runs a
// cycle and exchanges hardware dependencies, plus get-data handlers for acc, mag and ori that
// share one signature. Channels are passed by pointer, so a forward declaration is enough.
struct channel_rec;

int fusion_init(provider_rec* provider);
int fusion_on_ch_enabled(channel_rec* channel, int on);
int fusion_set_interval(channel_rec* channel, int interval);
void fusion_on_cycle(uint32_t tick_ms);
int fusion_calc_interval(void);
void fusion_get_hw_deps(int16_t* out);
void fusion_on_hw_deps_changed(int16_t mask);

int fusion_get_data_acc(sensor_sample* samples, int room, int record_size);
int fusion_get_data_mag(sensor_sample* samples, int room, int record_size);
int fusion_get_data_ori(sensor_sample* samples, int room, int record_size);

int fusion_channel_num(void);

#endif  // SENSOR_CHANNEL_FUSION_H_

// The fusion adapter: virtual-sensor records, use counts, the tag records
// that switch the library's paths and calibrations, data-rate arbitration,
// the per-cycle chip reads and step, and the output getters.
#ifndef SENSOR_ALGO_ADAPTER_VLT_H_
#define SENSOR_ALGO_ADAPTER_VLT_H_

#include <pthread.h>
#include <stdint.h>

#include "sensor/sensor_provider.h"

struct hw_rec;

inline constexpr int kRateIndexCount = 8;
// Interval of each rate index in milliseconds.
inline constexpr int kRateIntervalMs[kRateIndexCount] = {1000, 200, 100, 50, 40, 20, 10, 5};
// kxacc1 bandwidth key of each accelerometer rate index.
inline constexpr int kAccBandwidthKey[kRateIndexCount] = {0, 0, 0, 1, 1, 2, 3, 4};

// One per sensor type 1 (acceleration), 2 (magnetic field), 3 (orientation).
struct vsensor_rec {
  int32_t type;
  uint32_t enabled : 1;
  uint32_t bypass : 1;
  uint32_t acc_idx : 8;
  uint32_t mag_idx : 8;
  uint32_t third_idx : 8;
  uint32_t : 6;
  uint8_t acc_min, acc_max;
  uint8_t mag_min, mag_max;
  uint8_t third_min, third_max;
};

inline constexpr int kVsensorCount = 3;
extern vsensor_rec g_vsensors[kVsensorCount];

// The record of a channel handle (1-3), else null.
vsensor_rec* vsensor_by_handle(int handle);

struct algo_sensor_rec {
  const char* name;
  char tag[5];
  uint8_t mode : 3;
  uint8_t ref : 5;
  void (*mode_switch)(algo_sensor_rec* rec, int on);
};

struct algo_adapter_state {
  int32_t acc_users;  // never below 0, under the mutex
  int32_t mag_users;
  int acc_idx;        // arbitrated rate indexes
  int mag_idx;
  int third_idx;
  int16_t hw_deps;    // the last mask handed over
  hw_rec* acc_hw;
  hw_rec* mag_hw;
  int64_t acc_last_ms;
  int64_t mag_last_ms;
  int16_t acc_sample[3];
  int16_t mag_sample[3];
  int rate_hz[kRateIndexCount];
  pthread_mutex_t mutex;
};

extern algo_adapter_state g_algo;

algo_sensor_rec* algo_sensor_by_tag(const char* tag);
void algo_sensor_ref(algo_sensor_rec* rec, int on);
void algo_acc_mode_switch(algo_sensor_rec* rec, int on);
void algo_mag_mode_switch(algo_sensor_rec* rec, int on);
void algo_cmp_mode_switch(algo_sensor_rec* rec, int on);
void algo_use_count_update(int type, int on);

int algo_adapter_init(void);
void algo_on_sensor_enabled(vsensor_rec* rec, int on);
void algo_on_interval_changed(vsensor_rec* rec, int* interval);
void fusion_arbitrate_dr(void);
void algo_apply_rates(void);
int algo_calc_interval(void);
void algo_get_hw_deps(int16_t* out);
void algo_on_hw_deps_changed(int16_t mask);
void algo_on_cycle(uint32_t now_ms);

void algo_get_acc(sensor_sample* sample);
void algo_get_mag(sensor_sample* sample);
// 1 when the sample is filled, 0 while the library has no orientation yet.
int algo_get_orientation(sensor_sample* sample);

#endif  // SENSOR_ALGO_ADAPTER_VLT_H_

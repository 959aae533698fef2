/*
 * Turns enable and interval requests of the virtual sensors into library modes, data rates and
 * chip reads. Enabling a sensor raises the references of the tag records it needs; the first and
 * last reference switch a path and load or save its calibration. Rate indexes are then clamped,
 * arbitrated to the fastest enabled sensor and sent to the library. The use counts yield a chip
 * mask that comes back through algo_on_hw_deps_changed and decides what algo_on_cycle reads.
 * algo_adapter_init has to run first, as it fills the limits and the rate table.
 */
#include "sensor/algo_adapter_vlt.h"

#include <cstring>

#include "sensor/algo_init_vlt.h"
#include "sensor/fusion/fusion_lib.h"
#include "sensor/hw_cntl.h"
#include "sensor/trace.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "algo_adapter_vlt"

namespace {

// acc_rec, mag_rec and cmp_rec pick these entries by position, so the order must not change. A tag
// is four characters, the length algo_sensor_by_tag compares.
algo_sensor_rec g_algo_sensors[3] = {
    {"ACC", "_acc", 0, 0, algo_acc_mode_switch},
    {"MAG", "_mag", 0, 0, algo_mag_mode_switch},
    {"CMP", "_cmp", 0, 0, algo_cmp_mode_switch},
};

algo_sensor_rec& acc_rec() { return g_algo_sensors[0]; }
algo_sensor_rec& mag_rec() { return g_algo_sensors[1]; }
algo_sensor_rec& cmp_rec() { return g_algo_sensors[2]; }

struct rate_limits {
  uint8_t acc_min, acc_max, mag_min, mag_max, third_min, third_max;
};
// Rows match g_vsensors by position. Indexes 1 to 6 mean 200 down to 10 ms, and 2 to 5 mean 100
// down to 20 ms; the magnetometer is pinned to index 2, 100 ms. A 0, 0 pair holds an unused index
// at 0.
constexpr rate_limits kLimits[kVsensorCount] = {
    {1, 6, 0, 0, 0, 0},
    {0, 0, 2, 2, 0, 0},
    {2, 5, 2, 2, 0, 0},
};

uint32_t clamp_index(uint32_t v, uint8_t lo, uint8_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

void clamp_indexes(vsensor_rec* r) {
  r->acc_idx = clamp_index(r->acc_idx, r->acc_min, r->acc_max) & 0xFF;
  r->mag_idx = clamp_index(r->mag_idx, r->mag_min, r->mag_max) & 0xFF;
  r->third_idx = clamp_index(r->third_idx, r->third_min, r->third_max) & 0xFF;
}

// kxacc1 follows the arbitrated accelerometer rate.
void apply_acc_chip_rate(void) {
  // The cast relies on acc_hw pointing at a hw_acc_rec that begins with its hw_rec.
  auto* acc = reinterpret_cast<hw_acc_rec*>(g_algo.acc_hw);
  if (acc == nullptr) return;
  int idx = g_algo.acc_idx;
  // Either callback may be absent. Index 5, for example, sets bandwidth key 2 and an interval of
  // 20 ms.
  if (acc->set_bandwidth != nullptr) acc->set_bandwidth(kAccBandwidthKey[idx]);
  if (acc->hw.set_interval != nullptr) acc->hw.set_interval(kRateIntervalMs[idx]);
}

// Reads a chip when its interval has passed; keeps the last good sample.
void read_when_due(hw_rec* hw, int idx, uint32_t now, int64_t* last, int16_t sample[3]) {
  int64_t t = now;
  // If the clock stands still or runs backwards, the reference time moves to now and the read
  // waits for a later cycle.
  if (*last >= t) {
    *last = t;
    return;
  }
  // Allows a read 1 ms early. With a 100 ms interval and a last read at 1000, time 1098 gives -2
  // and returns, while 1099 gives -1 and reads.
  if (t - *last - kRateIntervalMs[idx] < -1) return;
  if (hw != nullptr && hw->read != nullptr) {
    int32_t v[3];
    // A failed read leaves the old sample, yet the time below still advances, so the next try
    // comes a full interval later.
    if (hw->read(v) == 0) {
      for (int i = 0; i < 3; ++i) sample[i] = static_cast<int16_t>(v[i]);
    }
  }
  *last = t;
}

}  // namespace

algo_adapter_state g_algo = {0, 0, 0, 0, 0, 0, nullptr, nullptr, -200, -200, {0, 0, 0},
                             {0, 0, 0}, {0}, PTHREAD_MUTEX_INITIALIZER};

algo_sensor_rec* algo_sensor_by_tag(const char* tag) {
  for (algo_sensor_rec& r : g_algo_sensors) {
    if (std::strncmp(r.tag, tag, 4) == 0) return &r;
  }
  return nullptr;
}

// Sensors share a path by counting: with types 1 and 3 on, "_acc" stands at 2, and switching one
// off keeps the path running. A null record or an off at count 0 has no effect.
void algo_sensor_ref(algo_sensor_rec* rec, int on) {
  if (rec == nullptr) return;
  if (on) {
    unsigned was = rec->ref;
    // Stops at 31, the largest value of the 5-bit field, instead of wrapping to 0.
    if (was < 31) rec->ref = (was + 1) & 0x1F;
    if (was == 0) rec->mode_switch(rec, 1);
  } else {
    if (rec->ref == 1) rec->mode_switch(rec, 0);
    if (rec->ref > 0) rec->ref = (rec->ref - 1) & 0x1F;
  }
}

// The stored mode is what algo_apply_rates and algo_calc_interval test. On the way off, the
// profile is saved before the library's modes drop to 0.
void algo_acc_mode_switch(algo_sensor_rec* rec, int on) {
  rec->mode = on & 7;
  if (on) {
    fusion_lib_set_acc_mode(2);
    fusion_lib_set_acc_calib_mode(2);
    algo_load_calib_profile('a');
  } else {
    algo_save_calib_profile('a');
    fusion_lib_set_acc_mode(0);
    fusion_lib_set_acc_calib_mode(0);
  }
}

void algo_mag_mode_switch(algo_sensor_rec* rec, int on) {
  rec->mode = on & 7;
  if (on) {
    fusion_lib_set_mag_mode(2);
    fusion_lib_set_mag_calib_mode(2);
    algo_load_calib_profile('m');
  } else {
    algo_save_calib_profile('m');
    fusion_lib_set_mag_mode(0);
    fusion_lib_set_mag_calib_mode(0);
  }
}

// Handles just the off side; the compass is turned on by algo_apply_rates once this mode is set.
void algo_cmp_mode_switch(algo_sensor_rec* rec, int on) {
  rec->mode = on & 7;
  if (!on) fusion_lib_enable_compass(0);
}

void algo_use_count_update(int type, int on) {
  pthread_mutex_lock(&g_algo.mutex);
  auto update = [on](int32_t& count) {
    if (on) {
      ++count;
    } else if (count > 0) {
      --count;
    }
  };
  // Type 3 needs both chips and so counts as a user of each.
  if (type == 1 || type == 3) update(g_algo.acc_users);
  if (type == 2 || type == 3) update(g_algo.mag_users);
  pthread_mutex_unlock(&g_algo.mutex);
}

int algo_adapter_init(void) {
  // Gives 1, 5, 10, 20, 25, 50, 100 and 200 Hz, the rising order that the search in
  // algo_on_interval_changed depends on.
  for (int i = 0; i < kRateIndexCount; ++i) g_algo.rate_hz[i] = 1000 / kRateIntervalMs[i];
  for (algo_sensor_rec& r : g_algo_sensors) {
    r.mode = 0;
    r.ref = 0;
    // Switching off from a cleared state also saves both profiles and disables the compass, so the
    // library and the profile descriptors must be ready by now.
    r.mode_switch(&r, 0);
  }
  for (int i = 0; i < kVsensorCount; ++i) {
    vsensor_rec& v = g_vsensors[i];
    v.acc_min = kLimits[i].acc_min;
    v.acc_max = kLimits[i].acc_max;
    v.mag_min = kLimits[i].mag_min;
    v.mag_max = kLimits[i].mag_max;
    v.third_min = kLimits[i].third_min;
    v.third_max = kLimits[i].third_max;
  }
  g_algo.acc_users = 0;
  g_algo.mag_users = 0;
  g_algo.acc_idx = g_algo.mag_idx = g_algo.third_idx = 0;
  g_algo.hw_deps = 0;
  // With -200, a chip at rate index 1 or higher is due at once, even at time 0.
  g_algo.acc_last_ms = g_algo.mag_last_ms = -200;
  std::memset(g_algo.acc_sample, 0, sizeof(g_algo.acc_sample));
  std::memset(g_algo.mag_sample, 0, sizeof(g_algo.mag_sample));
  g_algo.acc_hw = hw_get_hw_by_id(kHwIdAcc);
  g_algo.mag_hw = hw_get_hw_by_id(kHwIdMag);
  pthread_mutex_init(&g_algo.mutex, nullptr);
  return 0;
}

// The modes must be switched before algo_apply_rates, which skips records whose mode is 0.
// rec->enabled is not set here, and arbitration counts a sensor only if that flag is already set.
// A bypassed sensor takes no path reference but still counts as a chip user.
void algo_on_sensor_enabled(vsensor_rec* rec, int on) {
  if (!rec->bypass) {
    if (rec->type == 1 || rec->type == 3) algo_sensor_ref(algo_sensor_by_tag("_acc"), on);
    if (rec->type == 2 || rec->type == 3) algo_sensor_ref(algo_sensor_by_tag("_mag"), on);
    if (rec->type == 3) algo_sensor_ref(algo_sensor_by_tag("_cmp"), on);
  }
  algo_use_count_update(rec->type, on);
  clamp_indexes(rec);
  fusion_arbitrate_dr();
  algo_apply_rates();
}

void algo_on_interval_changed(vsensor_rec* rec, int* interval) {
  if (*interval < 1) return;
  *interval = util_max_divisor(1000, *interval);
  // Picks the first rate at least as fast as requested: 50 ms is 20 Hz, index 3. 5 ms is 200 Hz,
  // index 7, which the clamp lowers to 6 for type 1 and 5 for type 3.
  int hz = 1000 / *interval;
  int idx = 0;
  while (idx < kRateIndexCount - 1 && g_algo.rate_hz[idx] < hz) ++idx;
  TRACE_I("type: %d interval: %d new hz: %d dr: %d", rec->type, *interval, hz, idx);
  if (rec->type == 1 || rec->type == 3) rec->acc_idx = static_cast<uint32_t>(idx);
  if (rec->type == 2 || rec->type == 3) rec->mag_idx = static_cast<uint32_t>(idx);
  clamp_indexes(rec);
  fusion_arbitrate_dr();
  algo_apply_rates();
  if (g_algo.hw_deps & (1 << kHwIdAcc)) apply_acc_chip_rate();
}

// A higher index is a faster rate, so the maximum serves every enabled sensor. With none enabled
// the indexes are 0, meaning 1000 ms.
void fusion_arbitrate_dr(void) {
  int acc = 0, mag = 0, third = 0;
  for (const vsensor_rec& v : g_vsensors) {
    if (!v.enabled) continue;
    if (static_cast<int>(v.acc_idx) > acc) acc = static_cast<int>(v.acc_idx);
    if (static_cast<int>(v.mag_idx) > mag) mag = static_cast<int>(v.mag_idx);
    if (static_cast<int>(v.third_idx) > third) third = static_cast<int>(v.third_idx);
  }
  // The limits keep every index inside the rate table.
  if (acc >= kRateIndexCount) acc = kRateIndexCount - 1;
  if (mag >= kRateIndexCount) mag = kRateIndexCount - 1;
  TRACE_I("arbitrated dr: %d %d %d", acc, mag, third);
  g_algo.acc_idx = acc;
  g_algo.mag_idx = mag;
  g_algo.third_idx = third;
}

void algo_apply_rates(void) {
  if (acc_rec().mode) fusion_lib_set_acc_rate(static_cast<uint8_t>(g_algo.acc_idx));
  if (mag_rec().mode) fusion_lib_set_mag_rate(static_cast<uint8_t>(g_algo.mag_idx));
  if (cmp_rec().mode) fusion_lib_enable_compass(1);
  int threshold = 0;
  if (algo_compass_filter_threshold(&threshold)) fusion_lib_set_compass_filter_threshold(threshold);
}

// The greatest common divisor lets one cycle meet both chips: 40 ms and 100 ms give 20 ms. With
// both modes off the result is 1000.
int algo_calc_interval(void) {
  int interval = 1000;
  if (acc_rec().mode) interval = util_gcd(interval, kRateIntervalMs[g_algo.acc_idx]);
  if (mag_rec().mode) interval = util_gcd(interval, kRateIntervalMs[g_algo.mag_idx]);
  return interval;
}

void algo_get_hw_deps(int16_t* out) {
  // One lock covers both counts, so the mask describes a single moment.
  pthread_mutex_lock(&g_algo.mutex);
  int16_t mask = 0;
  if (g_algo.acc_users > 0) mask |= 1 << kHwIdAcc;
  if (g_algo.mag_users > 0) mask |= 1 << kHwIdMag;
  pthread_mutex_unlock(&g_algo.mutex);
  *out = mask;
}

void algo_on_hw_deps_changed(int16_t mask) {
  g_algo.hw_deps = mask;
  // A rate arbitrated while the chip was outside the mask has not reached it, so it is sent now.
  if (mask & (1 << kHwIdAcc)) apply_acc_chip_rate();
}

void algo_on_cycle(uint32_t now_ms) {
  if (g_algo.hw_deps & (1 << kHwIdAcc)) {
    read_when_due(g_algo.acc_hw, g_algo.acc_idx, now_ms, &g_algo.acc_last_ms, g_algo.acc_sample);
  }
  if (g_algo.hw_deps & (1 << kHwIdMag)) {
    read_when_due(g_algo.mag_hw, g_algo.mag_idx, now_ms, &g_algo.mag_last_ms, g_algo.mag_sample);
  }
  // The library is stepped on each cycle, with the last samples when no chip was due.
  fusion_lib_process(static_cast<int32_t>(now_ms), g_algo.acc_sample, g_algo.mag_sample, 0, 0);
}

void algo_get_acc(sensor_sample* sample) {
  float v[3] = {0, 0, 0};
  fusion_lib_get_acc(v);
  sample->x = v[0];
  sample->y = v[1];
  sample->z = v[2];
  int8_t accuracy = 0;
  fusion_lib_get_acc_accuracy(&accuracy);
  // Keeps the low four bits, so an accuracy of -1 is reported as 15.
  sample->accuracy = static_cast<uint8_t>(accuracy) & 0xF;
}

void algo_get_mag(sensor_sample* sample) {
  int16_t v[3] = {0, 0, 0};
  fusion_lib_get_mag(v);
  sample->x = static_cast<float>(v[0]) * 0.25f;
  sample->y = static_cast<float>(v[1]) * 0.25f;
  sample->z = static_cast<float>(v[2]) * 0.25f;
  int8_t accuracy = 0;
  fusion_lib_get_mag_accuracy(&accuracy);
  sample->accuracy = static_cast<uint8_t>(accuracy) & 0xF;
}

// The factors are 180/pi and 1/4096: a raw 4096 becomes about 57.3 and 6434 about 90. On 0 the
// sample is left untouched. The accuracy reported is the magnetometer's.
int algo_get_orientation(sensor_sample* sample) {
  int16_t v[3] = {0, 0, 0};
  if (fusion_lib_get_orientation(v) != 0) return 0;
  sample->x = static_cast<float>(v[0]) * 57.295784f * 0.000244140625f;
  sample->y = static_cast<float>(v[1]) * 57.295784f * 0.000244140625f;
  sample->z = static_cast<float>(v[2]) * 57.295784f * 0.000244140625f;
  int8_t accuracy = 0;
  fusion_lib_get_mag_accuracy(&accuracy);
  sample->accuracy = static_cast<uint8_t>(accuracy) & 0xF;
  return 1;
}

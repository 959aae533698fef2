/*
 * Connects the fusion provider and its three channels to the algorithm adapter. Handles are mapped
 * to sensor records, enable and interval changes are passed on with those records, and the data
 * functions fetch samples for one channel each. fusion_init resets the records and starts the
 * algorithm, so it comes before the other calls.
 */
#include "sensor/channel_fusion.h"

#include "sensor/algo_adapter_vlt.h"
#include "sensor/algo_init_vlt.h"
#include "sensor/channel_cntl.h"
#include "sensor/trace.h"

#define TRACE_MODULE "channel_fusion"

namespace {

sensor_sample g_fusion_samples[kVsensorCount];

// Returns the number of samples written, 0 or 1, and does not call the getter when there is no
// room.
int fill_one(sensor_sample* samples, int room, void (*get)(sensor_sample*)) {
  if (samples == nullptr || room < 1) return 0;
  get(samples);
  return 1;
}

}  // namespace

// Entries must stay in handle order, because the lookup uses handle - 1 as the index.
vsensor_rec g_vsensors[kVsensorCount] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

vsensor_rec* vsensor_by_handle(int handle) {
  if (handle < 1 || handle > kVsensorCount) return nullptr;
  return &g_vsensors[handle - 1];
}

int fusion_init(provider_rec* provider) {
  for (vsensor_rec& v : g_vsensors) {
    v.enabled = 0;
    v.acc_idx = v.mag_idx = v.third_idx = 0;
    v.acc_min = v.acc_max = v.mag_min = v.mag_max = v.third_min = v.third_max = 0;
  }
  int r = algo_init_vlt();
  // The adapter is started only if the algorithm came up. After a failure the sample buffer is
  // still prepared and the error is returned.
  if (r == 0) r = algo_adapter_init();
  if (r != 0) TRACE_E("algorithm init error");
  for (sensor_sample& s : g_fusion_samples) {
    s.magic = kSensorSampleMagic;
    s.size = sizeof(sensor_sample);
  }
  provider->samples = g_fusion_samples;
  return r;
}

int fusion_on_ch_enabled(channel_rec* channel, int on) {
  vsensor_rec* v = channel != nullptr ? vsensor_by_handle(channel->handle) : nullptr;
  if (v == nullptr) return -22;
  v->enabled = on ? 1 : 0;
  // Refreshed before the adapter is told, so it sees the channel's current setting.
  v->bypass = channel->attr.bypass_proc;
  algo_on_sensor_enabled(v, on);
  return 0;
}

int fusion_set_interval(channel_rec* channel, int interval) {
  vsensor_rec* v = vsensor_by_handle(channel->handle);
  int result = -22;
  if (v != nullptr) {
    // The adapter receives a pointer and may change the value, so what is stored below can differ
    // from the request, as when 120 becomes 100 for MAGNETIC.
    algo_on_interval_changed(v, &interval);
    result = 0;
  }
  channel->interval = static_cast<int16_t>(interval);
  return result;
}

void fusion_on_cycle(uint32_t tick_ms) { algo_on_cycle(tick_ms); }

int fusion_calc_interval(void) { return algo_calc_interval(); }

void fusion_get_hw_deps(int16_t* out) { algo_get_hw_deps(out); }

void fusion_on_hw_deps_changed(int16_t mask) { algo_on_hw_deps_changed(mask); }

int fusion_get_data_acc(sensor_sample* samples, int room, int /*record_size*/) {
  return fill_one(samples, room, algo_get_acc);
}

int fusion_get_data_mag(sensor_sample* samples, int room, int /*record_size*/) {
  return fill_one(samples, room, algo_get_mag);
}

int fusion_get_data_ori(sensor_sample* samples, int room, int /*record_size*/) {
  if (samples == nullptr || room < 1) return 0;
  // Here the adapter's own result is returned, not a fixed count of 1 as for the other two
  // channels.
  return algo_get_orientation(samples);
}

int fusion_channel_num(void) { return kVsensorCount; }

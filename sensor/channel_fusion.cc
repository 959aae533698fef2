// Stand-in: the fusion adapter is not built yet. These handlers keep the
// channel side real (enable flags, use counts, rounded intervals) and give
// no samples; the adapter replaces them.
#include "sensor/channel_fusion.h"

#include "sensor/channel_cntl.h"
#include "sensor/trace.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "channel_fusion"

namespace {

struct vsensor_stand_in {
  int type;
  bool enabled;
};

vsensor_stand_in g_vsensors[3] = {{1, false}, {2, false}, {3, false}};
int g_acc_users = 0;
int g_mag_users = 0;
int16_t g_hw_deps = 0;

vsensor_stand_in* vsensor_for(channel_rec* channel) {
  if (channel == nullptr || channel->handle < 1 || channel->handle > 3) return nullptr;
  return &g_vsensors[channel->handle - 1];
}

void count_users(int type, int delta) {
  auto update = [delta](int& count) {
    count += delta;
    if (count < 0) count = 0;
  };
  if (type == 1 || type == 3) update(g_acc_users);
  if (type == 2 || type == 3) update(g_mag_users);
}

}  // namespace

// Stand-in.
int fusion_init(provider_rec* /*provider*/) {
  for (vsensor_stand_in& v : g_vsensors) v.enabled = false;
  g_acc_users = 0;
  g_mag_users = 0;
  g_hw_deps = 0;
  return 0;
}

// Stand-in.
int fusion_on_ch_enabled(channel_rec* channel, int on) {
  vsensor_stand_in* v = vsensor_for(channel);
  if (v == nullptr) return -22;
  if (v->enabled != (on != 0) && !channel->attr.bypass_proc) count_users(v->type, on ? 1 : -1);
  v->enabled = on != 0;
  return 0;
}

// Stand-in: rounds to the largest divisor of 1000 not above the request.
int fusion_set_interval(channel_rec* channel, int interval) {
  if (interval >= 1) interval = util_max_divisor(1000, interval);
  channel->interval = static_cast<int16_t>(interval);
  return vsensor_for(channel) == nullptr ? -22 : 0;
}

// Stand-in.
void fusion_on_cycle(uint32_t /*tick_ms*/) {}

// Stand-in: 1000 reduced by the intervals of the enabled channels.
int fusion_calc_interval(void) {
  int interval = 1000;
  for (channel_rec& ch : g_channels) {
    vsensor_stand_in* v = vsensor_for(&ch);
    if (v != nullptr && v->enabled) interval = util_gcd(interval, ch.interval);
  }
  return interval;
}

// Stand-in.
void fusion_get_hw_deps(int16_t* out) {
  int16_t mask = 0;
  if (g_acc_users > 0) mask |= 0x01;
  if (g_mag_users > 0) mask |= 0x10;
  *out = mask;
}

// Stand-in.
void fusion_on_hw_deps_changed(int16_t mask) { g_hw_deps = mask; }

// Stand-in: no samples until the adapter exists.
int fusion_get_data_acc(sensor_sample* /*samples*/, int /*room*/, int /*record_size*/) { return 0; }
int fusion_get_data_mag(sensor_sample* /*samples*/, int /*room*/, int /*record_size*/) { return 0; }
int fusion_get_data_ori(sensor_sample* /*samples*/, int /*room*/, int /*record_size*/) { return 0; }

int fusion_channel_num(void) { return 3; }

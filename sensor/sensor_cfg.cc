// Stand-in: the axis configuration file is read with the chip drivers; for
// now only the channel defaults are written.
#include "sensor/sensor_cfg.h"

#include "sensor/channel_cntl.h"
#include "sensor/trace.h"

#define TRACE_MODULE "sensor_cfg"

namespace {

struct channel_defaults {
  int handle;
  uint16_t interval_min;
  uint16_t interval_max;
  int16_t dep_hw;
};

constexpr channel_defaults kChannelDefaults[] = {
    {1, 10, 200, 0x01},
    {2, 50, 200, 0x10},
    {3, 50, 200, 0x11},
};

}  // namespace

// Stand-in.
void set_cfg_axis(void) {
  for (const channel_defaults& d : kChannelDefaults) {
    channel_attr attr;
    if (channel_get_attr(d.handle, &attr) != 0) continue;
    attr.interval_min = d.interval_min;
    attr.interval_max = d.interval_max;
    attr.dep_hw = d.dep_hw;
    if (d.handle == 1) attr.no_delay = 0;
    channel_set_attr(d.handle, &attr);
  }
}

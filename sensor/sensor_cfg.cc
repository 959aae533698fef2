/*
 * Takes the placement indexes of the two chips from an optional text file, then writes interval
 * limits and hardware masks into the channel table. If the file cannot be opened, g_place_a and
 * g_place_m keep the values they had; the channel defaults are written in either case.
 */
#include "sensor/sensor_cfg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/device_root.h"
#include "sensor/channel_cntl.h"
#include "sensor/hw_cntl.h"
#include "sensor/trace.h"

#define TRACE_MODULE "sensor_cfg"

namespace {

struct channel_defaults {
  int handle;
  uint16_t interval_min;
  uint16_t interval_max;
  int16_t dep_hw;
};

// The mask of channel 3, 0x11, joins those of channel 1 (0x01) and channel 2 (0x10).
constexpr channel_defaults kChannelDefaults[] = {
    {1, 10, 200, 0x01},
    {2, 50, 200, 0x10},
    {3, 50, 200, 0x11},
};

void note_out_of_table(const char* chip, int32_t index) {
  if (index >= kPlacementCount) {
    TRACE_W("placement %d of %s is not in the table, samples are left as read", index, chip);
  }
}

// Reads the placement lines; false when the reading ended at a bad line.
bool read_axis_lines(char* text) {
  // Carriage returns become line ends; strtok_r skips the empty pieces this leaves.
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == '\r') *p = '\n';
  }
  char* save = nullptr;
  for (char* line = strtok_r(text, "\n", &save); line != nullptr;
       line = strtok_r(nullptr, "\n", &save)) {
    char letter = '\0';
    int value = 0;
    // For "place_a=3" the letter is 'a' and the value 3. Values are stored line by line, so those
    // ahead of a bad line stay in force.
    if (std::sscanf(line, "place_%c=%11d", &letter, &value) != 2) {
      TRACE_W("invalid line:%s in config file: %s", line, kAxisCfgPath);
      return false;
    }
    TRACE_I("g_place_%c: %d", letter, value);
    if (letter == 'g') continue;
    if (letter == 'a') {
      g_place_a = value;
      note_out_of_table("kxacc1", value);
    } else if (letter == 'm') {
      g_place_m = value;
      note_out_of_table("kxmag1", value);
    } else {
      TRACE_W("Unknown sensor");
      return false;
    }
  }
  return true;
}

}  // namespace

void set_cfg_axis(void) {
  int fd = open(platform::DevicePath(kAxisCfgPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    TRACE_W_ERRNO("axis config file does not exist, assuming no remap is needed");
  } else {
    char text[64];
    ssize_t n = read(fd, text, sizeof(text) - 1);
    text[n > 0 ? n : 0] = '\0';
    if (n < 0 || !read_axis_lines(text)) {
      TRACE_W("error reading from config file: %s, using default", kAxisCfgPath);
    }
    close(fd);
  }

  for (const channel_defaults& d : kChannelDefaults) {
    channel_attr attr;
    // Attributes are read, changed and written back whole, so the fields not set here survive.
    if (channel_get_attr(d.handle, &attr) != 0) continue;
    attr.interval_min = d.interval_min;
    attr.interval_max = d.interval_max;
    attr.dep_hw = d.dep_hw;
    if (d.handle == 1) attr.no_delay = 0;
    channel_set_attr(d.handle, &attr);
  }
}

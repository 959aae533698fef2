// The daemon's output channels and the command loop on the magnetometer
// driver.
#ifndef SENSOR_CHANNEL_CNTL_H_
#define SENSOR_CHANNEL_CNTL_H_

#include <pthread.h>
#include <stdint.h>

#include "sensor/sensor_provider.h"
#include "sensor/util_misc.h"

inline constexpr const char kKxmDevicePath[] = "/dev/msensor";

// Channel states.
inline constexpr int kChannelOff = 0;
inline constexpr int kChannelOn = 1;
inline constexpr int kChannelAccepted = 2;

// Driver commands.
inline constexpr int kCmdEnable = 1;
inline constexpr int kCmdInterval = 2;

// The block that channel_get_attr and channel_set_attr copy.
struct channel_attr {
  const char* provider_name;
  uint8_t availability : 3;  // 0 unavailable
  uint8_t calib_bg : 1;
  uint8_t no_delay : 1;      // polled in every provider cycle
  uint8_t bypass_proc : 1;   // never polled, not a user of the provider thread
  uint8_t : 2;
  uint16_t interval_min;     // ms
  uint16_t interval_max;     // ms
  int16_t dep_hw;            // bit 0 accelerometer, bit 4 magnetometer
};

struct channel_rec {
  const char* name;
  int32_t handle;
  int32_t type;
  channel_attr attr;
  uint8_t prev_state : 4;
  uint8_t state : 4;
  uint8_t data_status : 4;
  uint8_t : 4;
  int16_t interval;          // ms
  uint32_t ts_last_ev;
  provider_rec* provider;
  void* private_data;
  list_node link;
  pthread_mutex_t mutex;
  int (*init)(channel_rec* channel);
  int (*stop)(channel_rec* channel);
  int (*get_data)(sensor_sample* samples, int room, int record_size);
};

inline constexpr int kChannelCount = 3;
extern channel_rec g_channels[kChannelCount];

// Descriptor of the driver node, -1 until opened.
extern int g_fd_kxm_drv_io;

int kxm_driver_io_init(void);
[[noreturn]] void driver_cmd_loop(void);
// One pass: 0, or -1 when a driver request failed (the pass is dropped).
int read_cmd_from_driver(void);

int channel_on_cmd_received(int handle, int cmd, int value);
int channel_set_state(channel_rec* channel, int state);
channel_rec* channel_hdl2idx(int handle);
int channel_get_attr(int handle, channel_attr* block);
int channel_set_attr(int handle, const channel_attr* block);

int channel_init(void);
void channel_subscribe2sp(void);
void channel_disable_all(void);
void channel_cntl_dump(void);

#endif  // SENSOR_CHANNEL_CNTL_H_

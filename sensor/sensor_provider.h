// Sensor providers: each serves a set of channels from one worker thread.
#ifndef SENSOR_SENSOR_PROVIDER_H_
#define SENSOR_SENSOR_PROVIDER_H_

#include <pthread.h>
#include <stdint.h>
#include <sys/types.h>

#include "sensor/util_misc.h"

struct channel_rec;

// One sample handed from a channel's get-data handler to the provider.
struct sensor_sample {
  uint32_t magic;      // 68
  uint16_t size;       // 56
  uint8_t accuracy : 4;
  uint8_t : 4;
  int32_t type;
  int32_t handle;
  float x;
  float y;
  float z;
  float reserved[5];
  int64_t timestamp;   // ns
};
static_assert(sizeof(sensor_sample) == 56, "sample records are 56 bytes");

inline constexpr uint32_t kSensorSampleMagic = 68;
inline constexpr int kProviderChipIds = 7;

struct provider_rec {
  const char* name;
  uint32_t channel_mask;  // bit n: a channel with handle n may subscribe
  uint32_t available : 1;
  uint32_t : 4;
  uint32_t client_num : 6;
  uint32_t ref : 6;
  uint32_t : 15;
  int16_t hw_deps;
  list_node* subscribers;
  sensor_sample* samples;
  pthread_mutex_t mutex;
  pthread_t ptid;
  pid_t tid;
  uint32_t started : 1;
  uint32_t op_blk : 1;
  uint32_t sleeping : 1;
  uint32_t interval : 16;
  uint32_t : 13;
  void* private_data;
  void* func_fp;
  pthread_cond_t cond;
  // Handlers.
  void* (*re_proc)(void* provider);
  int (*init)(provider_rec* provider);
  int (*on_ch_enabled)(channel_rec* channel, int on);
  int (*set_interval)(channel_rec* channel, int interval);
  void (*on_cycle)(uint32_t tick_ms);
  int (*calc_interval)(void);
  void (*get_hw_deps)(int16_t* out);
  void (*on_hw_deps_changed)(int16_t mask);
};

// Null-terminated table of the providers.
extern provider_rec* g_sensor_providers[];

void sp_preinit(void);
void sp_init(void);
provider_rec* sp_find_for_channel(channel_rec* channel);
int sp_subscribe(provider_rec* provider, channel_rec* channel);
// Caller holds the provider's mutex.
int sp_enable_ch(provider_rec* provider, channel_rec* channel, int on);
int sp_recalc_interval_re(provider_rec* provider);
void sp_dump(void);

// Thread body of a provider.
void* re_proc(void* provider);
// The polling pass of a cycle (caller holds the provider's mutex): asks
// every due channel at `now` for its samples and stamps them with stamp_ns.
// Returns the number of samples in the provider's buffer.
int sp_poll_channels(provider_rec* provider, uint32_t now, int64_t stamp_ns);
// Writes a magnetic-field or orientation sample to the driver (other types
// are not sent): 0, 1 when not sent, -1 when the driver refused it.
int channel_send_sensor_data(const sensor_sample* sample);

#endif  // SENSOR_SENSOR_PROVIDER_H_

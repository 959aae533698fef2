/*
 * Runs the sensor providers: a thread for each one in use performs its cycle, collects the samples
 * of the channels that are due and sends them to the driver. sp_preinit resets the records,
 * sp_subscribe then counts clients, and sp_init sizes the sample buffers by that count and starts
 * the threads, so the three have to run in this order. Later, sp_enable_ch changes the subscriber
 * list, the chip references and the pace, and wakes a thread that sleeps for want of channels.
 */
#include "sensor/sensor_provider.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/msensor.h"
#include "sensor/channel_cntl.h"
#include "sensor/channel_fusion.h"
#include "sensor/hw_cntl.h"
#include "sensor/trace.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "sensor_provider"

namespace {

// The values are positional and follow the field order of provider_rec. sp_preinit sets the
// run-time fields again at each start-up.
provider_rec g_sp_fusion = {
    "SP_FUSION",
    0x01000E1E,
    0, 0, 0,
    0,
    nullptr,
    nullptr,
    PTHREAD_MUTEX_INITIALIZER,
    static_cast<pthread_t>(-1),
    -1,
    0, 0, 0, 1000,
    nullptr,
    nullptr,
    PTHREAD_COND_INITIALIZER,
    re_proc,
    fusion_init,
    fusion_on_ch_enabled,
    fusion_set_interval,
    fusion_on_cycle,
    fusion_calc_interval,
    fusion_get_hw_deps,
    fusion_on_hw_deps_changed,
};

constexpr int kTypeMagnetic = 2;
constexpr int kTypeOrientation = 3;

// A cycle whose every record the driver refused is followed by a cycle no
// sooner than this, so that a refusing driver does not keep the thread busy.
constexpr uint32_t kRefusedCyclePauseMs = 100;
// Failure lines of records the driver refuses are bounded.
trace_repeat g_send_fail = {false, 0, 0};

// A float scaled for the driver, truncated and kept inside 32 bits.
int32_t to_driver(float v, float scale) {
  float s = v * scale;
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(s)) return 0;
  // 2147483520 is the largest float below 2^31, so what passes both limits fits the cast. The cast
  // drops the fraction: 5.2 gives 5 and -5.2 gives -5.
  if (s >= 2147483520.0f) return INT32_MAX;
  if (s <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(s);
}

// Sends the cycle's samples; true when the driver refused every record sent.
bool send_samples(provider_rec* sp, int count) {
  int sent = 0, refused = 0;
  for (int i = 0; i < count; ++i) {
    int r = channel_send_sensor_data(&sp->samples[i]);
    if (r == 0) ++sent;
    if (r < 0) ++refused;
  }
  // Samples of a type the driver does not take return 1 and count on neither side, so a cycle with
  // only those, or with none, is not a refused one.
  return refused > 0 && sent == 0;
}

}  // namespace

// The loops over this table stop at the null entry, which has to stay last.
provider_rec* g_sensor_providers[] = {&g_sp_fusion, nullptr};

// Sets client_num to zero and initialises the mutex and condition anew, so it has to run before
// channels subscribe and before a thread uses the record.
void sp_preinit(void) {
  for (provider_rec** p = g_sensor_providers; *p != nullptr; ++p) {
    provider_rec* sp = *p;
    sp->available = 0;
    sp->client_num = 0;
    sp->ref = 0;
    sp->hw_deps = 0;
    sp->subscribers = list_init();
    sp->samples = nullptr;
    pthread_mutex_init(&sp->mutex, nullptr);
    sp->ptid = static_cast<pthread_t>(-1);
    sp->tid = -1;
    sp->private_data = nullptr;
    sp->started = 0;
    sp->sleeping = 0;
    sp->interval = 1000;
    pthread_cond_init(&sp->cond, nullptr);
    // A provider without an init function counts as available.
    if (sp->init == nullptr || sp->init(sp) == 0) {
      sp->available = 1;
    } else {
      TRACE_E("error init of sensor provider: %s", sp->name);
    }
  }
}

void sp_init(void) {
  // Keeps the buffers across calls, because sp_preinit clears sp->samples and a repeated start-up
  // could not free the old ones otherwise.
  static sensor_sample* allocated[sizeof(g_sensor_providers) / sizeof(g_sensor_providers[0])];
  bool threaded[sizeof(g_sensor_providers) / sizeof(g_sensor_providers[0])] = {};
  pthread_attr_t attr;
  size_t stack_size = 0;
  if (pthread_attr_init(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack_size);
    pthread_attr_destroy(&attr);
  }
  TRACE_I("stack size: %d", static_cast<int>(stack_size));

  for (size_t i = 0; g_sensor_providers[i] != nullptr; ++i) {
    provider_rec* sp = g_sensor_providers[i];
    if (sp->client_num == 0) {
      sp->available = 0;
      continue;
    }
    std::free(allocated[i]);  // of an earlier start-up
    // One slot for each subscription counted by sp_subscribe; sp_poll_channels uses the same
    // number as its limit.
    sp->samples = static_cast<sensor_sample*>(std::calloc(sp->client_num, sizeof(sensor_sample)));
    allocated[i] = sp->samples;
    if (sp->samples == nullptr) {
      TRACE_E_ERRNO("no mem for %s", sp->name);
      util_usleep(100 * 1000);
      sp->available = 0;  // no thread to wait for
      continue;
    }
    for (unsigned j = 0; j < sp->client_num; ++j) {
      sp->samples[j].magic = kSensorSampleMagic;
      sp->samples[j].size = sizeof(sensor_sample);
    }
    if (sp->re_proc == nullptr) continue;  // a provider without a thread body
    int r = pthread_create(&sp->ptid, nullptr, sp->re_proc, sp);
    if (r != 0) {
      // pthread_create returns its error rather than setting errno, which the trace macro reports.
      errno = r;
      TRACE_E_ERRNO("error creating thread for provider: %s", sp->name);
      sp->ptid = static_cast<pthread_t>(-1);
      sp->available = 0;
      continue;
    }
    pthread_detach(sp->ptid);
    threaded[i] = true;
    TRACE_I("thread created for provider: %s", sp->name);
  }

  for (size_t i = 0; g_sensor_providers[i] != nullptr; ++i) {
    provider_rec* sp = g_sensor_providers[i];
    // Nothing sets started for a provider without a new thread, so waiting for it could go on
    // forever.
    if (!sp->available || !threaded[i]) continue;
    for (;;) {
      pthread_mutex_lock(&sp->mutex);
      bool started = sp->started;
      pthread_mutex_unlock(&sp->mutex);
      if (started) break;
      util_usleep(1000);
    }
  }
  TRACE_I("all available threads are ready now");
}

provider_rec* sp_find_for_channel(channel_rec* channel) {
  for (provider_rec** p = g_sensor_providers; *p != nullptr; ++p) {
    provider_rec* sp = *p;
    // Shifting 1u is defined only for 0 to 31. Past this test a channel has to match both the mask
    // and the provider's name.
    if (channel->handle < 0 || channel->handle > 31) continue;
    if ((sp->channel_mask & (1u << channel->handle)) == 0) continue;
    const char* want = channel->attr.provider_name;
    if (want != nullptr && strcmp(want, sp->name) == 0) return sp;
  }
  return nullptr;
}

int sp_subscribe(provider_rec* provider, channel_rec* channel) {
  provider->client_num = provider->client_num + 1;
  channel->provider = provider;
  return 0;
}

int sp_enable_ch(provider_rec* provider, channel_rec* channel, int on) {
  if (on) {
    // The link is part of the channel record, so enabling a channel twice must not put the same
    // node into the list again.
    if (list_find(provider->subscribers, &channel->link) == nullptr) {
      provider->subscribers = list_add_head(&channel->link, provider->subscribers);
    }
  } else {
    provider->subscribers = list_remove(provider->subscribers, &channel->link);
  }

  if (provider->on_ch_enabled != nullptr) {
    int r = provider->on_ch_enabled(channel, on);
    if (r != 0) TRACE_E("on_ch_enabled: %d error for %s", r, channel->name);
  }

  if (provider->get_hw_deps != nullptr) {
    int16_t mask = provider->hw_deps;
    provider->get_hw_deps(&mask);
    for (int id = 0; id < kProviderChipIds; ++id) {
      int old_bit = (provider->hw_deps >> id) & 1;
      int new_bit = (mask >> id) & 1;
      // Only ids whose bit changed are touched: going from 0x01 to 0x03 calls hw_ref_up(1) and
      // leaves id 0 alone.
      if (old_bit == new_bit) continue;
      int r = new_bit ? hw_ref_up(id) : hw_ref_down(id);
      if (r != 0) {
        TRACE_E("<hw_dep> %s@%d %d -> %d err: %d", provider->name, id, old_bit, new_bit, r);
        // Flips the bit back to its old value, so hw_deps records only the references that really
        // changed. In the step from 0x01 to 0x03, a failure at id 1 leaves 0x01, and the next call
        // can try again.
        mask = static_cast<int16_t>(mask ^ (1 << id));
      }
    }
    provider->hw_deps = mask;
    if (provider->on_hw_deps_changed != nullptr) provider->on_hw_deps_changed(mask);
  }

  sp_recalc_interval_re(provider);

  // Bypassing channels are skipped by sp_poll_channels too, so they must not keep the thread
  // awake.
  if (!channel->attr.bypass_proc) {
    if (on) {
      unsigned was = provider->ref;
      provider->ref = was + 1;
      // The thread waits only while ref is 0, so only the step from 0 to 1 needs a signal.
      if (was == 0 && !provider->op_blk) pthread_cond_signal(&provider->cond);
    } else if (provider->ref > 0) {
      provider->ref = provider->ref - 1;
    }
  }
  return 0;
}

int sp_recalc_interval_re(provider_rec* provider) {
  int interval;
  if (provider->calc_interval != nullptr) {
    interval = provider->calc_interval();
  } else {
    interval = 1000;
    for (list_node* n = provider->subscribers; n != nullptr; n = n->next) {
      channel_rec* ch = LIST_ENTRY(n, channel_rec, link);
      // A common divisor lets each channel come due on a cycle boundary: from 1000, intervals of
      // 200 and 50 bring the result to 200 and then 50.
      if (ch->state != kChannelOff) interval = util_gcd(interval, ch->interval);
    }
  }
  // Results of 4 or less, zero and negatives included, become 5, which keeps the thread from
  // spinning.
  if (interval <= 4) interval = 5;
  provider->interval = static_cast<uint32_t>(interval) & 0xffffu;
  TRACE_I("new interval for sp: %s is: %d", provider->name, interval);
  return interval;
}

int sp_poll_channels(provider_rec* sp, uint32_t now, int64_t stamp_ns) {
  int count = 0;
  const int room = static_cast<int>(sp->client_num);
  for (list_node* n = sp->subscribers; n != nullptr; n = n->next) {
    channel_rec* ch = LIST_ENTRY(n, channel_rec, link);
    if (ch->state != kChannelOn || ch->attr.bypass_proc) continue;
    // The unsigned difference stays right when the tick counter wraps: now 5 and last 0xFFFFFFFB
    // give 10.
    int32_t elapsed = static_cast<int32_t>(now - ch->ts_last_ev);
    // A channel may come due one millisecond early: with an interval of 50, 49 elapsed passes and
    // 48 does not. A negative difference also counts as due, so a clock that stepped back cannot
    // stall the channel.
    bool due = ch->attr.no_delay || elapsed < 0 || (elapsed > 0 && elapsed - ch->interval >= -1);
    if (!due) continue;
    if (sp->samples != nullptr && count < room && ch->get_data != nullptr) {
      int got = ch->get_data(&sp->samples[count], room - count, sizeof(sensor_sample));
      // Keeps a count above the space offered from running past the buffer; a negative count adds
      // nothing.
      if (got > room - count) got = room - count;
      for (int i = 0; i < got; ++i) {
        sp->samples[count + i].type = ch->type;
        sp->samples[count + i].handle = ch->handle;
      }
      if (got > 0) count += got;
    }
    // Moves on even when no sample was obtained, so the next attempt comes an interval later, not
    // in the next cycle.
    ch->ts_last_ev = now;
  }
  for (int i = 0; i < count; ++i) sp->samples[i].timestamp = stamp_ns;
  return count;
}

// Returns 0 when sent, -1 when the driver refused and 1 for a type it is not given. Values go out
// as scaled integers: an orientation of 90 becomes 90 * 71 = 6390.
int channel_send_sensor_data(const sensor_sample* sample) {
  float scale;
  if (sample->type == kTypeMagnetic) {
    scale = 4.0f;
  } else if (sample->type == kTypeOrientation) {
    scale = 71.0f;
  } else {
    return 1;
  }
  kxm_sensor_data d;
  std::memset(&d, 0, sizeof(d));
  d.type = sample->type;
  d.x = to_driver(sample->x, scale);
  d.y = to_driver(sample->y, scale);
  d.z = to_driver(sample->z, scale);
  d.status = sample->accuracy;
  if (platform::MsensorIoctl(g_fd_kxm_drv_io, KXM_IOCTL_SET_SENSOR_DATA, &d) < 0) {
    TRACE_BOUNDED(g_send_fail, "failed sends",
                  TRACE_E_ERRNO("fail to send sensor data to kxm driver"));
    return -1;
  }
  TRACE_BOUNDED_END(g_send_fail, "failed sends");
  return 0;
}

void* re_proc(void* param) {
  provider_rec* sp = static_cast<provider_rec*>(param);
  int frame_mark = 0;
  pthread_mutex_lock(&sp->mutex);
  sp->tid = static_cast<pid_t>(syscall(SYS_gettid));
  // Addresses on this thread's stack stay valid because the loop below never ends.
  sp->private_data = &frame_mark;
  sp->func_fp = &param;
  TRACE_I("thread: %s tid: %d started pparam: %p @ %p", sp->name, static_cast<int>(sp->tid),
          param, static_cast<void*>(&param));
  sp->started = 1;
  pthread_mutex_unlock(&sp->mutex);

  for (;;) {
    // With op_blk set, the loop skips the mutex, the wait for channels and the paced sleep.
    const bool blocking = !sp->op_blk;
    if (blocking) {
      pthread_mutex_lock(&sp->mutex);
      if (sp->ref == 0) {
        sp->sleeping = 1;
        TRACE_I("%s is waiting for being signaled...", sp->name);
        // The wait gives up the mutex while asleep and holds it again on return, so the cycle runs
        // locked whether or not it slept.
        int r = pthread_cond_wait(&sp->cond, &sp->mutex);
        sp->sleeping = 0;
        if (r != 0) {
          errno = r;
          TRACE_E_ERRNO("%s waiting for being signaled error", sp->name);
          pthread_mutex_unlock(&sp->mutex);
          continue;
        }
        TRACE_I("%s is signaled", sp->name);
      }
    }
    uint32_t cycle_start = util_get_tick_ms();
    if (sp->on_cycle != nullptr) sp->on_cycle(cycle_start);
    uint32_t now = util_get_tick_ms();
    struct timespec ts = {0, 0};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int64_t stamp = static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    int count = sp_poll_channels(sp, now, stamp);
    int interval = static_cast<int>(sp->interval);
    // Sending comes after the unlock so that a slow driver call does not hold up others who need
    // the mutex; the interval was copied for the same reason.
    if (blocking) pthread_mutex_unlock(&sp->mutex);

    bool refused = send_samples(sp, count);

    if (!blocking) continue;
    int32_t elapsed = static_cast<int32_t>(util_get_tick_ms() - cycle_start);
    if (elapsed < 0) {
      TRACE_W("elapse %d for %s is negative now", elapsed, sp->name);
      continue;
    }
    uint32_t pace = static_cast<uint32_t>(interval);
    if (refused && pace < kRefusedCyclePauseMs) pace = kRefusedCyclePauseMs;
    // Paced from the start of the cycle, so the work done counts towards the interval: at 50 ms, a
    // cycle of 12 leaves 38 to sleep. If the driver refused everything, the pace rises to 100 and
    // 88 remain. An overrun gives zero or less and the next cycle starts at once.
    int32_t sleep_time = static_cast<int32_t>(cycle_start + pace - util_get_tick_ms());
    if (sleep_time > 1000) TRACE_W("sleep_time: %d too long for %s", sleep_time, sp->name);
    if (sleep_time >= 1) util_usleep(static_cast<uint32_t>(sleep_time) * 1000u);
  }
  return nullptr;
}

void sp_dump(void) {
  TRACE_I("sensor provider dump...");
  for (provider_rec** p = g_sensor_providers; *p != nullptr; ++p) {
    provider_rec* sp = *p;
    TRACE_I("-----------------");
    TRACE_I("name: %s", sp->name);
    TRACE_I("addr: %p", static_cast<void*>(sp));
    // Cast to a signed type so that the no-thread mark reads as -1.
    TRACE_I("ptid: %ld", static_cast<long>(sp->ptid));
    TRACE_I("tid: %d", static_cast<int>(sp->tid));
    TRACE_I("started: %d", sp->started);
    TRACE_I("op_blk: %d", sp->op_blk);
    TRACE_I("sleeping: %d", sp->sleeping);
    TRACE_I("client_num: %d", sp->client_num);
    TRACE_I("ref: %d", sp->ref);
    TRACE_I("interval: %d", sp->interval);
    TRACE_I("func_fp: %p", sp->func_fp);
    TRACE_I("private_data: %p", sp->private_data);
  }
}

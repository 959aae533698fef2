/*
 * Carries requests from the magnetometer driver into a fixed table of channels. A pass of the
 * command loop reads the event flags, collects the values they announce and, if no request failed,
 * hands them one by one to the dispatcher, which checks them and then changes a channel's state or
 * interval. State changes reach the provider only when a channel goes on or off. Locks are taken
 * in the order provider, then channel. The driver node has to be opened before the loop starts,
 * and channel_init has to give the channels a provider before commands can take effect.
 */
#include "sensor/channel_cntl.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/device_root.h"
#include "platform/msensor.h"
#include "sensor/channel_fusion.h"
#include "sensor/trace.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "channel_cntl"

int g_fd_kxm_drv_io = -1;

namespace {

int channel_init_default(channel_rec* /*channel*/) { return 0; }

// Pause after a pass whose driver request failed, so that a failing driver
// does not make the loop spin.
constexpr uint32_t kFailedPassPauseUs = 100 * 1000;
// Failure lines of consecutive failed passes are bounded.
trace_repeat g_fail_log = {false, 0, 0};

// A value already fetched from the driver, held back until the whole pass is known to have
// succeeded.
struct driver_cmd {
  int cmd;
  int handle;
  int value;
};

// Decides once per failed pass whether its failure lines are written.
class pass_failure {
 public:
  // The first call in a pass settles the answer and later calls repeat it, so a pass with two
  // failed requests counts once towards the bound on failure lines.
  bool log_now() {
    if (!decided_) {
      decided_ = true;
      TRACE_BOUNDED(g_fail_log, "failed passes", allowed_ = true);
    }
    return allowed_;
  }
  // True once log_now has been called, whatever it answered. A failure branch must therefore call
  // log_now even when nothing gets written, or the pass would count as good.
  bool failed() const { return decided_; }

 private:
  bool decided_ = false;
  bool allowed_ = false;
};

}  // namespace

// The interval limits are zero here and have to be filled in before interval commands arrive: with
// both at 0, a request for 60 would be clamped to 0.
channel_rec g_channels[kChannelCount] = {
    {"ACCELERATION", 1, 1, {"SP_FUSION", 1, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr, nullptr,
     {nullptr}, PTHREAD_MUTEX_INITIALIZER, channel_init_default, nullptr, fusion_get_data_acc},
    {"MAGNETIC", 2, 2, {"SP_FUSION", 1, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr, nullptr,
     {nullptr}, PTHREAD_MUTEX_INITIALIZER, channel_init_default, nullptr, fusion_get_data_mag},
    {"ORIENTATION", 3, 3, {"SP_FUSION", 2, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr, nullptr,
     {nullptr}, PTHREAD_MUTEX_INITIALIZER, channel_init_default, nullptr, fusion_get_data_ori},
};

int kxm_driver_io_init(void) {
  // On failure the negative descriptor is also the return value; on success the caller gets 0 and
  // the descriptor stays in the global.
  g_fd_kxm_drv_io = platform::MsensorOpen(platform::DevicePath(kKxmDevicePath), O_RDWR);
  if (g_fd_kxm_drv_io < 0) {
    TRACE_E_ERRNO("error openning file: %s", kKxmDevicePath);
    return g_fd_kxm_drv_io;
  }
  TRACE_I("g_fd_kxm_drv_io: %d", g_fd_kxm_drv_io);
  return 0;
}

void driver_cmd_loop(void) {
  for (;;) {
    if (read_cmd_from_driver() != 0) util_usleep(kFailedPassPauseUs);
  }
}

int read_cmd_from_driver(void) {
  pass_failure failure;
  // Four slots are enough, because each of the four flag tests below adds at most one command.
  driver_cmd cmds[4];
  int n = 0;

  uint32_t flags = 0;
  if (platform::MsensorIoctl(g_fd_kxm_drv_io, KXM_IOCTL_GET_EVENT_FLAG, &flags) < 0) {
    if (failure.log_now()) TRACE_E_ERRNO("fail to get event flag from kxm driver");
    return -1;
  }
  if (flags & KXM_EVENT_MFLAG) {
    int16_t on = 0;
    if (platform::MsensorIoctl(g_fd_kxm_drv_io, KXM_IOCTL_GET_MFLAG, &on) < 0) {
      if (failure.log_now()) TRACE_E_ERRNO("fail to get MFLAG from kxm driver");
    } else {
      cmds[n++] = {kCmdEnable, 2, on};
    }
  }
  if (flags & KXM_EVENT_OFLAG) {
    int16_t on = 0;
    if (platform::MsensorIoctl(g_fd_kxm_drv_io, KXM_IOCTL_GET_OFLAG, &on) < 0) {
      if (failure.log_now()) TRACE_E_ERRNO("fail to get OFLAG from kxm driver");
    } else {
      cmds[n++] = {kCmdEnable, 3, on};
    }
  }
  // Both delay flags use the same driver request. Only the flag decides whether the value goes to
  // handle 2 or handle 3.
  if (flags & KXM_EVENT_MDELAY) {
    int32_t delay = 0;
    if (platform::MsensorIoctl(g_fd_kxm_drv_io, KXM_IOCTL_GET_DELAY, &delay) < 0) {
      if (failure.log_now()) TRACE_E_ERRNO("fail to get magnetic sensor delay from kxm driver");
    } else {
      cmds[n++] = {kCmdInterval, 2, delay};
    }
  }
  if (flags & KXM_EVENT_ODELAY) {
    int32_t delay = 0;
    if (platform::MsensorIoctl(g_fd_kxm_drv_io, KXM_IOCTL_GET_DELAY, &delay) < 0) {
      if (failure.log_now()) TRACE_E_ERRNO("fail to get orientation delay from kxm driver");
    } else {
      cmds[n++] = {kCmdInterval, 3, delay};
    }
  }
  // One failed request drops the values that were read as well: if MFLAG was fetched but the delay
  // was not, the enable command is not dispatched either.
  if (failure.failed()) return -1;

  TRACE_BOUNDED_END(g_fail_log, "failed passes");
  // Enable commands were collected before intervals, so a channel is switched on before its new
  // interval is applied. A refused command does not fail the pass.
  for (int i = 0; i < n; ++i) channel_on_cmd_received(cmds[i].handle, cmds[i].cmd, cmds[i].value);
  return 0;
}

// Returns -1 for an unknown handle or a channel without a usable provider, and -22 for a bad
// command or a negative interval. These checks come before the lock, so a refusal has nothing to
// unlock.
int channel_on_cmd_received(int handle, int cmd, int value) {
  channel_rec* ch = channel_hdl2idx(handle);
  if (ch == nullptr) return -1;
  TRACE_I("command to %s, cmd: %d value: %d", ch->name, cmd, value);
  if (ch->attr.availability == 0 || ch->provider == nullptr) {
    TRACE_W("cmd sent to a channel which is not available");
    return -1;
  }
  provider_rec* sp = ch->provider;
  if (cmd != kCmdEnable && cmd != kCmdInterval) {
    TRACE_W("unknown command");
    return -22;
  }
  if (cmd == kCmdInterval && value < 0) {
    TRACE_W("invalid interval: %d", value);
    return -22;
  }

  // The unlock below tests op_blk again, so the flag must not change in between or lock and unlock
  // would not pair up.
  if (!sp->op_blk) pthread_mutex_lock(&sp->mutex);
  if (cmd == kCmdEnable) {
    channel_set_state(ch, value != 0 ? kChannelOn : kChannelOff);
  } else {
    // With limits of 50 and 200, a request of 5 becomes 50 and 10000 becomes 200. The upper limit
    // is applied last, so it wins if the limits cross.
    int request = value;
    if (request < ch->attr.interval_min) request = ch->attr.interval_min;
    if (request > ch->attr.interval_max) request = ch->attr.interval_max;
    // The provider's hook stores the interval itself and may round it, which is why the trace
    // below prints both the stored value and the clamped request.
    if (sp->set_interval != nullptr) {
      sp->set_interval(ch, request);
    } else {
      ch->interval = static_cast<int16_t>(request);
    }
    TRACE_I("new interval for sensor %s is %d, request: %d", ch->name, ch->interval, request);
    sp_recalc_interval_re(sp);
  }
  if (!sp->op_blk) pthread_mutex_unlock(&sp->mutex);
  return 0;
}

// Only crossing the off boundary involves the provider; a move between on and accepted just
// rewrites the two state fields.
int channel_set_state(channel_rec* channel, int state) {
  pthread_mutex_lock(&channel->mutex);
  int old = channel->state;
  TRACE_I("channel:%s prev_state:%d state: %d ---> %d reason: %d", channel->name,
          channel->prev_state, old, state, 0);
  if (state < 0 || state > kChannelAccepted) {
    TRACE_W("unknown state req");
    pthread_mutex_unlock(&channel->mutex);
    return -22;
  }
  if (state != kChannelOff && old == kChannelOff) {
    // This runs with the channel's mutex held and the old state still in place, so nothing below
    // it may lock that mutex again.
    sp_enable_ch(channel->provider, channel, 1);
  } else if (state == kChannelOff && old != kChannelOff) {
    sp_enable_ch(channel->provider, channel, 0);
  }
  channel->prev_state = static_cast<uint8_t>(old);
  channel->state = static_cast<uint8_t>(state);
  pthread_mutex_unlock(&channel->mutex);
  return 0;
}

channel_rec* channel_hdl2idx(int handle) {
  for (channel_rec& ch : g_channels) {
    if (ch.handle == handle) return &ch;
  }
  TRACE_W("Invalid handle: %d", handle);
  return nullptr;
}

int channel_get_attr(int handle, channel_attr* block) {
  if (block == nullptr) return -22;
  channel_rec* ch = channel_hdl2idx(handle);
  if (ch == nullptr) return -22;
  *block = ch->attr;
  return 0;
}

// Replaces the whole block, so to change one field, fetch the block first. The provider name is
// copied as a pointer and its string must stay alive. The channel's current provider is not looked
// up again.
int channel_set_attr(int handle, const channel_attr* block) {
  if (block == nullptr) return -22;
  channel_rec* ch = channel_hdl2idx(handle);
  if (ch == nullptr) return -22;
  ch->attr = *block;
  return 0;
}

// Returns 0 even if channels fail; a failure shows up as availability 0. Attributes are otherwise
// kept from before the call.
int channel_init(void) {
  for (channel_rec& ch : g_channels) {
    ch.prev_state = 0;
    ch.state = 0;
    ch.data_status = 0;
    ch.ts_last_ev = 0;
    ch.private_data = nullptr;
    ch.link.next = nullptr;
    ch.interval = 200;
    pthread_mutex_init(&ch.mutex, nullptr);
    if (ch.attr.availability == 0) continue;
    if (ch.init == nullptr || ch.init(&ch) == 0) {
      TRACE_I("channel: %s initialized", ch.name);
    } else {
      ch.attr.availability = 0;
      TRACE_W("error during init of channel: %s", ch.name);
    }
  }
  // Subscription sits between the two provider stages and after the init hooks, so a channel whose
  // hook failed is skipped.
  sp_preinit();
  channel_subscribe2sp();
  sp_init();
  return 0;
}

void channel_subscribe2sp(void) {
  for (channel_rec& ch : g_channels) {
    if (ch.attr.availability == 0) continue;
    provider_rec* sp = sp_find_for_channel(&ch);
    if (sp != nullptr && sp->available) {
      sp_subscribe(sp, &ch);
      TRACE_I("ch: %s registered at sp: %s", ch.name, sp->name);
    } else {
      TRACE_W("ch: %s cannot find sp", ch.name);
      ch.attr.availability = 0;
    }
  }
}

// Leaves prev_state alone and does not tell the provider, so subscriptions remain. Use
// channel_set_state for an ordinary switch-off.
void channel_disable_all(void) {
  // Fault path: no locks, the interrupted thread may hold them.
  for (channel_rec& ch : g_channels) {
    if (ch.attr.availability == 0) continue;
    ch.state = kChannelOff;
    if (ch.stop != nullptr) ch.stop(&ch);
    TRACE_I("channel: %s disabled", ch.name);
  }
}

void channel_cntl_dump(void) {
  TRACE_I("channel cntl dump...");
  for (channel_rec& ch : g_channels) {
    TRACE_I("-----------------");
    TRACE_I("name: %s", ch.name);
    TRACE_I("addr: %p", static_cast<void*>(&ch));
    TRACE_I("availability: %d", ch.attr.availability);
    TRACE_I("calib_bg: %d", ch.attr.calib_bg);
    TRACE_I("interval_min: %d", ch.attr.interval_min);
    TRACE_I("interval_max: %d", ch.attr.interval_max);
    TRACE_I("no_delay: %d", ch.attr.no_delay);
    TRACE_I("bypass_proc: %d", ch.attr.bypass_proc);
    // Going through uint16_t stops sign extension: a mask with bit 15 set, such as 0x8001, prints
    // as 0x8001 and not 0xffff8001.
    TRACE_I("dep_hw: 0x%x", static_cast<unsigned>(static_cast<uint16_t>(ch.attr.dep_hw)));
    TRACE_I("prev_state: %d", ch.prev_state);
    TRACE_I("state: %d", ch.state);
    TRACE_I("data_status: %d", ch.data_status);
    TRACE_I("interval: %d", ch.interval);
    TRACE_I("ts_last_ev: %d", static_cast<int>(ch.ts_last_ev));
    TRACE_I("private_data: %p", ch.private_data);
  }
}

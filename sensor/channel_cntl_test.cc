/*
 * Checks the channel table and its command handling against a real start-up inside the test
 * process. The fixture puts the global table back to its built values, sends the trace log to a
 * temporary file and runs channel_init without a provider thread. Tests then send commands and
 * compare the channel records, the provider's counters and the logged text. Because the table and
 * provider are globals, a test's changes outlive it, and the next set-up has to undo them.
 */
#include "sensor/channel_cntl.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "sensor/hw_cntl.h"
#include "sensor/in_process_daemon.h"
#include "sensor/sensor_cfg.h"
#include "sensor/sensor_provider.h"
#include "sensor/trace.h"

namespace {

struct Originals {
  std::array<channel_attr, kChannelCount> attr;
  std::array<int (*)(channel_rec*), kChannelCount> init;
};

// The copy is made on the first call only, so that call has to come before anything alters the
// table. Later calls return the same snapshot, whatever earlier tests did to the attributes or
// hooks.
const Originals& TableAsBuilt() {
  static const Originals o = [] {
    Originals r;
    for (int i = 0; i < kChannelCount; ++i) {
      r.attr[i] = g_channels[i].attr;
      r.init[i] = g_channels[i].init;
    }
    return r;
  }();
  return o;
}

// Any non-zero result makes channel_init mark the channel unavailable; the value itself is not
// passed on.
int FailingInit(channel_rec*) { return -5; }

// The channel table after the daemon's start-up, with the log in a file,
// under a device root with both chips and without a provider thread.
class Channels : public ::testing::Test {
 protected:
  Channels() : root_(box_.root()) {}

  void SetUp() override {
    sensor_testing::LayOutChips(box_);
    // Cleared before channel_init runs, so that start-up has no thread routine to launch and the
    // tests can read provider fields without a second thread changing them.
    Sp()->re_proc = nullptr;
    const Originals& o = TableAsBuilt();
    for (int i = 0; i < kChannelCount; ++i) {
      g_channels[i].attr = o.attr[i];
      g_channels[i].init = o.init[i];
      g_channels[i].provider = nullptr;
    }
    // mkstemp writes the final name into this array, so it must be writable, and log_path_ can be
    // copied only after the call.
    char path[] = "/tmp/tilmon-channels-XXXXXX";
    log_fd_ = mkstemp(path);
    log_path_ = path;
    saved_log_ = g_fd_trace_log;
    g_fd_trace_log = log_fd_;
    // Configuration runs after the attributes were put back and before the channels start. The
    // built table has zero limits and dep_hw, while StartUpState expects them filled in.
    set_cfg_axis();
    hw_cntl_init();
    ASSERT_EQ(channel_init(), 0);
  }
  void TearDown() override {
    Sp()->re_proc = saved_re_proc_;
    // The old log descriptor goes back before the file is closed, so later trace lines do not go
    // to a closed descriptor.
    g_fd_trace_log = saved_log_;
    close(log_fd_);
    unlink(log_path_.c_str());
  }

  static channel_rec* Ch(int handle) { return channel_hdl2idx(handle); }
  static provider_rec* Sp() { return g_sensor_providers[0]; }
  // Looks for the channel's link in the provider's list instead of reading its state, because the
  // two can differ, as they do after channel_disable_all.
  static bool Subscribed(channel_rec* ch) {
    return list_find(Sp()->subscribers, &ch->link) != nullptr;
  }
  static int Subscribers() {
    int n = 0;
    for (list_node* p = Sp()->subscribers; p != nullptr; p = p->next) ++n;
    return n;
  }
  // Reading with pread at offset 0 leaves the file position alone, so trace output continues where
  // it was. Only the first 8192 bytes are returned, so expected text has to appear within them.
  std::string Log() const {
    std::string out;
    char buf[8192];
    ssize_t n = pread(log_fd_, buf, sizeof(buf), 0);
    if (n > 0) out.assign(buf, static_cast<size_t>(n));
    return out;
  }
  // Searches everything since set-up, so a line logged by an earlier step of the same test also
  // matches.
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  // Members are built in declaration order: box_ must stay ahead of root_, whose initializer uses
  // it.
  testing_support::DeviceSandbox box_;
  sensor_testing::ScopedDeviceRoot root_;
  // Saved while the fixture is constructed, before SetUp clears the hook, so TearDown restores the
  // real routine.
  void* (*saved_re_proc_)(void*) = g_sensor_providers[0]->re_proc;
  int log_fd_ = -1;
  int saved_log_ = -1;
  std::string log_path_;
};

TEST_F(Channels, StartUpState) {
  struct Want {
    int handle;
    const char* name;
    int availability, interval_min, interval_max, dep_hw;
  } wants[] = {
      {1, "ACCELERATION", 1, 10, 200, 0x01},
      {2, "MAGNETIC", 1, 50, 200, 0x10},
      {3, "ORIENTATION", 2, 50, 200, 0x11},
  };
  for (const Want& w : wants) {
    channel_rec* ch = Ch(w.handle);
    ASSERT_NE(ch, nullptr);
    EXPECT_STREQ(ch->name, w.name);
    EXPECT_EQ(ch->type, w.handle);
    EXPECT_EQ(ch->attr.availability, w.availability) << w.name;
    EXPECT_EQ(ch->attr.interval_min, w.interval_min) << w.name;
    EXPECT_EQ(ch->attr.interval_max, w.interval_max) << w.name;
    EXPECT_EQ(ch->attr.dep_hw, w.dep_hw) << w.name;
    EXPECT_EQ(ch->attr.no_delay, 0) << w.name;
    EXPECT_EQ(ch->state, kChannelOff) << w.name;
    EXPECT_EQ(ch->interval, 200) << w.name;
    EXPECT_EQ(ch->provider, Sp()) << w.name;
    EXPECT_TRUE(Logged(std::string("ch: ") + w.name + " registered at sp: SP_FUSION"));
  }
  // Registration and use are counted apart: three channels are registered, but none is enabled, so
  // ref and the subscriber list are still empty.
  EXPECT_EQ(Sp()->client_num, 3u);
  EXPECT_EQ(Sp()->ref, 0u);
  EXPECT_EQ(Subscribers(), 0);
}

// The clamped column is what the trace reports as the request, and the interval column is what
// gets stored. For MAGNETIC, 120 lies within 50 to 200 and stays 120, then is rounded down to 100;
// a request of 5 is first raised to 50 and stays there.
TEST_F(Channels, IntervalRequestsAreClampedThenRounded) {
  struct Case {
    int handle, request, interval, clamped;
  } cases[] = {
      {2, 5, 50, 50},     {2, 10000, 200, 200}, {2, 60, 50, 60},  {2, 120, 100, 120},
      {3, 7, 50, 50},     {3, 199, 125, 199},   {1, 7, 10, 10},   {1, 30, 25, 30},
      {1, 200, 200, 200}, {2, 0, 50, 50},
  };
  for (const Case& c : cases) {
    channel_rec* ch = Ch(c.handle);
    EXPECT_EQ(channel_on_cmd_received(c.handle, kCmdInterval, c.request), 0);
    EXPECT_EQ(ch->interval, c.interval) << ch->name << " " << c.request;
    EXPECT_EQ(ch->state, kChannelOff) << "an interval change keeps the state";
    EXPECT_TRUE(Logged("command to " + std::string(ch->name) + ", cmd: 2 value: " +
                       std::to_string(c.request)));
    EXPECT_TRUE(Logged("new interval for sensor " + std::string(ch->name) + " is " +
                       std::to_string(c.interval) + ", request: " + std::to_string(c.clamped)))
        << ch->name << " " << c.request;
  }
}

// Covers both error codes: -22 for a bad command or value on a valid channel, -1 for a handle that
// is not in the table. Afterwards the channel must still have its start-up interval and state.
TEST_F(Channels, RefusedCommands) {
  struct Case {
    int handle, cmd, value, result;
    const char* logged;
  } cases[] = {
      {2, kCmdInterval, -1, -22, "invalid interval: -1"},
      {2, 3, 1, -22, "unknown command"},
      {2, 0, 1, -22, "unknown command"},
      {9, kCmdEnable, 1, -1, "Invalid handle: 9"},
      {0, kCmdEnable, 1, -1, "Invalid handle: 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(channel_on_cmd_received(c.handle, c.cmd, c.value), c.result) << c.logged;
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
  }
  EXPECT_EQ(Ch(2)->interval, 200);
  EXPECT_EQ(Ch(2)->state, kChannelOff);
  // The lock was not left taken.
  EXPECT_EQ(pthread_mutex_trylock(&Sp()->mutex), 0);
  // The trylock above took the mutex, so it has to be given back for later commands.
  pthread_mutex_unlock(&Sp()->mutex);
}

// The command is traced before availability is checked, so the log holds both the attempt and the
// refusal.
TEST_F(Channels, UnavailableChannelIsRefused) {
  channel_attr attr;
  ASSERT_EQ(channel_get_attr(2, &attr), 0);
  attr.availability = 0;
  ASSERT_EQ(channel_set_attr(2, &attr), 0);
  EXPECT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), -1);
  EXPECT_TRUE(Logged("command to MAGNETIC, cmd: 1 value: 1"));
  EXPECT_TRUE(Logged("cmd sent to a channel which is not available"));
  EXPECT_EQ(Ch(2)->state, kChannelOff);
  EXPECT_FALSE(Subscribed(Ch(2)));
}

// The value 7 shows that any non-zero value means on. The prev column is the field after the step,
// while the logged prev_state is the one before it: the second step logs 0 and leaves 1.
TEST_F(Channels, EnableAndDisableAreIdempotent) {
  channel_rec* mag = Ch(2);
  struct Step {
    int value;
    int prev, state;
    bool subscribed;
    unsigned ref;
    const char* logged;
  } steps[] = {
      {7, 0, 1, true, 1, "channel:MAGNETIC prev_state:0 state: 0 ---> 1 reason: 0"},
      {1, 1, 1, true, 1, "channel:MAGNETIC prev_state:0 state: 1 ---> 1 reason: 0"},
      {0, 1, 0, false, 0, "channel:MAGNETIC prev_state:1 state: 1 ---> 0 reason: 0"},
      {0, 0, 0, false, 0, "channel:MAGNETIC prev_state:1 state: 0 ---> 0 reason: 0"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(channel_on_cmd_received(2, kCmdEnable, s.value), 0);
    EXPECT_EQ(mag->prev_state, s.prev) << s.logged;
    EXPECT_EQ(mag->state, s.state) << s.logged;
    EXPECT_EQ(Subscribed(mag), s.subscribed) << s.logged;
    EXPECT_EQ(Subscribers(), s.subscribed ? 1 : 0) << s.logged;
    EXPECT_EQ(Sp()->ref, s.ref) << s.logged;
    EXPECT_TRUE(Logged(s.logged)) << s.logged;
  }
  EXPECT_EQ(Sp()->hw_deps, 0);
}

TEST_F(Channels, SubscribersAreNewestFirstAndSetTheProviderInterval) {
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
  ASSERT_NE(Sp()->subscribers, nullptr);
  // The link is embedded in the channel record, so LIST_ENTRY gets from the list head back to the
  // channel. ORIENTATION was enabled last and is at the head.
  EXPECT_EQ(LIST_ENTRY(Sp()->subscribers, channel_rec, link), Ch(3));
  EXPECT_EQ(Sp()->ref, 2u);
  EXPECT_EQ(Sp()->hw_deps, 0x11);  // the magnetometer, then the accelerometer too

  // The magnetometer runs at 100 ms whatever MAGNETIC asks for; the
  // provider follows the chips, not the channels.
  ASSERT_EQ(channel_on_cmd_received(2, kCmdInterval, 60), 0);
  EXPECT_EQ(Ch(2)->interval, 50);
  EXPECT_EQ(Sp()->interval, 100u);
  EXPECT_TRUE(Logged("new interval for sp: SP_FUSION is: 100"));
  // Switching MAGNETIC off changes neither the provider's interval nor its chips, since
  // ORIENTATION is still on and depends on both.
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 0), 0);
  EXPECT_EQ(Sp()->interval, 100u);
  EXPECT_EQ(Sp()->hw_deps, 0x11);  // orientation still needs both chips
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 0), 0);
  EXPECT_EQ(Sp()->hw_deps, 0);
  // With no channel left on, the provider falls back to 1000 ms.
  EXPECT_EQ(Sp()->interval, 1000u);
}

// The rows run in order on one channel, each starting from the state the last one left. The calls
// bypass the command path and so do not take the provider's mutex.
TEST_F(Channels, SetStateTable) {
  channel_rec* ori = Ch(3);
  struct Step {
    int request, result, prev, state;
    bool subscribed;
  } steps[] = {
      {3, -22, 0, 0, false},  // unknown state: nothing changes
      {2, 0, 0, 2, true},     // accepted subscribes too
      {1, 0, 2, 1, true},     // between 1 and 2 nothing else changes
      {2, 0, 1, 2, true},
      {0, 0, 2, 0, false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(channel_set_state(ori, s.request), s.result) << s.request;
    EXPECT_EQ(ori->prev_state, s.prev) << s.request;
    EXPECT_EQ(ori->state, s.state) << s.request;
    EXPECT_EQ(Subscribed(ori), s.subscribed) << s.request;
  }
  EXPECT_TRUE(Logged("unknown state req"));
  // The count returns to 0 after a single switch-off, so the moves between 1 and 2 did not add
  // further references.
  EXPECT_EQ(Sp()->ref, 0u);
}

TEST_F(Channels, AttributeBlocks) {
  channel_attr attr;
  EXPECT_EQ(channel_get_attr(7, &attr), -22);
  EXPECT_EQ(channel_get_attr(1, nullptr), -22);
  // The block has not been filled yet; the unknown handle is refused before it is read.
  EXPECT_EQ(channel_set_attr(-1, &attr), -22);
  EXPECT_EQ(channel_set_attr(1, nullptr), -22);

  ASSERT_EQ(channel_get_attr(3, &attr), 0);
  EXPECT_STREQ(attr.provider_name, "SP_FUSION");
  // Equal limits leave one possible result: a request of 5 is clamped to 100, which rounding then
  // keeps.
  attr.interval_min = 100;
  attr.interval_max = 100;
  ASSERT_EQ(channel_set_attr(3, &attr), 0);
  ASSERT_EQ(channel_on_cmd_received(3, kCmdInterval, 5), 0);
  EXPECT_EQ(Ch(3)->interval, 100);
}

TEST_F(Channels, DisableAllSwitchesOffWithoutUnsubscribing) {
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
  channel_disable_all();
  for (int h = 1; h <= 3; ++h) EXPECT_EQ(Ch(h)->state, kChannelOff);
  EXPECT_TRUE(Subscribed(Ch(2)));
  EXPECT_TRUE(Subscribed(Ch(3)));
  EXPECT_TRUE(Logged("channel: MAGNETIC disabled"));
}

// Takes two channels down by different routes: ACCELERATION through its init hook, MAGNETIC
// through a provider name that matches nothing. ORIENTATION must keep working beside them.
TEST_F(Channels, FailedInitOrMissingProviderMakesAChannelUnavailable) {
  g_channels[0].init = FailingInit;
  channel_attr attr;
  ASSERT_EQ(channel_get_attr(2, &attr), 0);
  attr.provider_name = "SP_OTHER";
  ASSERT_EQ(channel_set_attr(2, &attr), 0);
  // The fixture has already started the channels once; both changes take effect only when start-up
  // runs again.
  ASSERT_EQ(channel_init(), 0);
  EXPECT_EQ(Ch(1)->attr.availability, 0);
  EXPECT_TRUE(Logged("error during init of channel: ACCELERATION"));
  EXPECT_EQ(Ch(2)->attr.availability, 0);
  EXPECT_TRUE(Logged("ch: MAGNETIC cannot find sp"));
  EXPECT_EQ(Ch(3)->attr.availability, 2);
  // One and not four: the registrations from the first start-up are not carried over.
  EXPECT_EQ(Sp()->client_num, 1u);
  EXPECT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), -1);
  EXPECT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
}

TEST_F(Channels, DumpListsEveryField) {
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  channel_cntl_dump();
  std::string log = Log();
  size_t at = log.find("channel cntl dump...");
  ASSERT_NE(at, std::string::npos);
  // The search starts at the dump's heading, since the enable command has already put the
  // channel's name in the log.
  size_t mag = log.find("name: MAGNETIC", at);
  ASSERT_NE(mag, std::string::npos);
  size_t pos = mag;
  for (const char* field : {"addr: 0x", "availability: 1", "calib_bg: 0", "interval_min: 50",
                            "interval_max: 200", "no_delay: 0", "bypass_proc: 0", "dep_hw: 0x10",
                            "prev_state: 0", "state: 1", "data_status: 0", "interval: 200",
                            "ts_last_ev: 0", "private_data: "}) {
    // The leading ">" ties the match to the start of a message, so "state: 1" cannot match inside
    // a prev_state line. Searching on from the last hit also checks the order of the fields.
    size_t next = log.find(std::string(">") + field, pos);
    ASSERT_NE(next, std::string::npos) << field;
    pos = next;
  }
}

}  // namespace

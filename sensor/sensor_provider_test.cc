/*
 * Checks rate arbitration, polling order and sample values of the sensor provider within the test
 * process, at ticks the tests choose. Commands enter through channel_on_cmd_received and change
 * the rates in g_algo and the provider's interval. Chip readings come from sandbox files: on_cycle
 * takes them in, then sp_poll_channels collects samples from the due channels. Computed values
 * need cycles before the poll, and a channel's interval must pass between polls.
 */
#include "sensor/sensor_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sensor/algo_adapter_vlt.h"
#include "sensor/in_process_daemon.h"

namespace {

using sensor_testing::InProcessDaemon;

class Provider : public InProcessDaemon {
 protected:
  // Types of the samples of one polling pass at `now`.
  std::vector<int> Poll(uint32_t now) {
    // The arbitrary stamp shows that stamp_ns reaches the samples. Handle and type are equal here,
    // so the returned types also tell which channels answered.
    int n = sp_poll_channels(Sp(), now, 12345);
    std::vector<int> types;
    for (int i = 0; i < n; ++i) {
      types.push_back(Sp()->samples[i].type);
      EXPECT_EQ(Sp()->samples[i].handle, Sp()->samples[i].type);
      EXPECT_EQ(Sp()->samples[i].timestamp, 12345);
    }
    return types;
  }
  // Cycles of the provider from `from` to `to` every `step` ms.
  void RunCycles(uint32_t from, uint32_t to, uint32_t step) {
    // Both ends count: 4000 to 4500 by 100 makes six cycles, from == to makes one.
    for (uint32_t t = from; t <= to; t += step) Sp()->on_cycle(t);
  }
};

TEST_F(Provider, RatesAreArbitratedOverTheEnabledSensors) {
  struct Step {
    int handle, cmd, value;
    int channel_interval;  // -1: not checked
    int acc_idx, mag_idx;
    unsigned provider_interval;
  } steps[] = {
      {2, kCmdEnable, 1, -1, 0, 2, 100},
      // 60 ms: 50 ms, index 3, held at the magnetometer's only index 2.
      {2, kCmdInterval, 60, 50, 0, 2, 100},
      // 200 ms: index 1, raised to ORIENTATION's lowest accelerometer index.
      {3, kCmdEnable, 1, -1, 2, 2, 100},
      {3, kCmdInterval, 200, 200, 2, 2, 100},
      {3, kCmdInterval, 50, 50, 3, 2, 50},
      {1, kCmdEnable, 1, -1, 3, 2, 50},
      {1, kCmdInterval, 10, 10, 6, 2, 10},
      {1, kCmdEnable, 0, -1, 3, 2, 50},
      {3, kCmdEnable, 0, -1, 0, 2, 100},
      {2, kCmdEnable, 0, -1, 0, 0, 1000},
  };
  // Rows build on one another, so their order matters. The provider follows the higher index: 3
  // and 2 give 50 ms, 6 and 2 give 10 ms. With ACCELERATION off, the accelerometer falls from 6 to
  // the 3 ORIENTATION still needs.
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.handle) + " " + std::to_string(s.cmd) + " " + std::to_string(s.value));
    ASSERT_EQ(channel_on_cmd_received(s.handle, s.cmd, s.value), 0);
    if (s.channel_interval >= 0) {
      EXPECT_EQ(Ch(s.handle)->interval, s.channel_interval);
    }
    EXPECT_EQ(g_algo.acc_idx, s.acc_idx);
    EXPECT_EQ(g_algo.mag_idx, s.mag_idx);
    EXPECT_EQ(Sp()->interval, s.provider_interval);
  }
  EXPECT_TRUE(log_.Has("type: 2 interval: 50 new hz: 20 dr: 3"));
  EXPECT_TRUE(log_.Has("type: 3 interval: 200 new hz: 5 dr: 1"));
  EXPECT_TRUE(log_.Has("arbitrated dr: 0 0 0"));
  EXPECT_EQ(Sp()->hw_deps, 0);
}

TEST_F(Provider, ShortRequestsTakeTheFastestIndex) {
  vsensor_rec rec = g_vsensors[2];
  rec.enabled = 0;  // a copy: arbitration is not touched by it
  struct Case {
    int request, interval;
    unsigned idx;
  } cases[] = {{7, 5, 5}, {5, 5, 5}, {1, 1, 5}, {0, 0, 2}, {1500, 1000, 2}, {199, 125, 2}};
  for (const Case& c : cases) {
    // Reset, so that no case passes on the index left by the one before. Interval and index are
    // settled apart: 7 ms becomes 5 ms with index 7, which is then held at 5.
    rec.acc_idx = 2;
    int interval = c.request;
    algo_on_interval_changed(&rec, &interval);
    EXPECT_EQ(interval, c.interval) << c.request;
    EXPECT_EQ(rec.acc_idx, c.idx) << c.request;  // clamped into 2..5
  }
  EXPECT_TRUE(log_.Has("type: 3 interval: 5 new hz: 200 dr: 7"));
}

TEST_F(Provider, ChannelIsDueOnceItsIntervalHasPassed) {
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  channel_rec* mag = Ch(2);
  struct Case {
    uint32_t last;
    uint32_t now;
    bool no_delay;
    bool due;
  } cases[] = {
      {1000, 1200, false, true},  {1000, 1199, false, true},  {1000, 1198, false, false},
      {1000, 1000, false, false}, {1000, 1000, true, true},   {1000, 1001, false, false},
      {1000, 900, false, true},   // the tick went back
      {0xFFFFFF00u, 0x00000010u, false, true},  // 272 ms across the wrap of the tick
  };
  // The interval is 200 ms, and one millisecond early still counts: 199 is due, 198 is not. As an
  // unsigned difference, 900 - 1000 is a huge wait.
  for (const Case& c : cases) {
    mag->ts_last_ev = c.last;
    mag->attr.no_delay = c.no_delay;
    bool due = Poll(c.now) == std::vector<int>{2};
    EXPECT_EQ(due, c.due) << c.last << " -> " << c.now << " no_delay " << c.no_delay;
    // A poll that comes too early must leave the time alone, or frequent polls would put off the
    // next sample for good.
    EXPECT_EQ(mag->ts_last_ev, c.due ? c.now : c.last);
  }
}

TEST_F(Provider, NewestSubscriberIsPolledFirstAndBypassIsNeverPolled) {
  box_.WriteFile(std::string(kAccAttrDir) + "rawdata", "0 0 256\n");
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  RunCycles(4000, 4500, 100);  // an orientation exists
  EXPECT_EQ(Poll(5000), (std::vector<int>{2, 3}));
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 0), 0);
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  EXPECT_EQ(Poll(6000), (std::vector<int>{2, 3}));
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 0), 0);
  EXPECT_EQ(Poll(7000), (std::vector<int>{3}));

  // Off first, so that ref counts nothing but channel 1.
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 0), 0);
  channel_attr attr;
  ASSERT_EQ(channel_get_attr(1, &attr), 0);
  attr.bypass_proc = 1;
  ASSERT_EQ(channel_set_attr(1, &attr), 0);
  ASSERT_EQ(channel_on_cmd_received(1, kCmdEnable, 1), 0);
  EXPECT_EQ(Sp()->ref, 0u) << "a bypass channel does not wake the thread";
  EXPECT_EQ(Poll(8000), std::vector<int>{});
}

TEST_F(Provider, SamplesCarryTheLibraryOutputsInSampleUnits) {
  // Flat, the field along +x: 25, 0, -50 microtesla (raw 1/16 uT).
  box_.WriteFile(std::string(kAccAttrDir) + "rawdata", "0 0 256\n");
  box_.WriteFile(std::string(kMagAttrDir) + "cpsdata", "400 0 -800\n");
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
  ASSERT_EQ(channel_on_cmd_received(1, kCmdEnable, 1), 0);
  RunCycles(10000, 13000, 100);
  // Newest subscriber first: ACCELERATION, ORIENTATION, MAGNETIC. 400 / 16 is 25 microtesla. With
  // the field along +x, north is to the right of the device's top, which thus points west, 270
  // degrees.
  ASSERT_EQ(Poll(13000), (std::vector<int>{1, 3, 2}));
  const sensor_sample* s = Sp()->samples;
  EXPECT_NEAR(s[0].x, 0.0f, 0.05f);
  EXPECT_NEAR(s[0].z, 9.81f, 0.05f);
  EXPECT_NEAR(s[2].x, 25.0f, 0.5f);
  EXPECT_NEAR(s[2].y, 0.0f, 0.5f);
  EXPECT_NEAR(s[2].z, -50.0f, 0.5f);
  EXPECT_NEAR(s[1].x, 270.0f, 1.0f) << "azimuth in degrees";
  EXPECT_NEAR(s[1].y, 0.0f, 0.5f);
  EXPECT_NEAR(s[1].z, 0.0f, 0.5f);
}

TEST_F(Provider, NoOrientationRecordBeforeAnAccelerometerSample) {
  box_.WriteFile(std::string(kAccAttrDir) + "rawdata", "0 0 256\n");
  box_.WriteFile(std::string(kMagAttrDir) + "cpsdata", "400 0 -800\n");
  channel_rec* ori = Ch(3);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "start-up" : "switched on again");
    ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
    // The first round polls at 10000, 10300 and 10600 with cycles at 10100 and 10400; the second
    // cycle brings the first record. The later round shows that an old orientation does not
    // outlive switching off.
    uint32_t t = 10000 + 10000 * round;
    EXPECT_EQ(Poll(t), std::vector<int>{}) << "no step yet";
    EXPECT_EQ(ori->ts_last_ev, t) << "asked, and due again after its interval";
    RunCycles(t + 100, t + 100, 100);  // the first step waits for a sample
    EXPECT_EQ(Poll(t + 300), std::vector<int>{});
    RunCycles(t + 400, t + 400, 100);
    ASSERT_EQ(Poll(t + 600), std::vector<int>{3});
    EXPECT_NEAR(Sp()->samples[0].y, 0.0f, 1.0f) << "pitch of a flat device";
    EXPECT_NEAR(Sp()->samples[0].z, 0.0f, 1.0f) << "roll";
    ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 0), 0);
  }
}

TEST_F(Provider, UnreadChipKeepsItsLastSample) {
  box_.WriteFile(std::string(kMagAttrDir) + "cpsdata", "400 0 -800\n");
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  RunCycles(10000, 12000, 100);
  // Kept in quarter microtesla: 400 / 16 is 25, stored as 100.
  EXPECT_EQ(g_algo.mag_sample[0], 100);
  box_.WriteFile(std::string(kMagAttrDir) + "cpsdata", "garbage\n");
  RunCycles(12100, 12500, 100);
  EXPECT_EQ(g_algo.mag_sample[0], 100);
  EXPECT_EQ(g_algo.mag_sample[2], -200);
}

TEST_F(Provider, OnlyMagneticAndOrientationSamplesGoToTheDriver) {
  sensor_sample s = {};
  // Turned away before the driver is tried: 1, not -1, although none is open.
  s.type = 1;
  EXPECT_EQ(channel_send_sensor_data(&s), 1);
  s.type = 2;
  EXPECT_EQ(channel_send_sensor_data(&s), -1) << "no driver open here";
  EXPECT_TRUE(log_.Has("fail to send sensor data to kxm driver<reason> "));
}

}  // namespace

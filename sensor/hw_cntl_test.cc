/*
 * Tests the axis remap, the attribute parser and the two chip drivers. The first tests call the
 * functions directly. Those on the Chips fixture run against a started daemon whose attributes are
 * files: they write a file, call a handler, and look at what the file and the log hold afterwards.
 * The AxisFile cases instead write a placement file before starting the daemon and check the
 * indexes chosen from it.
 */
#include "sensor/hw_cntl.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/device_root.h"
#include "sensor/in_process_daemon.h"
#include "sensor/sensor_cfg.h"

namespace {

using sensor_testing::InProcessDaemon;
using Xyz = std::array<int32_t, 3>;

// Takes the sample by value, so the caller's copy stays unchanged while axis_remap works in place.
Xyz Remapped(Xyz v, uint16_t code) {
  axis_remap(v.data(), code);
  return v;
}

TEST(AxisRemap, EveryPlacementCodeGivesItsSample) {
  // Three different magnitudes, one of them negative, make a swapped axis or a wrong sign visible
  // in the result.
  const int x = 11, y = -22, z = 33;
  struct Case {
    int index;
    Xyz acc;  // kxacc1
    Xyz mag;  // kxmag1
  } cases[] = {
      {0, {-y, x, z}, {y, x, -z}},      {1, {x, y, z}, {x, -y, -z}},
      {2, {-x, -y, z}, {-x, y, -z}},    {3, {y, -x, z}, {-y, -x, -z}},
      {4, {-x, y, -z}, {-x, -y, z}},    {5, {y, x, -z}, {-y, x, z}},
      {6, {-y, -x, -z}, {y, -x, z}},    {7, {x, -y, -z}, {x, y, z}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Remapped({x, y, z}, kPlaceCodesA[c.index]), c.acc) << "kxacc1 " << c.index;
    EXPECT_EQ(Remapped({x, y, z}, kPlaceCodesM[c.index]), c.mag) << "kxmag1 " << c.index;
  }
}

TEST(AxisRemap, PlacementOutsideTheTableLeavesTheSample) {
  for (int32_t index : {-1, -100, 8, 9, 1000000}) {
    Xyz v = {1, 2, 3};
    hw_apply_placement(v.data(), index, kPlaceCodesA);
    EXPECT_EQ(v, (Xyz{1, 2, 3})) << index;
  }
  Xyz v = {1, 2, 3};
  // Index 3 is code 0x105: x and y trade places and the new y is negated, so {1, 2, 3} becomes {2,
  // -1, 3}.
  hw_apply_placement(v.data(), 3, kPlaceCodesA);
  EXPECT_EQ(v, (Xyz{2, -1, 3}));
}

TEST(AxisRemap, NegatingTheLowestValueDoesNotOverflow) {
  // Code 0x140 negates x and y. The positive counterpart of INT32_MIN does not fit into 32 bits,
  // so x is returned as it was.
  EXPECT_EQ(Remapped({INT32_MIN, 0, 0}, 0x140), (Xyz{INT32_MIN, 0, 0}));
}

TEST(ChipAttributes, ParsingThreeNumbers) {
  struct Case {
    const char* text;
    int result;
    Xyz out;
  } cases[] = {
      {"1 2 3\n", 0, {1, 2, 3}},
      {"        -16         256        1024\n", 0, {-16, 256, 1024}},
      {"-2147483648 0 -5", 0, {INT32_MIN, 0, -5}},
      {"1 2\n", -22, {0, 0, 0}},
      {"x 1 2 3", -22, {0, 0, 0}},
      {"", -22, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starting from sevens shows that a failed parse really zeroes the output, including numbers
    // read before the bad one.
    Xyz out = {7, 7, 7};
    EXPECT_EQ(hw_parse_xyz(c.text, out.data()), c.result) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(ChipAttributes, ReadingAnEmptyOrUnreadableAttributeIsAnError) {
  char path[] = "/tmp/tilmon-attr-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  Xyz out = {7, 7, 7};
  // A read of zero bytes counts as a failed read (-5), not as a parse error (-22).
  EXPECT_EQ(hw_read_xyz(fd, out.data()), -5);
  EXPECT_EQ(out, (Xyz{0, 0, 0}));
  ASSERT_EQ(write(fd, "4 5 6\n", 6), 6);
  // Read from the start whatever the file position.
  EXPECT_EQ(hw_read_xyz(fd, out.data()), 0);
  EXPECT_EQ(out, (Xyz{4, 5, 6}));
  close(fd);
  unlink(path);
  // An invalid descriptor ends in the same code as an empty file.
  EXPECT_EQ(hw_read_xyz(-1, out.data()), -5);
}

// The negative rows pin down rounding towards minus infinity: -5 becomes -2 and -1 stays -1, where
// a division by 4 would give -1 and 0.
TEST(ChipAttributes, MagnetometerValuesAreShiftedToQuarterMicrotesla) {
  sensor_testing::ScopedTraceLog log;
  struct Case {
    int32_t raw, value;
  } cases[] = {{-5, -2}, {-4, -1}, {-1, -1}, {0, 0}, {3, 0}, {400, 100}, {INT32_MIN, -32767},
               {INT32_MAX, 536870911}};
  for (const Case& c : cases) EXPECT_EQ(hw_mag_validate_val(c.raw, 'y'), c.value) << c.raw;
  EXPECT_TRUE(log.Has("overflow in y"));
}

class Chips : public InProcessDaemon {};

// The attributes show the last value written. The accelerometer is powered on during its init to
// set the range, so the 0 in powermode comes from the enable(0) that follows.
TEST_F(Chips, StartUpSwitchesBothChipsOff) {
  EXPECT_EQ(Attr(kAccAttrDir, "powermode"), "0\n");
  EXPECT_EQ(Attr(kAccAttrDir, "range"), "0\n");
  EXPECT_EQ(Attr(kMagAttrDir, "cpsopmode"), "2\n");
  EXPECT_TRUE(log_.Has("init hw: kxacc1, type: 0"));
  EXPECT_TRUE(log_.Has("init hw: kxmag1, type: 4"));
  EXPECT_NE(hw_get_hw_by_id(kHwIdAcc), nullptr);
  EXPECT_NE(hw_get_hw_by_id(kHwIdMag), nullptr);
  EXPECT_EQ(hw_get_hw_by_id(1), nullptr);
  EXPECT_TRUE(log_.Has("Invalid hw: 1"));
}

TEST_F(Chips, MissingAccelerometerAttributeLeavesTheChipUnavailable) {
  box_.Remove(std::string(kAccAttrDir) + "rawdata");
  // A second start-up clears the available flag before trying init again, so the earlier success
  // does not linger. The magnetometer is unaffected by the other chip's failure.
  hw_cntl_init();
  EXPECT_EQ(hw_get_hw_by_id(kHwIdAcc), nullptr);
  EXPECT_TRUE(log_.Has("error openning dev file for acc<reason> "));
  EXPECT_TRUE(log_.Has("error init hw: kxacc1 -5"));
  EXPECT_NE(hw_get_hw_by_id(kHwIdMag), nullptr);
}

// Two users come and go, then one release too many follows at a count of 0. Powermode is written
// on the change from 0 to 1 and from 1 to 0 and left alone in the other steps.
TEST_F(Chips, ReferencesSwitchAChipOnOnceAndOffWithTheLast) {
  struct Step {
    bool up;
    const char* powermode;  // "-\n": not written
    int ref;
  } steps[] = {
      {true, "1\n", 1}, {true, "-\n", 2}, {false, "-\n", 1}, {false, "0\n", 0}, {false, "-\n", 0},
  };
  for (const Step& s : steps) {
    // Puts a marker into the attribute before each step; if it is still there afterwards, the
    // driver wrote nothing.
    box_.WriteFile(std::string(kAccAttrDir) + "powermode", "-\n", 0666);
    EXPECT_EQ(s.up ? hw_ref_up(kHwIdAcc) : hw_ref_down(kHwIdAcc), 0);
    EXPECT_EQ(Attr(kAccAttrDir, "powermode"), s.powermode) << s.ref;
    EXPECT_TRUE(log_.Has("ref count for hw kxacc1: " + std::to_string(s.ref)));
  }
  // No chip has id 5 or -1.
  EXPECT_EQ(hw_ref_up(5), -19);
  EXPECT_EQ(hw_ref_down(-1), -19);
}

// Switching on runs enable and then restore, so the file ends with mode 1 from restore after mode
// 3 from enable.
TEST_F(Chips, MagnetometerOnIsConfiguredAndOffAgain) {
  ASSERT_EQ(hw_ref_up(kHwIdMag), 0);
  EXPECT_EQ(Attr(kMagAttrDir, "cpsreptxy"), "4\n");
  EXPECT_EQ(Attr(kMagAttrDir, "cpsreptz"), "15\n");
  EXPECT_EQ(Attr(kMagAttrDir, "cpsopmode"), "1\n");  // the forced measurement after on (3)
  ASSERT_EQ(hw_ref_down(kHwIdMag), 0);
  EXPECT_EQ(Attr(kMagAttrDir, "cpsopmode"), "2\n");
}

TEST_F(Chips, ChipThatCannotBeSwitchedOnTakesNoReference) {
  box_.Remove(std::string(kAccAttrDir) + "powermode");
  // The error of the failed write reaches the caller unchanged, and the count stays 0.
  EXPECT_EQ(hw_ref_up(kHwIdAcc), -5);
  EXPECT_TRUE(log_.Has("error enable hw: kxacc1"));
  EXPECT_TRUE(log_.Has("ref count for hw kxacc1: 0"));
  // Once the chip works again the next reference switches it on.
  box_.WriteFile(std::string(kAccAttrDir) + "powermode", "0\n", 0666);
  EXPECT_EQ(hw_ref_up(kHwIdAcc), 0);
  EXPECT_EQ(Attr(kAccAttrDir, "powermode"), "1\n");
}

// The raw magnetometer values 400, -800 and -5 become 100, -200 and -2 before placement. Index 5
// then gives {-y, x, z} = {200, 100, -2}, and index 3 turns the accelerometer sample into {y, -x,
// z} = {-20, -10, 256}. Indexes -1 and 9 lie outside the table and give the same result as the
// unchanged placements 1 and 7.
TEST_F(Chips, ReadsApplyThePlacement) {
  box_.WriteFile(std::string(kAccAttrDir) + "rawdata", "         10         -20         256\n");
  box_.WriteFile(std::string(kMagAttrDir) + "cpsdata", "        400        -800          -5\n");
  struct Case {
    int32_t place_a, place_m;
    Xyz acc, mag;
  } cases[] = {
      {1, 7, {10, -20, 256}, {100, -200, -2}},
      {3, 5, {-20, -10, 256}, {200, 100, -2}},
      {-1, 9, {10, -20, 256}, {100, -200, -2}},
  };
  for (const Case& c : cases) {
    g_place_a = c.place_a;
    g_place_m = c.place_m;
    Xyz acc, mag;
    EXPECT_EQ(g_kxacc1.hw.read(acc.data()), 0);
    EXPECT_EQ(acc, c.acc) << c.place_a;
    // Set to another mode first, so that the 1 found after the read must come from that read.
    box_.WriteFile(std::string(kMagAttrDir) + "cpsopmode", "3\n", 0666);
    EXPECT_EQ(g_kxmag1.read(mag.data()), 0);
    EXPECT_EQ(mag, c.mag) << c.place_m;
    EXPECT_EQ(Attr(kMagAttrDir, "cpsopmode"), "1\n") << "the next forced measurement";
  }
}

TEST_F(Chips, UnreadableSamplesAreZeroedAndReported) {
  // Two numbers instead of three give -22, while the empty magnetometer file below gives -5; both
  // zero the output.
  box_.WriteFile(std::string(kAccAttrDir) + "rawdata", "1 2\n");
  Xyz acc = {5, 5, 5};
  EXPECT_EQ(g_kxacc1.hw.read(acc.data()), -22);
  EXPECT_EQ(acc, (Xyz{0, 0, 0}));
  box_.WriteFile(std::string(kMagAttrDir) + "cpsdata", "");
  Xyz mag = {5, 5, 5};
  EXPECT_EQ(g_kxmag1.read(mag.data()), -5);
  EXPECT_EQ(mag, (Xyz{0, 0, 0}));
  EXPECT_TRUE(log_.Has("error reading from mag<reason> "));
}

TEST_F(Chips, RepeatedReadFailuresAreLoggedAboutOnceASecond) {
  // Counts occurrences in the whole log so far, so later checks compare with an earlier count or
  // expect a total.
  auto count = [&](const std::string& what) {
    std::string text = log_.Text();
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const std::string data = std::string(kMagAttrDir) + "cpsdata";
  box_.WriteFile(data, "");
  Xyz mag;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(g_kxmag1.read(mag.data()), -5);
  EXPECT_GE(count("error reading from mag"), 1);
  EXPECT_LE(count("error reading from mag"), 2) << "a second line only after a stall of a second";
  // The summary of left-out lines is written when the run of failures ends, so it must not show up
  // yet.
  EXPECT_EQ(count("failed reads not logged"), 0);
  // A good read ends the run of failures and reports what was left out.
  box_.WriteFile(data, "4 8 12\n");
  ASSERT_EQ(g_kxmag1.read(mag.data()), 0);
  EXPECT_EQ(count("failed reads not logged"), 1);
  // The next failure is logged at once.
  const int before = count("error reading from mag");
  box_.WriteFile(data, "");
  ASSERT_EQ(g_kxmag1.read(mag.data()), -5);
  // The good read closed the previous run, so a new failure is not held back by it.
  EXPECT_EQ(count("error reading from mag"), before + 1);
}

TEST_F(Chips, BandwidthIsWrittenOnlyWhenItChanges) {
  const std::string datarate = std::string(kAccAttrDir) + "datarate";
  box_.WriteFile(datarate, "-\n", 0666);
  EXPECT_EQ(g_kxacc1.set_bandwidth(3), 0);
  EXPECT_EQ(Attr(kAccAttrDir, "datarate"), "3\n");
  EXPECT_EQ(g_kxacc1.bw, 3u);
  box_.WriteFile(datarate, "-\n", 0666);
  EXPECT_EQ(g_kxacc1.set_bandwidth(3), 0);
  EXPECT_EQ(Attr(kAccAttrDir, "datarate"), "-\n") << "the same key again writes nothing";
  // 5 lies just past the last valid key. 8 appears in the table as a register, not as a key. 0xFFF
  // is the marker for "unset" and is refused while key 3 is in force. After each refusal the
  // stored key must still be 3.
  for (int bad : {5, 8, -1, 0xFFF}) {
    EXPECT_EQ(g_kxacc1.set_bandwidth(bad), -22) << bad;
    EXPECT_EQ(g_kxacc1.bw, 3u);
  }
  EXPECT_TRUE(log_.Has("invalid bw"));
  EXPECT_EQ(g_kxacc1.set_range(0), 0);
  EXPECT_EQ(Attr(kAccAttrDir, "range"), "0\n");
  EXPECT_EQ(g_kxacc1.set_range(3), 0);
  EXPECT_EQ(Attr(kAccAttrDir, "range"), "0\n") << "every range key writes 0";
  EXPECT_EQ(g_kxacc1.set_range(4), -22);
  EXPECT_TRUE(log_.Has("invalid grange"));
}

// The accelerometer follows the arbitrated rate of ACCELERATION: bandwidth
// key by rate index.
TEST_F(Chips, AccelerationIntervalSelectsTheBandwidth) {
  // Switching the channel on takes a reference on the accelerometer, hence powermode 1 before any
  // interval is requested.
  ASSERT_EQ(channel_on_cmd_received(1, kCmdEnable, 1), 0);
  EXPECT_EQ(Attr(kAccAttrDir, "powermode"), "1\n");
  struct Case {
    int request;
    const char* key;
  } cases[] = {{200, "0\n"}, {50, "1\n"}, {100, "0\n"}, {40, "1\n"}, {20, "2\n"}, {10, "3\n"},
               {25, "2\n"}};
  // Neighbouring rows expect different keys, so a request that wrote nothing would be caught by
  // the value of the row before. Some intervals share a key: 50 and 40 give key 1, 20 and 25 give
  // key 2.
  for (const Case& c : cases) {
    ASSERT_EQ(channel_on_cmd_received(1, kCmdInterval, c.request), 0);
    EXPECT_EQ(Attr(kAccAttrDir, "datarate"), c.key) << c.request;
  }
}

// One placement file with the indexes and log lines expected from it. A null text leaves the file
// out altogether, which differs from an empty file.
struct AxisFileCase {
  const char* name;
  const char* text;  // nullptr: no file
  int32_t place_a, place_m;
  std::vector<std::string> logged;
};

// Makes the test framework print the case name in failure messages instead of the raw bytes of the
// struct.
void PrintTo(const AxisFileCase& c, std::ostream* os) { *os << c.name; }

class AxisFile : public InProcessDaemon, public ::testing::WithParamInterface<AxisFileCase> {
 protected:
  // Lays out the chip files without starting the daemon, because the placement file has to exist
  // before Start reads it.
  void SetUp() override { sensor_testing::LayOutChips(box_); }
};

TEST_P(AxisFile, SelectsThePlacements) {
  const AxisFileCase& c = GetParam();
  if (c.text != nullptr) box_.WriteFile(kAxisCfgPath, c.text);
  Start();
  EXPECT_EQ(g_place_a, c.place_a);
  EXPECT_EQ(g_place_m, c.place_m);
  for (const std::string& l : c.logged) EXPECT_TRUE(log_.Has(l)) << l << "\n" << log_.Text();
  // The channel defaults are written in every case.
  EXPECT_EQ(Ch(3)->attr.interval_min, 50);
  // 0x11 has bits 0 and 4 set, the ids of the accelerometer and the magnetometer.
  EXPECT_EQ(Ch(3)->attr.dep_hw, 0x11);
}

// Reading goes line by line, and what was accepted before a bad line stays in force: with
// place_a=2, an unknown sensor and then place_m=3, the result is 2 and the default 7. An index
// outside the table, such as 12 or -1, is stored as given; hw_apply_placement then leaves samples
// alone. A place_g line is logged and changes neither index.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisFile,
    ::testing::Values(
        AxisFileCase{"Missing", nullptr, 1, 7,
                     {"axis config file does not exist, assuming no remap is needed<reason> "}},
        AxisFileCase{"CrLf", "place_a=3\r\nplace_m=5\r\n", 3, 5, {"g_place_a: 3", "g_place_m: 5"}},
        AxisFileCase{"GIsSkipped", "place_g=2\nplace_m=0", 1, 0, {"g_place_g: 2"}},
        AxisFileCase{"Negative", "place_a=-1\n", -1, 7, {"g_place_a: -1"}},
        AxisFileCase{"OutsideTheTable", "place_m=12\n", 1, 12,
                     {"placement 12 of kxmag1 is not in the table, samples are left as read"}},
        AxisFileCase{"UnknownSensorEndsTheReading", "place_a=2\nplace_x=1\nplace_m=3\n", 2, 7,
                     {"Unknown sensor", "error reading from config file: "
                                        "/system/etc/sensor/tilmon_cfg_axis, using default"}},
        AxisFileCase{"BadLineEndsTheReading", "place_a=4\nplace_m 3\nplace_m=3", 4, 7,
                     {"invalid line:place_m 3 in config file: /system/etc/sensor/tilmon_cfg_axis",
                      "using default"}}),
    [](const ::testing::TestParamInfo<AxisFileCase>& info) { return info.param.name; });

}  // namespace

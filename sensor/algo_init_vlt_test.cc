/*
 * Checks calibration profiles and tuning files against a daemon running inside the test process.
 * The usual path is to put files into the sandbox, call Start to repeat the start-up, then look at
 * the log, the library's state and the files written back. Profiles tests begin with a daemon
 * already started on an empty sandbox, while TuningFiles leaves the first start to the test so
 * that its files are there in time.
 */
#include "sensor/algo_init_vlt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensor/algo_adapter_vlt.h"
#include "sensor/fusion/fusion_context.h"
#include "sensor/in_process_daemon.h"

namespace {

using sensor_testing::InProcessDaemon;

// Works through both directions: -2 is FE FF, 0x1234 is 34 12, 300 is 2C 01 and 200 is C8 00. The
// reserved 0x55 has to come out as 0.
TEST(ProfileContent, IsLittleEndianWithAZeroReservedByte) {
  FusionCalib c = {-2, 0x1234, 300, 200, 3, 0x55};
  uint8_t content[kProfileContentSize];
  calib_to_content(c, content);
  const std::vector<uint8_t> want = {0xFE, 0xFF, 0x34, 0x12, 0x2C, 0x01, 0xC8, 0x00, 0x03, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(content, content + kProfileContentSize), want);
  FusionCalib back = calib_from_content(content);
  EXPECT_EQ(back.offset_x, -2);
  EXPECT_EQ(back.offset_y, 0x1234);
  EXPECT_EQ(back.offset_z, 300);
  EXPECT_EQ(back.radius, 200);
  EXPECT_EQ(back.accuracy, 3);
}

// The calibration the library is using now, which may differ from the stored copy.
FusionCalib MagCalib() {
  FusionCalib c;
  fusion_lib_get_mag_calib(&c);
  return c;
}

class Profiles : public InProcessDaemon {
 protected:
  std::string File(const char* path) const { return box_.ReadFile(path); }

  // Lets the daemon write a magnetometer profile with the calibration.
  void SaveMagProfile(FusionCalib c) {
    // The save reads the calibration back from the library, so it has to be set there first.
    fusion_lib_set_mag_calib(&c);
    algo_save_calib_profile('m');
  }

  // Expected file image: the letter, the version '2', the content size 10 as '\x0a', then the
  // content.
  static std::string Bytes(char letter, FusionCalib c) {
    uint8_t content[kProfileContentSize];
    calib_to_content(c, content);
    return std::string{letter, '2', '\x0a'} +
           std::string(reinterpret_cast<char*>(content), kProfileContentSize);
  }
};

TEST_F(Profiles, FreshStartCreatesBothFromThePresentCalibration) {
  for (const char* path : {kProfileAccPath, kProfileMagPath}) {
    EXPECT_TRUE(log_.Has(std::string("file: ") + path + " does not exist, will be created<reason> "));
    // A file just created is empty, so the first header read fails and is logged as invalid magic.
    EXPECT_TRUE(log_.Has(std::string("invalid magic in file: ") + path));
  }
  // With nothing restored, the files receive the library's own starting calibration: zero offsets,
  // accuracy 0, and a radius of 120 for the magnetometer and 1000 for the accelerometer.
  EXPECT_EQ(File(kProfileMagPath), Bytes('m', {0, 0, 0, 120, 0, 0}));
  EXPECT_EQ(File(kProfileAccPath), Bytes('a', {0, 0, 0, 1000, 0, 0}));
}

TEST_F(Profiles, SavedProfileIsAppliedAtTheNextStart) {
  SaveMagProfile({40, -30, 20, 180, 3, 0});
  EXPECT_EQ(File(kProfileMagPath), Bytes('m', {40, -30, 20, 180, 3, 0}));
  log_.Clear();
  Start();
  EXPECT_TRUE(log_.Has("profile of m applied"));
  FusionCalib c = MagCalib();
  EXPECT_EQ(c.offset_x, 40);
  EXPECT_EQ(c.offset_y, -30);
  EXPECT_EQ(c.offset_z, 20);
  EXPECT_EQ(c.radius, 180);
  // The start-up writes both profiles again; the bytes are unchanged because the restored
  // calibration is what gets saved.
  EXPECT_EQ(File(kProfileMagPath), Bytes('m', {40, -30, 20, 180, 3, 0}));
}

struct DamageCase {
  const char* name;
  size_t at;        // byte to change, or the length to cut to
  char value;       // '\0': cut
  const char* logged;
};

// Lets GoogleTest name the case in failure messages.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedProfile : public Profiles, public ::testing::WithParamInterface<DamageCase> {};

// Damages one property of a valid profile, restarts, and expects the file to be refused and then
// replaced by a valid one with the starting calibration.
TEST_P(DamagedProfile, IsRefusedAndRewrittenWhole) {
  const DamageCase& c = GetParam();
  SaveMagProfile({40, -30, 20, 180, 3, 0});
  std::string bytes = File(kProfileMagPath);
  // Since '\0' selects cutting, a case cannot ask for a byte to be changed to zero.
  if (c.value == '\0') {
    bytes.resize(c.at);
  } else {
    bytes[c.at] = c.value;
  }
  box_.WriteFile(kProfileMagPath, bytes, 0600);
  log_.Clear();
  Start();
  EXPECT_TRUE(log_.Has(std::string(c.logged) + kProfileMagPath)) << log_.Text();
  EXPECT_FALSE(log_.Has("profile of m applied"));
  // The accelerometer's file is intact, so damage to one profile must not stop the other from
  // being restored.
  EXPECT_TRUE(log_.Has("profile of a applied"));
  FusionCalib now = MagCalib();
  EXPECT_EQ(now.offset_x, 0);
  // 120 instead of the saved 180 shows that the restart reset the library and took nothing from
  // the damaged file.
  EXPECT_EQ(now.radius, 120);
  EXPECT_EQ(File(kProfileMagPath), Bytes('m', {0, 0, 0, 120, 0, 0}));
}

// ShortContent cuts to 9 bytes: the 3 header bytes are valid and 6 of the 10 content bytes remain.
// Empty fails at the first byte, so it logs the same message as Magic.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedProfile,
    ::testing::Values(DamageCase{"Magic", 0, 'a', "invalid magic in file: "},
                      DamageCase{"Version", 1, '1', "invalid version in file: "},
                      DamageCase{"Size", 2, '\x09', "invalid size in file: "},
                      DamageCase{"ShortContent", 9, '\0', "invalid content in file: "},
                      DamageCase{"Empty", 0, '\0', "invalid magic in file: "}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Start-up accepts either accuracy, while the restore at switch-on needs 3. A different
// calibration with offset 1 is set in between, so 40 proves a restore and 1 proves there was none.
TEST_F(Profiles, OnlyAnAccurateCopyIsRestoredAtSwitchOn) {
  for (int accuracy : {2, 3}) {
    SaveMagProfile({40, -30, 20, 180, static_cast<int8_t>(accuracy), 0});
    Start();
    EXPECT_EQ(MagCalib().offset_x, 40) << "applied at start-up with accuracy " << accuracy;
    FusionCalib other = {1, 1, 1, 100, 0, 0};
    fusion_lib_set_mag_calib(&other);
    algo_load_calib_profile('m');
    EXPECT_EQ(MagCalib().offset_x, accuracy == 3 ? 40 : 1) << accuracy;
  }
  // Letters without a profile slot are logged and otherwise ignored, for loading and for saving.
  algo_load_calib_profile('x');
  algo_save_calib_profile('g');
  EXPECT_TRUE(log_.Has("unknown sensor"));
}

// After both enables the magnetometer path has two references and the accelerometer path one.
// Switching orientation off therefore ends the accelerometer path and leaves the magnetometer at
// one; the second disable ends that too.
TEST_F(Profiles, SwitchingTheMagnetometerOffSavesItsProfileOnly) {
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 1), 0);
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
  // Emptying both files makes a later save visible: a file that was saved has kProfileFileSize
  // bytes again.
  box_.WriteFile(kProfileAccPath, "", 0600);
  box_.WriteFile(kProfileMagPath, "", 0600);
  // ORIENTATION off while MAGNETIC stays: only the accelerometer path stops.
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 0), 0);
  EXPECT_EQ(File(kProfileAccPath).size(), kProfileFileSize);
  EXPECT_EQ(File(kProfileMagPath), "");
  EXPECT_EQ(tilfusion::fusion_context()->acc_mode, 0);
  EXPECT_EQ(tilfusion::fusion_context()->mag_mode, 2);
  ASSERT_EQ(channel_on_cmd_received(2, kCmdEnable, 0), 0);
  EXPECT_EQ(File(kProfileMagPath).size(), kProfileFileSize);
  EXPECT_EQ(tilfusion::fusion_context()->mag_mode, 0);
}

class TuningFiles : public InProcessDaemon {
 protected:
  // Replaces the inherited set-up and lays out the chips without a start, so each test can write
  // its files first.
  void SetUp() override { sensor_testing::LayOutChips(box_); }
};

TEST_F(TuningFiles, CfgAlgoSetsTheLibrary) {
  box_.WriteFile(kCfgAlgoPath, "1,0,40,300,2,0.5\n");
  fusion_lib_set_hw_ids(kModelIdAcc, kModelIdMag);
  fusion_lib_init();
  // Set to 0 beforehand, so the 1 expected after Start has to come from the first field of
  // cfg_algo.
  fusion_lib_set_motion_assist(0);
  Start();
  const tilfusion::FusionContext* c = tilfusion::fusion_context();
  EXPECT_TRUE(log_.Has("config of param: 1 0 40 300 2 0.500000"));
  EXPECT_EQ(c->motion_assist, 1);
  // 300 & 0xFF is 44, which the library holds as 0.44.
  EXPECT_FLOAT_EQ(c->mag_cal.threshold, 0.44f);  // 300 cut to 8 bits
  EXPECT_EQ(c->compass_level, 2);
  // The compass filter threshold follows every rate change.
  ASSERT_EQ(channel_on_cmd_received(3, kCmdEnable, 1), 0);
  // Start-up does not apply the third field, 40; it reaches the library with the rates, first on
  // enable and again on the interval change.
  EXPECT_EQ(c->compass.mag_filter.threshold, 40);
  ASSERT_EQ(channel_on_cmd_received(3, kCmdInterval, 100), 0);
  EXPECT_EQ(c->compass.mag_filter.threshold, 40);
}

TEST_F(TuningFiles, BadOrMissingFilesKeepTheDefaults) {
  // The first two cases use the same missing files and look for one message each. "1,2,3" has
  // three of six fields, and the matrix has eight of nine values.
  struct Case {
    const char* cfg;   // nullptr: no file
    const char* sic;
    const char* logged;
  } cases[] = {
      {nullptr, nullptr, "no cfg file for algo<reason> "},
      {nullptr, nullptr, "manual softiron matrix not provided<reason> "},
      {"1,2,3\n", nullptr, "invalid content: 1,2,3"},
      {nullptr, "1,0,0,0,1,0,0,0,\n", "invalid content of softiron matrix: 1,0,0,0,1,0,0,0,"},
  };
  for (const Case& k : cases) {
    // Both files are removed each round, so a case cannot pass or fail because of the one before
    // it.
    box_.Remove(kCfgAlgoPath);
    box_.Remove(kSicMatrixPath);
    if (k.cfg != nullptr) box_.WriteFile(kCfgAlgoPath, k.cfg);
    if (k.sic != nullptr) box_.WriteFile(kSicMatrixPath, k.sic);
    log_.Clear();
    Start();
    EXPECT_TRUE(log_.Has(k.logged)) << k.logged << "\n" << log_.Text();
    EXPECT_EQ(tilfusion::fusion_context()->soft_iron_enable, 0) << k.logged;
    int threshold = 0;
    // False in every round, because no valid cfg_algo was read.
    EXPECT_FALSE(algo_compass_filter_threshold(&threshold)) << k.logged;
  }
}

TEST_F(TuningFiles, SoftIronMatrixIsApplied) {
  // Line breaks after the commas and a trailing comma are accepted, since nine numbers are still
  // found.
  box_.WriteFile(kSicMatrixPath, "1.1,0.0,0.1,\n0.0,0.9,0.0,\n-0.1,0.0,1.0,\n");
  Start();
  const tilfusion::FusionContext* c = tilfusion::fusion_context();
  EXPECT_EQ(c->soft_iron_enable, 1);
  // Row by row, in the order of the file.
  const float want[9] = {1.1f, 0.0f, 0.1f, 0.0f, 0.9f, 0.0f, -0.1f, 0.0f, 1.0f};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(c->soft_iron[i], want[i]) << i;
  EXPECT_TRUE(log_.Has("softiron matrix applied:"));
  EXPECT_TRUE(log_.Has("\n1.100000,0.000000,0.100000,\n0.000000,0.900000,0.000000,\n"));
}

}  // namespace

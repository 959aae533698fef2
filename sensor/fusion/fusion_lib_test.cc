/*
 * Drives the library through its public interface with synthetic samples and checks the results in
 * the context and the getters. The fixture selects variant 2 of both chips and initializes again
 * before each test, because the library keeps one static context that would carry state over.
 * Simulated time is passed to each step, so rates, hold times and filter settling are exact and
 * need no waiting. Tests of single stages set only what they need, while the compass and
 * calibration tests start from DaemonSetup.
 */
#include "sensor/fusion/fusion_lib.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "sensor/fusion/fusion_context.h"

namespace tilfusion {
namespace {

constexpr uint32_t kAccId = 0x61000801;  // variant 2
constexpr uint32_t kMagId = 0x6D010D00;  // variant 2
constexpr double kPi = 3.14159265358979323846;

// Holds a pointer to the library's own context, so tests see internal state directly and changes
// made through it are real.
class FusionLibTest : public ::testing::Test {
 protected:
  // Ids come before init, since init builds the context from the variants they select. Some tests
  // call this again to start over halfway.
  void SetUp() override {
    ASSERT_EQ(fusion_lib_set_hw_ids(kAccId, kMagId), 0);
    ASSERT_EQ(fusion_lib_init(), 0);
    ctx_ = fusion_context();
  }

  // The daemon's fixed settings with both paths and the compass on.
  void DaemonSetup() {
    // The order matters: the mode comes before calibration mode and rate, and the compass comes
    // last because enabling it copies the noise thresholds. Here they are 12 * 1 = 12 for the
    // accelerometer and 7 for the magnetometer.
    fusion_lib_enable_acc_filter(1);
    fusion_lib_set_acc_adaptive_filter(20, 4);
    fusion_lib_enable_mag_filter(1);
    fusion_lib_set_mag_adaptive_filter(20, 5);
    fusion_lib_enable_linear_acc(0);
    fusion_lib_enable_virtual_gyro(0);
    fusion_lib_set_acc_mode(2);
    fusion_lib_set_acc_calib_mode(2);
    fusion_lib_set_mag_mode(2);
    fusion_lib_set_mag_calib_mode(2);
    fusion_lib_set_acc_rate(2);
    fusion_lib_set_mag_rate(2);
    fusion_lib_enable_compass(1);
  }

  // Takes raw counts, not milli-g: 256 on an axis is 1 g for this variant at range 0.
  int Process(int32_t t, Vec3 acc, Vec3 mag, uint8_t hold = 0) {
    const int16_t a[3] = {acc.x, acc.y, acc.z};
    const int16_t m[3] = {mag.x, mag.y, mag.z};
    return fusion_lib_process(t, a, m, 0, hold);
  }

  FusionContext* ctx_ = nullptr;
};

TEST_F(FusionLibTest, Version) {
  uint32_t version = 0;
  char type = 0;
  const char* banner = nullptr;
  EXPECT_EQ(fusion_lib_get_version(&version, &type, &banner), 0);
  EXPECT_EQ(version, 0x03020A00u);
  EXPECT_EQ(type, 'C');
  ASSERT_NE(banner, nullptr);
  EXPECT_GT(std::strlen(banner), 0u);
  // Null outputs are skipped, not treated as an error.
  EXPECT_EQ(fusion_lib_get_version(nullptr, nullptr, nullptr), 0);
}

// Checks which variants reach the context after init, including the two failing lookups that leave
// different parts of the old pair in place.
TEST_F(FusionLibTest, HardwareIdsSelectVariants) {
  struct Case {
    uint32_t acc, mag;
    int rc;
    uint8_t acc_variant, mag_variant;  // after init
  } cases[] = {
      {0x61000800, 0x6D030D00, 0, 2, 1},
      {0x61000A01, 0x6D030D06, 0, 1, 2},
      {0x61030A00, 0x6D030D03, 0, 1, 1},
      {0x61030C02, 0x6D030D05, 0, 3, 1},
      {0x61000E00, 0x6D010D00, 0, 4, 2},
      {0x61030A01, 0x6D010D00, 0, 6, 2},
      {0x61030A03, 0x6D010D00, 0, 5, 2},
      // Unknown accelerometer: nothing is set (the previous pair stays).
      {0x12345678, 0x6D030D00, -0x12345678, 1, 1},
      // Unknown magnetometer: only the accelerometer variant is set.
      {kAccId, 0x6D999999, -0x6D999999, 2, 1},
  };
  for (const Case& c : cases) {
    // Starts each case from the pair 1, 1, so a variant that a failed lookup leaves alone can be
    // told from one it sets.
    ASSERT_EQ(fusion_lib_set_hw_ids(0x61000A00, 0x6D030D00), 0);
    EXPECT_EQ(fusion_lib_set_hw_ids(c.acc, c.mag), c.rc) << std::hex << c.acc;
    EXPECT_EQ(fusion_lib_init(), 0);
    EXPECT_EQ(ctx_->acc_variant, c.acc_variant) << std::hex << c.acc;
    EXPECT_EQ(ctx_->mag_variant, c.mag_variant) << std::hex << c.mag;
  }
}

// Calls the context reset directly with variant 0, which the id lookup cannot produce, since it
// stores a variant only after a match.
TEST_F(FusionLibTest, ProcessNeedsBothVariants) {
  EXPECT_EQ(fusion_lib_context_init(0, 2), 1);
  EXPECT_EQ(Process(0, Vec3{0, 0, 256}, Vec3{0, 100, 0}), 1);
  EXPECT_EQ(fusion_lib_context_init(2, 0), 1);
  EXPECT_EQ(Process(0, Vec3{0, 0, 256}, Vec3{0, 100, 0}), 1);
  // The result counts the failed setups, so two missing variants give 2.
  EXPECT_EQ(fusion_lib_context_init(0, 0), 2);
  EXPECT_EQ(fusion_lib_context_init(2, 2), 0);
  EXPECT_EQ(Process(0, Vec3{0, 0, 256}, Vec3{0, 100, 0}), 0);
  // Both variants are valid here, so the 1 comes from the null samples alone.
  EXPECT_EQ(fusion_lib_process(0, nullptr, nullptr, 0, 0), 1);
}

TEST_F(FusionLibTest, InitDefaults) {
  // 1000 mg divided by 256 counts per g.
  EXPECT_FLOAT_EQ(ctx_->mg_per_lsb, 3.90625f);
  EXPECT_FLOAT_EQ(ctx_->ut_per_unit, 0.25f);
  EXPECT_FLOAT_EQ(ctx_->units_per_ut, 4.0f);
  EXPECT_EQ(ctx_->acc_rate, 2);
  EXPECT_EQ(ctx_->mag_rate, 2);
  EXPECT_EQ(ctx_->acc_mode, 0);
  EXPECT_EQ(ctx_->motion_assist, 1);
  EXPECT_EQ(ctx_->acc_cal.mode, 2);
  // The calibration window of accelerometer variant 2, in milli-g.
  EXPECT_EQ(ctx_->acc_cal.lower, 800);
  EXPECT_EQ(ctx_->acc_cal.upper, 1250);
  // Magnetometer variant 2 allows 1300 microtesla on x and 2500 on z; at 4 units per microtesla
  // that is 5200 and 10000.
  EXPECT_EQ(ctx_->mag_cal.limit[0], 5200);
  EXPECT_EQ(ctx_->mag_cal.limit[2], 10000);
  EXPECT_EQ(ctx_->mag_adaptive.t, 6);
  // The value from the filter's own reset. The range table would give 10 for range 0, but only the
  // range setter loads it.
  EXPECT_EQ(ctx_->acc_adaptive.t, 5);
  EXPECT_EQ(ctx_->compass_level, 2);
  // Compass level 2 gives 0.4; the virtual gyroscope and gravity filters have fixed values of
  // their own.
  EXPECT_FLOAT_EQ(ctx_->compass.acc_filter.c0, 0.4f);
  EXPECT_FLOAT_EQ(ctx_->vgyro.mag_filter.c0, 0.8f);
  EXPECT_FLOAT_EQ(ctx_->gravity.c0, 0.6f);
  EXPECT_EQ(ctx_->acc_last_data, kTimeReset);
  EXPECT_EQ(ctx_->mag_last_calib, kTimeReset);
  EXPECT_EQ(ctx_->soft_iron[0], 1.0f);
  EXPECT_EQ(ctx_->soft_iron[1], 0.0f);
}

// Both modes are 0 after init. The step still writes its ready flags, but with the zeros they
// already hold, so a byte comparison of the whole context must match.
TEST_F(FusionLibTest, BothModesOffChangesNothing) {
  std::vector<unsigned char> before(sizeof(FusionContext));
  std::memcpy(before.data(), ctx_, sizeof(FusionContext));
  EXPECT_EQ(Process(500, Vec3{10, 20, 256}, Vec3{100, 200, 300}), 0);
  EXPECT_EQ(std::memcmp(before.data(), ctx_, sizeof(FusionContext)), 0);
}

TEST_F(FusionLibTest, AccelerationScaledToMgAndMetresPerSecond) {
  fusion_lib_set_acc_mode(2);
  // At 3.90625 mg per count, -128 becomes -500 and 256 becomes 1000.
  ASSERT_EQ(Process(0, Vec3{0, -128, 256}, Vec3{0, 0, 0}), 0);
  EXPECT_EQ(ctx_->acc_mg, (Vec3{0, -500, 1000}));
  float out[3];
  ASSERT_EQ(fusion_lib_get_acc(out), 0);
  EXPECT_FLOAT_EQ(out[2], 9.81f);
  EXPECT_FLOAT_EQ(out[1], -4.905f);

  // The scale becomes 1000 * 4 / 256 = 15.625, so 64 counts now make 1000 mg.
  fusion_lib_set_acc_range(2);  // 4 times the full scale
  EXPECT_FLOAT_EQ(ctx_->mg_per_lsb, 15.625f);
  EXPECT_EQ(ctx_->acc_adaptive.t, 3);
  // The range setter leaves the timers alone, and 10 ms is less than the 100 ms interval. Setting
  // the mode again reopens the gate so the next step takes a sample.
  fusion_lib_set_acc_mode(2);
  Process(10, Vec3{0, 0, 64}, Vec3{0, 0, 0});
  EXPECT_EQ(ctx_->acc_mg.z, 1000);
}

TEST_F(FusionLibTest, DataReadyFollowsRateAndResetsOnChange) {
  fusion_lib_set_acc_mode(2);
  fusion_lib_set_acc_rate(3);  // 50 ms
  std::vector<int32_t> ready;
  // Steps come every 10 ms, and only each fifth one should pass the 50 ms gate.
  for (int32_t t = 1000; t <= 1120; t += 10) {
    Process(t, Vec3{0, 0, 256}, Vec3{0, 0, 0});
    if (ctx_->acc_data_ready) ready.push_back(t);
  }
  EXPECT_EQ(ready, (std::vector<int32_t>{1000, 1050, 1100}));
  // The first step after a rate or mode change always has data.
  fusion_lib_set_acc_rate(0);
  Process(1125, Vec3{0, 0, 256}, Vec3{0, 0, 0});
  EXPECT_EQ(ctx_->acc_data_ready, 1);
  // Rate 0 has a 1000 ms interval, so 5 ms after the last sample the gate is closed.
  Process(1130, Vec3{0, 0, 256}, Vec3{0, 0, 0});
  EXPECT_EQ(ctx_->acc_data_ready, 0);
  // Setting the same mode again also resets the timers.
  fusion_lib_set_acc_mode(2);
  Process(1135, Vec3{0, 0, 256}, Vec3{0, 0, 0});
  EXPECT_EQ(ctx_->acc_data_ready, 1);
}

// Mode 4 slows the calibration tick from 100 ms to 1000 ms. With steps every 100 ms, only one in
// ten may tick.
TEST_F(FusionLibTest, MagnetometerModeFour) {
  EXPECT_EQ(fusion_lib_set_mag_mode(4), 0);
  EXPECT_EQ(ctx_->mag_cal.mode, 3);
  EXPECT_EQ(ctx_->mag_rate, 0);
  std::vector<int32_t> ticks;
  for (int32_t t = 0; t <= 2500; t += 100) {
    Process(t, Vec3{0, 0, 0}, Vec3{10, 20, 30});
    if (ctx_->mag_calib_tick) ticks.push_back(t);
  }
  EXPECT_EQ(ticks, (std::vector<int32_t>{0, 1000, 2000}));
}

TEST_F(FusionLibTest, SetterResults) {
  EXPECT_EQ(fusion_lib_enable_acc_filter(1), 0);
  EXPECT_EQ(ctx_->acc_adaptive_enable, 1);
  // Only 1 enables. The value 2 switches the filter off and returns 1, and so does a plain 0.
  EXPECT_EQ(fusion_lib_enable_acc_filter(2), 1);
  EXPECT_EQ(ctx_->acc_adaptive_enable, 0);
  EXPECT_EQ(fusion_lib_enable_mag_filter(0), 1);

  EXPECT_EQ(fusion_lib_set_mag_adaptive_filter(20, 5), 0);
  EXPECT_FLOAT_EQ(ctx_->mag_adaptive.c, 0.2f);
  EXPECT_EQ(ctx_->mag_adaptive.t, 5);
  // The threshold 100 is refused while the coefficient 30 is still stored, so a result of 1 does
  // not mean that nothing changed.
  EXPECT_EQ(fusion_lib_set_mag_adaptive_filter(30, 100), 1);
  EXPECT_FLOAT_EQ(ctx_->mag_adaptive.c, 0.3f);
  EXPECT_EQ(ctx_->mag_adaptive.t, 5);
  // The reverse case: the coefficient is refused and stays 0.5, the threshold is stored.
  EXPECT_EQ(fusion_lib_set_acc_adaptive_filter(100, 7), 1);
  EXPECT_FLOAT_EQ(ctx_->acc_adaptive.c, 0.5f);
  EXPECT_EQ(ctx_->acc_adaptive.t, 7);

  // Values outside the tables are refused and change nothing.
  EXPECT_EQ(fusion_lib_set_acc_range(4), 1);
  EXPECT_EQ(ctx_->acc_range, 0);
  EXPECT_EQ(fusion_lib_set_acc_rate(8), 1);
  EXPECT_EQ(fusion_lib_set_mag_rate(200), 1);
  EXPECT_EQ(ctx_->mag_rate, 2);
  EXPECT_EQ(fusion_lib_set_acc_mode(4), 1);
  EXPECT_EQ(fusion_lib_set_mag_mode(5), 1);
  EXPECT_EQ(fusion_lib_set_compass_filter_level(4), 1);
  EXPECT_EQ(ctx_->compass_level, 2);

  EXPECT_EQ(fusion_lib_set_mag_calib_threshold(44), 0);
  EXPECT_FLOAT_EQ(ctx_->mag_cal.threshold, 0.44f);
  // A valid rate also loads the smoothing coefficient of that index.
  EXPECT_EQ(fusion_lib_set_mag_rate(6), 0);
  EXPECT_FLOAT_EQ(ctx_->mag_smooth.c, 0.55f);
}

// Expected accelerometer thresholds are mode noise times rate factor for variant 2: 12 * 1, 12 *
// 3, 19 * 4 and 0 * 4. The magnetometer threshold depends on its mode only.
TEST_F(FusionLibTest, CompassThresholdsFromNoiseTables) {
  struct Case {
    uint8_t acc_mode, acc_rate, mag_mode;
    int32_t acc_threshold, mag_threshold;
  } cases[] = {
      {2, 2, 2, 12, 7}, {2, 5, 2, 36, 7}, {0, 7, 1, 76, 11}, {3, 7, 4, 0, 11},
  };
  for (const Case& c : cases) {
    fusion_lib_set_acc_mode(c.acc_mode);
    fusion_lib_set_acc_rate(c.acc_rate);
    fusion_lib_set_mag_mode(c.mag_mode);
    // Enabled after modes and rates in each round, because the thresholds are copied at this call
    // and do not follow later changes.
    fusion_lib_enable_compass(1);
    EXPECT_EQ(ctx_->compass.acc_filter.threshold, c.acc_threshold);
    EXPECT_EQ(ctx_->compass.mag_filter.threshold, c.mag_threshold);
    fusion_lib_enable_virtual_gyro(1);
    EXPECT_EQ(ctx_->vgyro.acc_filter.threshold, c.acc_threshold);
  }
  // Set after enabling, since enabling with 1 would put the table value back.
  fusion_lib_set_compass_filter_threshold(40);
  EXPECT_EQ(ctx_->compass.mag_filter.threshold, 40);
  fusion_lib_set_compass_filter_level(3);
  EXPECT_FLOAT_EQ(ctx_->compass.mag_filter.c0, 0.6f);
  EXPECT_FLOAT_EQ(ctx_->compass.acc_filter.k, 0.36f);
  fusion_lib_enable_compass(0);
  EXPECT_EQ(ctx_->compass_enable, 0);
  // Switching off does not reload thresholds, so the value set by hand survives.
  EXPECT_EQ(ctx_->compass.mag_filter.threshold, 40);
}

// One slot per hook. The hooks are plain functions that receive only the new value, so the log has
// to be global.
uint8_t g_hook_log[4];
void HookAccMode(uint8_t v) { g_hook_log[0] = v; }
void HookAccRange(uint8_t v) { g_hook_log[1] = v; }
void HookAccRate(uint8_t v) { g_hook_log[2] = v; }
void HookMagMode(uint8_t v) { g_hook_log[3] = v; }

TEST_F(FusionLibTest, HooksReportChanges) {
  // Installed after SetUp, because fusion_lib_init puts the empty hooks back.
  ctx_->hooks = FusionHooks{HookAccMode, HookAccRange, HookAccRate, HookMagMode};
  // 0xFF is not a value the calls below report, so a hook that was never called shows up.
  std::memset(g_hook_log, 0xFF, sizeof g_hook_log);
  fusion_lib_set_acc_mode(2);
  fusion_lib_set_acc_range(1);
  fusion_lib_set_acc_rate(5);
  fusion_lib_set_mag_mode(3);
  EXPECT_EQ(g_hook_log[0], 2);
  EXPECT_EQ(g_hook_log[1], 1);
  EXPECT_EQ(g_hook_log[2], 2);  // bandwidth code of rate 5
  EXPECT_EQ(g_hook_log[3], 3);
}

// The tilt-zone window is a time, so a rate change has to alter the sample count: 500 ms is 25
// samples at 20 ms and 10 at 50 ms.
TEST_F(FusionLibTest, AccelerometerRateKeepsTiltZoneDuration) {
  EXPECT_EQ(tiltzone_window(&ctx_->tilt_zone), 500);
  fusion_lib_set_acc_rate(5);  // 20 ms
  EXPECT_EQ(ctx_->tilt_zone.count, 25);
  EXPECT_EQ(tiltzone_window(&ctx_->tilt_zone), 500);
  EXPECT_FLOAT_EQ(ctx_->acc_smooth.c, 0.35f);

  fusion_lib_enable_tilt_zone(1);
  fusion_lib_set_acc_mode(2);
  fusion_lib_set_acc_rate(3);  // 50 ms: 10 samples
  // 40 samples are well beyond the 10 that the window needs, so the zone has time to change.
  for (int32_t t = 0; t < 2000; t += 50) Process(t, Vec3{0, 0, 256}, Vec3{0, 0, 0});
  EXPECT_EQ(ctx_->tilt_zone.zone, kTiltZoneFaceUp);
  // Time continues from the first loop; only the sign of z changes, which turns the device over.
  for (int32_t t = 2000; t < 4000; t += 50) Process(t, Vec3{0, 0, -256}, Vec3{0, 0, 0});
  EXPECT_EQ(ctx_->tilt_zone.zone, kTiltZoneFaceDown);
}

// Follows one sample through remapping, soft iron and centre, with numbers chosen so that a
// changed order of stages gives a different result.
TEST_F(FusionLibTest, MagnetometerPathRemapSoftIronAndCentre) {
  fusion_lib_set_mag_mode(2);
  // Calibration is off so that the centre stays the one set below.
  fusion_lib_set_mag_calib_mode(0);
  fusion_lib_set_mag_remap(0x01 | 0x04, 0x04);  // swap x and y, negate z
  fusion_lib_enable_soft_iron(1);
  fusion_lib_set_soft_iron(2, 0, 0, 0, 1, 0, 0, 0.5f, 1);
  FusionCalib cal{10, 20, 30, 180, 2, 0};
  fusion_lib_set_mag_calib(&cal);
  Process(0, Vec3{0, 0, 0}, Vec3{100, 50, -40});
  // Remapped (50, 100, 40), soft iron (100, 100, 90), minus the centre.
  EXPECT_EQ(ctx_->mag_soft_iron, (Vec3{100, 100, 90}));
  // (100, 100, 90) minus the centre (10, 20, 30).
  EXPECT_EQ(ctx_->mag_calibrated, (Vec3{90, 80, 60}));

  int16_t out[3];
  fusion_lib_enable_mag_filter(0);
  fusion_lib_get_mag(out);
  EXPECT_EQ(out[0], ctx_->mag_smoothed.x);
  // The rate setter was not called, so the coefficient from the smoothing reset applies. Starting
  // from zero, the first output is 0.2 * 90 = 18.
  EXPECT_EQ(out[0], static_cast<int16_t>(std::lround(0.2 * 90)));  // c = 0.8
  // The adaptive filter was off during the step, so this checks only which source the getter
  // reads, not the filtering.
  fusion_lib_enable_mag_filter(1);
  fusion_lib_get_mag(out);
  EXPECT_EQ(out[0], ctx_->mag_adaptive.out[0]);
}

// Magnetometer records come back with their radius, while the accelerometer keeps its own radius
// of 1000 and ignores the 950 in the record.
TEST_F(FusionLibTest, CalibrationRecords) {
  FusionCalib mag{200, -120, 80, 180, 3, 0};
  EXPECT_EQ(fusion_lib_set_mag_calib(&mag), 0);
  FusionCalib got{};
  EXPECT_EQ(fusion_lib_get_mag_calib(&got), 0);
  EXPECT_EQ(got.offset_x, 200);
  EXPECT_EQ(got.offset_y, -120);
  EXPECT_EQ(got.radius, 180);
  EXPECT_EQ(got.accuracy, 3);

  FusionCalib acc{15, -25, 35, 950, 2, 0};
  EXPECT_EQ(fusion_lib_set_acc_calib(&acc), 0);
  EXPECT_EQ(fusion_lib_get_acc_calib(&got), 0);
  EXPECT_EQ(got.offset_x, 15);
  EXPECT_EQ(got.offset_z, 35);
  EXPECT_EQ(got.radius, 1000);  // not taken from the record
  EXPECT_EQ(got.accuracy, 2);
  int8_t a = -1;
  EXPECT_EQ(fusion_lib_get_acc_accuracy(&a), 0);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(fusion_lib_get_acc_calib(nullptr), 1);
  EXPECT_EQ(fusion_lib_set_mag_calib(nullptr), 1);
  // The struct is the content of a stored profile, so padding or a new field would break the
  // format.
  static_assert(sizeof(FusionCalib) == 10, "profile content is 10 bytes");
}

// A restored accuracy of 3 has to outlast a disturbance for a limited number of steps and then
// drop.
TEST_F(FusionLibTest, RestoredMagAccuracyHoldsWhileDisturbed) {
  DaemonSetup();
  FusionCalib mag{200, -120, 80, 180, 3, 0};
  fusion_lib_set_mag_calib(&mag);
  int8_t a = 0;
  int steps = 0;
  for (int32_t t = 0; t < 5000; t += 100) {
    // 6000 is above the x limit of 5200 for magnetometer variant 2.
    Process(t, Vec3{0, 0, 256}, Vec3{6000, 0, 0});  // out of range
    fusion_lib_get_mag_accuracy(&a);
    if (a != 3) break;
    ++steps;
  }
  // The accuracy holds for 30 steps and each pass of the loop is one calibration tick. The 30th
  // step uses up the hold and already reports 0, which leaves 29 steps with 3.
  EXPECT_EQ(steps, 29);
  EXPECT_EQ(a, 0);
}

TEST_F(FusionLibTest, LinearAccelerationRemovesGravity) {
  fusion_lib_set_acc_mode(2);
  fusion_lib_enable_linear_acc(1);
  for (int32_t t = 0; t < 5000; t += 100) Process(t, Vec3{0, 0, 256}, Vec3{0, 0, 0});
  // After 50 equal samples the gravity estimate is close to the full 1000 mg, within 12 mg.
  EXPECT_NEAR(ctx_->linear_acc.z, 0, 12);
  // 64 counts add 250 mg on x. The gravity filter absorbs part of that in the same step, so the
  // bound is only 100.
  Process(5100, Vec3{64, 0, 256}, Vec3{0, 0, 0});
  EXPECT_GT(ctx_->linear_acc.x, 100);
}

// Runs the same magnetometer data with motion assist on and off. The accelerometer input is
// constant, so the device counts as still in both runs and only the flag can make the difference.
TEST_F(FusionLibTest, MotionAssistBlocksMagSamplesWhileStill) {
  struct Case {
    uint8_t motion_assist;
    bool accepts;
  } cases[] = {{1, false}, {0, true}};
  for (const Case& c : cases) {
    // Resets the context so the second case does not inherit the calibration of the first.
    SetUp();
    DaemonSetup();
    fusion_lib_set_motion_assist(c.motion_assist);
    int accepted = 0;
    for (int i = 0; i < 600; ++i) {
      // The two angles sweep over a sphere of radius 180 around (200, -120, 80), giving the
      // calibration varied directions to accept.
      float lam = 0.12f * i, phi = 1.57f + 1.3f * std::sin(0.011f * i);
      Vec3 mag{static_cast<int16_t>(200 + 180 * std::sin(phi) * std::cos(lam)),
               static_cast<int16_t>(-120 + 180 * std::sin(phi) * std::sin(lam)),
               static_cast<int16_t>(80 + 180 * std::cos(phi))};
      Process(i * 100, Vec3{0, 0, 256}, mag);
      accepted += ctx_->mag_cal.accepted;
    }
    // Confirms that the device really counted as still: 25 is the limit used in the step.
    EXPECT_LT(ctx_->acc_cal.spread, 25);
    EXPECT_EQ(accepted > 0, c.accepts) << int(c.motion_assist);
    // The hold flag suspends acceptance as well.
    if (c.accepts) {
      int held = 0;
      // The index goes on from 600 so that time keeps rising and calibration ticks continue.
      for (int i = 600; i < 700; ++i) {
        float lam = 0.12f * i;
        Process(i * 100, Vec3{0, 0, 256},
                Vec3{static_cast<int16_t>(200 + 180 * std::cos(lam)),
                     static_cast<int16_t>(-120 + 180 * std::sin(lam)), 80},
                1);
        held += ctx_->mag_cal.accepted;
      }
      EXPECT_EQ(held, 0);
    }
  }
}

// The virtual gyroscope adds to its history only while the spread is above 10, so the history must
// stand still at rest and grow once the device sways.
TEST_F(FusionLibTest, VirtualGyroRunsOnlyWhileMoving) {
  DaemonSetup();
  fusion_lib_enable_virtual_gyro(1);
  // The first steps move from the zero history; then the device rests.
  for (int i = 0; i < 30; ++i) Process(i * 100, Vec3{0, 0, 256}, Vec3{0, 90, -156});
  // Taken after 30 steps, when the spread caused by the zero history should have died away.
  int16_t rest[4][kVirtualGyroHistory];
  std::memcpy(rest, ctx_->vgyro_hist, sizeof rest);
  for (int i = 30; i < 50; ++i) Process(i * 100, Vec3{0, 0, 256}, Vec3{0, 90, -156});
  EXPECT_EQ(std::memcmp(rest, ctx_->vgyro_hist, sizeof rest), 0);
  // Cleared so that the values found later can only come from the swaying steps.
  std::memset(ctx_->vgyro_hist, 0, sizeof ctx_->vgyro_hist);
  for (int i = 50; i < 80; ++i) {
    // Alternating 40 and -40 counts is a swing of about 156 mg to each side.
    int16_t sway = static_cast<int16_t>(i % 2 ? 40 : -40);
    Process(i * 100, Vec3{sway, 0, 256}, Vec3{0, 90, -156});
  }
  EXPECT_GT(ctx_->acc_cal.spread, 10);
  EXPECT_NE(ctx_->vgyro_hist[0][kVirtualGyroHistory - 1], 0);
  // Row 0 holds w. The device stays nearly flat and faces north, so w is close to 1, which is
  // 16384 in this format.
  EXPECT_NEAR(ctx_->vgyro_hist[0][kVirtualGyroHistory - 1], 16384, 400);
}

// The compass works on the accelerometer sample of the step before: no
// orientation exists until that sample is a real one.
TEST_F(FusionLibTest, FirstOrientationWaitsForAnAccelerometerSample) {
  DaemonSetup();
  const Vec3 flat{0, 0, 256};
  const Vec3 field{0, 90, -156};
  int16_t o[3];
  EXPECT_EQ(fusion_lib_get_orientation(o), 1) << "nothing computed yet";
  // The first latch moves the empty slot to the previous one, so its validity flag is still 0.
  ASSERT_EQ(Process(0, flat, field), 0);
  EXPECT_EQ(fusion_lib_get_orientation(o), 1) << "the first step has no previous sample";
  // The second latch makes the sample from time 0 the previous one, and the compass can run.
  ASSERT_EQ(Process(100, flat, field), 0);
  ASSERT_EQ(fusion_lib_get_orientation(o), 0);
  EXPECT_NEAR(o[1], 0, 20) << "flat, not on its side";
  EXPECT_NEAR(o[2], 0, 20);

  // Switched off and on, the compass waits for new samples again.
  fusion_lib_enable_compass(0);
  fusion_lib_enable_compass(1);
  EXPECT_EQ(fusion_lib_get_orientation(o), 1);
  // One step is again not enough: disabling cleared the validity flags, so two latches are needed.
  Process(200, flat, field);
  EXPECT_EQ(fusion_lib_get_orientation(o), 1);
  Process(300, flat, field);
  EXPECT_EQ(fusion_lib_get_orientation(o), 0);

  // Without the accelerometer path there is never an orientation.
  SetUp();
  DaemonSetup();
  // With equal rates the magnetometer drives the latch, so latches still happen, but no
  // accelerometer sample ever becomes valid.
  fusion_lib_set_acc_mode(0);
  for (int32_t t = 0; t < 2000; t += 100) Process(t, flat, field);
  EXPECT_EQ(fusion_lib_get_orientation(o), 1);
}

// Pins the one-step delay between an accelerometer sample and the orientation computed from it.
TEST_F(FusionLibTest, CompassTakesThePreviousAccelerometerSample) {
  DaemonSetup();
  const Vec3 field{0, 90, -156};
  int32_t t = 0;
  // 40 steps let the compass filters settle, so a later change comes from the new sample and not
  // from settling.
  for (int i = 0; i < 40; ++i, t += 100) Process(t, Vec3{0, 0, 256}, field);
  int16_t settled[3];
  ASSERT_EQ(fusion_lib_get_orientation(settled), 0);
  // Tilted by 30 degrees: the step that brings the sample still computes
  // from the flat one; the step after it moves.
  const Vec3 tilted{0, 128, 222};
  Process(t, tilted, field);
  t += 100;
  int16_t o[3];
  fusion_lib_get_orientation(o);
  // Exact equality is intended: the inputs the compass sees are still those of the settled state.
  EXPECT_EQ(o[1], settled[1]);
  EXPECT_EQ(o[2], settled[2]);
  Process(t, tilted, field);
  fusion_lib_get_orientation(o);
  // The full turn of -30 degrees would be about -2145 units. The filter moves only part of the way
  // in one step, so 100 is enough to show the direction.
  EXPECT_LT(o[1], settled[1] - 100) << "pitch turns towards -30 degrees";
}

// A flat or tilted device turning about the vertical: the reported azimuth
// follows the heading once the compass filters settle.
TEST_F(FusionLibTest, OrientationFollowsSyntheticRotation) {
  // Covers twelve headings at three pitch angles. Each pose is turned into raw samples, held until
  // the filters settle, and compared with the known angles.
  DaemonSetup();
  const Vec3 centre{200, -120, 80};
  // Restores the hard-iron offset that is added to the samples below, so the compass has the right
  // centre from the start.
  FusionCalib cal{centre.x, centre.y, centre.z, 180, 3, 0};
  fusion_lib_set_mag_calib(&cal);
  struct Tilt {
    double pitch_deg;
  } tilts[] = {{0}, {25}, {-25}};
  // Runs on across poses; starting again at 0 would move time backwards for the rate gates.
  int32_t t = 0;
  for (const Tilt& tilt : tilts) {
    double th = tilt.pitch_deg * kPi / 180;
    for (int deg = 0; deg < 360; deg += 30) {
      double psi = deg * kPi / 180;
      // Device axes in world coordinates (x east, y north, z up).
      double xw[3] = {std::cos(psi), -std::sin(psi), 0};
      // Pitch raises the y axis by th. The x axis stays level, which is why the expected roll is 0
      // for each pose.
      double yw[3] = {std::sin(psi) * std::cos(th), std::cos(psi) * std::cos(th),
                      std::sin(th)};
      double zw[3] = {-std::sin(psi) * std::sin(th), -std::cos(psi) * std::sin(th),
                      std::cos(th)};
      // A field pointing north and down with a length of about 180 units, matching the radius of
      // the restored record.
      double field[3] = {0, 90, -156};
      auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
      };
      // Raw samples: 256 counts per g; the field with its hard-iron offset.
      Vec3 acc{static_cast<int16_t>(std::lround(256 * xw[2])),
               static_cast<int16_t>(std::lround(256 * yw[2])),
               static_cast<int16_t>(std::lround(256 * zw[2]))};
      // The field is projected onto the device axes, then shifted by the centre as hard iron would
      // do.
      Vec3 mag{static_cast<int16_t>(centre.x + std::lround(dot(xw, field))),
               static_cast<int16_t>(centre.y + std::lround(dot(yw, field))),
               static_cast<int16_t>(centre.z + std::lround(dot(zw, field)))};
      // 40 steps of 100 ms give each pose 4 seconds to settle.
      for (int i = 0; i < 40; ++i, t += 100) ASSERT_EQ(Process(t, acc, mag), 0);
      int16_t o[3];
      fusion_lib_get_orientation(o);
      // Wraps the difference into -180 to 180 degrees; adding 3 pi first keeps the argument of
      // fmod positive. A reading of 359 degrees at heading 0 gives (359 + 540) mod 360 - 180 = -1.
      double err = std::fmod(o[0] / 4096.0 - psi + 3 * kPi, 2 * kPi) - kPi;
      EXPECT_LT(std::fabs(err), 3 * kPi / 180) << "heading " << deg << " pitch " << tilt.pitch_deg;
      // The library reports a raised y axis as negative pitch, hence the minus sign.
      EXPECT_NEAR(o[1] / 4096.0, -th, 1.5 * kPi / 180);
      // 30 units are about 0.4 degrees.
      EXPECT_NEAR(o[2], 0, 30);
    }
  }
  int8_t a = 0;
  fusion_lib_get_mag_accuracy(&a);
  // The synthetic field fits the restored centre and radius, so the accuracy has to remain 3 after
  // the whole rotation.
  EXPECT_EQ(a, 3);
}

}  // namespace
}  // namespace tilfusion

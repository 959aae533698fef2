#include "sensor/fusion/mag_calibration.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tilfusion {
namespace {

// Units per microtesla of the library.
constexpr int kScale = 4;

class MagCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    magcal_init(&m_);
    magcal_set_scale(&m_, kScale);
    magcal_set_limits(&m_, 1300, 1300, 2500);
  }

  // Runs the four warm-up steps on a quiet sample.
  void WarmUp(Vec3 v = Vec3{40, 40, 40}) {
    for (int i = 0; i < 4; ++i) magcal_step(&m_, v, false, false);
  }

  // A field sample of a device turning slowly through many orientations.
  Vec3 Moving(int t, const float c[3], float r, std::mt19937* rng) {
    std::normal_distribution<float> n(0, 1.5f);
    float lam = 0.12f * t, phi = 1.57f + 1.3f * std::sin(0.011f * t);
    return Vec3{
        static_cast<int16_t>(c[0] + r * std::sin(phi) * std::cos(lam) + n(*rng)),
        static_cast<int16_t>(c[1] + r * std::sin(phi) * std::sin(lam) + n(*rng)),
        static_cast<int16_t>(c[2] + r * std::cos(phi) + n(*rng))};
  }

  MagCalibration m_;
};

TEST_F(MagCalibrationTest, InitState) {
  EXPECT_EQ(m_.jump_limit, 320);
  EXPECT_EQ(m_.move_limit, 16);
  EXPECT_EQ(m_.init_radius, 120);
  EXPECT_EQ(m_.limit[0], 5200);
  EXPECT_EQ(m_.limit[2], 10000);
  EXPECT_EQ(m_.radius, 120);
  EXPECT_EQ(m_.in_range_count, 20);
  EXPECT_EQ(m_.settle_count, 2);
  EXPECT_FLOAT_EQ(m_.threshold, 0.6f);
  EXPECT_FLOAT_EQ(m_.sphere.R, 28.0f);
  EXPECT_EQ(m_.sphere.radius_min, 30);
  EXPECT_EQ(m_.sphere.radius_max, 300);
  EXPECT_EQ(m_.buffer.quantum, 10);
}

TEST_F(MagCalibrationTest, ConvergesOnMovingDevice) {
  const float c[3] = {200, -120, 80};
  std::mt19937 rng(3);
  int first_graded = -1;
  for (int t = 0; t < 3000; ++t) {
    magcal_step(&m_, Moving(t, c, 180, &rng), false, false);
    if (first_graded < 0 && m_.accuracy >= 2) first_graded = t;
  }
  EXPECT_GE(first_graded, 0);
  EXPECT_LT(first_graded, 1000);
  EXPECT_NEAR(m_.centre.x, 200, 3);
  EXPECT_NEAR(m_.centre.y, -120, 3);
  EXPECT_NEAR(m_.centre.z, 80, 4);
  EXPECT_NEAR(m_.radius, 180, 4);
  EXPECT_EQ(m_.accuracy, 3);
  EXPECT_EQ(magcal_accuracy(&m_), 3);
  EXPECT_EQ(m_.success_count, 20);
  // The jump reference follows the published centre.
  EXPECT_EQ(m_.reference, m_.centre);
}

TEST_F(MagCalibrationTest, StillOrHeldDeviceAcceptsNothing) {
  const float c[3] = {200, -120, 80};
  for (bool still : {true, false}) {
    SetUp();
    std::mt19937 rng(5);
    for (int t = 0; t < 500; ++t) {
      magcal_step(&m_, Moving(t, c, 180, &rng), still, !still);
      ASSERT_EQ(m_.accepted, 0);
      ASSERT_EQ(m_.updated, 0);
    }
    EXPECT_EQ(m_.buffer.count, 0);
    EXPECT_EQ(m_.centre, (Vec3{0, 0, 0}));
    EXPECT_EQ(m_.radius, 120);
    EXPECT_EQ(m_.accuracy, 0);
  }
}

// A sample is accepted only when it moved past the movement limit on every
// axis: a field that keeps one axis fixed gives at most the first sample.
TEST_F(MagCalibrationTest, AcceptanceNeedsMovementOnAllThreeAxes) {
  struct Case {
    const char* name;
    int fixed;  // the axis that does not move, -1: none
    bool many;
  } cases[] = {{"x fixed", 0, false}, {"y fixed", 1, false}, {"z fixed", 2, false},
               {"all move", -1, true}};
  for (const Case& c : cases) {
    SetUp();
    int accepted = 0;
    for (int t = 0; t < 300; ++t) {
      // A slow turn: about 20 units between neighbouring samples.
      double lam = 0.1 * t;
      int16_t v[3] = {static_cast<int16_t>(200 + 180 * std::cos(lam)),
                      static_cast<int16_t>(-120 + 180 * std::sin(lam)),
                      static_cast<int16_t>(80 + 150 * std::sin(0.7 * lam))};
      if (c.fixed >= 0) v[c.fixed] = 60;
      magcal_step(&m_, Vec3{v[0], v[1], v[2]}, false, false);
      accepted += m_.accepted;
    }
    if (c.many) {
      EXPECT_GT(accepted, 20) << c.name;
    } else {
      EXPECT_LE(accepted, 1) << c.name;
    }
  }
}

TEST_F(MagCalibrationTest, WarmUpStepsAreAlwaysUsable) {
  for (int i = 0; i < 4; ++i) {
    magcal_step(&m_, Vec3{6000, 0, 0}, false, false);
    EXPECT_EQ(m_.disturbed, kMagUsable) << i;
  }
  magcal_step(&m_, Vec3{6000, 0, 0}, false, false);
  EXPECT_EQ(m_.disturbed, kMagOutOfRange);
}

TEST_F(MagCalibrationTest, OutOfRangeHoldsForNineteenInRangeSteps) {
  WarmUp();
  magcal_step(&m_, Vec3{1300 * kScale, 40, 40}, false, false);
  EXPECT_EQ(m_.disturbed, kMagOutOfRange);
  for (int i = 1; i <= 19; ++i) {
    magcal_step(&m_, Vec3{40, 40, 40}, false, false);
    EXPECT_EQ(m_.disturbed, kMagOutOfRange) << i;
  }
  magcal_step(&m_, Vec3{40, 40, 40}, false, false);
  EXPECT_NE(m_.disturbed, kMagOutOfRange);
  // Three calm steps later the field is usable again.
  for (int i = 0; i < 3; ++i) magcal_step(&m_, Vec3{40, 40, 40}, false, false);
  EXPECT_EQ(m_.disturbed, kMagUsable);

  // Just below the limit is in range; the z limit is larger.
  magcal_step(&m_, Vec3{40, 40, 2499 * kScale}, false, false);
  EXPECT_NE(m_.disturbed, kMagOutOfRange);
}

TEST_F(MagCalibrationTest, JumpAndSettleByMode) {
  struct Case {
    uint8_t mode;
    std::vector<int> want;
  } cases[] = {
      {2, {1, 1, 1, 1, 1, 0}},  // jump, settle, three calm steps
      {3, {1, 0, 0, 0, 0, 0}},  // no warm-up counters
  };
  for (const Case& c : cases) {
    SetUp();
    m_.mode = c.mode;
    WarmUp();
    for (int i = 0; i < 4; ++i) magcal_step(&m_, Vec3{40, 40, 40}, false, false);
    ASSERT_EQ(m_.disturbed, kMagUsable);
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) {
      magcal_step(&m_, Vec3{360, 40, 40}, false, false);
      got.push_back(m_.disturbed);
    }
    EXPECT_EQ(got, c.want) << int(c.mode);
    EXPECT_EQ(m_.reference, (Vec3{360, 40, 40}));
  }
}

TEST_F(MagCalibrationTest, SpreadAboveLimitMeansMotion) {
  WarmUp();
  for (int i = 0; i < 4; ++i) magcal_step(&m_, Vec3{40, 40, 40}, false, false);
  ASSERT_EQ(m_.disturbed, kMagUsable);
  // Alternating by 300 on each axis: no jump, but a spread above 259.
  for (int i = 0; i < 5; ++i) {
    int16_t v = i % 2 ? -100 : 250;
    magcal_step(&m_, Vec3{v, v, v}, false, false);
  }
  EXPECT_GT(m_.spread, 259);
  EXPECT_EQ(m_.disturbed, kMagJumpOrMotion);
  EXPECT_EQ(m_.calm_count, 0);
}

TEST_F(MagCalibrationTest, ModeZeroFreezesAndModeOneOnlyObserves) {
  m_.mode = 0;
  MagCalibration before = m_;
  magcal_step(&m_, Vec3{6000, 0, 0}, false, false);
  EXPECT_EQ(m_.hist_x[4], before.hist_x[4]);
  EXPECT_EQ(m_.warmup_count, 0);

  SetUp();
  m_.mode = 1;
  const float c[3] = {200, -120, 80};
  std::mt19937 rng(3);
  for (int t = 0; t < 600; ++t) magcal_step(&m_, Moving(t, c, 180, &rng), false, false);
  EXPECT_EQ(m_.sphere_inited, 0);
  EXPECT_EQ(m_.buffer.count, 0);
  EXPECT_EQ(m_.centre, (Vec3{0, 0, 0}));
}

TEST_F(MagCalibrationTest, FirstUsableSampleSeedsTheSphere) {
  magcal_step(&m_, Vec3{100, -50, 20}, false, false);
  EXPECT_EQ(m_.sphere_inited, 1);
  EXPECT_FLOAT_EQ(m_.sphere.state[0], 101);
  EXPECT_FLOAT_EQ(m_.sphere.state[1], -49);
  EXPECT_FLOAT_EQ(m_.sphere.state[2], 21);
  EXPECT_FLOAT_EQ(m_.sphere.state[3], 120);
  // The published calibration waits for a fit.
  EXPECT_EQ(m_.centre, (Vec3{0, 0, 0}));
}

TEST_F(MagCalibrationTest, RestoredAccuracyHoldsThroughCountdown) {
  WarmUp();
  magcal_set(&m_, Vec3{200, -120, 80}, 180, 3);
  EXPECT_EQ(m_.restore_countdown, 30);
  EXPECT_EQ(m_.buffer.count, 0);
  EXPECT_FLOAT_EQ(m_.sphere.state[0], 200);
  EXPECT_FLOAT_EQ(m_.sphere.state[3], 180);
  EXPECT_FLOAT_EQ(m_.sphere.P[0], 9e-6f);
  EXPECT_FLOAT_EQ(m_.sphere.P[15], 8.1e-5f);
  for (int i = 1; i <= 29; ++i) {
    magcal_step(&m_, Vec3{6000, 0, 0}, false, false);
    ASSERT_EQ(m_.disturbed, kMagOutOfRange);
    EXPECT_EQ(magcal_accuracy(&m_), 3) << i;
  }
  magcal_step(&m_, Vec3{6000, 0, 0}, false, false);
  EXPECT_EQ(magcal_accuracy(&m_), 0);
}

TEST_F(MagCalibrationTest, GradeFromMeanError) {
  struct Case {
    float a;
    int8_t want;
  } cases[] = {
      {0.0f, 3},   {0.1249f, 3}, {0.125f, 2},  // a quarter of the threshold
      {0.25f, 1},  {0.375f, 0},  {0.5f, 0},    {0.51f, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    m_.threshold = 0.5f;
    int8_t got = 0;
    for (int i = 0; i < kMagErrorHistory; ++i) got = magcal_grade(&m_, c.a);
    EXPECT_EQ(got, c.want) << c.a;
  }
  // The mean runs over the last eight errors.
  SetUp();
  m_.threshold = 0.5f;
  for (int i = 0; i < 7; ++i) magcal_grade(&m_, 0.0f);
  EXPECT_EQ(magcal_grade(&m_, 1.0f), 2);  // mean 0.125
}

TEST_F(MagCalibrationTest, SoftBoundGrowsShrinksAndHolds) {
  // A settled calibration: centre 0, radius 100, every counter past warm-up.
  WarmUp(Vec3{0, 0, 100});
  for (int i = 0; i < 4; ++i) magcal_step(&m_, Vec3{0, 0, 100}, false, false);
  ASSERT_EQ(m_.disturbed, kMagUsable);
  m_.radius = 100;
  m_.success_count = 20;
  m_.soft_bound = 0.1f;
  auto step = [&](Vec3 v) {
    for (int i = 0; i < kMagHistory; ++i) {
      m_.hist_x[i] = v.x;
      m_.hist_y[i] = v.y;
      m_.hist_z[i] = v.z;
    }
    magcal_step(&m_, v, true, false);
  };
  step(Vec3{114, 0, 0});  // a = 0.2996 > 0.1: grows by 0.6 * 0.4
  EXPECT_NEAR(m_.soft_bound, 0.34f, 1e-5);
  EXPECT_EQ(m_.bound_result, 1);
  step(Vec3{0, 114, 0});  // within the bound: shrinks by a * 0.1
  EXPECT_NEAR(m_.soft_bound, 0.34f - 0.02996f, 1e-4);
  EXPECT_EQ(m_.bound_result, 0);
  step(Vec3{0, 0, 150});  // a = 1.25: limited to 1.2, grows by 1.2 * 0.4
  EXPECT_NEAR(m_.soft_bound, 0.31004f + 0.48f, 1e-4);
  EXPECT_EQ(m_.bound_result, 1);
  step(Vec3{0, 0, 150});  // reaching 1.2: held there with result 0
  EXPECT_NEAR(m_.soft_bound, 1.2f, 1e-6);
  EXPECT_EQ(m_.bound_result, 0);
  step(Vec3{0, 0, 100});  // a = 0: shrinks by the minimum step
  EXPECT_NEAR(m_.soft_bound, 1.2f - 0.024f, 1e-5);

  // A disturbed sample drops the bound to 0.1.
  magcal_step(&m_, Vec3{6000, 0, 0}, false, false);
  EXPECT_NEAR(m_.soft_bound, 0.1f, 1e-6);
  EXPECT_EQ(m_.bound_result, 1);
  EXPECT_EQ(m_.success_count, 19);
}

}  // namespace
}  // namespace tilfusion

/*
 * Drives the accelerometer calibration with synthetic resting positions and checks when one is
 * accepted, how offset and accuracy follow, and what the modes and a restore change. The fixture
 * holds a single calibration object, and Rest returns the step numbers at which a position was
 * accepted. Many expectations depend on what earlier steps left in the history and reference, so
 * the order of calls within a test matters.
 */
#include "sensor/fusion/acc_calibration.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tilfusion {
namespace {

class AccCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acccal_init(&c_);
    // The window is wider than the 900 to 1200 default, so the magnitude cases below are judged
    // against 800 and 1250.
    acccal_set_window(&c_, 1250, 800);
  }

  // Feeds v n times; returns the 1-based steps that accepted a position.
  std::vector<int> Rest(Vec3 v, int n) {
    std::vector<int> accepted;
    for (int i = 1; i <= n; ++i) {
      acccal_step(&c_, v, false, false);
      if (c_.accepted) accepted.push_back(i);
    }
    return accepted;
  }

  AccCalibration c_;
};

// The norm is about 999 mg, and all three axes differ from the zero reference, so this position
// can be accepted first.
const Vec3 kTilted{577, 577, 577};
const Vec3 kFlat{0, 0, 1000};
const Vec3 kSide{1000, 0, 0};

TEST_F(AccCalibrationTest, InitState) {
  AccCalibration c;
  acccal_init(&c);
  EXPECT_EQ(c.mode, 2);
  EXPECT_EQ(c.lower, 900);
  EXPECT_EQ(c.upper, 1200);
  EXPECT_EQ(c.radius, 1000);
  EXPECT_EQ(c.offset, (Vec3{0, 0, 0}));
  EXPECT_EQ(c.buffer.quantum, 150);
  EXPECT_EQ(c.sphere.radius_min, 900);
  EXPECT_EQ(c.sphere.radius_max, 1200);
  EXPECT_FLOAT_EQ(c.sphere.R, 36.0f);
  EXPECT_FLOAT_EQ(c.sphere.state[3], 1000.0f);
  EXPECT_EQ(c.accuracy, 0);
}

TEST_F(AccCalibrationTest, EightSteadyStepsGiveOneAcceptedPosition) {
  // Four steps fill the history, then eight steady steps accept once.
  EXPECT_EQ(Rest(kTilted, 40), std::vector<int>{12});
  EXPECT_EQ(c_.reference, kTilted);
  EXPECT_EQ(c_.buffer.count, 1);
  EXPECT_EQ(c_.still_count, 8);
}

TEST_F(AccCalibrationTest, TurningToANewPositionIsAcceptedAgain) {
  ASSERT_EQ(Rest(kTilted, 12).size(), 1u);
  // Samples of the old position stay in the history for four steps and reset still_count, so the
  // new one again needs twelve steps.
  EXPECT_EQ(Rest(kFlat, 20), std::vector<int>{12});
  EXPECT_EQ(c_.reference, kFlat);
  // Flat to side: x and z change by about 1 g.
  EXPECT_EQ(Rest(kSide, 20), std::vector<int>{12});
  EXPECT_EQ(c_.reference, kSide);
}

TEST_F(AccCalibrationTest, OneAxisChangeIsNotANewPosition) {
  ASSERT_EQ(Rest(kFlat, 12).size(), 0u);  // differs from 0 on z only
  ASSERT_EQ(Rest(kTilted, 12).size(), 1u);
  // z moves by 177, over the limit of 150, but x and y do not move, so only one axis counts.
  EXPECT_TRUE(Rest(Vec3{577, 577, 400}, 30).empty());
}

TEST_F(AccCalibrationTest, MagnitudeOutsideWindowIsNeverAccepted) {
  struct Case {
    Vec3 v;
    uint8_t flag;
  } cases[] = {
      {{0, 0, 1300}, 1}, {{750, 750, 750}, 1},  // 1299 mg
      {{0, 0, 1250}, 1}, {{0, 0, 800}, 1},      // the bounds themselves
      {{0, 0, 1249}, 0}, {{463, 463, 463}, 0},  // 801.9 mg
  };
  for (const Case& c : cases) {
    // Starting afresh for each case keeps the history and reference of one case from affecting the
    // next.
    SetUp();
    ASSERT_EQ(Rest(kTilted, 12).size(), 1u);
    std::vector<int> accepted = Rest(c.v, 30);
    EXPECT_EQ(c_.magnitude_flag, c.flag) << c.v.z;
    if (c.flag) {
      EXPECT_TRUE(accepted.empty()) << c.v.x << " " << c.v.z;
    }
  }
}

TEST_F(AccCalibrationTest, ExternalFlagsForceMagnitudeFlag) {
  // Exactly one of the two flags is set on each step. The magnitude of 999 lies inside the window,
  // so the result can come only from the flags.
  for (int i = 0; i < 12; ++i) acccal_step(&c_, kTilted, i % 2 == 0, i % 2 == 1);
  EXPECT_EQ(c_.magnitude_flag, 1);
  EXPECT_EQ(c_.buffer.count, 0);
}

TEST_F(AccCalibrationTest, SpreadMeasuresMotion) {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> jitter(-5, 5);
  for (int i = 0; i < 20; ++i)
    acccal_step(&c_,
                Vec3{static_cast<int16_t>(jitter(rng)),
                     static_cast<int16_t>(jitter(rng)),
                     static_cast<int16_t>(1000 + jitter(rng))},
                false, false);
  // Jitter of at most 5 either way gives each axis a deviation below 6, so the norm stays well
  // under 25.
  EXPECT_LT(c_.spread, 25);
  // Five samples replace the whole history with 1300, 700, 1300, 700, 1300. Their sample
  // deviation, with divisor n - 1, is about 328, just enough to pass the bound of 300.
  for (int i = 0; i < 5; ++i)
    acccal_step(&c_, Vec3{0, 0, static_cast<int16_t>(i % 2 ? 700 : 1300)},
                false, false);
  EXPECT_GT(c_.spread, 300);
  // The spread is the norm of the three deviations.
  EXPECT_EQ(c_.spread, norm3(c_.sd[0], c_.sd[1], c_.sd[2]));
}

TEST_F(AccCalibrationTest, AccuracyFromMagnitudeDeviation) {
  ASSERT_EQ(Rest(kTilted, 12).size(), 1u);
  ASSERT_EQ(c_.updated, 1);
  // History: nine zeros and |v - offset| of about 1000: deviation 316.
  double m = c_.magnitudes[kAccMagnitudeHistory - 1];
  EXPECT_NEAR(m, 999, 2);
  // For one value m among nine zeros the sample deviation is m / sqrt(10). Here 316 / 150 floors
  // to 2, which makes the grade 1.
  double dev = m / std::sqrt(10.0);
  EXPECT_EQ(c_.accuracy, 3 - std::min(3, static_cast<int>(dev / 150)));
  EXPECT_EQ(c_.accuracy, 1);
}

TEST_F(AccCalibrationTest, OffsetsMoveTowardsTheTrueOffset) {
  const Vec3 offset{40, -30, 50};
  // In the first round the six axis directions differ from the zero reference on one axis only and
  // are not accepted. {.7, 0, .7} is the first to be taken; later rounds start from a non-zero
  // reference and can accept the axis directions too.
  const double dirs[][3] = {{0, 0, 1},   {1, 0, 0},   {0, 1, 0},   {0, 0, -1},
                            {-1, 0, 0},  {0, -1, 0},  {.7, 0, .7}, {0, .7, -.7},
                            {-.7, .7, 0}, {.58, .58, .58}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& d : dirs) {
      Vec3 v{static_cast<int16_t>(offset.x + 1000 * d[0]),
             static_cast<int16_t>(offset.y + 1000 * d[1]),
             static_cast<int16_t>(offset.z + 1000 * d[2])};
      // Twelve steps are needed after a turn, so 14 leaves two to spare.
      Rest(v, 14);
    }
  }
  EXPECT_GT(c_.buffer.count, 5);
  EXPECT_NEAR(c_.offset.x, offset.x, 15);
  EXPECT_NEAR(c_.offset.y, offset.y, 15);
  EXPECT_NEAR(c_.offset.z, offset.z, 15);
  EXPECT_EQ(c_.radius, 1000);
  EXPECT_GE(c_.accuracy, 2);
}

TEST_F(AccCalibrationTest, ModesBelowTwoDoNotCalibrate) {
  c_.mode = 0;
  Rest(kTilted, 20);
  // Mode 0 returns before the history shift, so even the newest slot stays zero.
  EXPECT_EQ(c_.hist_x[4], 0);
  EXPECT_EQ(c_.spread, 0);

  SetUp();
  c_.mode = 1;
  EXPECT_EQ(Rest(kTilted, 20), std::vector<int>{12});  // observed
  EXPECT_EQ(c_.buffer.count, 0);
  EXPECT_EQ(c_.updated, 0);
  EXPECT_EQ(c_.offset, (Vec3{0, 0, 0}));
}

TEST_F(AccCalibrationTest, RestoreKeepsRadiusAndEmptiesBuffer) {
  ASSERT_EQ(Rest(kTilted, 12).size(), 1u);
  // A radius other than the initial 1000 shows that the restore reads the current value instead of
  // resetting it.
  c_.radius = 990;
  acccal_set(&c_, Vec3{12, -7, 30}, 3);
  EXPECT_EQ(c_.offset, (Vec3{12, -7, 30}));
  EXPECT_EQ(c_.accuracy, 3);
  EXPECT_EQ(c_.radius, 990);
  EXPECT_EQ(c_.buffer.count, 0);
  EXPECT_FLOAT_EQ(c_.sphere.state[0], 12);
  EXPECT_FLOAT_EQ(c_.sphere.state[3], 990);
  EXPECT_FLOAT_EQ(c_.sphere.P[0], 1e-6f);
  // P[15] is the radius entry of the 4 by 4 covariance diagonal, which acccal_set passes as zero.
  EXPECT_FLOAT_EQ(c_.sphere.P[15], 0.0f);
  // The corrected magnitude uses the restored offsets.
  acccal_step(&c_, Vec3{12, -7, 1330}, false, false);
  EXPECT_EQ(c_.magnitude_flag, 1);
  acccal_step(&c_, Vec3{12, -7, 1230}, false, false);
  EXPECT_EQ(c_.magnitude_flag, 0);
}

}  // namespace
}  // namespace tilfusion

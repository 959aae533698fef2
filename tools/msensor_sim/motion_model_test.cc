/*
 * Checks MotionModel against values worked out by hand: axes and signs in fixed poses,
 * interpolation and cut-off of movements, and the offset and noise of samples. No model is shared
 * between tests, so movements and random state do not carry over.
 */
#include "tools/msensor_sim/motion_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using msensor_sim::MotionModel;
using msensor_sim::Pose;
using msensor_sim::Vec3;

void ExpectNear(const Vec3& got, const Vec3& want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " axis " << i;
}

TEST(MotionModel, ReadingsInTheDeviceFrame) {
  const double h = 30.0, v = 40.0;  // field 50 uT with dip atan(40/30)
  // A 3-4-5 triangle keeps the parts whole: 50 splits into 30 north and 40 down. With the top edge
  // up, north lies behind the screen and reads -30 on z.
  const double dip = std::atan2(v, h) * 180.0 / 3.14159265358979323846;
  struct Case {
    const char* name;
    Pose pose;
    Vec3 acc, field;
  } cases[] = {
      {"FlatNorth", {0, 0, 0}, {0, 0, 1000}, {0, h, -v}},
      {"FlatEast", {90, 0, 0}, {0, 0, 1000}, {-h, 0, -v}},
      {"FlatSouth", {180, 0, 0}, {0, 0, 1000}, {0, -h, -v}},
      {"TopEdgeUp", {0, 90, 0}, {0, 1000, 0}, {0, -v, -h}},
      {"OnItsSide", {0, 0, 90}, {-1000, 0, 0}, {v, h, 0}},
  };
  for (const Case& c : cases) {
    MotionModel m;
    m.SetField(50.0, dip);
    m.MoveTo(c.pose, 0, 0);
    ExpectNear(m.AccAt(10), c.acc, c.name);
    ExpectNear(m.FieldAt(10), c.field, c.name);
  }
}

TEST(MotionModel, TurnsTheShortWayAndHolds) {
  MotionModel m;
  m.MoveTo({350, 0, 0}, 0, 0);
  m.MoveTo({10, 20, 0}, 1000, 1000);
  EXPECT_NEAR(m.PoseAt(500).heading, 350, 1e-9);
  EXPECT_NEAR(m.PoseAt(1500).heading, 0, 1e-9);
  EXPECT_NEAR(m.PoseAt(1500).pitch, 10, 1e-9);
  EXPECT_NEAR(m.PoseAt(5000).heading, 10, 1e-9);
  // A new movement starts from where the device is.
  m.MoveTo({90, 0, 0}, 1500, 0);
  // The earlier movement now runs 500 ms from 350 to 360, so 499 ms into it the heading is 350 +
  // 10 * 0.998 = 359.98.
  EXPECT_NEAR(m.PoseAt(1499).heading, 359.98, 0.02);
  EXPECT_NEAR(m.PoseAt(1500).heading, 90, 1e-9);
}

TEST(MotionModel, MagnetometerCarriesTheHardIronOffset) {
  MotionModel m;
  m.SetField(50.0, 0.0);
  m.SetHardIron({5, -6, 7});
  // Noise is still zero here, so y is exactly the 50 of the level field plus the offset of -6.
  Vec3 s = m.SampleMag(0);
  ExpectNear(s, {5, 44, 7}, "hard iron");
  m.SetNoise(3.0, 0.0);
  double sum = 0, sq = 0;
  for (int i = 0; i < 2000; ++i) {
    double z = m.SampleAcc(0)[2] - 1000.0;
    sum += z;
    sq += z * z;
  }
  // The mean of 2000 draws with deviation 3 scatters by about 3 / sqrt(2000) = 0.07, well inside
  // the tolerance.
  EXPECT_NEAR(sum / 2000, 0, 0.3);
  EXPECT_NEAR(std::sqrt(sq / 2000), 3.0, 0.3);
}

}  // namespace

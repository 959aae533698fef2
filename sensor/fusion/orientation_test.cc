/*
 * Checks the fixed-point orientation code against double-precision models and hand-worked values.
 * Device supplies the ground truth: it builds an attitude from heading, pitch and roll, and yields
 * both the sensor readings and the heading that should come back. The quaternion and vector tests
 * cover the building blocks, the angle and tilt tests cover the formulas on top of them, and the
 * fixture at the end runs the stateful compass step with its filters, hold counter and held pair.
 * Tolerances mostly reflect integer truncation, so a change of rounding can move results across
 * them.
 */
#include "sensor/fusion/orientation.h"

#include <cmath>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

namespace tilfusion {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Double-precision model of a device: heading psi (east of north), then
// pitch theta about the device x axis, then roll phi about the device y axis.
// World frame: x east, y north, z up.
struct Device {
  // Because the columns are orthonormal, the transpose converts world to device coordinates, which
  // is what Read does.
  double d[3][3];  // columns are the device axes in world coordinates

  Device(double psi, double theta, double phi) {
    // The signs make this a clockwise turn seen from above: the device y axis becomes (sin psi,
    // cos psi, 0), pointing east at psi = 90 degrees, as a compass heading requires.
    double rz[3][3] = {{std::cos(psi), std::sin(psi), 0},
                       {-std::sin(psi), std::cos(psi), 0},
                       {0, 0, 1}};
    double rx[3][3] = {{1, 0, 0},
                       {0, std::cos(theta), -std::sin(theta)},
                       {0, std::sin(theta), std::cos(theta)}};
    double ry[3][3] = {{std::cos(phi), 0, std::sin(phi)},
                       {0, 1, 0},
                       {-std::sin(phi), 0, std::cos(phi)}};
    double t[3][3];
    // The order matters: roll is applied innermost, about the device's own y axis, so it never
    // changes where that axis points. Heading therefore equals psi, modulo a full turn, while the
    // cosine of theta is positive.
    Mul(rz, rx, t);
    Mul(t, ry, d);
  }
  static void Mul(const double a[3][3], const double b[3][3], double o[3][3]) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        o[r][c] = 0;
        for (int k = 0; k < 3; ++k) o[r][c] += a[r][k] * b[k][c];
      }
  }
  // A world vector as the device's sensors read it.
  Vec3 Read(double wx, double wy, double wz) const {
    double w[3] = {wx, wy, wz};
    int16_t o[3];
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int r = 0; r < 3; ++r) s += d[r][c] * w[r];
      o[c] = static_cast<int16_t>(std::lround(s));
    }
    return Vec3{o[0], o[1], o[2]};
  }
  // Gravity points up here: a flat device at rest reads +1000 on z, the sign the alignment to (0,
  // 0, 1) expects.
  Vec3 Gravity() const { return Read(0, 0, 1000); }
  // A field of 45 microtesla with a 60 degree inclination, 1/4 microtesla.
  Vec3 Field() const {
    // The horizontal part is 90 units towards north and the vertical part about 156 units
    // downwards, so an uncompensated tilt leaks a large share of the field into the heading.
    return Read(0, 180 * std::cos(60 * kDeg), -180 * std::sin(60 * kDeg));
  }
  // Azimuth of the device y axis projected on the horizontal plane.
  double Heading() const {
    double h = std::atan2(d[0][1], d[1][1]);
    return h < 0 ? h + 2 * kPi : h;
  }
};

// Folds the difference into 0..pi so that headings on both sides of north compare correctly: 359
// and 1 degrees differ by 2, not 358.
double CircularDiff(double a, double b) {
  double d = std::fmod(a - b, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d < -kPi) d += 2 * kPi;
  return std::fabs(d);
}

// Heading as the compass step computes it from one sample pair.
double CompassHeading(Vec3 a, Vec3 m) {
  // The field is levelled once here, so orient_compute gets tilt = false, just as in
  // fusion_step_compass.
  Vec3 h = tilt_compensate(a, m);
  return orient_compute(a, h, false).azimuth / 4096.0;
}

// Normalizing four independent normal values spreads the rotations evenly. The casts truncate
// towards zero, so the result is at most 8192 long and usually a little shorter.
Quat RandomUnitQuat(std::mt19937* rng) {
  std::normal_distribution<double> n(0, 1);
  double q[4], s = 0;
  for (double& v : q) {
    v = n(*rng);
    s += v * v;
  }
  s = std::sqrt(s);
  return Quat{static_cast<int16_t>(q[0] / s * 8192), static_cast<int16_t>(q[1] / s * 8192),
              static_cast<int16_t>(q[2] / s * 8192), static_cast<int16_t>(q[3] / s * 8192)};
}

// Rotation by a Q13 quaternion in double precision.
void ModelRotate(Quat q, Vec3 v, double out[3]) {
  // Uses the stored, slightly short quaternion without renormalizing it, so that differences from
  // quat_rotate come from integer arithmetic and not from the input.
  double w = q.w / 8192.0, x = q.x / 8192.0, y = q.y / 8192.0, z = q.z / 8192.0;
  double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                    {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                    {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  double in[3] = {double(v.x), double(v.y), double(v.z)};
  for (int i = 0; i < 3; ++i) out[i] = r[i][0] * in[0] + r[i][1] * in[1] + r[i][2] * in[2];
}

TEST(QuaternionTest, ConjugateAndIdentity) {
  std::mt19937 rng(1);
  const Quat id{8192, 0, 0, 0};
  for (int i = 0; i < 50; ++i) {
    Quat q = RandomUnitQuat(&rng);
    Quat cc = quat_conjugate(quat_conjugate(q));
    EXPECT_EQ(cc.w, q.w);
    EXPECT_EQ(cc.x, q.x);
    Quat p = quat_multiply(id, q);
    EXPECT_EQ(p.w, q.w);
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.z, q.z);
    Quat u = quat_multiply(q, quat_conjugate(q));
    // Each truncated component loses up to 1, and the absolute components sum to at most 2 * 8192,
    // so the squared length can fall short by about 4 after scaling. The x, y and z terms cancel.
    EXPECT_NEAR(u.w, 8192, 4);
    EXPECT_NEAR(u.x, 0, 2);
    EXPECT_NEAR(u.y, 0, 2);
    EXPECT_NEAR(u.z, 0, 2);
  }
}

TEST(QuaternionTest, MultiplyMatchesHamiltonProduct) {
  std::mt19937 rng(2);
  for (int i = 0; i < 50; ++i) {
    Quat a = RandomUnitQuat(&rng), b = RandomUnitQuat(&rng);
    double aw = a.w, ax = a.x, ay = a.y, az = a.z, bw = b.w, bx = b.x, by = b.y, bz = b.z;
    Quat p = quat_multiply(a, b);
    // The shift by 13 rounds down, so the result lies less than 1 below the exact quotient.
    EXPECT_NEAR(p.w, (aw * bw - ax * bx - ay * by - az * bz) / 8192, 1);
    EXPECT_NEAR(p.x, (aw * bx + ax * bw + ay * bz - az * by) / 8192, 1);
    EXPECT_NEAR(p.y, (aw * by - ax * bz + ay * bw + az * bx) / 8192, 1);
    EXPECT_NEAR(p.z, (aw * bz + ax * by - ay * bx + az * bw) / 8192, 1);
  }
}

TEST(QuaternionTest, RotateMatchesModelAndInverts) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> comp(-1000, 1000);
  for (int i = 0; i < 100; ++i) {
    Quat q = RandomUnitQuat(&rng);
    Vec3 v{static_cast<int16_t>(comp(rng)), static_cast<int16_t>(comp(rng)),
           static_cast<int16_t>(comp(rng))};
    double want[3];
    ModelRotate(q, v, want);
    Vec3 r = quat_rotate(q, v);
    // A matrix entry can be off by 2 in 8192. With inputs up to 1000, doubling and summing three
    // entries gives at most 12000 / 8192, about 1.5, and the final shift adds up to 1. The way
    // back starts from this rounded vector, hence the wider tolerance of 6 below.
    EXPECT_NEAR(r.x, want[0], 4);
    EXPECT_NEAR(r.y, want[1], 4);
    EXPECT_NEAR(r.z, want[2], 4);
    Vec3 back = quat_rotate(quat_conjugate(q), r);
    EXPECT_NEAR(back.x, v.x, 6);
    EXPECT_NEAR(back.y, v.y, 6);
    EXPECT_NEAR(back.z, v.z, 6);
  }
}

TEST(QuaternionTest, FromAxisAngle) {
  struct Case {
    Vec3 axis;
    double radians;
  } cases[] = {{{0, 0, 8192}, kPi / 2}, {{100, 0, 0}, kPi}, {{3, 4, 0}, 0.3},
               {{-50, 20, 70}, -1.2},   {{0, 1, 0}, 0}};
  for (const Case& c : cases) {
    // The widest case, pi, becomes 25735 and still fits in int16_t.
    int16_t angle = static_cast<int16_t>(c.radians * 8192);
    Quat q = quat_from_axis_angle(c.axis, angle);
    double half = angle / 16384.0;
    // The norm is truncated to an integer first.
    double n = std::trunc(std::sqrt(double(c.axis.x) * c.axis.x +
                                    double(c.axis.y) * c.axis.y +
                                    double(c.axis.z) * c.axis.z));
    EXPECT_NEAR(q.w, std::cos(half) * 8192, 1);
    EXPECT_NEAR(q.x, c.axis.x / n * std::sin(half) * 8192, 3);
    EXPECT_NEAR(q.y, c.axis.y / n * std::sin(half) * 8192, 3);
    EXPECT_NEAR(q.z, c.axis.z / n * std::sin(half) * 8192, 3);
  }
  // A zero axis gives the identity even though the angle is not zero.
  Quat id = quat_from_axis_angle(Vec3{0, 0, 0}, 1000);
  EXPECT_EQ(id.w, 8192);
  EXPECT_EQ(id.x, 0);
}

TEST(VectorTest, NormalizeCrossAngle) {
  EXPECT_EQ(vec_normalize(Vec3{0, 0, 0}, 8192), (Vec3{0, 0, 0}));
  EXPECT_EQ(vec_normalize(Vec3{0, 0, -500}, 8192), (Vec3{0, 0, -8192}));
  Vec3 u = vec_normalize(Vec3{300, 400, 0}, 8192);
  // 400 * 8192 / 500 is 6553.6 and integer division drops the fraction.
  EXPECT_EQ(u, (Vec3{4915, 6553, 0}));
  EXPECT_EQ(vec_cross(Vec3{0, 0, 1}, Vec3{10, 20, 30}), (Vec3{-20, 10, 0}));
  EXPECT_EQ(vec_angle(Vec3{0, 0, 8192}, Vec3{0, 0, 1}), 0);
  EXPECT_NEAR(vec_angle(Vec3{8192, 0, 0}, Vec3{0, 0, 1}), kPi / 2 * 8192, 1);
  EXPECT_NEAR(vec_angle(Vec3{0, 0, -8192}, Vec3{0, 0, 1}), kPi * 8192, 1);
}

TEST(QuaternionTest, AlignTurnsReferenceOntoVector) {
  const Vec3 vs[] = {{0, 0, 1000}, {500, 0, 866}, {-300, 400, 866},
                     {700, 700, 140}, {0, -990, 140}, {100, 200, -970}};
  for (const Vec3& v : vs) {
    Quat q = quat_align(v, Vec3{0, 0, 1});
    Vec3 want = vec_normalize(v, 8192);
    Vec3 got = quat_rotate(q, Vec3{0, 0, 8192});
    // The tolerance covers the truncated norm. For (100, 200, -970) the length 995.4 is cut to
    // 995, which near the opposite pole shifts the angle by about 0.002 radians, or 15 units at
    // this scale.
    EXPECT_NEAR(got.x, want.x, 40) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(got.y, want.y, 40);
    EXPECT_NEAR(got.z, want.z, 40);
  }
  // A zero vector gives the identity for the gravity alignment.
  Quat id = quat_align(Vec3{0, 0, 0}, Vec3{0, 0, 1});
  EXPECT_EQ(id.w, 8192);
  EXPECT_EQ(id.x, 0);
  EXPECT_EQ(id.y, 0);
  EXPECT_EQ(id.z, 0);
}

TEST(AngleTest, AzimuthAtTheFourAxes) {
  struct Case {
    Vec3 m;
    int16_t want;
  } cases[] = {
      {{0, 200, -300}, 0},
      {{-200, 0, -300}, 6433},   // pi / 2
      {{0, -200, -300}, 12867},  // pi
      {{200, 0, -300}, 19302},   // -pi / 2 + 25735.986
  };
  // Exact comparison pins the truncation order: -pi / 2 is cut to -6433 before the wrap is added,
  // giving 19302, where cutting only once at the end would give 19301.
  for (const Case& c : cases) EXPECT_EQ(angle_azimuth(c.m), c.want) << c.m.x << " " << c.m.y;
}

TEST(AngleTest, PitchAndRollMatchDoubleModel) {
  struct Case {
    Vec3 a;
  } cases[] = {{{0, 0, 1000}}, {{0, 500, 866}}, {{0, -500, 866}}, {{300, 200, 900}},
               {{-300, -200, -900}}, {{0, 980, 200}}, {{500, 0, 866}}};
  // In these cases x is smaller than the combined length of y and z, so angle_pitch takes its
  // ordinary form, including past 90 degrees when z is negative.
  for (const Case& c : cases) {
    double ax = c.a.x, ay = c.a.y, az = c.a.z;
    EXPECT_NEAR(angle_roll(c.a), std::atan2(ax, std::sqrt(ay * ay + az * az)) * 4096, 1);
    EXPECT_NEAR(angle_pitch(c.a), std::atan2(-ay, az) * 4096, 1);
  }
}

TEST(AngleTest, PitchOnItsSideUsesTheOtherRoot) {
  struct Case {
    Vec3 a;
  } cases[] = {{{900, 300, 200}}, {{-900, 300, -200}}, {{1000, 0, 0}}, {{-700, -600, 100}}};
  for (const Case& c : cases) {
    double ax = c.a.x, ay = c.a.y, az = c.a.z;
    double e = std::sqrt(ax * ax + az * az);
    if (az <= 0) e = -e;
    // 0.0 - ay keeps a zero ay at +0. For (1000, 0, 0) e is -1000, so the expected pitch is pi; a
    // plain -ay would give -0 and flip it to -pi.
    EXPECT_NEAR(angle_pitch(c.a), std::atan2(0.0 - ay, e) * 4096, 1) << c.a.x;
  }
}

TEST(AngleTest, PitchWithZeroXTakesTheLimit) {
  // b / ax tends to infinity: the ordinary form.
  EXPECT_EQ(angle_pitch(Vec3{0, 300, 400}), angle_pitch(Vec3{1, 300, 400}));
  EXPECT_EQ(angle_pitch(Vec3{0, 0, 1000}), 0);
  EXPECT_NEAR(angle_pitch(Vec3{0, 500, 0}), -kPi / 2 * 4096, 1);
  // The zero vector: b / ax is 0 for every ax, the on-side form.
  EXPECT_EQ(angle_pitch(Vec3{0, 0, 0}), angle_pitch(Vec3{1, 0, 0}));
  EXPECT_EQ(angle_roll(Vec3{0, 0, 0}), 0);
  // y * y + z * z is 2^31 here, one more than int32_t can hold, so this case guards the 64-bit sum
  // in angle_roll.
  EXPECT_EQ(angle_roll(Vec3{-32768, -32768, -32768}),
            static_cast<int16_t>(std::atan2(-32768.0, 32768 * std::sqrt(2.0)) * 4096));
}

TEST(TiltCompensationTest, HeadingOverFullTurnAtPurePitchOrRoll) {
  const double tilts[] = {-60, -30, -10, 0, 10, 30, 60};
  for (double tilt : tilts) {
    for (int pitch_axis = 0; pitch_axis < 2; ++pitch_axis) {
      double worst = 0;
      for (int deg = 0; deg < 360; deg += 15) {
        // Only one tilt is non-zero at a time. The shortest rotation that levels gravity is then
        // exactly the inverse of that tilt, which leaves the heading intact and allows the tight
        // 1.5 degree bound.
        Device dev(deg * kDeg, pitch_axis ? tilt * kDeg : 0, pitch_axis ? 0 : tilt * kDeg);
        double got = CompassHeading(dev.Gravity(), dev.Field());
        worst = std::max(worst, CircularDiff(got, dev.Heading()));
      }
      EXPECT_LT(worst, 1.5 * kDeg) << (pitch_axis ? "pitch " : "roll ") << tilt;
    }
  }
}

TEST(TiltCompensationTest, CombinedPitchAndRollHeadingError) {
  struct Case {
    double pitch, roll;
    double bound_deg;
  } cases[] = {{20, 20, 10}, {40, 40, 30}};
  for (const Case& c : cases) {
    double worst = 0, sum = 0;
    int n = 0;
    for (int deg = 0; deg < 360; deg += 5) {
      Device dev(deg * kDeg, c.pitch * kDeg, c.roll * kDeg);
      double err = CircularDiff(CompassHeading(dev.Gravity(), dev.Field()), dev.Heading());
      worst = std::max(worst, err);
      sum += err;
      ++n;
    }
    std::printf("pitch %.0f roll %.0f: heading error max %.2f deg, mean %.2f deg\n", c.pitch,
                c.roll, worst / kDeg, sum / n / kDeg);
    ::testing::Test::RecordProperty(
        "heading_error_max_deg_" + std::to_string(int(c.pitch)) + "_" + std::to_string(int(c.roll)),
        std::to_string(worst / kDeg));
    EXPECT_LT(worst, c.bound_deg * kDeg);
  }
}

TEST(OrientationTest, FlatDeviceQuaternionAndAngles) {
  Quat q = quat_from_acc_mag(Vec3{0, 0, 1000}, Vec3{0, 200, -300}, true);
  EXPECT_NEAR(q.w, 16384, 4);  // components doubled
  EXPECT_NEAR(q.x, 0, 2);
  EXPECT_NEAR(q.y, 0, 2);
  EXPECT_NEAR(q.z, 0, 2);
  // The zero y component of the compensated field becomes 1.
  Angles a = orient_compute(Vec3{0, 0, 1000}, Vec3{-200, 0, -300}, true);
  // With y raised from 0 to 1 the azimuth is 6413 instead of the 6433 of an exact quarter turn.
  EXPECT_EQ(a.azimuth, static_cast<int16_t>(std::atan2(200.0, 1.0) * 4096));
  EXPECT_EQ(a.pitch, 0);
  EXPECT_EQ(a.roll, 0);
}

TEST(OrientationTest, TiltCompensatedFieldHasNoZeroComponent) {
  Vec3 h = tilt_compensate(Vec3{0, 0, 1000}, Vec3{0, 0, 0});
  EXPECT_EQ(h, (Vec3{1, 1, 1}));
}

class CompassStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compass_reset(&c_);
    // Set after the reset, so the filters run with these values whatever dynamic_reset leaves in
    // the fields.
    c_.acc_filter.c0 = c_.mag_filter.c0 = 0.4f;
    c_.acc_filter.k = c_.mag_filter.k = 0.3f;
  }
  void Step(Vec3 a, Vec3 m, bool disturbed = false, bool ready = true) {
    fusion_step_compass(&c_, &hold_, true, a, m, 5, disturbed, ready);
  }
  CompassState c_;
  // Kept outside CompassState, so compass_reset does not clear it; it starts at 0 because each
  // test gets a fresh fixture.
  uint8_t hold_ = 0;
};

TEST_F(CompassStepTest, NothingUnlessReadyAndEnabled) {
  Step(Vec3{0, 0, 1000}, Vec3{200, 0, -300}, false, false);
  fusion_step_compass(&c_, &hold_, false, Vec3{0, 0, 1000}, Vec3{200, 0, -300}, 5, false,
                      true);
  EXPECT_EQ(hold_, 0);
  EXPECT_EQ(c_.angles.azimuth, 0);
  // A zero filter counter shows that the step returned before feeding the filters, not merely
  // before writing its outputs.
  EXPECT_EQ(c_.acc_filter.counter, 0);
}

TEST_F(CompassStepTest, ConvergesToHeading) {
  Device dev(100 * kDeg, 15 * kDeg, 0);
  for (int i = 0; i < 60; ++i) Step(dev.Gravity(), dev.Field());
  EXPECT_LT(CircularDiff(c_.angles.azimuth / 4096.0, dev.Heading()), 1.5 * kDeg);
  // Pitch comes out negative: raising the device's y axis by 15 degrees makes gravity read about
  // +259 on y, and angle_pitch negates y.
  EXPECT_NEAR(c_.angles.pitch / 4096.0, -15 * kDeg, 0.5 * kDeg);
}

TEST_F(CompassStepTest, HeldPairFillsAfterElevenStepsAndServesDisturbedSteps) {
  Device north(0, 0, 0);
  for (int i = 0; i < 10; ++i) Step(north.Gravity(), north.Field());
  EXPECT_EQ(c_.held_acc, (Vec3{0, 0, 0}));
  Step(north.Gravity(), north.Field());
  EXPECT_EQ(hold_, 0);
  EXPECT_NE(c_.held_acc, (Vec3{0, 0, 0}));
  Angles held = orient_compute(c_.held_acc, c_.held_field, false);

  // Turn east: the output follows, then a disturbed step repeats the held pair.
  Device east(90 * kDeg, 0, 0);
  // Five steps stay below the next capture, so the held pair still describes north.
  for (int i = 0; i < 5; ++i) Step(east.Gravity(), east.Field());
  ASSERT_GT(c_.angles.azimuth, 2000);
  // The strong field never reaches the filter, because the disturbed branch returns first and
  // answers from the held pair.
  Step(east.Gravity(), Vec3{3000, 3000, 3000}, true);
  EXPECT_EQ(c_.angles.azimuth, held.azimuth);
  EXPECT_EQ(c_.angles.pitch, held.pitch);
  EXPECT_EQ(hold_, 5);  // disturbed steps do not count
}

}  // namespace
}  // namespace tilfusion

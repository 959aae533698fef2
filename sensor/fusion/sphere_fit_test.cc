/*
 * Checks the sphere filter and the distinct-sample buffer. Two helpers set up the filter with
 * magnetometer-like and accelerometer-like parameters, and SphereSamples feeds it noisy points of
 * a known sphere from a fixed seed, so runs repeat. One test compares a single step with the same
 * formulas worked out in double precision. The buffer tests share a fixture that owns the three
 * arrays and binds them before each test.
 */
#include "sensor/fusion/sphere_fit.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace tilfusion {
namespace {

// Magnetometer filter parameters in 1/4 microtesla.
void InitMagSphere(SphereFit* s) {
  const float p[4] = {0.25f, 0.25f, 0.25f, 4.0f};
  const float q[4] = {9e-6f, 9e-6f, 9e-6f, 8.1e-5f};
  sphere_init(s, p, q, 28.0f);
  // Has to follow sphere_init, which resets the state to ones. The start radius of 120 is 30
  // microtesla and lies inside the default bounds of 30 to 300.
  sphere_set_state(s, 0, 0, 0, 120);
}

// Accelerometer filter parameters in mg: the radius is not estimated.
void InitAccSphere(SphereFit* s, float radius) {
  // With zero variance here and zero process noise below, the radius row of the covariance stays
  // zero, and so does the radius gain.
  const float p[4] = {1e-4f, 1e-4f, 1e-4f, 0.0f};
  const float q[4] = {1e-6f, 1e-6f, 1e-6f, 0.0f};
  sphere_init(s, p, q, 36.0f);
  // Replaces the bounds of 30 and 300 from sphere_init, which would clamp a radius of about 1000
  // down to 300.
  s->radius_min = 900;
  s->radius_max = 1200;
  sphere_set_state(s, 0, 0, 0, radius);
}

// Noisy samples spread over the whole sphere.
class SphereSamples {
 public:
  SphereSamples(float cx, float cy, float cz, float r, float sigma,
                unsigned seed)
      : cx_(cx), cy_(cy), cz_(cz), r_(r), rng_(seed), noise_(0, sigma) {}
  // Draws a direction by rejection: points of the cube outside the unit ball are thrown away, as
  // they would crowd the directions towards the corners, and points near the origin too, where the
  // division by n is badly conditioned. Dividing by n and scaling by r_ puts the point on the
  // sphere; noise is then added per axis.
  void Next(float* x, float* y, float* z) {
    std::uniform_real_distribution<float> u(-1, 1);
    float a, b, c, n;
    do {
      a = u(rng_);
      b = u(rng_);
      c = u(rng_);
      n = std::sqrt(a * a + b * b + c * c);
    } while (n < 0.2f || n > 1.0f);
    *x = cx_ + r_ * a / n + noise_(rng_);
    *y = cy_ + r_ * b / n + noise_(rng_);
    *z = cz_ + r_ * c / n + noise_(rng_);
  }

 private:
  float cx_, cy_, cz_, r_;
  std::mt19937 rng_;
  std::normal_distribution<float> noise_;
};

// P is row-major 4 x 4, so indexes 0, 5 and 15 are diagonal entries and index 1 is an off-diagonal
// one.
TEST(SphereFitTest, InitSetsBoundsAndUnitState) {
  SphereFit s;
  const float p[4] = {1, 2, 3, 4};
  const float q[4] = {5, 6, 7, 8};
  sphere_init(&s, p, q, 9);
  EXPECT_EQ(s.state[0], 1.0f);
  EXPECT_EQ(s.state[3], 1.0f);
  EXPECT_EQ(s.radius_min, 30);
  EXPECT_EQ(s.radius_max, 300);
  EXPECT_EQ(s.P[0], 1.0f);
  EXPECT_EQ(s.P[5], 2.0f);
  EXPECT_EQ(s.P[15], 4.0f);
  EXPECT_EQ(s.P[1], 0.0f);
  EXPECT_EQ(s.Q[3], 8.0f);
  EXPECT_EQ(s.R, 9.0f);
}

// All three cases start from centre 0 and radius 120, so the filter has to travel up to 150 units
// in the centre or 130 in the radius within 100 samples. The tolerance of 3 compares with a noise
// sigma of 2 per axis.
TEST(SphereFitTest, RecoversKnownCentreAndRadius) {
  struct Case {
    float cx, cy, cz, r;
  } cases[] = {{60, -40, 25, 180}, {-150, 80, -30, 120}, {0, 0, 0, 250}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    SphereFit s;
    InitMagSphere(&s);
    SphereSamples samples(c.cx, c.cy, c.cz, c.r, 2.0f, seed++);
    for (int i = 0; i < 100; ++i) {
      float x, y, z;
      samples.Next(&x, &y, &z);
      EXPECT_EQ(sphere_update(&s, x, y, z), 1);
    }
    EXPECT_NEAR(s.state[0], c.cx, 3) << c.cx;
    EXPECT_NEAR(s.state[1], c.cy, 3);
    EXPECT_NEAR(s.state[2], c.cz, 3);
    EXPECT_NEAR(s.state[3], c.r, 3);
  }
}

// The samples come from a sphere of radius 5, far below the minimum of 30, so the estimate is
// pulled down on to the bound and has to stay there.
TEST(SphereFitTest, RadiusStopsAtMinimum) {
  SphereFit s;
  InitMagSphere(&s);
  sphere_set_state(&s, 20, 20, 20, 40);
  SphereSamples samples(20, 20, 20, 5, 0.5f, 3);
  for (int i = 0; i < 200; ++i) {
    float x, y, z;
    samples.Next(&x, &y, &z);
    sphere_update(&s, x, y, z);
    ASSERT_GE(s.state[3], 30.0f);
  }
  EXPECT_EQ(s.state[3], 30.0f);

  // The radius gain is zero with these parameters, so the step from 700 to 900 comes from the
  // clamp alone.
  SphereFit a;
  InitAccSphere(&a, 700);  // below the accelerometer minimum
  sphere_update(&a, 0, 0, 1000);
  EXPECT_EQ(a.state[3], 900.0f);
}

// The samples lie on a radius of 1100 while the state holds 1000. The comparison is exact because
// a zero gain adds exactly nothing; the mismatch goes into the centre instead.
TEST(SphereFitTest, ZeroRadiusVarianceKeepsRadius) {
  SphereFit s;
  InitAccSphere(&s, 1000);
  SphereSamples samples(30, -20, 40, 1100, 5.0f, 4);
  for (int i = 0; i < 50; ++i) {
    float x, y, z;
    samples.Next(&x, &y, &z);
    sphere_update(&s, x, y, z);
    ASSERT_EQ(s.state[3], 1000.0f);
  }
  // The offsets still move.
  EXPECT_NE(s.state[0], 0.0f);
}

// Both P and Q are diagonal here, so the gain reduces to k[i] = pp[i] * h[i] / sv and no matrix
// product is needed. The sample lies outside the sphere: d is {110, 35, -43}, the innovation 10000
// - 15174 = -5174 and sv about 365173. The radius gain of about -0.00296 then lifts the radius
// from 100 to about 115.3.
TEST(SphereFitTest, UpdateMatchesDoubleModel) {
  SphereFit s;
  InitMagSphere(&s);
  sphere_set_state(&s, 10, -5, 3, 100);
  const float p[4] = {2, 3, 4, 5};
  sphere_set_covariance(&s, p);
  const float q[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  sphere_set_noise(&s, q, 50);
  sphere_update(&s, 120, 30, -40);

  double st[4] = {10, -5, 3, 100};
  double pp[4] = {2.1, 3.2, 4.3, 5.4};  // diagonal P + Q
  double d[3] = {120 - st[0], 30 - st[1], -40 - st[2]};
  double h[4] = {-2 * d[0], -2 * d[1], -2 * d[2], -2 * st[3]};
  double sv = 50;
  for (int i = 0; i < 4; ++i) sv += h[i] * pp[i] * h[i];
  double y = st[3] * st[3] - (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 4; ++i) {
    double k = pp[i] * h[i] / sv;
    EXPECT_NEAR(s.state[i], st[i] + k * y, 1e-3 * std::fabs(st[i] + k * y) + 1e-3);
    // Index i * 5 walks the diagonal of the 4 x 4 matrix.
    EXPECT_NEAR(s.P[i * 5], pp[i] - k * h[i] * pp[i], 1e-4 * pp[i]);
  }
}

// The buffer keeps pointers into the fixture's arrays, so both live equally long. The members hold
// no defined values until SetUp runs.
class DistinctBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { buffer_init(&b_, x_, y_, z_); }
  int16_t x_[kBufferCapacity], y_[kBufferCapacity], z_[kBufferCapacity];
  DistinctSampleBuffer b_;
};

TEST_F(DistinctBufferTest, Init) {
  EXPECT_EQ(b_.capacity, 10);
  EXPECT_EQ(b_.quantum, 10);
  EXPECT_EQ(b_.limit, 1);
  EXPECT_EQ(b_.count, 0);
}

TEST_F(DistinctBufferTest, RejectsSamplesInTheSameCell) {
  struct Case {
    int16_t first[3];
    int16_t second[3];
    int want;
  } cases[] = {
      {{12, 21, 38}, {15, 25, 35}, 0},
      {{1, 0, 0}, {-1, 0, 0}, 1},  // floor gives -1 and 0
      {{0, 0, 0}, {9, 9, 9}, 0},
      {{0, 0, 0}, {10, 0, 0}, 1},
      {{-10, -10, -10}, {-1, -1, -1}, 0},
      {{-11, 0, 0}, {-10, 0, 0}, 1},
  };
  // Clearing between cases leaves exactly one stored sample to compare with, so the count
  // afterwards is 1 plus the result of the second add.
  for (const Case& c : cases) {
    buffer_clear(&b_);
    ASSERT_EQ(buffer_add(&b_, c.first[0], c.first[1], c.first[2]), 1);
    EXPECT_EQ(buffer_add(&b_, c.second[0], c.second[1], c.second[2]), c.want)
        << c.second[0] << " after " << c.first[0];
    EXPECT_EQ(b_.last, c.want);
    EXPECT_EQ(b_.count, 1 + c.want);
  }
}

// Steps of 20 exceed the quantum of 10, so all eleven samples fall into different cells and none
// is rejected.
TEST_F(DistinctBufferTest, EleventhSampleDropsTheFirst) {
  for (int i = 0; i < 11; ++i)
    ASSERT_EQ(buffer_add(&b_, static_cast<int16_t>(i * 20), 0, 0), 1);
  EXPECT_EQ(b_.count, 10);
  EXPECT_EQ(x_[0], 20);
  EXPECT_EQ(x_[9], 200);
  // The dropped sample is distinct again.
  EXPECT_EQ(buffer_add(&b_, 0, 0, 0), 1);
  // Adding 0 again dropped 20, which leaves 40 in front.
  EXPECT_EQ(x_[0], 40);
}

TEST_F(DistinctBufferTest, ClearForgetsSamplesAndQuantumScales) {
  ASSERT_EQ(buffer_add(&b_, 5, 5, 5), 1);
  buffer_clear(&b_);
  EXPECT_EQ(buffer_add(&b_, 5, 5, 5), 1);
  // The stored (5, 5, 5) is regrouped under the new quantum: 149 shares its cell 0, while 150
  // opens cell 1.
  b_.quantum = 150;
  EXPECT_EQ(buffer_add(&b_, 149, 100, 0), 0);
  EXPECT_EQ(buffer_add(&b_, 150, 100, 0), 1);
}

}  // namespace
}  // namespace tilfusion

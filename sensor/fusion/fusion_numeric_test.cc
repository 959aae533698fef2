/*
 * Checks the numeric helpers against fixed tables at their edge values and against models computed
 * in double precision. Exact comparison is used where the float result must be exact, and a
 * tolerance where rounding can accumulate. The tests share no state, and the random samples come
 * from a fixed seed, so a failure repeats from run to run.
 */
#include "sensor/fusion/fusion_numeric.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tilfusion {
namespace {

// 0.4998f sits exactly on the threshold and must move away from zero, while 0.4997f must not.
// Whole numbers such as 5.0f have no fraction and stay unchanged.
TEST(RoundHalfTest, Table) {
  struct Case {
    float x;
    int32_t want;
  } cases[] = {
      {2.6f, 3},      {2.4f, 2},    {-1.5f, -2},    {0.0f, 0},
      {-0.0f, 0},     {0.4998f, 1}, {-0.4998f, -1}, {0.4997f, 0},
      {-0.4997f, 0},  {7.4999f, 8}, {7.4996f, 7},   {-7.4999f, -8},
      {5.0f, 5},      {-5.0f, -5},  {0.9f, 1},      {-0.9f, -1},
      {32766.6f, 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(round_half(c.x), c.want) << c.x;
}

// NaN maps to 0 and values beyond the int32 range clamp to the nearer end.
TEST(RoundHalfTest, NonFiniteAndHugeDoNotOverflow) {
  EXPECT_EQ(round_half(NAN), 0);
  EXPECT_EQ(round_half(1e20f), INT32_MAX);
  EXPECT_EQ(round_half(-1e20f), INT32_MIN);
}

// -1.0f and -150.0f guard against stepping down a number that is already whole; -0.0066f checks
// that a tiny negative fraction still reaches -1.
TEST(FloorTest, Table) {
  struct Case {
    float x;
    int32_t want;
  } cases[] = {{1.5f, 1}, {-1.5f, -2}, {-1.0f, -1}, {0.0f, 0},
               {-0.1f, -1}, {0.99f, 0}, {-150.0f, -150}, {-0.0066f, -1}};
  for (const Case& c : cases) EXPECT_EQ(floor_f(c.x), c.want) << c.x;
}

TEST(PowerTest, RepeatedProduct) {
  EXPECT_EQ(power(3.0f, 0), 1.0f);
  EXPECT_EQ(power(3.0f, 1), 3.0f);
  EXPECT_EQ(power(-2.0f, 3), -8.0f);
  EXPECT_FLOAT_EQ(power(1.5f, 4), 5.0625f);
}

TEST(SqrtNewtonTest, MatchesSqrtAcrossRange) {
  EXPECT_EQ(sqrt_newton(0.0f), 0.0f);
  EXPECT_EQ(sqrt_newton(-4.0f), 0.0f);
  // The inputs span more than fifteen decades, so both the climb from a small start and the long
  // descent from a large one must finish within the fixed number of rounds. The tolerance is
  // relative for the same reason.
  for (float x : {1e-6f, 0.25f, 1.0f, 2.0f, 1e4f, 1.0737e9f, 2.1e9f, 3.2e9f}) {
    double want = std::sqrt(static_cast<double>(x));
    EXPECT_NEAR(sqrt_newton(x), want, want * 1e-5) << x;
  }
}

// Three times 18918 squared is 1073672172, whose root is about 32766.94, so this row lands just
// under the limit and shows truncation rather than rounding.
TEST(Norm3Test, Table) {
  struct Case {
    int32_t a, b, c;
    int16_t want;
  } cases[] = {
      {0, 0, 0, 0},
      {3, 4, 0, 5},
      {-3, 0, -4, 5},
      {1, 1, 1, 1},  // 1.73 truncated
      {1, 2, 2, 3},
      {30000, 30000, 0, 32767},
      // Sums past 2^31 saturate instead of wrapping.
      {26755, 26755, 26755, 32767},
      {-32768, -32768, -32768, 32767},
      {18918, 18918, 18918, 32766},
  };
  for (const Case& c : cases)
    EXPECT_EQ(norm3(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
}

TEST(SaturationTest, SixteenBitConversions) {
  EXPECT_EQ(abs16(-5), 5);
  EXPECT_EQ(abs16(-32768), 32767);
  EXPECT_EQ(abs_f(-2.5f), 2.5f);
  EXPECT_EQ(sat16(40000), 32767);
  EXPECT_EQ(sat16(-40000), -32768);
  EXPECT_EQ(sat16(-123), -123);
  EXPECT_EQ(trunc16(-1.9f), -1);
  EXPECT_EQ(trunc16(1e9f), 32767);
  EXPECT_EQ(trunc16(NAN), 0);
}

TEST(ShiftInTest, ShiftsWindowAndAppends) {
  // The 9 at either end lies outside the window of four and must survive the shift.
  int16_t a[6] = {9, 1, 2, 3, 4, 9};
  shift_in16(a, 1, 4, 5);
  EXPECT_EQ(std::vector<int16_t>(a, a + 6),
            (std::vector<int16_t>{9, 2, 3, 4, 5, 9}));
  int32_t b[3] = {1, 2, 3};
  // 70000 does not fit in 16 bits, so it would be altered if the value passed through a narrower
  // type.
  shift_in32(b, 0, 3, 70000);
  EXPECT_EQ(std::vector<int32_t>(b, b + 3), (std::vector<int32_t>{2, 3, 70000}));
}

TEST(StatisticsTest, MatchesDoubleModel) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> dist(-32768, 32767);
  for (int n : {2, 5, 10}) {
    for (int trial = 0; trial < 20; ++trial) {
      // One extra random sample lies on either side of the window, so a start or end that is off
      // by one changes the result.
      std::vector<int16_t> a(n + 2);
      for (auto& v : a) v = static_cast<int16_t>(dist(rng));
      double mean = 0;
      for (int i = 1; i <= n; ++i) mean += a[i];
      mean /= n;
      double var = 0;
      for (int i = 1; i <= n; ++i) var += (a[i] - mean) * (a[i] - mean);
      var /= (n - 1);
      EXPECT_NEAR(mean16(a.data(), 1, n), mean, 0.05);
      EXPECT_NEAR(variance16(a.data(), 1, n), var, var * 1e-5 + 1e-3);
      EXPECT_NEAR(stddev16(a.data(), 1, n), std::sqrt(var),
                  std::sqrt(var) * 1e-5 + 1e-3);
    }
  }
}

// A single sample must return 0 before the division by n - 1, and an empty window before the
// division by n.
TEST(StatisticsTest, ConstantAndSingleSample) {
  int16_t a[5] = {7, 7, 7, 7, 7};
  EXPECT_EQ(variance16(a, 0, 5), 0.0f);
  EXPECT_EQ(stddev16(a, 0, 5), 0.0f);
  EXPECT_EQ(variance16(a, 0, 1), 0.0f);
  EXPECT_EQ(mean16(a, 0, 0), 0.0f);
}

// The unequal shapes expose swapped dimensions. The expected product is {3, -6.5, 6, -11}; for
// example 1 * -1 + 2 * 2 + 3 * 0 = 3.
TEST(MatrixTest, MultiplyMatchesDoubleModel) {
  const float a[6] = {1, 2, 3, 4, 5, 6};        // 2 x 3
  const float b[6] = {-1, 0.5f, 2, 1, 0, -3};   // 3 x 2
  float out[4];
  mat_mul(a, b, out, 2, 3, 2);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += double(a[r * 3 + k]) * b[k * 2 + c];
      EXPECT_FLOAT_EQ(out[r * 2 + c], static_cast<float>(s));
    }
  }
}

TEST(MatrixTest, ElementwiseAndShapeHelpers) {
  float i4[16];
  mat_identity(i4, 4);
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  float prod[16];
  mat_mul(i4, m, prod, 4, 4, 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(prod[i], m[i]);

  float sum[16], diff[16];
  mat_add(m, i4, sum, 4, 4);
  mat_sub(sum, i4, diff, 4, 4);
  // Index 5 is on the diagonal, giving 5 + 1, and index 6 is off it, giving 6 + 0.
  EXPECT_EQ(sum[5], 6.0f);
  EXPECT_EQ(sum[6], 6.0f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(diff[i], m[i]);

  float copy[16];
  mat_copy(m, copy, 4, 4);
  EXPECT_EQ(copy[15], 15.0f);

  float means[4];
  mat_row_mean(m, means, 4, 4);
  EXPECT_EQ(means[0], 1.5f);
  EXPECT_EQ(means[3], 13.5f);

  float d[4] = {1, 2, 3, 4};
  float dm[16];
  // Filling with 9 first proves that mat_diag writes the zeros off the diagonal instead of relying
  // on a cleared matrix.
  mat_fill32(dm, 4, 4, 9.0f);
  mat_diag(dm, d, 4, true);
  EXPECT_EQ(dm[0], 1.0f);
  EXPECT_EQ(dm[15], 4.0f);
  EXPECT_EQ(dm[1], 0.0f);
  float back[4];
  mat_diag(dm, back, 4, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], d[i]);

  int16_t f16[6];
  mat_fill16(f16, 2, 3, -4);
  for (int16_t v : f16) EXPECT_EQ(v, -4);
}

}  // namespace
}  // namespace tilfusion

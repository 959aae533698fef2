/*
 * Checks the filters, remap, offset, rate gate and tilt-zone detector against hand-computed tables
 * or small double-precision models. Filter tests first let the output settle, then probe the hold
 * and the release after a jump, so their later expectations build on earlier updates. The
 * tilt-zone fixture starts each test from the default window of five updates.
 */
#include "sensor/fusion/fusion_filters.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tilfusion {
namespace {

TEST(SmoothingFilterTest, FollowsDoubleModel) {
  SmoothingFilter f;
  smoothing_reset(&f);
  EXPECT_FLOAT_EQ(f.c, 0.8f);
  f.c = 0.55f;
  double sx = 0, sy = 0, sz = 0;
  const Vec3 inputs[] = {{100, -200, 1000}, {110, -190, 990}, {-50, 0, 1010},
                         {0, 0, 0},         {500, 500, -500}};
  for (const Vec3& v : inputs) {
    Vec3 out = smoothing_update(&f, v);
    sx = 0.55 * sx + 0.45 * v.x;
    sy = 0.55 * sy + 0.45 * v.y;
    sz = 0.55 * sz + 0.45 * v.z;
    // The model rounds half away from zero. The tolerance of 1 allows for float and double falling
    // on different sides of a half.
    EXPECT_NEAR(out.x, std::trunc(sx + (sx < 0 ? -0.5 : 0.5)), 1);
    EXPECT_NEAR(out.y, std::trunc(sy + (sy < 0 ? -0.5 : 0.5)), 1);
    EXPECT_NEAR(out.z, std::trunc(sz + (sz < 0 ? -0.5 : 0.5)), 1);
  }
}

TEST(SmoothingFilterTest, ZeroCoefficientPassesThrough) {
  SmoothingFilter f;
  smoothing_reset(&f);
  // With c = 0 the input has weight 1 and the state has none, so integers must come back exactly.
  f.c = 0.0f;
  Vec3 v{-123, 456, -789};
  EXPECT_EQ(smoothing_update(&f, v), v);
}

TEST(AdaptiveFilterTest, FreezesAfterEightCalmUpdatesAndFollowsJumps) {
  AdaptiveFilter f;
  adaptive_reset(&f);
  for (int i = 0; i < 60; ++i) adaptive_update(&f, Vec3{1000, -500, 20});
  Vec3 settled = adaptive_output(&f);
  EXPECT_NEAR(settled.x, 1000, 5);
  EXPECT_NEAR(settled.y, -500, 5);
  // The counter rests at 8, the value at which adaptive_update stops moving the output.
  EXPECT_EQ(f.counter, 8);

  // Small wobble inside the threshold: the stable output holds.
  for (int i = 0; i < 20; ++i)
    adaptive_update(&f, Vec3{static_cast<int16_t>(1000 + (i % 2 ? 3 : -3)),
                             -500, 20});
  EXPECT_EQ(adaptive_output(&f), settled);

  // A jump beyond the threshold restarts the counter and the output follows.
  adaptive_update(&f, Vec3{1200, -500, 20});
  EXPECT_EQ(f.counter, 1);
  // The state goes halfway from 1000 to 1200, to about 1100, and the output takes 0.6 of that
  // step, so it rises by about 60.
  EXPECT_GT(adaptive_output(&f).x, settled.x + 30);
  for (int i = 0; i < 60; ++i) adaptive_update(&f, Vec3{1200, -500, 20});
  EXPECT_NEAR(adaptive_output(&f).x, 1200, 5);
}

TEST(AdaptiveFilterTest, StepMatchesDoubleModel) {
  AdaptiveFilter f;
  adaptive_reset(&f);
  f.c = 0.2f;
  f.t = 4;
  adaptive_update(&f, Vec3{1000, -1000, 7});
  // With c = 0.2 the state becomes 800 and the first output 0.6 * 800 = 480, since the previous
  // output is zero.
  double s = 0.8 * 1000;
  EXPECT_EQ(f.out[0], static_cast<int16_t>(0.6 * s));
  EXPECT_EQ(f.out[1], static_cast<int16_t>(-0.6 * s));
  EXPECT_EQ(f.counter, 1);
}

TEST(DynamicFilterTest, ModeZeroLatchesInput) {
  DynamicFilter f;
  dynamic_reset(&f);
  dynamic_update(&f, Vec3{1, -2, 3}, 9999, 0);
  EXPECT_EQ(dynamic_output(&f), (Vec3{1, -2, 3}));
  // A zero state shows that the latched value bypassed the filter.
  EXPECT_EQ(f.state[0], 0.0f);
}

TEST(DynamicFilterTest, CoefficientFromMotion) {
  // The third row computes 0.4 + 7000 / 700 * 0.3 = 3.4 before limiting; the fifth computes 0.8 -
  // 350 / 700 * 0.2 = 0.7.
  struct Case {
    int mode;
    int32_t motion;
    float c0, k;
    float want;
  } cases[] = {
      {1, 0, 0.4f, 0.3f, 0.4f},
      {1, 700, 0.4f, 0.3f, 0.7f},
      {1, 7000, 0.4f, 0.3f, 1.0f},     // limited to 1
      {1, -7000, 0.4f, 0.3f, 0.0f},    // limited to 0
      {2, 350, 0.8f, 0.2f, 0.7f},
      {2, 7000, 0.8f, 0.2f, 0.1f},     // limited to 0.1
      {2, -7000, 0.8f, 0.2f, 1.0f},
  };
  for (const Case& c : cases) {
    DynamicFilter f;
    dynamic_reset(&f);
    f.c0 = c.c0;
    f.k = c.k;
    dynamic_update(&f, Vec3{100, 0, 0}, c.motion, c.mode);
    EXPECT_NEAR(f.coef, c.want, 1e-6) << c.mode << " " << c.motion;
    // The state starts at zero, so one update leaves (1 - c) * 100: a coefficient of 0.7 gives 30.
    EXPECT_NEAR(f.state[0], (1.0 - c.want) * 100, 1e-3);
  }
}

TEST(DynamicFilterTest, LatchedOutputHoldsAfterSevenCalmUpdates) {
  DynamicFilter f;
  dynamic_reset(&f);
  f.c0 = 0.4f;
  f.k = 0.3f;
  for (int i = 0; i < 80; ++i) dynamic_update(&f, Vec3{0, 0, 1000}, 0, 1);
  EXPECT_NEAR(dynamic_output(&f).z, 1000, 10);
  EXPECT_EQ(f.counter, 7);
  Vec3 held = dynamic_output(&f);
  // The state moves to about 1006, which stays within the threshold of 10 from the held output, so
  // nothing is released.
  for (int i = 0; i < 10; ++i) dynamic_update(&f, Vec3{0, 0, 1006}, 0, 1);
  EXPECT_EQ(dynamic_output(&f), held);
  // One update takes the state to about 0.4 * 1006 + 0.6 * 1500 = 1302. That is far past the
  // threshold, so the counter restarts and the output moves.
  dynamic_update(&f, Vec3{0, 0, 1500}, 0, 1);
  EXPECT_EQ(f.counter, 1);
  EXPECT_GT(dynamic_output(&f).z, held.z);
}

TEST(RemapTest, Table) {
  // Three different values make it visible which input reached which output.
  const Vec3 v{1, 2, 3};
  struct Case {
    uint8_t map, sign;
    Vec3 want;
  } cases[] = {
      {0x00, 0x00, {1, 2, 3}},
      {0x01 | 0x04, 0x00, {2, 1, 3}},   // swap x and y
      {0x02 | 0x10, 0x00, {3, 2, 1}},   // swap x and z
      {0x08 | 0x20, 0x00, {1, 3, 2}},   // swap y and z
      {0x03, 0x00, {2, 2, 3}},          // bit 0 wins over bit 1
      {0x00, 0x07, {-1, -2, -3}},
      {0x01 | 0x04, 0x01, {-2, 1, 3}},  // sign applies after the remap
  };
  for (const Case& c : cases)
    EXPECT_EQ(remap_axes(v, c.map, c.sign), c.want)
        << int(c.map) << " " << int(c.sign);
  // +32768 does not fit in int16, so the negated minimum must saturate.
  EXPECT_EQ(remap_axes(Vec3{-32768, 0, 0}, 0, 1).x, 32767);
}

TEST(OffsetTest, ModeSelectsSubtraction) {
  EXPECT_EQ(apply_offset(Vec3{10, 20, 30}, Vec3{1, 2, 3}, 0), (Vec3{10, 20, 30}));
  EXPECT_EQ(apply_offset(Vec3{10, 20, 30}, Vec3{1, 2, 3}, 1), (Vec3{9, 18, 27}));
  // -32000 - 1000 = -33000 is below the int16 range and clamps to -32768.
  EXPECT_EQ(apply_offset(Vec3{-32000, 0, 0}, Vec3{1000, 0, 0}, 1).x, -32768);
}

TEST(RateGateTest, Table) {
  // last_after also checks that a refused call leaves the stored time alone. The INT32_MAX row has
  // a distance of 2^32 - 1, which would overflow in 32 bits.
  struct Case {
    int32_t t, last, interval;
    bool ready;
    int32_t last_after;
  } cases[] = {
      {100, 0, 100, true, 100},
      {99, 0, 100, false, 0},
      {0, -99999, 1000, true, 0},
      {0, 150, 100, true, 0},  // time going back counts by its distance
      {0, 50, 100, false, 50},
      {INT32_MAX, INT32_MIN, 5, true, INT32_MAX},
  };
  for (const Case& c : cases) {
    int32_t last = c.last;
    EXPECT_EQ(rate_gate(c.t, &last, c.interval), c.ready) << c.t;
    EXPECT_EQ(last, c.last_after);
  }
}

class TiltZoneTest : public ::testing::Test {
 protected:
  void SetUp() override { tiltzone_init(&tz_); }
  void Feed(float z, int n) {
    for (int i = 0; i < n; ++i) tiltzone_update(&tz_, z, false);
  }
  TiltZone tz_;
};

TEST_F(TiltZoneTest, WindowFromDurationAndInterval) {
  // The default is 5 updates of 100 ms each.
  EXPECT_EQ(tiltzone_window(&tz_), 500);
  tiltzone_set_window(&tz_, 500, 20);
  EXPECT_EQ(tz_.count, 25);
  EXPECT_EQ(tiltzone_window(&tz_), 500);

  // Three updates put something in the counter, so the zero checked below proves that a rejected
  // window still resets it.
  Feed(1.0f, 3);
  tiltzone_set_window(&tz_, 100, 20);  // too short: kept, counters reset
  EXPECT_EQ(tz_.count, 25);
  EXPECT_EQ(tz_.interval, 20);
  EXPECT_EQ(tz_.counters[0], 0);

  tiltzone_set_window(&tz_, 600, 4);   // interval too short
  EXPECT_EQ(tz_.count, 25);
  // 2100 ms is above the longest duration accepted, 2000 ms; the next call uses both upper limits
  // and gives 2000 / 1000 = 2.
  tiltzone_set_window(&tz_, 2100, 100);
  EXPECT_EQ(tz_.count, 25);
  tiltzone_set_window(&tz_, 2000, 1000);
  EXPECT_EQ(tz_.count, 2);
}

TEST_F(TiltZoneTest, ZonesAfterFullWindow) {
  // Four updates are one short of the default count, so the zone may change only on the fifth.
  Feed(0.9f, 4);
  EXPECT_EQ(tz_.zone, kTiltZoneNone);
  Feed(0.9f, 1);
  EXPECT_EQ(tz_.zone, kTiltZoneFaceUp);
  Feed(0.9f, 10);
  EXPECT_EQ(tz_.counters[0], 5);  // held at the window count

  Feed(-1.0f, 4);
  EXPECT_EQ(tz_.zone, kTiltZoneFaceUp);  // the zone stays until a new one
  // A single sample in another zone clears the face-up count, so a zone needs hits not interrupted
  // by another zone.
  EXPECT_EQ(tz_.counters[0], 0);
  Feed(-1.0f, 1);
  EXPECT_EQ(tz_.zone, kTiltZoneFaceDown);

  Feed(0.0f, 5);
  EXPECT_EQ(tz_.zone, kTiltZoneBetween);
}

TEST_F(TiltZoneTest, MarginsChangeNothingAndInvalidClears) {
  Feed(0.9f, 3);
  // The upper margin spans 0.2338 to 0.2588 and the lower one -0.9659 to -0.9409. Values there
  // leave the three face-up hits standing.
  Feed(0.25f, 10);   // inside the upper margin
  Feed(-0.95f, 10);  // inside the lower margin
  EXPECT_EQ(tz_.counters[0], 3);
  EXPECT_EQ(tz_.counters[2], 0);
  // z would count as face-up here, but the invalid flag takes precedence and clears the counters.
  // The four hits that follow then reach only 4 of 5.
  tiltzone_update(&tz_, 0.9f, true);
  EXPECT_EQ(tz_.counters[0], 0);
  Feed(0.9f, 4);
  EXPECT_EQ(tz_.zone, kTiltZoneNone);
}

}  // namespace
}  // namespace tilfusion

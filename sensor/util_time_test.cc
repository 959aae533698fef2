// <regex> trips a false -Wmaybe-uninitialized in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "sensor/util_time.h"

#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

namespace {

// The rows cover a zero on either side, both zero, a negative operand on either side and a coprime
// pair.
TEST(UtilGcd, Table) {
  struct Case {
    int a, b, want;
  } cases[] = {
      {0, 7, 7},   {7, 0, 7},     {0, 0, 0},     {1000, 200, 200}, {1000, 60, 20},
      {200, 50, 50}, {-12, 18, 6}, {12, -18, 6}, {17, 5, 1},       {1000, 1000, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util_gcd(c.a, c.b), c.want) << c.a << "," << c.b;
  }
}

// The rows include a limit above n, a zero limit, a zero n, and the prime 997, for which the
// search runs down to 1.
TEST(UtilMaxDivisor, Table) {
  struct Case {
    int n, m, want;
  } cases[] = {
      {1000, 300, 250}, {1000, 1000, 1000}, {1000, 7, 5},   {1000, 0, -1},
      {1000, 2000, 1000}, {0, 40, 40},      {1000, 60, 50}, {1000, 120, 100},
      {1000, 1, 1},     {997, 996, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util_max_divisor(c.n, c.m), c.want) << c.n << "," << c.m;
  }
}

// The first half needs a process in which time_init has not run yet, since the tick start must
// still be zero.
TEST(UtilTick, CountsFromTheEpochBeforeInitAndFromInitAfter) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  uint32_t expected = static_cast<uint32_t>(static_cast<int64_t>(now.tv_sec) * 1000 +
                                            now.tv_usec / 1000);
  uint32_t before = util_get_tick_ms();
  // Unsigned subtraction stays right even if the 32-bit count wraps between the two readings.
  EXPECT_LT(before - expected, 1000u);  // epoch milliseconds cut to 32 bits

  EXPECT_EQ(time_init(), 0);
  EXPECT_LT(util_get_tick_ms(), 1000u);
  EXPECT_NE(clock_provider_hr.start.tv_sec + clock_provider_hr.start.tv_nsec, 0);
  EXPECT_STREQ(clock_provider_hr.name, "CP_HR");
  uint64_t a = cp_get_tick_ns_hr(&clock_provider_hr);
  uint64_t b = cp_get_tick_ns_hr(&clock_provider_hr);
  EXPECT_GT(a, 0u);
  // Equality is allowed because two quick readings can fall on the same clock value.
  EXPECT_GE(b, a);
}

TEST(UtilLocalTime, FormatsAndCuts) {
  char buf[32];
  std::memset(buf, 'x', sizeof(buf));
  util_local_time_str(buf, sizeof(buf));
  EXPECT_TRUE(std::regex_match(buf, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})"))) << buf;

  // Five bytes hold four characters and the terminator, which leaves just the year.
  char small[5];
  std::memset(small, 'x', sizeof(small));
  util_local_time_str(small, sizeof(small));
  EXPECT_EQ(std::string(small), std::string(buf).substr(0, 4));

  char one[1] = {'x'};
  util_local_time_str(one, sizeof(one));  // too small: left alone
  EXPECT_EQ(one[0], 'x');

  char big[100];
  util_local_time_str(big, sizeof(big));
  EXPECT_EQ(std::strlen(big), 19u);
}

TEST(UtilSleep, WholeSecondsLeaveNoShortSleep) {
  // A leftover of a full second would be an invalid nanosleep (EINVAL).
  EXPECT_EQ(util_usleep(1000000), 0);
  // One below the threshold, so the whole wait goes to nanosleep as 999999000 ns.
  EXPECT_EQ(util_usleep(999999), 0);
  EXPECT_EQ(util_usleep(0), 0);
  EXPECT_EQ(adv_nsleep_short(1000, 1), 0);
  // One past the largest tv_nsec. The resume flag does not matter here, as the loop repeats on
  // EINTR alone.
  EXPECT_EQ(adv_nsleep_short(1000000000L, 1), EINVAL);
}

}  // namespace

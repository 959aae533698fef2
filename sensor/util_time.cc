/*
 * Keeps two time bases: a wall-clock start for the millisecond tick and a monotonic clock behind a
 * provider struct. time_init sets both, so it belongs before code that expects ticks counted from
 * startup. The sleep helpers split a long wait into whole seconds and a nanosleep remainder, and
 * the two divisor functions are plain integer arithmetic without shared state.
 */
#include "sensor/util_time.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sensor/trace.h"

#define TRACE_MODULE "util_time"

clock_provider clock_provider_hr = {"CP_HR", {0, 0}, {0, 0}, {0, 0}, 1, cp_init_hr, cp_get_tick_ns_hr};

namespace {

struct timeval g_tick_start = {0, 0};

}  // namespace

int cp_init_hr(clock_provider* cp) {
  if (clock_gettime(CLOCK_MONOTONIC, &cp->start) != 0) TRACE_E_ERRNO("error clock_gettime()");
  cp->last = cp->start;
  int r = clock_getres(CLOCK_MONOTONIC, &cp->resolution);
  if (r != 0) TRACE_E_ERRNO("error get time resolution");
  return r;
}

// Gives the absolute monotonic time, not the time since cp->start; 0 stands for a failed read.
uint64_t cp_get_tick_ns_hr(clock_provider* /*cp*/) {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
    TRACE_W("unable to get clock time");
    return 0;
  }
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint32_t util_get_tick_ms(void) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  // The wall clock can be set back. The start then moves to the present, so the tick restarts at 0
  // rather than going negative.
  if (now.tv_sec < g_tick_start.tv_sec ||
      (now.tv_sec == g_tick_start.tv_sec && now.tv_usec < g_tick_start.tv_usec)) {
    std::fprintf(stderr, "time tick overflow: %ld %ld %ld %ld", static_cast<long>(now.tv_sec),
                 static_cast<long>(now.tv_usec), static_cast<long>(g_tick_start.tv_sec),
                 static_cast<long>(g_tick_start.tv_usec));
    g_tick_start = now;
  }
  // The microsecond part may be negative and still adds up: from 10.900000 to 12.100000 gives 2000
  // - 800 = 1200.
  int64_t ms = static_cast<int64_t>(now.tv_sec - g_tick_start.tv_sec) * 1000 +
               static_cast<int64_t>(now.tv_usec - g_tick_start.tv_usec) / 1000;
  return static_cast<uint32_t>(ms);
}

int time_init(void) {
  gettimeofday(&g_tick_start, nullptr);
  int r = clock_provider_hr.init(&clock_provider_hr);
  char now[32];
  util_local_time_str(now, sizeof(now));
  TRACE_I("cp init rslt: %d tick start: %ld:%ld, tick resolution: %ld:%ld utc_time: %s", r,
          static_cast<long>(clock_provider_hr.start.tv_sec),
          static_cast<long>(clock_provider_hr.start.tv_nsec),
          static_cast<long>(clock_provider_hr.resolution.tv_sec),
          static_cast<long>(clock_provider_hr.resolution.tv_nsec), now);
  return r;
}

void util_local_time_str(char* dst, size_t dst_len) {
  char buf[64];  // the text takes 19 characters
  time_t t = time(nullptr);
  struct tm tm_now;
  if (localtime_r(&t, &tm_now) == nullptr) {
    buf[0] = '\0';
  } else {
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d_%02d-%02d-%02d", tm_now.tm_year + 1900,
                  tm_now.tm_mon + 1, tm_now.tm_mday, tm_now.tm_hour, tm_now.tm_min,
                  tm_now.tm_sec);
  }
  if (dst == nullptr || dst_len < 2) return;
  // At most dst_len - 1 characters, never past the end of the text.
  std::snprintf(dst, dst_len, "%s", buf);
}

int adv_nsleep_short(long ns, int resume) {
  struct timespec req = {0, ns};
  struct timespec rem = {0, 0};
  for (;;) {
    if (nanosleep(&req, &rem) == 0) return 0;
    // Saved before tracing, which may itself change errno.
    int err = errno;
    TRACE_E_ERRNO("error during sleep");
    if (err == EINTR && resume) {
      req = rem;
      continue;
    }
    return err;
  }
}

int util_usleep(uint32_t us) {
  if (us > 999999) {
    // Whole seconds go to sleep() and the rest to nanosleep, which takes less than a second:
    // 2500000 gives over = 1500000, sleep(2), then 500000 us.
    uint32_t over = us - 1000000;
    sleep(over / 1000000 + 1);
    us = over % 1000000;
    if (us == 0) return 0;
  }
  return adv_nsleep_short(static_cast<long>(us) * 1000, 1);
}

int util_gcd(int a, int b) {
  if (a == 0) return b;
  if (b == 0) return a;
  a = std::abs(a);
  b = std::abs(b);
  // Euclid's algorithm; a smaller first operand just costs one swapping round: (12, 18), (18, 12),
  // (12, 6), (6, 0).
  while (b != 0) {
    int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

int util_max_divisor(int n, int m) {
  if (m == 0) return -1;
  if (n == 0) return m;
  if (m >= n) return n;
  // Counting down makes the first hit the largest: for n = 1000 and m = 300 it stops at 250.
  for (int d = m; d > 1; --d) {
    if (n % d == 0) return d;
  }
  return 1;
}

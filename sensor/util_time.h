// Clock, tick and sleep helpers of the daemon.
#ifndef SENSOR_UTIL_TIME_H_
#define SENSOR_UTIL_TIME_H_

#include <stddef.h>
#include <stdint.h>
#include <time.h>

struct clock_provider {
  const char* name;
  struct timespec resolution;
  struct timespec start;
  struct timespec last;
  int32_t one;  // constant 1
  int (*init)(clock_provider* cp);
  uint64_t (*get_tick_ns)(clock_provider* cp);
};

// The high-resolution clock provider "CP_HR" (CLOCK_MONOTONIC).
extern clock_provider clock_provider_hr;

int cp_init_hr(clock_provider* cp);
uint64_t cp_get_tick_ns_hr(clock_provider* cp);

// Milliseconds since time_init (since the epoch before it), cut to 32 bits.
uint32_t util_get_tick_ms(void);
int time_init(void);
// Local time as "YYYY-MM-DD_hh-mm-ss" into dst (dst_len >= 2).
void util_local_time_str(char* dst, size_t dst_len);
// Sleeps ns (< 1 s) nanoseconds; on EINTR with resume set, sleeps the rest.
// Returns the last errno, 0 on success.
int adv_nsleep_short(long ns, int resume);
int util_usleep(uint32_t us);

int util_gcd(int a, int b);
// Largest divisor of n not above m (-1 when m is 0, m when n is 0).
int util_max_divisor(int n, int m);

#endif  // SENSOR_UTIL_TIME_H_

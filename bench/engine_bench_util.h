// Helpers of the benchmarks that start the engine through its exported
// interface.
#ifndef BENCH_ENGINE_BENCH_UTIL_H_
#define BENCH_ENGINE_BENCH_UTIL_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace bench_util {

// Runs f with standard error sent to /dev/null (the loaders report there).
template <typename F>
int Quiet(F f) {
  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  const int r = f();
  fflush(stderr);
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  return r;
}

// Resident bytes of the process.
inline double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace bench_util

#endif  // BENCH_ENGINE_BENCH_UTIL_H_

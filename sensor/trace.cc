/*
 * Writes the trace log through the global descriptor g_fd_trace_log, which is -1 while no log is
 * open. Startup code opens the early log first, and trace_log_reopen later swaps it for the
 * lasting one. Each line is formatted into a stack buffer by trace_vformat and sent by
 * trace_printf. The trace_repeat functions keep no globals; the caller owns the limiter.
 */
#include "sensor/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/device_root.h"
#include "sensor/init.h"

#define TRACE_MODULE "trace"

int g_fd_trace_log = -1;

namespace {

int open_log(const char* device_path) {
  std::string path = platform::DevicePath(device_path);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_NOFOLLOW | O_CLOEXEC,
                kStorageFileMode);
  // The umask can strip bits from the mode given to open, so it is set again here.
  if (fd >= 0) fchmod(fd, kStorageFileMode);
  return fd;
}

}  // namespace

int early_trace_init(void) {
  g_fd_trace_log = open_log(kEarlyLogPath);
  TRACE_I("pid: %d", static_cast<int>(getpid()));
  return g_fd_trace_log;
}

int trace_log_reopen(void) {
  if (g_fd_trace_log >= 0) {
    close(g_fd_trace_log);
    g_fd_trace_log = -1;
    unlink(platform::DevicePath(kEarlyLogPath).c_str());
  }
  g_fd_trace_log = open_log(kTraceLogPath);
  return g_fd_trace_log;
}

int trace_vformat(char* buf, size_t size, const char* fmt, va_list ap) {
  if (buf == nullptr || size == 0) return 0;
  int n = std::vsnprintf(buf, size, fmt, ap);
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  // vsnprintf returns the untruncated length: 2005 characters into 512 bytes becomes 511.
  if (static_cast<size_t>(n) >= size) n = static_cast<int>(size - 1);
  return n;
}

int trace_printf(int fd, const char* fmt, ...) {
  int saved_errno = errno;
  char buf[kTraceLineMax];
  va_list ap;
  va_start(ap, fmt);
  int n = trace_vformat(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  int r = static_cast<int>(write(fd, buf, static_cast<size_t>(n)));
  fsync(fd);
  errno = saved_errno;
  return r;
}

bool trace_repeat_fail(trace_repeat* limiter, uint32_t now_ms, unsigned* skipped) {
  *skipped = 0;
  // Unsigned subtraction survives tick wraparound: 0x300 - 0xFFFFFF00 is 1024 ms.
  if (limiter->in_streak && now_ms - limiter->last_logged_ms < kTraceRepeatIntervalMs) {
    ++limiter->skipped;
    return false;
  }
  *skipped = limiter->skipped;
  limiter->in_streak = true;
  limiter->last_logged_ms = now_ms;
  limiter->skipped = 0;
  return true;
}

unsigned trace_repeat_end(trace_repeat* limiter) {
  unsigned skipped = limiter->skipped;
  *limiter = trace_repeat{false, 0, 0};
  return skipped;
}

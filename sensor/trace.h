// The daemon's trace log: one line per call, written with one write and
// followed by fsync, in the form
//   "\n[tick][I]VL_INFO<module><function><line>message".
// A source file defines TRACE_MODULE (its module word) before using the
// macros.
#ifndef SENSOR_TRACE_H_
#define SENSOR_TRACE_H_

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <errno.h>

#include "sensor/util_time.h"

// Room of one formatted line, terminating NUL included.
inline constexpr size_t kTraceLineMax = 512;

// Descriptor of the trace log, -1 when there is none.
extern int g_fd_trace_log;

// Opens the early log /data/misc/sensor.log and logs the pid.
int early_trace_init(void);
// Drops the early log and opens /data/misc/sensor/tilmon.log.
int trace_log_reopen(void);

// Formats into kTraceLineMax bytes (longer text is cut), returns the length.
int trace_vformat(char* buf, size_t size, const char* fmt, va_list ap);
// Formats, writes the bytes with one write call, then fsyncs the descriptor.
// Leaves errno as it was. Returns the write result.
int trace_printf(int fd, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

#define TRACE_LINE_(letter, tag, fmt, ...)                                           \
  trace_printf(g_fd_trace_log, "\n[%u][" letter "]" tag "<" TRACE_MODULE "><%s><%d>" fmt, \
               util_get_tick_ms(), __func__, __LINE__, ##__VA_ARGS__)

#define TRACE_I(fmt, ...) TRACE_LINE_("I", "VL_INFO", fmt, ##__VA_ARGS__)
#define TRACE_W(fmt, ...) TRACE_LINE_("W", "VL_WARN", fmt, ##__VA_ARGS__)
#define TRACE_E(fmt, ...) TRACE_LINE_("E", "VL_ERR", fmt, ##__VA_ARGS__)

// The same, ended by "<reason> " and the text of the current errno.
#define TRACE_W_ERRNO(fmt, ...)                                                  \
  do {                                                                           \
    int trace_errno_ = errno;                                                    \
    TRACE_LINE_("W", "VL_WARN", fmt "<reason> %s", ##__VA_ARGS__, strerror(trace_errno_)); \
  } while (0)
#define TRACE_E_ERRNO(fmt, ...)                                                  \
  do {                                                                           \
    int trace_errno_ = errno;                                                    \
    TRACE_LINE_("E", "VL_ERR", fmt "<reason> %s", ##__VA_ARGS__, strerror(trace_errno_)); \
  } while (0)

// Bounds a line that repeats while a failure lasts: the first line of a
// streak is written, repeats at most once every kTraceRepeatIntervalMs, and
// the number left out is reported before the next line written and when the
// streak ends. One limiter per line (or group of lines), used by one thread.
inline constexpr uint32_t kTraceRepeatIntervalMs = 1000;
struct trace_repeat {
  bool in_streak;
  uint32_t last_logged_ms;
  unsigned skipped;
};
// One failure at `now_ms`: true when its line is to be written; *skipped
// then holds the lines left out before it.
bool trace_repeat_fail(trace_repeat* limiter, uint32_t now_ms, unsigned* skipped);
// The failure is over: the lines left out since the last one written.
unsigned trace_repeat_end(trace_repeat* limiter);

// Writes `stmt` (a TRACE_* call) for one failure under `limiter`, after the
// line "<n> <what> not logged" when repeats were left out.
#define TRACE_BOUNDED(limiter, what, stmt)                                              \
  do {                                                                                 \
    unsigned trace_skipped_ = 0;                                                       \
    if (trace_repeat_fail(&(limiter), util_get_tick_ms(), &trace_skipped_)) {          \
      if (trace_skipped_ > 0) TRACE_W("%u " what " not logged", trace_skipped_);       \
      stmt;                                                                            \
    }                                                                                  \
  } while (0)
// Ends the failure streak of `limiter`, reporting what was left out.
#define TRACE_BOUNDED_END(limiter, what)                                               \
  do {                                                                                 \
    unsigned trace_skipped_ = trace_repeat_end(&(limiter));                            \
    if (trace_skipped_ > 0) TRACE_W("%u " what " not logged", trace_skipped_);         \
  } while (0)

#endif  // SENSOR_TRACE_H_

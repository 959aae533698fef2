/*
 * Writes log messages as single lines on the standard error stream. The print form gathers its
 * arguments for the vprint form, which expands the format into a fixed buffer and passes it to the
 * write form, where the line is built and sent.
 */
#include "platform/android_log.h"

#include <cstdio>
#include <string>

namespace {

char PriorityLetter(int prio) {
  switch (prio) {
    case ANDROID_LOG_VERBOSE: return 'V';
    case ANDROID_LOG_DEBUG: return 'D';
    case ANDROID_LOG_INFO: return 'I';
    case ANDROID_LOG_WARN: return 'W';
    case ANDROID_LOG_ERROR: return 'E';
    case ANDROID_LOG_FATAL: return 'F';
    case ANDROID_LOG_SILENT: return 'S';
    default: return '?';
  }
}

}  // namespace

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  std::string line;
  line += PriorityLetter(prio);
  line += '/';
  line += tag ? tag : "";
  line += ": ";
  line += text ? text : "";
  // One line per call: a message's own trailing newlines are folded into it.
  while (!line.empty() && line.back() == '\n') line.pop_back();
  line += '\n';
  // A single write keeps lines of concurrent threads apart.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // The count covers the whole line: priority INFO, tag "a" and text "hi" give "I/a: hi" and a
  // newline, so 8.
  return static_cast<int>(line.size());
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  // Text beyond 1023 bytes is cut, as vsnprintf keeps one byte for the terminator.
  char buf[1024];
  std::vsnprintf(buf, sizeof(buf), fmt ? fmt : "", ap);
  return __android_log_write(prio, tag, buf);
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return n;
}

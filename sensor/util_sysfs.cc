/*
 * Opens an existing sysfs attribute under the device root, writes one decimal number to it in a
 * single call and closes it again.
 */
#include "sensor/util_sysfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/device_root.h"
#include "sensor/trace.h"

#define TRACE_MODULE "util_sysfs"

int sysfs_write_int(const char* path, int value) {
  int fd = open(platform::DevicePath(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    TRACE_E_ERRNO("failed to open %s", path);
    return -5;
  }
  // The longest text, "-2147483648\n", takes 12 characters and a terminator.
  char buf[16];
  int len = std::snprintf(buf, sizeof(buf), "%d\n", value);
  ssize_t r = write(fd, buf, static_cast<size_t>(len));
  int result = 0;
  if (r != len) {
    TRACE_E_ERRNO("err writing to file: %s result: %d", path, static_cast<int>(r));
    result = -5;
  }
  close(fd);
  return result;
}

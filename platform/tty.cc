/*
 * Switches the console between text and graphics: a device build asks the kernel through ioctl,
 * while a host build writes the mode's name into a regular file.
 */
#include "platform/tty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/device_root.h"

#ifdef KESTU_DEVICE_BUILD
#include <linux/kd.h>
#include <sys/ioctl.h>
#endif

namespace platform {

int TtyOpen(const std::string& device_path) {
  return open(DevicePath(device_path).c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
}

int TtySetMode(int fd, int mode) {
#ifdef KESTU_DEVICE_BUILD
  return ioctl(fd, KDSETMODE, mode) < 0 ? -1 : 0;
#else
  if (mode != kTtyModeText && mode != kTtyModeGraphics) {
    errno = EINVAL;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = ENOTTY;
    return -1;
  }
  const char* text = mode == kTtyModeGraphics ? "graphics\n" : "text\n";
  size_t len = std::strlen(text);
  // Truncate first, or "text" written over the longer "graphics" would leave the old tail behind
  // it.
  if (ftruncate(fd, 0) != 0) return -1;
  if (pwrite(fd, text, len, 0) != static_cast<ssize_t>(len)) return -1;
  return 0;
#endif
}

void TtyClose(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace platform

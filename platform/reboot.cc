/*
 * Makes the real system calls when KESTU_DEVICE_BUILD is defined; otherwise Record logs each
 * request under the device root.
 */
#include "platform/reboot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/device_root.h"

#ifdef KESTU_DEVICE_BUILD
#include <sys/reboot.h>
#endif

namespace platform {

#ifndef KESTU_DEVICE_BUILD
namespace {

void Record(const std::string& line) {
  int fd = open(DevicePath("/reboot.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror("reboot.log");
    return;
  }
  std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::perror("reboot.log");
  close(fd);
}

}  // namespace
#endif

void DeviceSync() {
#ifdef KESTU_DEVICE_BUILD
  sync();
#else
  Record("sync");
#endif
}

void DeviceReboot(int command) {
#ifdef KESTU_DEVICE_BUILD
  reboot(command);
  // reboot() returns when it fails; aborting keeps the [[noreturn]] promise.
  std::abort();
#else
  char buf[32];
  std::snprintf(buf, sizeof(buf), "reboot 0x%08x", static_cast<unsigned>(command));
  Record(buf);
  // _exit skips the stdio flush that exit would do, so buffered output is written out first.
  std::fflush(nullptr);
  _exit(0);
#endif
}

}  // namespace platform

/*
 * Opens input event devices, asks for their names and, on a host, creates and feeds them.
 * InputCreateHostDevice makes a pipe and a name file; InputOpen must hold the pipe before
 * InputSendEvents can deliver, and InputGetName goes from the descriptor back to the node's file
 * name to find the name file. InputTouchEvents only builds records for sending.
 */
#include "platform/input_devices.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/device_root.h"

#ifdef KESTU_DEVICE_BUILD
#include <linux/input.h>
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {

#ifndef KESTU_DEVICE_BUILD
std::string NameFile(const std::string& node_base) {
  return DevicePath("/sys/class/input/" + node_base + "/device/name");
}
#endif

}  // namespace

int InputOpen(const std::string& device_path) {
  std::string path = DevicePath(device_path);
#ifdef KESTU_DEVICE_BUILD
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
#else
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  // A pipe opened for reading alone would report end of file, over and over,
  // once its last writer closed; holding both ends open keeps it a device
  // that simply has nothing to read.
  int flags = S_ISFIFO(st.st_mode) ? O_RDWR : O_RDONLY;
  return open(path.c_str(), flags | O_CLOEXEC);
#endif
}

int InputGetName(int fd, char* name, size_t size) {
  if (name == nullptr || size == 0) {
    errno = EINVAL;
    return -1;
  }
#ifdef KESTU_DEVICE_BUILD
  int n = ioctl(fd, EVIOCGNAME(size), name);
  if (n < 0) return -1;
  name[size - 1] = '\0';
  return static_cast<int>(std::strlen(name));
#else
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  // The link in /proc gives the path behind the descriptor. readlink adds no terminator, so one
  // byte is kept free for it.
  ssize_t n = readlink(link, target, sizeof(target) - 1);
  if (n < 0) return -1;
  target[n] = '\0';
  // The last part, such as "event3", is also the directory name under /sys/class/input.
  const char* base = std::strrchr(target, '/');
  base = base ? base + 1 : target;
  std::ifstream in(NameFile(base));
  std::string line;
  if (!in || !std::getline(in, line)) {
    errno = ENOTTY;
    return -1;
  }
  std::snprintf(name, size, "%s", line.c_str());
  // Measured after the cut: "nqt-tpd panel" in a 4-byte buffer gives "nqt" and 3.
  return static_cast<int>(std::strlen(name));
#endif
}

void InputClose(int fd) {
  if (fd >= 0) close(fd);
}

bool InputCreateHostDevice(int index, const std::string& name) {
#ifdef KESTU_DEVICE_BUILD
  (void)index;
  (void)name;
  return false;
#else
  if (index < 0) return false;
  std::string base = "event" + std::to_string(index);
  std::string dir = DevicePath("/dev/input");
  mkdir(DevicePath("/dev").c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  // A node that already exists is kept and its name file rewritten below, so a second call renames
  // the device.
  if (mkfifo((dir + "/" + base).c_str(), 0644) != 0 && errno != EEXIST) return false;
  std::string sys;
  for (const char* part : {"/sys", "/sys/class", "/sys/class/input"}) mkdir(DevicePath(part).c_str(), 0755);
  sys = DevicePath("/sys/class/input/" + base);
  mkdir(sys.c_str(), 0755);
  mkdir((sys + "/device").c_str(), 0755);
  std::ofstream out(NameFile(base), std::ios::trunc);
  out << name << "\n";
  // Flushing here brings out a write error while it can still be returned.
  return static_cast<bool>(out.flush());
#endif
}

bool InputSendEvents(const std::string& device_path, const std::vector<InputEventRecord>& events) {
  // Without O_NONBLOCK, opening a pipe that nobody reads would wait for a reader, and writing to a
  // full one would block; both fail at once instead.
  int fd = open(DevicePath(device_path).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (const InputEventRecord& ev : events) {
    // One record per write, so that a reader never sees part of one.
    if (write(fd, &ev, sizeof(ev)) != static_cast<ssize_t>(sizeof(ev))) {
      // Records sent before the failure stay in the pipe, so false can mean a partly delivered
      // touch.
      ok = false;
      break;
    }
  }
  close(fd);
  return ok;
}

std::vector<InputEventRecord> InputTouchEvents(int x, int y) {
  auto ev = [](uint16_t type, uint16_t code, int32_t value) {
    // Value-initialised, so both time fields are 0.
    InputEventRecord r{};
    r.type = type;
    r.code = code;
    r.value = value;
    return r;
  };
  // Order matters: the position comes before the record that ends the point, and the
  // synchronisation closes the group. The release is a second group without a position.
  return {
      ev(1, 0x14A, 1),   // touch down
      ev(3, 0x30, 10),   // contact size
      ev(3, 0x35, x),    // multi-touch x
      ev(3, 0x36, y),    // multi-touch y
      ev(0, 2, 0),       // end of this point
      ev(0, 0, 0),       // synchronisation
      ev(1, 0x14A, 0),   // touch up
      ev(0, 2, 0),
      ev(0, 0, 0),
  };
}

}  // namespace platform

// devsim: the host stand-ins of a simulated device tree ($DEVICE_ROOT), set
// up and fed by hand or by a test.
//   devsim init                     screen 600 x 800, console, touch panel
//   devsim fb-create [XRES YRES]    framebuffer node and console node
//   devsim input-create NAME        the next /dev/input/eventN, named NAME
//   devsim touch X Y                one touch on the touch panel
//   devsim event N TYPE CODE VALUE  one event record on /dev/input/eventN
//   devsim pans                     the recorded framebuffer pans
//   devsim png OUT.png [SEQ]        PNG of a recorded pan (the last one by default)
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device_root.h"
#include "platform/framebuffer.h"
#include "platform/input_devices.h"
#include "tools/devsim/png_writer.h"

namespace {

// A path inside the simulated tree, in the form that client programs use; the host file lies under
// $DEVICE_ROOT.
constexpr const char kFb[] = "/dev/graphics/fb0";

// The usage text: on the standard output when asked for (status 0), else on
// the standard error stream (status 2).
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: devsim init\n"
               "       devsim fb-create [XRES YRES]\n"
               "       devsim input-create NAME\n"
               "       devsim touch X Y\n"
               "       devsim event N TYPE CODE VALUE\n"
               "       devsim pans\n"
               "       devsim png OUT.png [SEQ]\n");
  return asked ? 0 : 2;
}

// Accepts a number only when it fills the whole argument, so "12x" and "" fail and *out stays
// unchanged. Base 0 takes the C prefixes: "0x1F" is 31 and "010" is 8.
bool ParseInt(const char* s, long* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 0);
  if (end == s || *end != '\0') return false;
  *out = v;
  return true;
}

// Makes the framebuffer first and the console second. When the console fails, the framebuffer made
// before it stays in place.
bool CreateScreen(uint32_t xres, uint32_t yres) {
  if (!platform::FbCreateHostDevice(kFb, xres, yres)) {
    std::fprintf(stderr, "devsim: cannot create %s\n", kFb);
    return false;
  }
  std::string tty = platform::DevicePath("/dev/tty0");
  int fd = open(tty.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The test of fd comes first so that write is not called on a failed open; a short write also
  // counts as failure.
  if (fd < 0 || write(fd, "text\n", 5) != 5) {
    std::fprintf(stderr, "devsim: cannot create /dev/tty0\n");
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

// The device name of /dev/input/eventN, "" when it has none.
std::string DeviceName(const std::string& node) {
  // A file that cannot be opened leaves the line empty, which gives the "" result without a
  // separate check.
  std::ifstream in(platform::DevicePath("/sys/class/input/" + node + "/device/name"));
  std::string line;
  std::getline(in, line);
  return line;
}

// Names come in directory order, which is not sorted. A missing /dev/input gives an empty list,
// the same as no devices.
std::vector<std::string> EventNodes() {
  std::vector<std::string> nodes;
  DIR* dir = opendir(platform::DevicePath("/dev/input").c_str());
  if (dir == nullptr) return nodes;
  while (dirent* de = readdir(dir)) {
    if (std::strncmp(de->d_name, "event", 5) == 0) nodes.push_back(de->d_name);
  }
  closedir(dir);
  return nodes;
}

// Takes the lowest free number, so a gap is filled first: with event0 and event2 present the new
// node is event1. The path goes to standard output, where a script can pick it up.
int CreateInput(const std::string& name) {
  for (int i = 0; i < 1024; ++i) {
    std::string node = "event" + std::to_string(i);
    if (access(platform::DevicePath("/dev/input/" + node).c_str(), F_OK) == 0) continue;
    if (!platform::InputCreateHostDevice(i, name)) {
      std::fprintf(stderr, "devsim: cannot create /dev/input/%s\n", node.c_str());
      return 1;
    }
    std::printf("/dev/input/%s\n", node.c_str());
    return 0;
  }
  return 1;
}

// Shared by the touch and event commands; the result serves as the exit status of the program.
int Send(const std::string& node, const std::vector<platform::InputEventRecord>& events) {
  if (!platform::InputSendEvents("/dev/input/" + node, events)) {
    std::fprintf(stderr, "devsim: cannot send to /dev/input/%s (is a program reading it?)\n", node.c_str());
    return 1;
  }
  return 0;
}

int Touch(long x, long y) {
  for (const std::string& node : EventNodes()) {
    // rfind with position 0 can match only at the start, which makes this a prefix test. It fits
    // the name that the init command gives its panel. The first match in directory order gets the
    // touch.
    if (DeviceName(node).rfind("nqt-tpd", 0) == 0) {
      return Send(node, platform::InputTouchEvents(static_cast<int>(x), static_cast<int>(y)));
    }
  }
  std::fprintf(stderr, "devsim: no touch panel under /dev/input\n");
  return 1;
}

int Pans() {
  for (const platform::FbPan& p : platform::FbReadPans(kFb)) {
    std::printf("%d page %d %ux%u %s\n", p.seq, p.page, p.width, p.height, p.checksum.c_str());
  }
  return 0;
}

// Exports one recorded pan. Without a sequence argument it is the newest, taken from the end of
// the list.
int Png(const char* out, const char* seq_arg) {
  std::vector<platform::FbPan> pans = platform::FbReadPans(kFb);
  if (pans.empty()) {
    std::fprintf(stderr, "devsim: no pans recorded for %s\n", kFb);
    return 1;
  }
  // Points into pans, which therefore has to stay unchanged until the function returns.
  const platform::FbPan* pan = &pans.back();
  if (seq_arg != nullptr) {
    long seq;
    if (!ParseInt(seq_arg, &seq)) return Usage();
    // Cleared so that an unknown number is noticed below instead of falling back to the last pan.
    pan = nullptr;
    for (const platform::FbPan& p : pans) {
      if (p.seq == seq) pan = &p;
    }
    if (pan == nullptr) {
      std::fprintf(stderr, "devsim: no pan %ld\n", seq);
      return 1;
    }
  }
  std::vector<uint16_t> pixels;
  if (!platform::FbLoadPanFrame(kFb, *pan, &pixels)) {
    std::fprintf(stderr, "devsim: the picture of pan %d is missing\n", pan->seq);
    return 1;
  }
  if (!devsim::WritePngRgb565(out, pixels, pan->width, pan->height)) {
    std::fprintf(stderr, "devsim: cannot write %s\n", out);
    return 1;
  }
  std::printf("pan %d (page %d) -> %s\n", pan->seq, pan->page, out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before the device root is required, so that asking for help does not depend on it.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Usage(true);
  }
  platform::RequireDeviceRoot("devsim");
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  // Each command is matched together with its argument count; a known command with a wrong count
  // falls through to the usage text at the end.
  if (cmd == "init" && argc == 2) {
    // Stops when the screen fails, so no touch panel is added to a half-made tree.
    if (!CreateScreen(600, 800)) return 1;
    return CreateInput("nqt-tpd touch panel");
  }
  if (cmd == "fb-create" && (argc == 2 || argc == 4)) {
    long x = 600, y = 800;
    // Both sizes must be above zero here, before the casts below turn them into unsigned numbers.
    if (argc == 4 && (!ParseInt(argv[2], &x) || !ParseInt(argv[3], &y) || x <= 0 || y <= 0)) return Usage();
    return CreateScreen(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) ? 0 : 1;
  }
  if (cmd == "input-create" && argc == 3) return CreateInput(argv[2]);
  if (cmd == "touch" && argc == 4) {
    long x, y;
    if (!ParseInt(argv[2], &x) || !ParseInt(argv[3], &y)) return Usage();
    return Touch(x, y);
  }
  if (cmd == "event" && argc == 6) {
    long n, type, code, value;
    if (!ParseInt(argv[2], &n) || !ParseInt(argv[3], &type) || !ParseInt(argv[4], &code) ||
        !ParseInt(argv[5], &value) || n < 0) {
      return Usage();
    }
    // Zeroes the fields that are not set from the command line.
    platform::InputEventRecord ev{};
    ev.type = static_cast<uint16_t>(type);
    ev.code = static_cast<uint16_t>(code);
    ev.value = static_cast<int32_t>(value);
    return Send("event" + std::to_string(n), {ev});
  }
  if (cmd == "pans" && argc == 2) return Pans();
  // A null sequence argument asks for the last pan.
  if (cmd == "png" && (argc == 3 || argc == 4)) return Png(argv[2], argc == 4 ? argv[3] : nullptr);
  return Usage();
}

// msensor_sim: plays the magnetometer driver behind /dev/msensor for a host
// run of the daemon, under DEVICE_ROOT.
//
// It holds the two enable flags (MFLAG, OFLAG) and the two delays, answers
// the blocking event request when a change is pending, can make any request
// fail with a chosen errno, and records every sensor record written to it.
// The changes come from a script of steps, run in order:
//
//   sleep MS            wait MS milliseconds
//   wait_request        wait until a caller waits on the event request and
//                       every change before it has been answered
//   wait_file PATH      wait until the device path PATH exists
//   mflag V | oflag V   set the flag and raise its event bit
//   mdelay MS | odelay MS   set the delay and raise its event bit
//   event MASK          raise event bits without changing anything
//   fail REQ ERRNO [N]  the next N (default 1, 0 = every) REQ requests fail
//   clear_fail [REQ]    stop failing REQ (every request when absent)
//   exit                end the simulator
//
// REQ is one of event, mflag, oflag, delay, data. A delay request answers
// the delay of the first delay event bit of the last event answer not yet
// read (magnetic, then orientation), else the magnetic delay.
//
// It also plays the two chips behind their sysfs attributes (kxacc1 under
// /sys/devices/platform/gsensor/driver, kxmag1 under .../msensor/driver):
// while a chip is switched on it writes its data attribute every few
// milliseconds from a motion model, in the chip's raw units (accelerometer
// 256 counts per g at range 0, magnetometer 1/16 microtesla) and in the
// chip's own axes, and it logs every value the daemon writes to the other
// attributes. Motion steps:
//
//   pose H P R MS       turn to heading H, pitch P, roll R (degrees) in MS
//                       milliseconds, and wait until there
//   field UT DIP        strength (microtesla) and dip (degrees) of the field
//   hardiron X Y Z      hard-iron offset in microtesla (device axes)
//   noise MG UT         noise of the accelerometer and the magnetometer
//   place A M           placement indexes of the two chips (default 1 7)
//   seed N              seed of the noise
//
// Every 20 ms the true pose and field go to the truth log.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/inotify.h>

#include <cmath>

#include "platform/device_root.h"
#include "platform/msensor.h"
#include "tools/msensor_sim/motion_model.h"

namespace {

// The values index both kReqNames and Simulator::failures_, so a new request goes before kReqCount
// and its name at the same place in the table.
enum Req { kReqEvent, kReqMflag, kReqOflag, kReqDelay, kReqData, kReqCount };
const char* const kReqNames[kReqCount] = {"event", "mflag", "oflag", "delay", "data"};

// Which fields count depends on op: a holds the number of a plain step, the errno of fail or the
// duration of pose, b the repeat count of fail, and v the arguments of the motion steps.
struct Step {
  std::string op;
  std::string text;  // path of wait_file
  long a = 0;
  long b = 0;
  long c = 0;
  // With clear_fail, -1 means that all requests are cleared.
  int req = -1;
  double v[4] = {0, 0, 0, 0};
};

// The closing slash lets an attribute name be appended directly to the directory.
constexpr const char kAccDir[] = "/sys/devices/platform/gsensor/driver/";
constexpr const char kMagDir[] = "/sys/devices/platform/msensor/driver/";
// Attributes written by the daemon, with their values at power-up.
struct Attr {
  const char* dir;
  const char* name;
  const char* initial;
};
// UpdateChips treats powermode 1 and any cpsopmode other than 2 as switched on, so with these
// values both chips start off.
constexpr Attr kWrittenAttrs[] = {
    {kAccDir, "powermode", "0\n"}, {kAccDir, "datarate", "0\n"}, {kAccDir, "range", "0\n"},
    {kMagDir, "cpsopmode", "2\n"}, {kMagDir, "cpsreptxy", "0\n"}, {kMagDir, "cpsreptz", "0\n"},
};
constexpr uint32_t kChipPeriodMs = 2;
constexpr uint32_t kTruthPeriodMs = 20;

// How each placement index turns the chip's axes into the device's: for
// each device axis the chip axis it comes from and its sign.
struct Placement {
  int from[3];
  int sign[3];
};
// kxacc1: (-y, x, z), (x, y, z), (-x, -y, z), (y, -x, z), (-x, y, -z),
// (y, x, -z), (-y, -x, -z), (x, -y, -z).
constexpr Placement kAccPlacements[8] = {
    {{1, 0, 2}, {-1, 1, 1}}, {{0, 1, 2}, {1, 1, 1}},   {{0, 1, 2}, {-1, -1, 1}},
    {{1, 0, 2}, {1, -1, 1}}, {{0, 1, 2}, {-1, 1, -1}}, {{1, 0, 2}, {1, 1, -1}},
    {{1, 0, 2}, {-1, -1, -1}}, {{0, 1, 2}, {1, -1, -1}},
};
// kxmag1: (y, x, -z), (x, -y, -z), (-x, y, -z), (-y, -x, -z), (-x, -y, z),
// (-y, x, z), (y, -x, z), (x, y, z).
constexpr Placement kMagPlacements[8] = {
    {{1, 0, 2}, {1, 1, -1}},  {{0, 1, 2}, {1, -1, -1}}, {{0, 1, 2}, {-1, 1, -1}},
    {{1, 0, 2}, {-1, -1, -1}}, {{0, 1, 2}, {-1, -1, 1}}, {{1, 0, 2}, {-1, 1, 1}},
    {{1, 0, 2}, {1, -1, 1}},  {{0, 1, 2}, {1, 1, 1}},
};

// The chip's own axes of a device-frame vector.
msensor_sim::Vec3 ToChip(const msensor_sim::Vec3& device, const Placement& p) {
  msensor_sim::Vec3 chip = {0, 0, 0};
  // Undoes a placement. The table gives device[i] = sign[i] * chip[from[i]], and a sign of 1 or -1
  // is its own inverse. With accelerometer placement 0, the device vector (10, 20, 30) becomes
  // chip (20, -10, 30), which (-y, x, z) turns back. Each row must name all three axes, or a chip
  // axis would stay 0.
  for (int i = 0; i < 3; ++i) chip[p.from[i]] = p.sign[i] * device[i];
  return chip;
}

// A remaining count of 0, the default, means that no failure is set. A positive count goes down by
// one with each failed request.
struct Failure {
  int error = 0;
  long remaining = 0;  // -1: every request
};

// An fd of -1 marks a closed client whose entry stays in the list until DropClosed. The string in
// holds received bytes that do not yet make up a whole request.
struct Client {
  int fd = -1;
  std::string in;
  // Set while the client is owed an answer to its event request. AnswerEvent clears it.
  bool waiting_event = false;
  // Delays owed to this client's next delay requests, filled by AnswerEvent in the order they are
  // to be read.
  std::deque<int32_t> delays;
};

struct Options {
  std::string device = "/dev/msensor";
  std::string records = "/data/msensor.records";
  std::string requests = "/data/msensor.requests";
  std::string sysfs_log = "/data/msensor.sysfs";
  std::string truth = "/data/msensor.truth";
  std::vector<std::string> step_lines;
};

// The signal handler does nothing but set this flag. Run tests it at the top of each pass.
volatile sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

// The monotonic clock does not jump when the wall clock is set, so sleeps and time stamps keep
// their length.
uint64_t MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

constexpr const char kUsage[] =
    "usage: msensor_sim [--device PATH] [--records PATH] [--requests PATH]\n"
    "                   [--sysfs-log PATH] [--truth PATH]\n"
    "                   [--script FILE|-] [STEP...]\n"
    "Paths are device paths (under DEVICE_ROOT); --script takes a host path.\n"
    "Steps, one per argument, line or ';'-separated: sleep MS, wait_request,\n"
    "wait_file PATH, mflag V, oflag V, mdelay MS, odelay MS, event MASK,\n"
    "fail REQ ERRNO [N], clear_fail [REQ], exit (REQ: event mflag oflag delay data);\n"
    "motion: pose H P R MS, field UT DIP, hardiron X Y Z, noise MG UT, place A M,\n"
    "seed N\n";

[[noreturn]] void Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "msensor_sim: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  std::exit(2);
}

int ReqByName(const std::string& name) {
  for (int i = 0; i < kReqCount; ++i) {
    if (name == kReqNames[i]) return i;
  }
  return -1;
}

// Base 0 accepts hexadecimal and octal as well: "0x10" is 16 and "010" is 8. Bad input does not
// return, since Usage ends the program.
long ParseNumber(const std::string& text, const std::string& line) {
  if (text.empty()) Usage("missing number in step: " + line);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0') Usage("bad number in step: " + line);
  return v;
}

// Symbolic names are tried first, then a number. Zero is refused because an error of 0 in a reply
// means success.
long ParseErrno(const std::string& text, const std::string& line) {
  static const std::map<std::string, long> kNames = {
      {"EPERM", EPERM}, {"EINTR", EINTR}, {"EIO", EIO},       {"EAGAIN", EAGAIN},
      {"EFAULT", EFAULT}, {"EBUSY", EBUSY}, {"ENODEV", ENODEV}, {"EINVAL", EINVAL},
      {"ENOTTY", ENOTTY}, {"ETIMEDOUT", ETIMEDOUT}};
  auto it = kNames.find(text);
  if (it != kNames.end()) return it->second;
  long v = ParseNumber(text, line);
  if (v <= 0) Usage("errno must be positive: " + line);
  return v;
}

// Expects at least one word, since w[0] is read unchecked. SplitSteps drops pieces made up of
// spaces, tabs and carriage returns before calling.
Step ParseStep(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  Step s;
  s.op = w[0];
  if (s.op == "sleep" || s.op == "mflag" || s.op == "oflag" || s.op == "mdelay" ||
      s.op == "odelay" || s.op == "event") {
    if (w.size() != 2) Usage("step takes one number: " + line);
    s.a = ParseNumber(w[1], line);
  } else if (s.op == "pose" || s.op == "hardiron" || s.op == "field" || s.op == "noise" ||
             s.op == "place" || s.op == "seed") {
    size_t want = s.op == "pose" ? 4 : s.op == "hardiron" ? 3 : s.op == "seed" ? 1 : 2;
    // The extra one is the step name itself, so "pose 90 0 0 500" has five words for four numbers.
    if (w.size() != want + 1) Usage("step takes " + std::to_string(want) + " numbers: " + line);
    for (size_t i = 0; i < want; ++i) {
      char* end = nullptr;
      s.v[i] = std::strtod(w[i + 1].c_str(), &end);
      if (end == nullptr || *end != '\0') Usage("bad number in step: " + line);
    }
    // The duration is copied to a, where RunSteps takes the wait time, while the motion model gets
    // it from v[3].
    if (s.op == "pose") s.a = static_cast<long>(s.v[3]);
    // The indexes select rows of the two eight-row placement tables, so values outside them are
    // stopped here. RunSteps cuts a fraction off.
    if (s.op == "place" && (s.v[0] < 0 || s.v[0] > 7 || s.v[1] < 0 || s.v[1] > 7)) {
      Usage("placement indexes are 0 to 7: " + line);
    }
  } else if (s.op == "wait_request" || s.op == "exit") {
    if (w.size() != 1) Usage("step takes no argument: " + line);
  } else if (s.op == "wait_file") {
    if (w.size() != 2) Usage("wait_file takes a path: " + line);
    s.text = w[1];
  } else if (s.op == "fail") {
    if (w.size() < 3 || w.size() > 4) Usage("fail takes REQ ERRNO [N]: " + line);
    s.req = ReqByName(w[1]);
    if (s.req < 0) Usage("unknown request: " + line);
    s.a = ParseErrno(w[2], line);
    // Without N the failure happens once. An explicit 0 is kept here and turned into -1, for no
    // limit, when the step runs.
    s.b = w.size() == 4 ? ParseNumber(w[3], line) : 1;
  } else if (s.op == "clear_fail") {
    if (w.size() > 2) Usage("clear_fail takes at most REQ: " + line);
    if (w.size() == 2) {
      s.req = ReqByName(w[1]);
      if (s.req < 0) Usage("unknown request: " + line);
    }
  } else {
    Usage("unknown step: " + line);
  }
  return s;
}

void SplitSteps(const std::string& text, std::vector<Step>* steps) {
  std::string cur;
  auto flush = [&]() {
    size_t b = cur.find_first_not_of(" \t\r");
    // Pieces are cut at ';' before '#' is looked at, so a comment ends at the next ';' as well as
    // at the end of the line: in "# note; sleep 5" the sleep still runs.
    if (b != std::string::npos && cur[b] != '#') steps->push_back(ParseStep(cur.substr(b)));
    cur.clear();
  };
  for (char ch : text) {
    if (ch == '\n' || ch == ';') {
      flush();
    } else {
      cur += ch;
    }
  }
  // The last step need not end with a newline or ';'.
  flush();
}

class Simulator {
 public:
  Simulator(const Options& opt, std::vector<Step> steps) : opt_(opt), steps_(std::move(steps)) {}

  // Each pass runs the steps that are ready, answers a waiting caller, refreshes the chips and
  // then blocks in poll. Steps come before AnswerWaiting so that a change raised in this pass is
  // delivered in the same pass. Everything happens on this one thread, so the shared state needs
  // no locks.
  int Run() {
    if (!OpenFiles() || !MakeChips() || !Listen()) return 1;
    start_ms_ = MonotonicMs();
    while (!g_stop) {
      RunSteps();
      if (quit_) break;
      AnswerWaiting();
      UpdateChips();
      int timeout = NextTimeout();
      // The times are unsigned, so the comparison comes first to keep a late update from wrapping
      // round to a huge wait.
      int chip_timeout = static_cast<int>(next_chip_ms_ > Now() ? next_chip_ms_ - Now() : 0);
      // A step timeout of -1 means no deadline of its own. The chip deadline still applies, so
      // poll waits at most about kChipPeriodMs and waiting steps are looked at again soon.
      if (timeout < 0 || timeout > chip_timeout) timeout = chip_timeout;
      std::vector<pollfd> fds;
      fds.push_back({listen_fd_, POLLIN, 0});
      fds.push_back({inotify_fd_, POLLIN, 0});
      // The list is rebuilt on each pass. A client accepted below is therefore not in it yet and
      // is first polled on the next pass.
      for (const Client& c : clients_) fds.push_back({c.fd, POLLIN, 0});
      int r = poll(fds.data(), fds.size(), timeout);
      if (r < 0) {
        // A stop signal interrupts poll this way, and the loop condition then sees g_stop.
        if (errno == EINTR) continue;
        std::perror("msensor_sim: poll");
        break;
      }
      if (fds[0].revents & POLLIN) Accept();
      if (fds[1].revents & POLLIN) ReadAttrWrites();
      for (size_t i = 2; i < fds.size(); ++i) {
        // Any event counts, not just POLLIN, so a hang-up or an error also reaches recv, which
        // then leads to Close.
        if (fds[i].revents != 0) Receive(fds[i].fd);
      }
      // Closed entries are removed only after all descriptors have been served, so the Client
      // pointers and references used inside Receive stay valid.
      DropClosed();
    }
    unlink(socket_path_.c_str());
    return 0;
  }

 private:
  uint32_t Now() const { return static_cast<uint32_t>(MonotonicMs() - start_ms_); }

  bool OpenFiles() {
    records_fd_ = OpenLog(opt_.records);
    requests_fd_ = OpenLog(opt_.requests);
    sysfs_fd_ = OpenLog(opt_.sysfs_log);
    truth_fd_ = OpenLog(opt_.truth);
    return records_fd_ >= 0 && requests_fd_ >= 0 && sysfs_fd_ >= 0 && truth_fd_ >= 0;
  }

  // Creates one level at a time from an absolute path, and existing levels are fine. For "/a/b/"
  // it makes "/a" and then "/a/b"; the closing slash leaves nothing more to do.
  static bool MakeDirs(const std::string& device_dir) {
    std::string path = platform::DevicePath("/");
    size_t at = 1;
    while (at < device_dir.size()) {
      size_t next = device_dir.find('/', at);
      if (next == std::string::npos) next = device_dir.size();
      path = platform::DevicePath(device_dir.substr(0, next));
      if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "msensor_sim: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
      }
      at = next + 1;
    }
    return true;
  }

  // Returns the open descriptor, which the caller then owns, or -1 after printing the reason.
  static int WriteAttr(const std::string& device_path, const char* text, int flags) {
    std::string p = platform::DevicePath(device_path);
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
      std::fprintf(stderr, "msensor_sim: cannot write %s: %s\n", p.c_str(), std::strerror(errno));
      return -1;
    }
    ssize_t n = write(fd, text, std::strlen(text));
    (void)n;
    return fd;
  }

  // Lays out the attributes (chips off) and watches the written ones.
  bool MakeChips() {
    if (!MakeDirs(kAccDir) || !MakeDirs(kMagDir)) return false;
    // Non-blocking, because ReadAttrWrites reads until nothing is left and would otherwise hang on
    // its last read.
    inotify_fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_fd_ < 0) {
      std::perror("msensor_sim: inotify");
      return false;
    }
    for (const Attr& a : kWrittenAttrs) {
      std::string dev = std::string(a.dir) + a.name;
      int fd = WriteAttr(dev, a.initial, O_TRUNC);
      if (fd < 0) return false;
      close(fd);
      // The watch is added after the initial value has been written, so the simulator's own write
      // does not show up in the sysfs log.
      int wd = inotify_add_watch(inotify_fd_, platform::DevicePath(dev).c_str(), IN_MODIFY);
      if (wd >= 0) watched_[wd] = a.name;
    }
    // The two data attributes stay open for rewriting in place and are not watched.
    acc_data_fd_ = WriteAttr(std::string(kAccDir) + "rawdata", "", O_TRUNC);
    mag_data_fd_ = WriteAttr(std::string(kMagDir) + "cpsdata", "", O_TRUNC);
    if (acc_data_fd_ < 0 || mag_data_fd_ < 0) return false;
    // Gives readers a complete record even before a chip is first switched on.
    WriteData(acc_data_fd_, {0, 0, 0});
    WriteData(mag_data_fd_, {0, 0, 0});
    return true;
  }

  // The first number of an attribute, or `fallback`.
  static long ReadAttrNumber(const char* dir, const char* name, long fallback) {
    std::string p = platform::DevicePath(std::string(dir) + name);
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fallback;
    // One byte is held back for the terminating zero that strtol needs.
    char buf[32];
    ssize_t n = read(fd, buf, sizeof(buf) - 1);
    close(fd);
    // An attribute that has been truncated but not yet refilled reads as empty and gives the
    // fallback.
    if (n <= 0) return fallback;
    buf[n] = '\0';
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    return end == buf ? fallback : v;
  }

  // One fixed-width record from offset 0, as the drivers print it.
  static void WriteData(int fd, const std::array<long, 3>& v) {
    char buf[64];
    // Eleven columns hold any 32-bit value with its sign, so such a record is 36 bytes long
    // whatever the numbers are. Overwriting it from offset 0 then leaves no tail of the previous
    // one.
    int n = std::snprintf(buf, sizeof(buf), "%11ld %11ld %11ld\n", v[0], v[1], v[2]);
    if (pwrite(fd, buf, static_cast<size_t>(n), 0) != n) std::perror("msensor_sim: pwrite");
  }

  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
  static long Round(double v) { return static_cast<long>(std::lround(v)); }

  void UpdateChips() {
    uint32_t now = Now();
    if (now < next_chip_ms_) return;
    // The next update is counted from now, not from the missed deadline, so a late pass does not
    // cause a burst of catch-up samples.
    next_chip_ms_ = now + kChipPeriodMs;
    double t = static_cast<double>(now);
    // While a chip is off its data attribute is left alone, so readers keep seeing the last
    // record.
    if (ReadAttrNumber(kAccDir, "powermode", 0) == 1) {
      long range = ReadAttrNumber(kAccDir, "range", 0);
      // Each range step halves the resolution: 1000 mg gives 256 counts at range 0 and 128 at
      // range 1. A value outside 0 to 3 is treated as range 0.
      double counts_per_mg = 256.0 / 1000.0 / std::pow(2.0, range < 0 || range > 3 ? 0 : range);
      msensor_sim::Vec3 chip = ToChip(model_.SampleAcc(t), kAccPlacements[place_acc_]);
      WriteData(acc_data_fd_, {Round(chip[0] * counts_per_mg), Round(chip[1] * counts_per_mg),
                               Round(chip[2] * counts_per_mg)});
    }
    if (ReadAttrNumber(kMagDir, "cpsopmode", 2) != 2) {
      msensor_sim::Vec3 chip = ToChip(model_.SampleMag(t), kMagPlacements[place_mag_]);
      WriteData(mag_data_fd_, {Round(chip[0] * 16.0), Round(chip[1] * 16.0), Round(chip[2] * 16.0)});
    }
    if (now >= next_truth_ms_) {
      // Rounds up to the next multiple of the period, which keeps the log on a fixed grid: at 47
      // ms the next entry is due at 60, not 67.
      next_truth_ms_ = now - now % kTruthPeriodMs + kTruthPeriodMs;
      msensor_sim::Pose p = model_.PoseAt(t);
      msensor_sim::Vec3 b = model_.FieldAt(t);
      msensor_sim::Vec3 a = model_.AccAt(t);
      Line(truth_fd_, "heading=%.2f pitch=%.2f roll=%.2f bx=%.3f by=%.3f bz=%.3f ax=%.1f ay=%.1f az=%.1f",
           p.heading, p.pitch, p.roll, b[0], b[1], b[2], a[0], a[1], a[2]);
    }
  }

  // Logs the values the daemon wrote to the watched attributes.
  void ReadAttrWrites() {
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buf[4096];
    for (;;) {
      ssize_t n = read(inotify_fd_, buf, sizeof(buf));
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const inotify_event* ev = reinterpret_cast<const inotify_event*>(buf + at);
        // An event is followed by len bytes of name. The position moves on before the look-up, so
        // an event for an unknown watch is skipped and not read again.
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        auto it = watched_.find(ev->wd);
        if (it == watched_.end()) continue;
        const char* dir = nullptr;
        for (const Attr& a : kWrittenAttrs) {
          if (it->second == a.name) dir = a.dir;
        }
        // The event does not carry the written value, so the attribute is read back. A -1 is
        // logged when it holds no number.
        Line(sysfs_fd_, "%s %ld", it->second.c_str(), ReadAttrNumber(dir, it->second.c_str(), -1));
      }
    }
  }

  // Each run starts with an empty log, and O_APPEND puts each line at the current end of the file.
  // A failure returns -1, which makes Run give up.
  static int OpenLog(const std::string& device_path) {
    std::string p = platform::DevicePath(device_path);
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) std::fprintf(stderr, "msensor_sim: cannot open %s: %s\n", p.c_str(), std::strerror(errno));
    return fd;
  }

  // The format argument is number 3 for the attribute because the hidden this pointer counts as
  // number 1.
  void Line(int fd, const char* fmt, ...) __attribute__((format(printf, 3, 4))) {
    char buf[256];
    int n = std::snprintf(buf, sizeof(buf), "t=%u ", Now());
    va_list ap;
    va_start(ap, fmt);
    // One byte is kept back for the newline added below.
    int m = std::vsnprintf(buf + n, sizeof(buf) - static_cast<size_t>(n) - 1, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, not what it stored, so the sum is clipped. With a
    // prefix of 6 characters, 248 more fit, and with the newline the longest line is 255 bytes.
    size_t len = static_cast<size_t>(n) +
                 std::min(static_cast<size_t>(m < 0 ? 0 : m), sizeof(buf) - static_cast<size_t>(n) - 2);
    buf[len++] = '\n';
    if (write(fd, buf, len) < 0) std::perror("msensor_sim: write");
  }

  bool Listen() {
    socket_path_ = platform::DevicePath(opt_.device);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string tmp = socket_path_ + ".tmp" + std::to_string(getpid());
    // The temporary name is the longer of the two and is the one bound, so checking it covers the
    // final path as well. An equal size is refused because the terminating zero must fit too.
    if (tmp.size() >= sizeof(addr.sun_path)) {
      std::fprintf(stderr, "msensor_sim: socket path too long: %s\n", socket_path_.c_str());
      return false;
    }
    struct stat st;
    // A socket left by an earlier run is removed, but anything else at the path is kept and
    // start-up fails. lstat looks at a symbolic link itself and not at its target.
    if (lstat(socket_path_.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "msensor_sim: %s exists and is not a socket\n", socket_path_.c_str());
        return false;
      }
      unlink(socket_path_.c_str());
    }
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
      std::perror("msensor_sim: socket");
      return false;
    }
    // bind fails on an existing name, so a leftover from an earlier process with the same id is
    // cleared first.
    unlink(tmp.c_str());
    std::memcpy(addr.sun_path, tmp.c_str(), tmp.size() + 1);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(listen_fd_, 16) != 0) {
      std::fprintf(stderr, "msensor_sim: cannot listen at %s: %s\n", tmp.c_str(), std::strerror(errno));
      return false;
    }
    // The node appears only once it accepts connections.
    if (rename(tmp.c_str(), socket_path_.c_str()) != 0) {
      std::fprintf(stderr, "msensor_sim: cannot place %s: %s\n", socket_path_.c_str(), std::strerror(errno));
      unlink(tmp.c_str());
      return false;
    }
    return true;
  }

  // Runs steps until one has to wait. That step returns without advancing next_, so the next pass
  // tries it again, which is why a waiting step must be able to run repeatedly.
  void RunSteps() {
    while (next_ < steps_.size()) {
      Step& s = steps_[next_];
      if (s.op == "sleep") {
        // The deadline is set on the first visit alone. The flag is cleared when the step is over,
        // so a following sleep or pose sets its own.
        if (!sleeping_) {
          sleeping_ = true;
          sleep_until_ = MonotonicMs() + static_cast<uint64_t>(s.a < 0 ? 0 : s.a);
        }
        if (MonotonicMs() < sleep_until_) return;
        sleeping_ = false;
      } else if (s.op == "pose") {
        if (!sleeping_) {
          sleeping_ = true;
          sleep_until_ = MonotonicMs() + static_cast<uint64_t>(s.a < 0 ? 0 : s.a);
          // Started once, together with the deadline. Calling it on each pass would keep
          // restarting the turn.
          model_.MoveTo({s.v[0], s.v[1], s.v[2]}, static_cast<double>(Now()), s.v[3]);
        }
        if (MonotonicMs() < sleep_until_) return;
        sleeping_ = false;
      } else if (s.op == "field") {
        model_.SetField(s.v[0], s.v[1]);
      } else if (s.op == "hardiron") {
        model_.SetHardIron({s.v[0], s.v[1], s.v[2]});
      } else if (s.op == "noise") {
        model_.SetNoise(s.v[0], s.v[1]);
      } else if (s.op == "place") {
        place_acc_ = static_cast<int>(s.v[0]);
        place_mag_ = static_cast<int>(s.v[1]);
      } else if (s.op == "seed") {
        model_.SetSeed(static_cast<unsigned>(s.v[0]));
      } else if (s.op == "wait_request") {
        // A caller that waits with nothing left to answer it.
        bool waiting = false;
        for (const Client& c : clients_) waiting = waiting || (c.fd >= 0 && c.waiting_event);
        // A pending change holds the step even if a caller waits, because AnswerWaiting has yet to
        // deliver it. After "mflag 1; wait_request" the script goes on when the caller has had its
        // answer and asks again.
        if (!waiting || pending_ != 0) return;
      } else if (s.op == "wait_file") {
        struct stat st;
        if (lstat(platform::DevicePath(s.text).c_str(), &st) != 0) return;
      } else if (s.op == "mflag") {
        // The narrowing matches the 16-bit value sent in reply to the flag requests.
        mflag_ = static_cast<int16_t>(s.a);
        // Bits pile up until an event answer takes them. Two mflag steps before that answer give a
        // single event, and the caller then reads the second value.
        pending_ |= KXM_EVENT_MFLAG;
      } else if (s.op == "oflag") {
        oflag_ = static_cast<int16_t>(s.a);
        pending_ |= KXM_EVENT_OFLAG;
      } else if (s.op == "mdelay") {
        mdelay_ = static_cast<int32_t>(s.a);
        pending_ |= KXM_EVENT_MDELAY;
      } else if (s.op == "odelay") {
        odelay_ = static_cast<int32_t>(s.a);
        pending_ |= KXM_EVENT_ODELAY;
      } else if (s.op == "event") {
        pending_ |= static_cast<uint32_t>(s.a);
      } else if (s.op == "fail") {
        // Replaces any earlier failure set for the same request. A repeat count of 0 becomes -1,
        // which TakeFailure does not count down.
        failures_[s.req] = Failure{static_cast<int>(s.a), s.b == 0 ? -1 : s.b};
      } else if (s.op == "clear_fail") {
        for (int i = 0; i < kReqCount; ++i) {
          if (s.req < 0 || s.req == i) failures_[i] = Failure{};
        }
      } else if (s.op == "exit") {
        quit_ = true;
        // Returns without advancing, and Run leaves its loop before answering anyone else.
        return;
      }
      ++next_;
    }
  }

  // How long poll may sleep for the current step, in milliseconds, or -1 if the step sets no
  // limit.
  int NextTimeout() const {
    if (next_ >= steps_.size()) return -1;
    const Step& s = steps_[next_];
    if ((s.op == "sleep" || s.op == "pose") && sleeping_) {
      uint64_t now = MonotonicMs();
      return now >= sleep_until_ ? 0 : static_cast<int>(sleep_until_ - now);
    }
    // Nothing wakes poll when a file appears, so the path has to be checked again at short
    // intervals. A wait_request, in contrast, is woken by traffic on the client's socket.
    if (s.op == "wait_file") return 5;
    return -1;
  }

  void Accept() {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    Client c;
    c.fd = fd;
    clients_.push_back(c);
    Line(requests_fd_, "connect %d", fd);
  }

  Client* Find(int fd) {
    for (Client& c : clients_) {
      if (c.fd == fd) return &c;
    }
    return nullptr;
  }

  // One recv can bring part of a request or several at once, so the bytes are collected first and
  // then cut into whole requests.
  void Receive(int fd) {
    Client* c = Find(fd);
    if (c == nullptr) return;
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) return;
      Close(*c);
      return;
    }
    c->in.append(buf, static_cast<size_t>(n));
    // The fd test stops the loop when a failed reply inside Handle has closed the client.
    while (c->fd >= 0 && c->in.size() >= sizeof(platform::MsensorWireRequest)) {
      platform::MsensorWireRequest head;
      // Copied out because the bytes in the string need not be aligned for the header type.
      std::memcpy(&head, c->in.data(), sizeof(head));
      // The size comes from the client, so an oversized one ends the connection before its payload
      // is collected.
      if (head.size > 4096) {
        Close(*c);
        return;
      }
      size_t total = sizeof(head) + head.size;
      // The payload is incomplete, and the bytes stay in the buffer until the next recv.
      if (c->in.size() < total) break;
      std::string payload = c->in.substr(sizeof(head), head.size);
      c->in.erase(0, total);
      Handle(*c, head.request, payload);
    }
  }

  // Marks the entry closed but leaves it in clients_, so it may be called while the list is being
  // walked. A second call does nothing.
  void Close(Client& c) {
    if (c.fd < 0) return;
    Line(requests_fd_, "disconnect %d", c.fd);
    close(c.fd);
    c.fd = -1;
  }

  void DropClosed() {
    std::vector<Client> kept;
    for (Client& c : clients_) {
      if (c.fd >= 0) kept.push_back(std::move(c));
    }
    clients_.swap(kept);
  }

  // An error reply is the header alone with size 0, and a success is the header followed by the
  // data. A failed send closes the client, so callers must not assume that it is still open
  // afterwards.
  void Reply(Client& c, int error, const void* data, size_t size) {
    platform::MsensorWireReply head{error, static_cast<uint32_t>(error ? 0 : size)};
    std::string msg(reinterpret_cast<const char*>(&head), sizeof(head));
    if (!error && size > 0) msg.append(static_cast<const char*>(data), size);
    size_t done = 0;
    while (done < msg.size()) {
      // send may take just part of the message, hence the loop. MSG_NOSIGNAL turns a vanished peer
      // into an error return.
      ssize_t n = send(c.fd, msg.data() + done, msg.size() - done, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        Close(c);
        return;
      }
      done += static_cast<size_t>(n);
    }
  }

  // Consumes an injected failure of the request kind: its errno, or 0.
  int TakeFailure(int req) {
    Failure& f = failures_[req];
    if (f.remaining == 0) return 0;
    // A count of -1 is not touched and so goes on failing until clear_fail or another fail step.
    // After "fail data EIO 2" two requests fail and the third goes through.
    if (f.remaining > 0) --f.remaining;
    return f.error;
  }

  void Fail(Client& c, int req, int error) {
    Line(requests_fd_, "%s error %d", kReqNames[req], error);
    Reply(c, error, nullptr, 0);
  }

  // Hands all pending bits to this one client. The delays are copied now, so a later delay step
  // does not change values already queued, and unread ones from an earlier answer are dropped.
  // With both delay bits set, the next two delay requests return mdelay_ and odelay_, and a third
  // returns the current mdelay_.
  void AnswerEvent(Client& c) {
    uint32_t flags = pending_;
    pending_ = 0;
    c.waiting_event = false;
    c.delays.clear();
    if (flags & KXM_EVENT_MDELAY) c.delays.push_back(mdelay_);
    if (flags & KXM_EVENT_ODELAY) c.delays.push_back(odelay_);
    Line(requests_fd_, "event 0x%x", flags);
    Reply(c, 0, &flags, sizeof(flags));
  }

  void AnswerWaiting() {
    if (pending_ == 0) return;
    // The client that connected first among those waiting takes all the bits. The others go on
    // waiting for a later change.
    for (Client& c : clients_) {
      if (c.fd >= 0 && c.waiting_event) {
        AnswerEvent(c);
        return;
      }
    }
  }

  void Handle(Client& c, uint32_t request, const std::string& payload) {
    const size_t size = platform::MsensorRequestSize(request);
    const bool writes = (platform::MsensorRequestDir(request) & platform::kMsensorDirWrite) != 0;
    // Requests that send data must carry exactly the size coded in the request number, and all
    // others must carry no payload. A mismatch is answered with EINVAL without using up an
    // injected failure.
    if (payload.size() != (writes ? size : 0)) {
      Line(requests_fd_, "0x%08x bad size %zu", request, payload.size());
      Reply(c, EINVAL, nullptr, 0);
      return;
    }
    int error = 0;
    switch (request) {
      case KXM_IOCTL_GET_EVENT_FLAG:
        // A failure is used up when a request arrives. A caller that was already waiting when the
        // fail step ran is not affected by it.
        if ((error = TakeFailure(kReqEvent)) != 0) return Fail(c, kReqEvent, error);
        if (pending_ != 0) {
          AnswerEvent(c);
        } else {
          Line(requests_fd_, "event wait");
          // No reply is sent here. The caller stays blocked until AnswerWaiting finds a pending
          // change.
          c.waiting_event = true;
        }
        return;
      case KXM_IOCTL_GET_MFLAG:
      case KXM_IOCTL_GET_OFLAG: {
        int req = request == KXM_IOCTL_GET_MFLAG ? kReqMflag : kReqOflag;
        if ((error = TakeFailure(req)) != 0) return Fail(c, req, error);
        int16_t v = req == kReqMflag ? mflag_ : oflag_;
        Line(requests_fd_, "%s %d", kReqNames[req], v);
        Reply(c, 0, &v, sizeof(v));
        return;
      }
      case KXM_IOCTL_GET_DELAY: {
        if ((error = TakeFailure(kReqDelay)) != 0) return Fail(c, kReqDelay, error);
        int32_t v = mdelay_;
        if (!c.delays.empty()) {
          v = c.delays.front();
          c.delays.pop_front();
        }
        Line(requests_fd_, "delay %d", v);
        Reply(c, 0, &v, sizeof(v));
        return;
      }
      case KXM_IOCTL_SET_SENSOR_DATA: {
        if ((error = TakeFailure(kReqData)) != 0) return Fail(c, kReqData, error);
        kxm_sensor_data d;
        std::memcpy(&d, payload.data(), sizeof(d));
        // The record is logged before the reply goes out, so a caller that has its answer can
        // already find the line in the file.
        Line(records_fd_, "type=%d x=%d y=%d z=%d status=%d", d.type, d.x, d.y, d.z, d.status);
        Line(requests_fd_, "data %d", d.type);
        Reply(c, 0, nullptr, 0);
        return;
      }
      default:
        Line(requests_fd_, "0x%08x unknown", request);
        // ENOTTY is the usual errno for an ioctl request that a device does not know.
        Reply(c, ENOTTY, nullptr, 0);
        return;
    }
  }

  Options opt_;
  std::vector<Step> steps_;
  // Index of the step being run or waited on. Once it reaches the end the simulator keeps serving
  // until a signal stops it.
  size_t next_ = 0;
  bool sleeping_ = false;
  uint64_t sleep_until_ = 0;
  bool quit_ = false;
  uint64_t start_ms_ = 0;
  std::string socket_path_;
  int listen_fd_ = -1;
  int records_fd_ = -1;
  int requests_fd_ = -1;
  int sysfs_fd_ = -1;
  int truth_fd_ = -1;
  int inotify_fd_ = -1;
  std::map<int, std::string> watched_;
  int acc_data_fd_ = -1;
  int mag_data_fd_ = -1;
  // Both deadlines are on the Now() scale, so 0 makes the first pass write at once.
  uint32_t next_chip_ms_ = 0;
  uint32_t next_truth_ms_ = 0;
  // Rows 1 and 7 of their tables leave the axes unchanged, so by default chip and device axes
  // agree.
  int place_acc_ = 1;
  int place_mag_ = 7;
  msensor_sim::MotionModel model_;
  std::vector<Client> clients_;
  int16_t mflag_ = 0;
  int16_t oflag_ = 0;
  int32_t mdelay_ = 200;
  int32_t odelay_ = 200;
  // Event bits raised by steps and not yet delivered. AnswerEvent takes and clears them together.
  uint32_t pending_ = 0;
  Failure failures_[kReqCount];
};

}  // namespace

int main(int argc, char** argv) {
  // Help is looked for in all arguments first, so it works without a device root and even after a
  // bad option.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  platform::RequireDeviceRoot("msensor_sim");
  Options opt;
  std::string script_text;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      // Uses up the next argument by advancing the loop's own index.
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--device") {
      opt.device = value();
    } else if (a == "--records") {
      opt.records = value();
    } else if (a == "--requests") {
      opt.requests = value();
    } else if (a == "--sysfs-log") {
      opt.sysfs_log = value();
    } else if (a == "--truth") {
      opt.truth = value();
    } else if (a == "--script") {
      std::string path = value();
      std::stringstream ss;
      if (path == "-") {
        ss << std::cin.rdbuf();
      } else {
        std::ifstream in(path);
        if (!in) Usage("cannot read script " + path);
        ss << in.rdbuf();
      }
      // Scripts and step arguments are joined in command-line order, so the two can be mixed. The
      // added newline keeps the last step of one source apart from the first of the next.
      script_text += ss.str();
      script_text += '\n';
    } else if (a.rfind("--", 0) == 0) {
      Usage("unknown option " + a);
    } else {
      script_text += a;
      script_text += '\n';
    }
  }
  std::vector<Step> steps;
  // All steps are parsed before the simulator touches any file, so a mistake late in the script
  // stops the run before it starts.
  SplitSteps(script_text, &steps);

  struct sigaction sa = {};
  // The flags stay zero, without SA_RESTART.
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Simulator sim(opt, std::move(steps));
  return sim.Run();
}

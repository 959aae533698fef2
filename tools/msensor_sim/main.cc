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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

#include "platform/device_root.h"
#include "platform/msensor.h"

namespace {

enum Req { kReqEvent, kReqMflag, kReqOflag, kReqDelay, kReqData, kReqCount };
const char* const kReqNames[kReqCount] = {"event", "mflag", "oflag", "delay", "data"};

struct Step {
  std::string op;
  std::string text;  // path of wait_file
  long a = 0;
  long b = 0;
  long c = 0;
  int req = -1;
};

struct Failure {
  int error = 0;
  long remaining = 0;  // -1: every request
};

struct Client {
  int fd = -1;
  std::string in;
  bool waiting_event = false;
  std::deque<int32_t> delays;
};

struct Options {
  std::string device = "/dev/msensor";
  std::string records = "/data/msensor.records";
  std::string requests = "/data/msensor.requests";
  std::vector<std::string> step_lines;
};

volatile sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

uint64_t MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

[[noreturn]] void Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "msensor_sim: %s\n", why.c_str());
  std::fprintf(stderr,
               "usage: msensor_sim [--device PATH] [--records PATH] [--requests PATH]\n"
               "                   [--script FILE|-] [STEP...]\n"
               "Paths are device paths (under DEVICE_ROOT); --script takes a host path.\n"
               "Steps, one per argument, line or ';'-separated: sleep MS, wait_request,\n"
               "wait_file PATH, mflag V, oflag V, mdelay MS, odelay MS, event MASK,\n"
               "fail REQ ERRNO [N], clear_fail [REQ], exit (REQ: event mflag oflag delay data)\n");
  std::exit(2);
}

int ReqByName(const std::string& name) {
  for (int i = 0; i < kReqCount; ++i) {
    if (name == kReqNames[i]) return i;
  }
  return -1;
}

long ParseNumber(const std::string& text, const std::string& line) {
  if (text.empty()) Usage("missing number in step: " + line);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0') Usage("bad number in step: " + line);
  return v;
}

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
  flush();
}

class Simulator {
 public:
  Simulator(const Options& opt, std::vector<Step> steps) : opt_(opt), steps_(std::move(steps)) {}

  int Run() {
    if (!OpenFiles() || !Listen()) return 1;
    start_ms_ = MonotonicMs();
    while (!g_stop) {
      RunSteps();
      if (quit_) break;
      AnswerWaiting();
      int timeout = NextTimeout();
      std::vector<pollfd> fds;
      fds.push_back({listen_fd_, POLLIN, 0});
      for (const Client& c : clients_) fds.push_back({c.fd, POLLIN, 0});
      int r = poll(fds.data(), fds.size(), timeout);
      if (r < 0) {
        if (errno == EINTR) continue;
        std::perror("msensor_sim: poll");
        break;
      }
      if (fds[0].revents & POLLIN) Accept();
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents != 0) Receive(fds[i].fd);
      }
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
    return records_fd_ >= 0 && requests_fd_ >= 0;
  }

  static int OpenLog(const std::string& device_path) {
    std::string p = platform::DevicePath(device_path);
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) std::fprintf(stderr, "msensor_sim: cannot open %s: %s\n", p.c_str(), std::strerror(errno));
    return fd;
  }

  void Line(int fd, const char* fmt, ...) __attribute__((format(printf, 3, 4))) {
    char buf[256];
    int n = std::snprintf(buf, sizeof(buf), "t=%u ", Now());
    va_list ap;
    va_start(ap, fmt);
    int m = std::vsnprintf(buf + n, sizeof(buf) - static_cast<size_t>(n) - 1, fmt, ap);
    va_end(ap);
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
    if (tmp.size() >= sizeof(addr.sun_path)) {
      std::fprintf(stderr, "msensor_sim: socket path too long: %s\n", socket_path_.c_str());
      return false;
    }
    struct stat st;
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

  void RunSteps() {
    while (next_ < steps_.size()) {
      Step& s = steps_[next_];
      if (s.op == "sleep") {
        if (!sleeping_) {
          sleeping_ = true;
          sleep_until_ = MonotonicMs() + static_cast<uint64_t>(s.a < 0 ? 0 : s.a);
        }
        if (MonotonicMs() < sleep_until_) return;
        sleeping_ = false;
      } else if (s.op == "wait_request") {
        // A caller that waits with nothing left to answer it.
        bool waiting = false;
        for (const Client& c : clients_) waiting = waiting || (c.fd >= 0 && c.waiting_event);
        if (!waiting || pending_ != 0) return;
      } else if (s.op == "wait_file") {
        struct stat st;
        if (lstat(platform::DevicePath(s.text).c_str(), &st) != 0) return;
      } else if (s.op == "mflag") {
        mflag_ = static_cast<int16_t>(s.a);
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
        failures_[s.req] = Failure{static_cast<int>(s.a), s.b == 0 ? -1 : s.b};
      } else if (s.op == "clear_fail") {
        for (int i = 0; i < kReqCount; ++i) {
          if (s.req < 0 || s.req == i) failures_[i] = Failure{};
        }
      } else if (s.op == "exit") {
        quit_ = true;
        return;
      }
      ++next_;
    }
  }

  int NextTimeout() const {
    if (next_ >= steps_.size()) return -1;
    const Step& s = steps_[next_];
    if (s.op == "sleep" && sleeping_) {
      uint64_t now = MonotonicMs();
      return now >= sleep_until_ ? 0 : static_cast<int>(sleep_until_ - now);
    }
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
    while (c->fd >= 0 && c->in.size() >= sizeof(platform::MsensorWireRequest)) {
      platform::MsensorWireRequest head;
      std::memcpy(&head, c->in.data(), sizeof(head));
      if (head.size > 4096) {
        Close(*c);
        return;
      }
      size_t total = sizeof(head) + head.size;
      if (c->in.size() < total) break;
      std::string payload = c->in.substr(sizeof(head), head.size);
      c->in.erase(0, total);
      Handle(*c, head.request, payload);
    }
  }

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

  void Reply(Client& c, int error, const void* data, size_t size) {
    platform::MsensorWireReply head{error, static_cast<uint32_t>(error ? 0 : size)};
    std::string msg(reinterpret_cast<const char*>(&head), sizeof(head));
    if (!error && size > 0) msg.append(static_cast<const char*>(data), size);
    size_t done = 0;
    while (done < msg.size()) {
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
    if (f.remaining > 0) --f.remaining;
    return f.error;
  }

  void Fail(Client& c, int req, int error) {
    Line(requests_fd_, "%s error %d", kReqNames[req], error);
    Reply(c, error, nullptr, 0);
  }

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
    if (payload.size() != (writes ? size : 0)) {
      Line(requests_fd_, "0x%08x bad size %zu", request, payload.size());
      Reply(c, EINVAL, nullptr, 0);
      return;
    }
    int error = 0;
    switch (request) {
      case KXM_IOCTL_GET_EVENT_FLAG:
        if ((error = TakeFailure(kReqEvent)) != 0) return Fail(c, kReqEvent, error);
        if (pending_ != 0) {
          AnswerEvent(c);
        } else {
          Line(requests_fd_, "event wait");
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
        Line(records_fd_, "type=%d x=%d y=%d z=%d status=%d", d.type, d.x, d.y, d.z, d.status);
        Line(requests_fd_, "data %d", d.type);
        Reply(c, 0, nullptr, 0);
        return;
      }
      default:
        Line(requests_fd_, "0x%08x unknown", request);
        Reply(c, ENOTTY, nullptr, 0);
        return;
    }
  }

  Options opt_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool sleeping_ = false;
  uint64_t sleep_until_ = 0;
  bool quit_ = false;
  uint64_t start_ms_ = 0;
  std::string socket_path_;
  int listen_fd_ = -1;
  int records_fd_ = -1;
  int requests_fd_ = -1;
  std::vector<Client> clients_;
  int16_t mflag_ = 0;
  int16_t oflag_ = 0;
  int32_t mdelay_ = 200;
  int32_t odelay_ = 200;
  uint32_t pending_ = 0;
  Failure failures_[kReqCount];
};

}  // namespace

int main(int argc, char** argv) {
  platform::RequireDeviceRoot("msensor_sim");
  Options opt;
  std::string script_text;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--device") {
      opt.device = value();
    } else if (a == "--records") {
      opt.records = value();
    } else if (a == "--requests") {
      opt.requests = value();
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
      script_text += ss.str();
      script_text += '\n';
    } else if (a == "--help" || a == "-h") {
      Usage("");
    } else if (a.rfind("--", 0) == 0) {
      Usage("unknown option " + a);
    } else {
      script_text += a;
      script_text += '\n';
    }
  }
  std::vector<Step> steps;
  SplitSteps(script_text, &steps);

  struct sigaction sa = {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Simulator sim(opt, std::move(steps));
  return sim.Run();
}

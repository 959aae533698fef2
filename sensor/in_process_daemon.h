// Test helper: the daemon's start-up run inside the test process, under a
// fresh device root with both chips' sysfs attributes, the log in a file and
// no provider thread (tests drive the cycles themselves).
#ifndef SENSOR_IN_PROCESS_DAEMON_H_
#define SENSOR_IN_PROCESS_DAEMON_H_

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/device_sandbox.h"
#include "sensor/channel_cntl.h"
#include "sensor/hw_cntl.h"
#include "sensor/sensor_cfg.h"
#include "sensor/sensor_provider.h"
#include "sensor/trace.h"
#include "sensor/util_time.h"

namespace sensor_testing {

inline const char* const kAccAttrs[] = {"powermode", "datarate", "range", "rawdata"};
inline const char* const kMagAttrs[] = {"cpsopmode", "cpsreptxy", "cpsreptz", "cpsdata"};

class ScopedDeviceRoot {
 public:
  explicit ScopedDeviceRoot(const std::string& root) {
    const char* old = getenv("DEVICE_ROOT");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("DEVICE_ROOT", root.c_str(), 1);
  }
  ~ScopedDeviceRoot() {
    if (had_) {
      setenv("DEVICE_ROOT", old_.c_str(), 1);
    } else {
      unsetenv("DEVICE_ROOT");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

// The log of the daemon's modules, in a temporary file.
class ScopedTraceLog {
 public:
  ScopedTraceLog() {
    char path[] = "/tmp/tilmon-log-XXXXXX";
    fd_ = mkstemp(path);
    path_ = path;
    saved_ = g_fd_trace_log;
    g_fd_trace_log = fd_;
  }
  ~ScopedTraceLog() {
    g_fd_trace_log = saved_;
    close(fd_);
    unlink(path_.c_str());
  }
  std::string Text() const {
    std::string out;
    char buf[65536];
    for (off_t at = 0;;) {
      ssize_t n = pread(fd_, buf, sizeof(buf), at);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      at += n;
    }
    return out;
  }
  bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }
  void Clear() const {
    if (ftruncate(fd_, 0) != 0) ADD_FAILURE() << "cannot clear the log";
    lseek(fd_, 0, SEEK_SET);
  }

 private:
  int fd_ = -1;
  int saved_ = -1;
  std::string path_;
};

// A device tree with the attributes of both chips (chips switched off).
inline void LayOutChips(const testing_support::DeviceSandbox& box) {
  for (const char* a : kAccAttrs) box.WriteFile(std::string(kAccAttrDir) + a, "0\n", 0666);
  for (const char* a : kMagAttrs) box.WriteFile(std::string(kMagAttrDir) + a, "0\n", 0666);
  box.WriteFile(std::string(kAccAttrDir) + "rawdata", "0 0 0\n", 0666);
  box.WriteFile(std::string(kMagAttrDir) + "cpsdata", "0 0 0\n", 0666);
  box.MakeDir("/data/misc/sensor");
}

// Start-up as main runs it, up to the channels, without a provider thread.
class InProcessDaemon : public ::testing::Test {
 protected:
  InProcessDaemon() : root_(box_.root()) {}

  void SetUp() override {
    LayOutChips(box_);
    Start();
  }
  void TearDown() override { Sp()->re_proc = saved_re_proc_; }

  void Start() {
    // The channel table as built: tests may change its attribute blocks.
    static const auto* built = [] {
      auto* a = new channel_attr[kChannelCount];
      for (int i = 0; i < kChannelCount; ++i) a[i] = g_channels[i].attr;
      return a;
    }();
    for (int i = 0; i < kChannelCount; ++i) g_channels[i].attr = built[i];
    Sp()->re_proc = nullptr;
    g_place_a = 1;
    g_place_m = 7;
    set_cfg_axis();
    hw_cntl_init();
    ASSERT_EQ(channel_init(), 0);
  }

  static channel_rec* Ch(int handle) { return channel_hdl2idx(handle); }
  static provider_rec* Sp() { return g_sensor_providers[0]; }
  std::string Attr(const char* dir, const char* name) const {
    return box_.ReadFile(std::string(dir) + name);
  }

  testing_support::DeviceSandbox box_;
  ScopedDeviceRoot root_;
  ScopedTraceLog log_;
  void* (*saved_re_proc_)(void*) = g_sensor_providers[0]->re_proc;
};

}  // namespace sensor_testing

#endif  // SENSOR_IN_PROCESS_DAEMON_H_

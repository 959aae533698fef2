// Test helper: a fresh simulated device tree in a temporary directory, and
// running the real programs inside it (DEVICE_ROOT set) with a time limit.
#ifndef PLATFORM_TESTING_DEVICE_SANDBOX_H_
#define PLATFORM_TESTING_DEVICE_SANDBOX_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  bool exited = false;     // ended by exit(): exit_code is valid
  int exit_code = -1;
  int term_signal = 0;     // ended by this signal, 0 when it exited
  bool timed_out = false;  // killed at the time limit
  std::string out;         // standard output
  std::string err;         // standard error
};

class DeviceSandbox;

// Points this process's DEVICE_ROOT at a tree (or unsets it, for null) for
// its lifetime, then puts back what was there before.
class ScopedDeviceRoot {
 public:
  explicit ScopedDeviceRoot(const char* root);
  explicit ScopedDeviceRoot(const std::string& root) : ScopedDeviceRoot(root.c_str()) {}
  explicit ScopedDeviceRoot(const DeviceSandbox& box);
  ~ScopedDeviceRoot();
  ScopedDeviceRoot(const ScopedDeviceRoot&) = delete;
  ScopedDeviceRoot& operator=(const ScopedDeviceRoot&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// A program started in the background inside a sandbox.
class RunningProgram {
 public:
  RunningProgram(RunningProgram&&) noexcept;
  RunningProgram& operator=(RunningProgram&&) = delete;
  ~RunningProgram();  // kills the program if it still runs

  pid_t pid() const { return pid_; }
  bool Running();
  // Sends a signal to the program.
  void Signal(int sig);
  // Waits for the program to end; kills it with SIGKILL after `limit`.
  RunResult Wait(std::chrono::milliseconds limit);
  // Kills the program and collects it.
  RunResult Kill();

 private:
  friend class DeviceSandbox;
  RunningProgram(pid_t pid, std::string out_path, std::string err_path);
  RunResult Collect(int status, bool timed_out);

  pid_t pid_ = -1;
  bool done_ = false;
  std::string out_path_, err_path_;
};

class DeviceSandbox {
 public:
  // Lays out the tree: dev, dev/input, dev/graphics, sys, data, data/misc,
  // system/etc, fac and properties.
  DeviceSandbox();
  ~DeviceSandbox();  // removes the tree (kept when KESTU_KEEP_SANDBOX is set)
  DeviceSandbox(const DeviceSandbox&) = delete;
  DeviceSandbox& operator=(const DeviceSandbox&) = delete;

  const std::string& root() const { return root_; }
  // Host path of an absolute device path.
  std::string Path(const std::string& device_path) const;

  void MakeDir(const std::string& device_path) const;
  void WriteFile(const std::string& device_path, const std::string& content,
                 mode_t mode = 0644) const;
  std::string ReadFile(const std::string& device_path) const;
  bool Exists(const std::string& device_path) const;
  void Remove(const std::string& device_path) const;

  // Property files of the simulated property store.
  void SetProperty(const std::string& name, const std::string& value) const;
  std::string GetProperty(const std::string& name) const;  // "" when unset

  // Environment entries added for every program (DEVICE_ROOT is always set).
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }

  // Runs `program` with `args` inside the tree and waits at most `limit`.
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                std::chrono::milliseconds limit = std::chrono::seconds(20),
                const std::string& stdin_text = "") const;
  // Starts `program` in the background.
  RunningProgram Start(const std::string& program, const std::vector<std::string>& args) const;

  // Runs `program` like Run, as the unprivileged user kUnprivilegedId when
  // this process is root (root ignores file modes), else as this user. It
  // holds wherever the program and the tree lie: the program is opened and
  // the tree entered before privileges drop, and DEVICE_ROOT is then ".".
  // Opens the tree's root to others.
  static constexpr uid_t kUnprivilegedId = 65534;
  RunResult RunUnprivileged(const std::string& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  // Polls `done` every few milliseconds until it holds or `limit` passes.
  static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

 private:
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::string& out_path, const std::string& err_path,
              const std::string& stdin_path, bool unprivileged = false) const;

  std::string root_;
  std::map<std::string, std::string> env_;
  mutable int serial_ = 0;
};

}  // namespace testing_support

#endif  // PLATFORM_TESTING_DEVICE_SANDBOX_H_

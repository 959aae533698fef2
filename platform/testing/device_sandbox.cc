/*
 * Builds a throwaway directory tree that stands for the device and runs programs against it as
 * child processes. Spawn is the common path: it prepares arguments and environment, forks,
 * redirects the three standard streams and executes the program from the tree's root. Run and
 * RunUnprivileged wait for the child at once, while Start hands back a RunningProgram that owns
 * it. That object reaps the child once, through Wait, Kill or its destructor, and Collect then
 * turns the wait status and the two output files into a RunResult. The output files lie inside the
 * tree, so the sandbox has to outlive its running programs.
 */
#include "platform/testing/device_sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A file that cannot be opened yields an empty string, the same as an empty file; use Exists to
// tell them apart.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void MakeDirs(const std::string& path) {
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // The search starts one past the last slash, so a leading slash makes no empty prefix: "/a/b"
    // gives "/a", then "/a/b", where find returns npos and the loop ends. EEXIST is accepted
    // because the upper levels are usually there already.
    size_t next = path.find('/', pos + 1);
    cur = path.substr(0, next);
    if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir " + cur);
    pos = next;
  }
}

// A failure is only printed, not thrown, which matters because the sandbox's destructor calls
// this.
void RemoveTree(const std::string& path) {
  std::string cmd = "rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "sandbox: cannot remove %s\n", path.c_str());
}

}  // namespace

ScopedDeviceRoot::ScopedDeviceRoot(const char* root) {
  const char* old = std::getenv("DEVICE_ROOT");
  had_ = old != nullptr;
  // Copied before the environment changes, since setenv may invalidate the pointer getenv gave.
  // had_ keeps "unset" apart from "set to an empty string" for the destructor.
  if (had_) old_ = old;
  if (root != nullptr) {
    setenv("DEVICE_ROOT", root, 1);
  } else {
    unsetenv("DEVICE_ROOT");
  }
}

ScopedDeviceRoot::ScopedDeviceRoot(const DeviceSandbox& box) : ScopedDeviceRoot(box.root()) {}

ScopedDeviceRoot::~ScopedDeviceRoot() {
  if (had_) {
    setenv("DEVICE_ROOT", old_.c_str(), 1);
  } else {
    unsetenv("DEVICE_ROOT");
  }
}

RunningProgram::RunningProgram(pid_t pid, std::string out_path, std::string err_path)
    : pid_(pid), out_path_(std::move(out_path)), err_path_(std::move(err_path)) {}

RunningProgram::RunningProgram(RunningProgram&& o) noexcept
    : pid_(o.pid_), done_(o.done_), out_path_(std::move(o.out_path_)), err_path_(std::move(o.err_path_)) {
  // The child now belongs to the new object; without this the moved-from one would kill it on
  // destruction.
  o.done_ = true;
}

RunningProgram::~RunningProgram() {
  if (!done_) Kill();
}

bool RunningProgram::Running() {
  if (done_) return false;
  siginfo_t info{};
  // WNOWAIT leaves an ended child unreaped, so Wait or Kill can still fetch its status. With
  // WNOHANG, si_pid stays 0 while the child is running.
  if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

void RunningProgram::Signal(int sig) {
  // Once the child is reaped its pid may be given to another process, so nothing is sent after
  // done_ is set.
  if (!done_) kill(pid_, sig);
}

RunResult RunningProgram::Collect(int status, bool timed_out) {
  done_ = true;
  RunResult r;
  r.timed_out = timed_out;
  if (WIFEXITED(status)) {
    r.exited = true;
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.term_signal = WTERMSIG(status);
  }
  r.out = Slurp(out_path_);
  r.err = Slurp(err_path_);
  return r;
}

// Polls every 5 ms and checks the child before the clock, so even a zero limit notices a program
// that has already ended. A call after the child was collected returns a default RunResult, with
// exited false and exit_code -1.
RunResult RunningProgram::Wait(std::chrono::milliseconds limit) {
  if (done_) return RunResult{};
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) return Collect(status, false);
    if (r < 0) return Collect(0, false);
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A program that ends between the last poll and this kill keeps its own exit status but is still
  // marked as timed out.
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  return Collect(status, true);
}

RunResult RunningProgram::Kill() {
  if (done_) return RunResult{};
  // If the program had already ended, the signal changes nothing and the result carries its real
  // exit status.
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  return Collect(status, false);
}

DeviceSandbox::DeviceSandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestu-device-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) Fail("mkdtemp");
  root_ = buf.data();
  for (const char* d : {"/dev", "/dev/input", "/dev/graphics", "/sys", "/data", "/data/misc",
                        "/system", "/system/etc", "/fac", "/properties"}) {
    MakeDir(d);
  }
}

DeviceSandbox::~DeviceSandbox() {
  if (std::getenv("KESTU_KEEP_SANDBOX") != nullptr) {
    std::fprintf(stderr, "sandbox kept at %s\n", root_.c_str());
    return;
  }
  RemoveTree(root_);
}

std::string DeviceSandbox::Path(const std::string& device_path) const {
  if (device_path.empty() || device_path[0] != '/') return root_ + "/" + device_path;
  return root_ + device_path;
}

void DeviceSandbox::MakeDir(const std::string& device_path) const { MakeDirs(Path(device_path)); }

void DeviceSandbox::WriteFile(const std::string& device_path, const std::string& content,
                              mode_t mode) const {
  std::string p = Path(device_path);
  size_t slash = p.rfind('/');
  if (slash != std::string::npos) MakeDirs(p.substr(0, slash));
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) Fail("open " + p);
  size_t done = 0;
  // write may take only part of the data, so the loop goes on from the bytes done so far.
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) {
      close(fd);
      Fail("write " + p);
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  // open applies the umask and ignores the mode of a file that already exists; with umask 022,
  // 0666 would end up as 0644. chmod sets the exact bits.
  chmod(p.c_str(), mode);
}

std::string DeviceSandbox::ReadFile(const std::string& device_path) const {
  return Slurp(Path(device_path));
}

bool DeviceSandbox::Exists(const std::string& device_path) const {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(Path(device_path).c_str(), &st) == 0;
}

void DeviceSandbox::Remove(const std::string& device_path) const { RemoveTree(Path(device_path)); }

void DeviceSandbox::SetProperty(const std::string& name, const std::string& value) const {
  WriteFile("/properties/" + name, value);
}

std::string DeviceSandbox::GetProperty(const std::string& name) const {
  return Exists("/properties/" + name) ? ReadFile("/properties/" + name) : "";
}

pid_t DeviceSandbox::Spawn(const std::string& program, const std::vector<std::string>& args,
                           const std::string& out_path, const std::string& err_path,
                           const std::string& stdin_path, bool unprivileged) const {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    // The caller's own DEVICE_ROOT is left out so that it cannot shadow the entry added below.
    if (std::strncmp(*e, "DEVICE_ROOT=", 12) != 0) env_strings.push_back(*e);
  }
  // An unprivileged run reaches the tree from its working directory only.
  env_strings.push_back("DEVICE_ROOT=" + (unprivileged ? std::string(".") : root_));
  for (const auto& kv : env_) env_strings.push_back(kv.first + "=" + kv.second);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // These pointers refer to the strings in env_strings, which must not grow or change from here
  // on.
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  // The child leaves only through exec or _exit, so the parent's destructors and stdio buffers are
  // not run a second time. Status 127 means that setup or exec failed, 126 that privileges could
  // not be dropped.
  if (pid == 0) {
    int in = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The stream files are opened before this, relative to the caller's directory; a relative
    // program path is looked up after it, from the tree's root.
    if (chdir(root_.c_str()) != 0) _exit(127);
    if (!unprivileged) {
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    // Opened while the directories above it may still be searched; run
    // from the descriptor.
    int exe = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (exe < 0) _exit(127);
    // The order matters: groups and group id go first, because after setuid the process may no
    // longer change them.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
                           setuid(kUnprivilegedId) != 0)) {
      _exit(126);
    }
    fexecve(exe, argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

RunResult DeviceSandbox::Run(const std::string& program, const std::vector<std::string>& args,
                             std::chrono::milliseconds limit, const std::string& stdin_text) const {
  int n = ++serial_;
  std::string base = root_ + "/.run" + std::to_string(n);
  std::string stdin_path;
  if (!stdin_text.empty()) {
    stdin_path = base + ".in";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before Spawn opens it.
    std::ofstream(stdin_path, std::ios::binary) << stdin_text;
  }
  RunningProgram p(Spawn(program, args, base + ".out", base + ".err", stdin_path), base + ".out",
                   base + ".err");
  return p.Wait(limit);
}

RunResult DeviceSandbox::RunUnprivileged(const std::string& program,
                                         const std::vector<std::string>& args,
                                         std::chrono::milliseconds limit) const {
  // mkdtemp makes the root with mode 0700, and a child that has given up root could not look up
  // anything below "." in it.
  if (chmod(root_.c_str(), 0755) != 0) Fail("chmod " + root_);
  int n = ++serial_;
  std::string base = root_ + "/.run" + std::to_string(n);
  RunningProgram p(Spawn(program, args, base + ".out", base + ".err", "", true), base + ".out",
                   base + ".err");
  return p.Wait(limit);
}

RunningProgram DeviceSandbox::Start(const std::string& program,
                                    const std::vector<std::string>& args) const {
  int n = ++serial_;
  std::string base = root_ + "/.run" + std::to_string(n);
  return RunningProgram(Spawn(program, args, base + ".out", base + ".err", ""), base + ".out",
                        base + ".err");
}

bool DeviceSandbox::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Asks once more after the deadline, so a condition that came true during the last sleep still
    // counts.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testing_support

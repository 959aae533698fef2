// CPU time of the tilmon daemon per second of sensing, with MAGNETIC and
// ORIENTATION switched on at their fastest delays, the device turning, both
// chips and the driver played by msensor_sim under a temporary DEVICE_ROOT;
// once with a driver that takes the records, once with one that refuses
// every record. The binaries are found beside this program's build tree, or
// through the TILMON_BIN and MSENSOR_SIM_BIN environment variables. The
// reported time of an iteration is the daemon's CPU time during one second
// of sensing; the counter log_bytes is the growth of its log per second.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Binary(const char* env, const char* relative) {
  if (const char* p = getenv(env)) return p;
  fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / relative).string();
}

pid_t Spawn(const std::string& root, const std::string& program,
            const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("DEVICE_ROOT", root.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  FILE* devnull = fopen("/dev/null", "w");
  if (devnull != nullptr) {
    dup2(fileno(devnull), 1);
    dup2(fileno(devnull), 2);
  }
  execv(program.c_str(), argv.data());
  _exit(127);
}

// CPU time of a process in seconds: the run time of all its threads from
// /proc/PID/task/*/schedstat (nanoseconds), else user plus system time in
// clock ticks from /proc/PID/stat.
double CpuSeconds(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::error_code ec;
  double ns = 0;
  bool found = false;
  for (const auto& task : fs::directory_iterator(dir + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long run = 0;
    if (in >> run) {
      ns += static_cast<double>(run);
      found = true;
    }
  }
  if (found) return ns / 1e9;
  std::ifstream in(dir + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) {
      stime = std::stoull(f);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void BM_DaemonCpuPerSecondOfSensing(benchmark::State& state) {
  const std::string tilmon = Binary("TILMON_BIN", "sensor/tilmon");
  const std::string sim = Binary("MSENSOR_SIM_BIN", "tools/msensor_sim/msensor_sim");
  if (access(tilmon.c_str(), X_OK) != 0 || access(sim.c_str(), X_OK) != 0) {
    state.SkipWithError("tilmon or msensor_sim not built");
    return;
  }
  char tmpl[] = "/tmp/tilmon-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string root = tmpl;
  for (const char* d : {"dev", "sys", "data/misc", "system/etc/sensor", "proc"}) {
    fs::create_directories(root + "/" + d);
  }
  // A slow turn through every heading, for as long as the benchmark runs.
  const bool refusing = state.range(0) != 0;
  std::vector<std::string> steps = {
      std::string("field 50 55; hardiron 12 -9 7; noise 4 0.3") + (refusing ? "; fail data EIO 0" : ""),
      "wait_request", "mflag 1; oflag 1; mdelay 50; odelay 50"};
  for (int i = 0; i < 200; ++i) {
    steps.push_back("pose " + std::to_string((i * 45) % 360) + " " + std::to_string(i % 3 * 20 - 20) +
                    " 0 2000");
  }
  pid_t sim_pid = Spawn(root, sim, steps);
  for (int i = 0; i < 1000 && !fs::exists(root + "/dev/msensor"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_t daemon = Spawn(root, tilmon, {});
  // Start-up and the chips' settling times are not measured.
  std::this_thread::sleep_for(std::chrono::seconds(2));

  const std::string log = root + "/data/misc/sensor/tilmon.log";
  auto log_size = [&] {
    std::error_code ec;
    auto n = fs::file_size(log, ec);
    return ec ? 0.0 : static_cast<double>(n);
  };
  double log_growth = 0;
  for (auto _ : state) {
    double before = CpuSeconds(daemon);
    double log_before = log_size();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.SetIterationTime(CpuSeconds(daemon) - before);
    log_growth += log_size() - log_before;
  }
  state.counters["log_bytes"] = benchmark::Counter(log_growth / static_cast<double>(state.iterations()));
  Stop(daemon);
  Stop(sim_pid);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_DaemonCpuPerSecondOfSensing)
    ->ArgName("refusing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

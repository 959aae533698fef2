// CPU time of the tilmon daemon per second of sensing, with MAGNETIC and
// ORIENTATION switched on at their fastest delays, the device turning, both
// chips and the driver played by msensor_sim under a temporary DEVICE_ROOT.
// The binaries are found beside this program's build tree, or through the
// TILMON_BIN and MSENSOR_SIM_BIN environment variables. The reported time
// of an iteration is the daemon's CPU time during one second of sensing.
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

// User plus system time of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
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
  std::vector<std::string> steps = {"field 50 55; hardiron 12 -9 7; noise 4 0.3", "wait_request",
                                    "mflag 1; oflag 1; mdelay 50; odelay 50"};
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

  for (auto _ : state) {
    double before = CpuSeconds(daemon);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.SetIterationTime(CpuSeconds(daemon) - before);
  }
  Stop(daemon);
  Stop(sim_pid);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_DaemonCpuPerSecondOfSensing)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// The tilmon binary under a fresh device root, against the driver simulator.
// <regex> trips a false -Wmaybe-uninitialized in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/device_sandbox.h"

namespace {

using testing_support::DeviceSandbox;
using testing_support::RunningProgram;
using testing_support::RunResult;

constexpr auto kWait = std::chrono::seconds(15);
// A parent sees the low eight bits of an exit status: -22 + 256 is 234, -1 gives 255.
constexpr int kFaultExit = 234;   // exit(-22)
constexpr int kNoDriverExit = 255;  // main returns -1
// No live process has this pid, so what the daemon finds out about it comes from the sandbox's
// /proc entries.
constexpr int kFakePid = 1999999999;  // above every pid_max

// Paths as the daemon sees them, placed under the test's own root by DeviceSandbox. The early log
// lies beside the storage directory, so it does not depend on it.
const char kLog[] = "/data/misc/sensor/tilmon.log";
const char kEarlyLog[] = "/data/misc/sensor.log";
const char kFaultReport[] = "/data/misc/sensor/tilmon.err";
const char kPidFile[] = "/data/misc/sensor/.id";

// Keeps blank lines, and a final newline adds no entry, so an index is a line's place in the file.
// ExpectFaultReport relies on that.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Resolves symbolic links, because the daemon logs its executable by the resolved path. realpath
// allocates its result; if it fails, the path is used as given and free gets a null pointer, which
// is allowed.
std::string RealPath(const char* path) {
  char* r = realpath(path, nullptr);
  std::string out = r ? r : path;
  free(r);
  return out;
}

std::string QuitLine(int pid) {
  return "another instance <" + std::to_string(pid) + "> already running, quit!\n";
}

// One line of the simulator's record log.
struct Record {
  uint32_t t;
  // Driver units: quarter microtesla for type 2 (100 is 25 uT), 1/71 degree for type 3 (8520 is
  // 120 degrees). t is the simulator's clock in milliseconds, shared with its other logs.
  int type, x, y, z, status;
};

// One line of the simulator's truth log.
struct Truth {
  uint32_t t;
  double heading, pitch, roll, bx, by, bz;
};

// The simulator may be writing meanwhile. A line without all six numbers is skipped, such as a
// last line cut short before its status.
std::vector<Record> ParseRecords(const std::string& text) {
  std::vector<Record> out;
  for (const std::string& l : Lines(text)) {
    Record r;
    if (std::sscanf(l.c_str(), "t=%u type=%d x=%d y=%d z=%d status=%d", &r.t, &r.type, &r.x, &r.y,
                    &r.z, &r.status) == 6) {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<Truth> ParseTruth(const std::string& text) {
  std::vector<Truth> out;
  for (const std::string& l : Lines(text)) {
    Truth r;
    if (std::sscanf(l.c_str(), "t=%u heading=%lf pitch=%lf roll=%lf bx=%lf by=%lf bz=%lf", &r.t,
                    &r.heading, &r.pitch, &r.roll, &r.bx, &r.by, &r.bz) == 7) {
      out.push_back(r);
    }
  }
  return out;
}

// The truth line at or just before t.
Truth TruthAt(const std::vector<Truth>& truth, uint32_t t) {
  // Zeros if there are no lines, the first line if t lies before it. The early break needs lines
  // in time order: with lines at 100 and 200, t=150 yields the one at 100.
  Truth best = truth.empty() ? Truth{} : truth.front();
  for (const Truth& x : truth) {
    if (x.t > t) break;
    best = x;
  }
  return best;
}

// Signed a - b folded into -180..180, so headings on both sides of north count as close. fmod
// keeps the sign of its dividend: 350 - 10 is 340, folded to -20; 10 - 350 is -340, folded to 20.
double AngleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// Time of the first simulator request line holding `what`, or 0.
uint32_t RequestTime(const std::string& requests, const std::string& what) {
  // A plain substring match, so the text must pick out the wanted line first. 0 also means "not
  // found", so a missing line gives windows that start at time 0.
  for (const std::string& l : Lines(requests)) {
    unsigned t = 0;
    if (l.find(what) != std::string::npos && std::sscanf(l.c_str(), "t=%u", &t) == 1) return t;
  }
  return 0;
}

// Gives a test its own device root, where simulator and daemon run as separate processes that meet
// at /dev/msensor. The test steers them by script steps, files and signals and judges them by
// their logs. The simulator goes first, since a daemon that finds no driver exits with
// kNoDriverExit.
class Tilmon : public ::testing::Test {
 protected:
  // Starts the simulator with the steps and waits for its node.
  RunningProgram& StartSim(const std::vector<std::string>& steps) {
    programs_.push_back(box_.Start(MSENSOR_SIM_BIN, steps));
    EXPECT_TRUE(DeviceSandbox::WaitFor([&] { return box_.Exists("/dev/msensor"); }, kWait));
    return programs_.back();
  }
  RunningProgram& StartDaemon() {
    programs_.push_back(box_.Start(TILMON_BIN, {}));
    return programs_.back();
  }

  // A log not yet created reads as empty, so waits can begin at once.
  std::string Log() const { return box_.Exists(kLog) ? box_.ReadFile(kLog) : ""; }
  bool WaitLog(const std::string& text, int times = 1,
               std::chrono::milliseconds limit = kWait) const {
    // Counts from the start of the log, so matches from before the call are included. Tests that
    // restart the daemon remove the log where old lines would satisfy a wait.
    return DeviceSandbox::WaitFor([&] { return Count(Log(), text) >= times; }, limit);
  }
  std::string Requests() const { return box_.ReadFile("/data/msensor.requests"); }
  std::vector<Record> Records() const { return ParseRecords(box_.ReadFile("/data/msensor.records")); }
  std::vector<Truth> TruthLog() const { return ParseTruth(box_.ReadFile("/data/msensor.truth")); }
  // Waits until a record of the type stamped at or after t has arrived.
  bool WaitRecordsUntil(int type, uint32_t t) const {
    // The limit exceeds kWait because t may lie seconds ahead on the simulator's clock. A t of 0
    // accepts any record of the type.
    return DeviceSandbox::WaitFor(
        [&] {
          for (const Record& r : Records()) {
            if (r.type == type && r.t >= t) return true;
          }
          return false;
        },
        std::chrono::seconds(60));
  }
  bool WaitRequests(const std::string& text, int times = 1) const {
    return DeviceSandbox::WaitFor([&] { return Count(Requests(), text) >= times; }, kWait);
  }

  // Channel name -> field -> value, from the last channel dump of the log.
  std::map<std::string, std::map<std::string, std::string>> LastChannelDump() const {
    std::map<std::string, std::map<std::string, std::string>> out;
    std::string log = Log();
    size_t at = log.rfind("channel cntl dump...");
    if (at == std::string::npos) return out;
    size_t end = log.find("dump of h/w info...", at);
    std::string name;
    // Matches lines logged by channel_cntl_dump and captures field and value; other lines in
    // between are skipped.
    std::regex field(R"(^\[\d+\]\[I\]VL_INFO<channel_cntl><channel_cntl_dump><\d+>(\w+): (.*)$)");
    // substr takes a length, hence end - at. Without a hardware header the rest of the log is
    // searched.
    for (const std::string& line : Lines(log.substr(at, end == std::string::npos ? end : end - at))) {
      std::smatch m;
      if (!std::regex_match(line, m, field)) continue;
      // A name line opens the next channel; the fields after it are filed under that name.
      if (m[1] == "name") name = m[2];
      out[name][m[1]] = m[2];
    }
    return out;
  }

  DeviceSandbox box_;
  // A deque, because push_back keeps references to earlier elements valid: tests hold one program
  // while starting another. Declared after box_, it is destroyed first, so the programs end before
  // the sandbox object does.
  std::deque<RunningProgram> programs_;  // killed when the test ends
};

// --- command line ---------------------------------------------------------

TEST(TilmonCommandLine, VersionFlagWritesTheVersionsIntoTheEarlyLogOnly) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string logged_arg;
  } cases[] = {
      {TILMON_BIN, {"-v"}, "argv[1]: -v"},
      {TILMON_BIN, {"first", "-v", "third"}, "argv[2]: -v"},
      // As argv[0].
      {"/bin/bash", {"-c", "exec -a -v \"$0\"", TILMON_BIN}, "argv[0]: -v"},
  };
  // No simulator runs here, so exit code 0 shows that the flag ends the program before a driver is
  // needed. In the bash case $0 is TILMON_BIN, and exec -a starts it with "-v" as argv[0].
  for (const Case& c : cases) {
    // A fresh root, or the early log could satisfy a case with the lines of an earlier one.
    DeviceSandbox box;
    RunResult r = box.Run(c.program, c.args, kWait);
    EXPECT_TRUE(r.exited) << c.logged_arg;
    EXPECT_EQ(r.exit_code, 0) << c.logged_arg;
    EXPECT_EQ(r.out, "") << c.logged_arg;
    EXPECT_EQ(r.err, "") << c.logged_arg;
    std::string early = box.ReadFile(kEarlyLog);
    EXPECT_NE(early.find(c.logged_arg), std::string::npos) << early;
    EXPECT_NE(early.find(">daemon_ver: 3000133(H) desc: 2013-01-14,03:01:18 info: \n\n"),
              std::string::npos)
        << early;
    EXPECT_TRUE(std::regex_search(early, std::regex(R"(>algo_ver: \w [0-9A-F]+\(H\) desc: .*\n\n)")))
        << early;
    EXPECT_FALSE(box.Exists(kPidFile)) << "the daemon went no further";
  }
}

// --- single instance --------------------------------------------------------

TEST_F(Tilmon, SecondInstanceRefusesWhileTheFirstLives) {
  StartSim({});
  RunningProgram& first = StartDaemon();
  // Lets the first get as far as the driver, so that the second start does not race with its
  // start-up.
  ASSERT_TRUE(WaitLog("g_fd_kxm_drv_io: "));
  RunResult second = box_.Run(TILMON_BIN, {}, kWait);
  EXPECT_TRUE(second.exited);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, QuitLine(first.pid()));
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(Count(Log(), "started------>>"), 1);
  std::string early = box_.ReadFile(kEarlyLog);
  EXPECT_NE(early.find("state of another process <" + std::to_string(first.pid()) + "> (tilmon) : "),
            std::string::npos)
      << early;
  EXPECT_NE(early.find("path of curr exe: " + RealPath(TILMON_BIN)), std::string::npos);
}

struct InstanceCase {
  const char* name;
  bool pid_file;
  char state;           // '\0': no fake process entry
  bool same_exe;
  bool refused;
};

void PrintTo(const InstanceCase& c, std::ostream* os) { *os << c.name; }

class TilmonInstances : public Tilmon, public ::testing::WithParamInterface<InstanceCase> {};

// With no simulator, an instance that is let through ends by itself at the missing driver. The two
// outcomes thus differ in exit code, 0 or kNoDriverExit, and no signal is needed.
TEST_P(TilmonInstances, PidFileDecides) {
  const InstanceCase& c = GetParam();
  if (c.pid_file) box_.WriteFile(kPidFile, std::to_string(kFakePid) + "\n");
  if (c.state != '\0') {
    std::string dir = "/proc/" + std::to_string(kFakePid);
    // Laid out like the kernel's line: pid, name in parentheses, state letter. Writing it first
    // also creates the directory for the exe link.
    box_.WriteFile(dir + "/stat", std::to_string(kFakePid) + " (tilmon) " + c.state +
                                      " 1 1 1 0 -1 4194560 120 0 0 0\n");
    std::string exe = c.same_exe ? RealPath(TILMON_BIN) : std::string("/usr/sbin/other-daemon");
    ASSERT_EQ(symlink(exe.c_str(), box_.Path(dir + "/exe").c_str()), 0);
  }
  RunResult r = box_.Run(TILMON_BIN, {}, kWait);
  ASSERT_TRUE(r.exited);
  if (c.refused) {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, QuitLine(kFakePid));
    EXPECT_FALSE(box_.Exists(kLog));
    std::string early = box_.ReadFile(kEarlyLog);
    EXPECT_NE(early.find(std::string("state of another process <") + std::to_string(kFakePid) +
                         "> (tilmon) : " + c.state),
              std::string::npos)
        << early;
  } else {
    // It started and stopped only for want of a driver.
    EXPECT_EQ(r.exit_code, kNoDriverExit);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(Log().find("started------>>"), std::string::npos);
    EXPECT_NE(Log().find("error openning file: /dev/msensor<reason> "), std::string::npos);
    EXPECT_NE(Log().find("fail to init channels"), std::string::npos);
    // 0 if the file starts with a digit; an empty file gives npos.
    EXPECT_EQ(box_.ReadFile(kPidFile).substr(0, 1).find_first_of("0123456789"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TilmonInstances,
    ::testing::Values(InstanceCase{"NoPidFile", false, '\0', false, false},
                      InstanceCase{"NoSuchProcess", true, '\0', false, false},
                      InstanceCase{"Zombie", true, 'Z', true, false},
                      InstanceCase{"Dead", true, 'X', true, false},
                      InstanceCase{"Idle", true, 'I', true, false},
                      InstanceCase{"OtherExecutable", true, 'S', false, false},
                      InstanceCase{"Running", true, 'R', true, true},
                      InstanceCase{"Sleeping", true, 'S', true, true},
                      InstanceCase{"DiskWait", true, 'D', true, true},
                      InstanceCase{"Stopped", true, 'T', true, true},
                      InstanceCase{"Paging", true, 'W', true, true}),
    [](const ::testing::TestParamInfo<InstanceCase>& info) { return info.param.name; });

// The pid is alive while the daemon runs but belongs to this test program, so a live process alone
// must not block the start.
TEST_F(Tilmon, PidFileNamingAnotherLiveProgramLetsItStart) {
  box_.WriteFile(kPidFile, std::to_string(getpid()) + "\n");  // this test program
  RunResult r = box_.Run(TILMON_BIN, {}, kWait);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, kNoDriverExit);
  EXPECT_NE(Log().find("started------>>"), std::string::npos);
}

TEST_F(Tilmon, PidFileNamingItsOwnPidLetsItStart) {
  // The shell's redirection does not create directories. exec keeps the process id, so the daemon
  // reads its own pid and must not take itself for another instance.
  box_.MakeDir("/data/misc/sensor");
  // The shell writes its pid and becomes the daemon with that pid.
  RunResult r = box_.Run(
      "/bin/sh", {"-c", "echo $$ > \"$DEVICE_ROOT/data/misc/sensor/.id\" && exec \"$0\"", TILMON_BIN},
      kWait);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, kNoDriverExit);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(Log().find("started------>>"), std::string::npos);
}

// --- storage ------------------------------------------------------------------

TEST_F(Tilmon, StorageIsPrivateAndAPlainFileIsReplaced) {
  box_.WriteFile("/data/misc/sensor", "in the way", 0666);
  RunResult r = box_.Run(TILMON_BIN, {}, kWait);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, kNoDriverExit);
  struct stat st;
  ASSERT_EQ(lstat(box_.Path("/data/misc/sensor").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  for (const char* f : {kPidFile, kLog, kFaultReport}) {
    ASSERT_EQ(lstat(box_.Path(f).c_str(), &st), 0) << f;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << f;
  }
  std::string pid = box_.ReadFile(kPidFile);
  // Built from a std::string, because a C string would end at the NUL. The pattern makes the NUL
  // optional; the check of the last character then requires it.
  EXPECT_TRUE(std::regex_match(pid, std::regex(std::string(R"(\d+\n)") + '\0' + "?")))
      << "[" << pid << "]";
  EXPECT_EQ(pid.back(), '\0');
  EXPECT_FALSE(box_.Exists(kEarlyLog)) << "the early log is dropped";
}

TEST_F(Tilmon, PlantedLinksAreNotWrittenThrough) {
  box_.WriteFile("/victim", "keep", 0644);
  box_.MakeDir("/elsewhere");
  // Set regardless of the umask, so that the mode check at the end notices a change made through
  // the link.
  chmod(box_.Path("/elsewhere").c_str(), 0755);
  ASSERT_EQ(symlink(box_.Path("/victim").c_str(), box_.Path(kEarlyLog).c_str()), 0);
  ASSERT_EQ(symlink(box_.Path("/elsewhere").c_str(), box_.Path("/data/misc/sensor").c_str()), 0);
  RunResult r = box_.Run(TILMON_BIN, {}, kWait);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, kNoDriverExit);
  EXPECT_EQ(box_.ReadFile("/victim"), "keep");
  struct stat st;
  ASSERT_EQ(lstat(box_.Path("/data/misc/sensor").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the link is replaced by a directory";
  ASSERT_EQ(stat(box_.Path("/elsewhere").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(box_.Exists("/elsewhere/.id"));
  EXPECT_NE(Log().find("started------>>"), std::string::npos);
}

// --- log ----------------------------------------------------------------------

TEST_F(Tilmon, LogLinesFollowTheFormat) {
  StartSim({"wait_request", "fail oflag EIO", "oflag 1", "wait_request", "mflag 1", "mdelay 60"});
  StartDaemon();
  ASSERT_TRUE(WaitLog("new interval for sensor MAGNETIC is 50, request: 60"));
  std::string log = Log();
  ASSERT_EQ(log.substr(0, 2), "\n[") << "every line starts a new line";
  // Groups: tick, level letter, level tag, module, function, number, message. Letter and tag are
  // redundant and must agree.
  std::regex line(R"(^\[(\d+)\]\[([IWE])\](VL_INFO|VL_WARN|VL_ERR)<(\w+)><(\w+)><(\d+)>(.*)$)");
  const std::map<std::string, std::string> tag = {{"I", "VL_INFO"}, {"W", "VL_WARN"}, {"E", "VL_ERR"}};
  // A module that begins to log in this run must be added here, or its lines fail the test.
  const std::vector<std::string> modules = {
      "main", "init", "trace", "sensor_cfg", "event_handler", "util_misc", "util_time",
      "util_sysfs", "channel_cntl", "channel_fusion", "sensor_provider", "hw_cntl", "hw_cntl_a",
      "hw_cntl_m", "algo_init_vlt", "algo_adapter_vlt"};
  // Earlier ticks have another origin, so order and size are checked from the line after the one
  // that reports time_init.
  bool after_time_init = false;
  uint32_t last_tick = 0;
  int records = 0;
  std::map<std::string, int> levels;
  for (const std::string& l : Lines(log)) {
    if (l.empty()) continue;  // a message's own blank lines
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    ++records;
    EXPECT_EQ(tag.at(m[2]), m[3]) << l;
    EXPECT_NE(std::find(modules.begin(), modules.end(), m[4].str()), modules.end()) << l;
    ++levels[m[2]];
    uint32_t tick = static_cast<uint32_t>(std::stoul(m[1]));
    if (after_time_init) {
      EXPECT_GE(tick, last_tick) << l;
      EXPECT_LT(tick, 60000u) << "ticks count from time_init: " << l;
      last_tick = tick;
    }
    if (l.find("cp init rslt: 0 tick start: ") != std::string::npos) {
      after_time_init = true;
      EXPECT_EQ(m[4], "util_time");
      EXPECT_EQ(m[5], "time_init");
    }
  }
  EXPECT_TRUE(after_time_init);
  EXPECT_GT(records, 15);
  EXPECT_GT(levels["E"], 0);
  EXPECT_NE(log.find("[E]VL_ERR<channel_cntl><read_cmd_from_driver><"), std::string::npos);
  EXPECT_NE(log.find(">fail to get OFLAG from kxm driver<reason> Input/output error"),
            std::string::npos);
  EXPECT_NE(log.find(">daemon_ver: 3000133(H) desc: 2013-01-14,03:01:18 info: \n\n"),
            std::string::npos);
}

// --- commands and channels ------------------------------------------------------

TEST_F(Tilmon, DriverFlagsAndDelaysBecomeChannelCommands) {
  // wait_request holds the script until the daemon asks again, so each change gets a pass of its
  // own.
  StartSim({"wait_request", "mflag 1; mdelay 5",
            "wait_request", "mdelay 10000",
            "wait_request", "oflag 1; odelay 60",
            "wait_request", "mflag 1",
            "wait_request", "mflag 0",
            "wait_request", "event 2"});
  RunningProgram& daemon = StartDaemon();
  // MAGNETIC goes on, on again, off, and off again in the pass that event 2 starts. The seventh
  // wait shows that all six changes have been handled.
  ASSERT_TRUE(WaitLog("channel:MAGNETIC ", 4));
  ASSERT_TRUE(WaitRequests("event wait", 7));
  std::string log = Log();

  // Enable before interval within one pass.
  size_t enable = log.find("command to MAGNETIC, cmd: 1 value: 1");
  size_t interval = log.find("command to MAGNETIC, cmd: 2 value: 5");
  ASSERT_NE(enable, std::string::npos);
  ASSERT_NE(interval, std::string::npos);
  EXPECT_LT(enable, interval);
  // Bounds come before the choice of a rate: 5 becomes a request of 50, 10000 one of 200, while 60
  // stays the request and runs at 50. prev_state lags by one change, hence prev_state:0 beside 1
  // ---> 1.
  for (const char* expected : {
           "new interval for sensor MAGNETIC is 50, request: 50",
           "new interval for sensor MAGNETIC is 200, request: 200",
           "command to ORIENTATION, cmd: 1 value: 1",
           "new interval for sensor ORIENTATION is 50, request: 60",
           "channel:MAGNETIC prev_state:0 state: 0 ---> 1 reason: 0",
           "channel:MAGNETIC prev_state:0 state: 1 ---> 1 reason: 0",
           "channel:MAGNETIC prev_state:1 state: 1 ---> 0 reason: 0",
           "channel:MAGNETIC prev_state:1 state: 0 ---> 0 reason: 0",
       }) {
    EXPECT_NE(log.find(expected), std::string::npos) << expected;
  }
  // Neither enabling the enabled channel nor ORIENTATION took a second
  // magnetometer reference.
  EXPECT_EQ(Count(log, "ref count for hw kxmag1: 1"), 1);
  EXPECT_EQ(Count(log, "ref count for hw kxmag1: 2"), 0);
  EXPECT_EQ(Count(log, "ref count for hw kxacc1: 1"), 1);
  EXPECT_EQ(Count(log, "command to ACCELERATION"), 0);

  daemon.Signal(SIGUSR1);
  ASSERT_TRUE(WaitLog("dump of h/w info..."));
  // The header can be visible before the lines below it, so wait for the third "ref: " before
  // parsing.
  ASSERT_TRUE(WaitLog("ref: ", 3));
  auto dump = LastChannelDump();
  struct Want {
    const char* name;
    const char* state;
    const char* interval;
  } wants[] = {{"ACCELERATION", "0", "200"}, {"MAGNETIC", "0", "200"}, {"ORIENTATION", "1", "50"}};
  for (const Want& w : wants) {
    EXPECT_EQ(dump[w.name]["state"], w.state) << w.name;
    EXPECT_EQ(dump[w.name]["interval"], w.interval) << w.name;
  }
  EXPECT_TRUE(daemon.Running());
}

struct DroppedPassCase {
  const char* name;
  std::string steps;       // the failing pass
  std::string failure;     // its log line
  std::vector<std::string> absent;
};

void PrintTo(const DroppedPassCase& c, std::ostream* os) { *os << c.name; }

class TilmonDroppedPass : public Tilmon, public ::testing::WithParamInterface<DroppedPassCase> {};

TEST_P(TilmonDroppedPass, FailedRequestDropsEveryCommandOfThePass) {
  // Commands are issued once all reads of a pass have succeeded: in OflagAfterMflag the MFLAG read
  // works, yet MAGNETIC gets no command. The log is judged after a later pass, so a late command
  // would show up too.
  const DroppedPassCase& c = GetParam();
  StartSim({"wait_request", c.steps, "wait_request", "odelay 100"});
  StartDaemon();
  // The pass after the failed one still works.
  ASSERT_TRUE(WaitLog("command to ORIENTATION, cmd: 2 value: 100"));
  std::string log = Log();
  EXPECT_NE(log.find(c.failure + "<reason> Input/output error"), std::string::npos) << log;
  for (const std::string& a : c.absent) EXPECT_EQ(log.find(a), std::string::npos) << a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TilmonDroppedPass,
    ::testing::Values(
        DroppedPassCase{"Mflag", "fail mflag EIO; mflag 1; oflag 1",
                        "fail to get MFLAG from kxm driver",
                        {"command to MAGNETIC", "command to ORIENTATION, cmd: 1"}},
        DroppedPassCase{"OflagAfterMflag", "fail oflag EIO; mflag 1; oflag 1",
                        "fail to get OFLAG from kxm driver",
                        {"command to MAGNETIC", "command to ORIENTATION, cmd: 1"}},
        DroppedPassCase{"MagneticDelay", "fail delay EIO; mflag 1; mdelay 60",
                        "fail to get magnetic sensor delay from kxm driver",
                        {"command to MAGNETIC"}},
        DroppedPassCase{"OrientationDelay", "fail delay EIO; oflag 1; odelay 60",
                        "fail to get orientation delay from kxm driver",
                        {"command to ORIENTATION, cmd: 1", "value: 60"}}),
    [](const ::testing::TestParamInfo<DroppedPassCase>& info) { return info.param.name; });

TEST_F(Tilmon, FailingDriverIsPacedAndLoggedAtABoundedRate) {
  // A count of 0 keeps the failure up until clear_fail, which here waits for /go.
  StartSim({"fail event EIO 0", "wait_file /go", "clear_fail", "wait_request", "mflag 1"});
  StartDaemon();
  ASSERT_TRUE(WaitLog("fail to get event flag from kxm driver<reason> Input/output error"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Counted before /go is written, while the driver still fails; 5 is EIO. Without a pause the
  // loop would go far beyond 40 requests in 1.5 s.
  int failed = Count(Requests(), "event error 5");
  int logged = Count(Log(), "fail to get event flag from kxm driver");
  box_.WriteFile("/go", "");
  EXPECT_GE(failed, 3) << "the loop keeps asking";
  EXPECT_LE(failed, 40) << "but pauses after a failed pass";
  EXPECT_LE(logged, 4) << "and logs repeats about once a second";
  ASSERT_TRUE(WaitLog("command to MAGNETIC, cmd: 1 value: 1"));
  EXPECT_NE(Log().find("failed passes not logged"), std::string::npos);
}

TEST_F(Tilmon, RefusedRecordsAreLoggedAtABoundedRateAndThePaceDrops) {
  StartSim({"field 50 55; fail data EIO 0", "wait_request", "mflag 1; oflag 1; mdelay 50; odelay 50",
            "wait_file /go", "clear_fail"});
  StartDaemon();
  ASSERT_TRUE(WaitLog("fail to send sensor data to kxm driver<reason> Input/output error"));
  const std::string what = "fail to send sensor data";
  const size_t log_before = Log().size();
  const int lines_before = Count(Log(), what);
  const int refused_before = Count(Requests(), "data error 5");
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // The time that really passed, since sleep_for may overrun. For 3 s the bounds are 75 refused
  // records, 5 log lines and 2000 bytes.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int refused = Count(Requests(), "data error 5") - refused_before;
  const int lines = Count(Log(), what) - lines_before;
  const size_t grown = Log().size() - log_before;
  EXPECT_GE(refused, 3) << "the provider keeps trying";
  // Both outputs at 50 ms would send 40 records a second.
  EXPECT_LE(refused, 25 * seconds) << "after a cycle of refused records the next waits";
  EXPECT_LE(lines, seconds + 2) << "repeats are logged about once a second";
  EXPECT_LE(grown, 400 * (seconds + 2)) << "bytes of log";
  ASSERT_TRUE(WaitLog("failed sends not logged"));
  // Once the driver takes records again, they flow.
  box_.WriteFile("/go", "");
  ASSERT_TRUE(WaitRecordsUntil(2, 0));
  ASSERT_TRUE(WaitRecordsUntil(3, 0));
}

// --- signals ------------------------------------------------------------------

TEST_F(Tilmon, Usr1DumpsTheStateAndTheDaemonGoesOn) {
  StartSim({"wait_request", "wait_file /go", "mflag 1"});
  RunningProgram& daemon = StartDaemon();
  // The signal has to meet the daemon inside its event request, as the test is about that request
  // being taken up again.
  ASSERT_TRUE(WaitRequests("event wait"));
  daemon.Signal(SIGUSR1);
  ASSERT_TRUE(WaitLog("dump of h/w info..."));
  ASSERT_TRUE(WaitLog("ref: ", 3));
  std::string log = Log();
  // Searching from the handler's line matters, because the log has version lines from start-up as
  // well.
  size_t at = log.find("<event_handler><sighandler_generic><");
  ASSERT_NE(at, std::string::npos);
  size_t pos = at;
  // Moving pos forward checks the order of the parts too.
  for (const char* part : {"daemon_ver: ", "algo_ver: ", "sensor provider dump...",
                           "name: SP_FUSION", "client_num: 3", "channel cntl dump...",
                           "name: ACCELERATION", "name: MAGNETIC", "name: ORIENTATION",
                           "dump of h/w info...", "name: kxacc1", "name: kxmag1"}) {
    size_t next = log.find(part, pos);
    ASSERT_NE(next, std::string::npos) << part;
    pos = next;
  }
  EXPECT_TRUE(daemon.Running());
  EXPECT_EQ(box_.ReadFile(kFaultReport), "");
  // The interrupted request is taken up again: a later change still arrives.
  box_.WriteFile("/go", "");
  ASSERT_TRUE(WaitLog("command to MAGNETIC, cmd: 1 value: 1"));
  EXPECT_TRUE(daemon.Running());
}

// Takes the index of a report's first line, so reports appended to one file can be checked in
// turn. The parts fill 99 lines: 7 leading ones, 27 numbered values, 64 stack words from index 34,
// and the time at 98.
void ExpectFaultReport(const std::vector<std::string>& lines, size_t first, int signo) {
  ASSERT_GE(lines.size(), first + 99);
  EXPECT_EQ(lines[first + 0], "signo: " + std::to_string(signo));
  EXPECT_EQ(lines[first + 1], "errno: 0");
  EXPECT_EQ(lines[first + 2], "code: 0");  // sent with kill
  EXPECT_EQ(lines[first + 3].rfind("addr: ", 0), 0u);
  EXPECT_EQ(lines[first + 4], "total count: 27");
  EXPECT_EQ(lines[first + 5], "3 21 1");
  EXPECT_EQ(lines[first + 6], "8 20 104");
  for (int i = 0; i < 27; ++i) {
    EXPECT_TRUE(std::regex_match(lines[first + 7 + i],
                                 std::regex(std::to_string(i) + ": [0-9a-f]{8}")))
        << lines[first + 7 + i];
  }
  // Eight question marks stand in for a word that could not be read.
  std::regex stack_line(R"(([0-9a-f]{8,}): ([0-9a-f]{8}|\?{8}))");
  unsigned long prev = 0;
  int readable = 0;
  for (int i = 0; i < 64; ++i) {
    const std::string& l = lines[first + 34 + i];
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, stack_line)) << l;
    unsigned long addr = std::stoul(m[1], nullptr, 16);
    if (i > 0) {
      // Words are four bytes apart with no gaps, unreadable ones included.
      EXPECT_EQ(addr, prev + 4) << l;
    }
    prev = addr;
    readable += m[2] != "????????";
  }
  // A report of question marks alone would fit the format, so at least one real word is required.
  EXPECT_GT(readable, 0);
  EXPECT_TRUE(std::regex_match(lines[first + 98],
                               std::regex(R"(time: \d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")))
      << lines[first + 98];
}

class TilmonFatalSignal : public Tilmon, public ::testing::WithParamInterface<int> {};

TEST_P(TilmonFatalSignal, WritesTheFaultReportAndSwitchesEveryChannelOff) {
  const int signo = GetParam();
  StartSim({"wait_request", "mflag 1"});
  RunningProgram& daemon = StartDaemon();
  ASSERT_TRUE(WaitLog("command to MAGNETIC, cmd: 1 value: 1"));
  // MAGNETIC is on and the daemon waits for the next event, so the dump must show state 1.
  ASSERT_TRUE(WaitRequests("event wait", 2));
  daemon.Signal(signo);
  RunResult r = daemon.Wait(kWait);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, kFaultExit);

  std::vector<std::string> report = Lines(box_.ReadFile(kFaultReport));
  EXPECT_EQ(report.size(), 99u);
  ExpectFaultReport(report, 0, signo);

  // The state dump shows MAGNETIC on, then every channel is switched off.
  auto dump = LastChannelDump();
  EXPECT_EQ(dump["MAGNETIC"]["state"], "1");
  std::string log = Log();
  // The disabled lines must follow the dump; a dump made after switching off could not show
  // MAGNETIC on.
  size_t dumped = log.rfind("dump of h/w info...");
  ASSERT_NE(dumped, std::string::npos);
  for (const char* ch : {"ACCELERATION", "MAGNETIC", "ORIENTATION"}) {
    EXPECT_NE(log.find(std::string("channel: ") + ch + " disabled", dumped), std::string::npos) << ch;
  }
}

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  switch (info.param) {
    case SIGSEGV: return "SEGV";
    case SIGTERM: return "TERM";
    case SIGHUP: return "HUP";
    case SIGPIPE: return "PIPE";
    case SIGINT: return "INT";
    case SIGABRT: return "ABRT";
    default: return "SIG" + std::to_string(info.param);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, TilmonFatalSignal,
                         ::testing::Values(SIGSEGV, SIGTERM, SIGHUP, SIGPIPE, SIGINT, SIGABRT),
                         SignalName);

TEST_F(Tilmon, FaultReportsAccumulateAcrossStarts) {
  // One simulator serves both daemons and its request log keeps growing, hence round + 1 waits.
  // Waiting for the exit matters: a daemon still alive would make the next start refuse.
  StartSim({});
  for (int round = 0; round < 2; ++round) {
    RunningProgram& daemon = StartDaemon();
    ASSERT_TRUE(WaitRequests("event wait", round + 1));
    daemon.Signal(SIGSEGV);
    RunResult r = daemon.Wait(kWait);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, kFaultExit);
  }
  std::vector<std::string> report = Lines(box_.ReadFile(kFaultReport));
  // Appended, not overwritten: twice 99 lines.
  ASSERT_EQ(report.size(), 198u);
  ExpectFaultReport(report, 0, SIGSEGV);
  ExpectFaultReport(report, 99, SIGSEGV);
}

TEST_F(Tilmon, Usr2AndContAreIgnored) {
  StartSim({"wait_request", "wait_file /go", "mflag 1"});
  RunningProgram& daemon = StartDaemon();
  ASSERT_TRUE(WaitRequests("event wait"));
  daemon.Signal(SIGUSR2);
  // Wait for this line before the next signal, so that the count of two stands for both.
  ASSERT_TRUE(WaitLog("<event_handler><sighandler_generic><"));
  daemon.Signal(SIGCONT);
  ASSERT_TRUE(WaitLog("<event_handler><sighandler_generic><", 2));
  box_.WriteFile("/go", "");
  ASSERT_TRUE(WaitLog("command to MAGNETIC, cmd: 1 value: 1"));
  EXPECT_TRUE(daemon.Running());
  EXPECT_EQ(Log().find("channel cntl dump..."), std::string::npos);
  EXPECT_EQ(box_.ReadFile(kFaultReport), "");
}


// --- sensing ------------------------------------------------------------------

void ExpectNoAccelerationRecord(const std::vector<Record>& records) {
  for (const Record& r : records) {
    EXPECT_TRUE(r.type == 2 || r.type == 3) << "type " << r.type << " at t=" << r.t;
  }
}

// The magnetic records of [from, to): their mean spacing and the largest
// distance of a record from the true field, in microtesla.
struct MagneticRun {
  int count = 0;
  // Stays 0 with fewer than two records, and worst_ut with none, so callers check the count as
  // well.
  double spacing_ms = 0;
  double worst_ut = 0;
};

// `offset` is a field (microtesla) that the records are expected to carry
// on top of the true field.
MagneticRun CheckMagnetic(const std::vector<Record>& records, const std::vector<Truth>& truth,
                          uint32_t from, uint32_t to, const double* offset = nullptr) {
  // from is included and to is not. Each record is compared with the truth at its own time, so the
  // field may change within the window.
  MagneticRun run;
  uint32_t first = 0, last = 0;
  for (const Record& r : records) {
    if (r.type != 2 || r.t < from || r.t >= to) continue;
    if (run.count == 0) first = r.t;
    last = r.t;
    ++run.count;
    Truth x = TruthAt(truth, r.t);
    double d[3] = {r.x / 4.0 - x.bx, r.y / 4.0 - x.by, r.z / 4.0 - x.bz};
    if (offset != nullptr) {
      for (int i = 0; i < 3; ++i) d[i] -= offset[i];
    }
    for (double v : d) run.worst_ut = std::max(run.worst_ut, std::fabs(v));
  }
  // n records have n - 1 gaps: six from 1000 to 2000 give 200 ms.
  if (run.count > 1) run.spacing_ms = static_cast<double>(last - first) / (run.count - 1);
  return run;
}

TEST_F(Tilmon, MagneticRecordsFollowTheDelayWithTheSimulatedField) {
  // The fixed seed repeats the noise from run to run. The 3 s sleep leaves about 2 s at the slow
  // rate once the first second is dropped.
  StartSim({"field 48 60; noise 2 0.25; seed 5; pose 70 0 0 0", "wait_request",
            "mflag 1; mdelay 200", "sleep 3000", "mdelay 60"});
  StartDaemon();
  ASSERT_TRUE(WaitLog("new interval for sensor MAGNETIC is 200, request: 200"));
  ASSERT_TRUE(WaitLog("new interval for sensor MAGNETIC is 50, request: 60"));
  // Taken from the simulator's clock, like the records' stamps, so the windows do not depend on
  // how long the daemon took to start.
  uint32_t enabled = RequestTime(Requests(), "mflag 1");
  uint32_t faster = RequestTime(Requests(), "delay 60");
  ASSERT_GT(faster, enabled);
  // A record at the end of the last window means that the window is complete.
  ASSERT_TRUE(WaitRecordsUntil(2, faster + 3000));

  std::vector<Record> records = Records();
  std::vector<Truth> truth = TruthLog();
  // The filters settle within the first second. A loaded machine wakes the
  // provider late and so stretches the spacing (never shortens it): the
  // bounds tell 200 from 100 and 100 from 50 and allow half again.
  MagneticRun slow = CheckMagnetic(records, truth, enabled + 1000, faster);
  EXPECT_GE(slow.count, 5);
  EXPECT_GE(slow.spacing_ms, 180);
  EXPECT_LE(slow.spacing_ms, 300);
  EXPECT_LT(slow.worst_ut, 1.0);
  // 60 ms gives 50 ms, but the magnetometer runs at 100 ms: so do the records.
  MagneticRun fast = CheckMagnetic(records, truth, faster + 500, faster + 3000);
  EXPECT_GE(fast.count, 12);
  EXPECT_GE(fast.spacing_ms, 90);
  EXPECT_LE(fast.spacing_ms, 150);
  EXPECT_LT(fast.worst_ut, 1.0);
  ExpectNoAccelerationRecord(records);
  EXPECT_NE(Log().find("ref count for hw kxmag1: 1"), std::string::npos);
  EXPECT_EQ(Log().find("ref count for hw kxacc1: 1"), std::string::npos)
      << "MAGNETIC does not need the accelerometer";
}

// Turns the device through many orientations so that both calibrations get
// distinct samples, then lays it flat facing 30 degrees.
std::vector<std::string> CalibrationDance() {
  // Eighteen tilted poses, each an 800 ms turn and a 200 ms rest, then the turn to level: nearly
  // 19 s. The last has no sleep, so the caller sets how long it is held.
  return {"pose 90 50 0 800; sleep 200",     "pose 180 -50 30 800; sleep 200",
          "pose 270 0 70 800; sleep 200",    "pose 45 70 -40 800; sleep 200",
          "pose 135 -30 -70 800; sleep 200", "pose 225 40 60 800; sleep 200",
          "pose 315 -60 20 800; sleep 200",  "pose 0 20 -50 800; sleep 200",
          "pose 90 -40 40 800; sleep 200",   "pose 200 60 10 800; sleep 200",
          "pose 300 -20 -60 800; sleep 200", "pose 20 -70 0 800; sleep 200",
          "pose 110 30 80 800; sleep 200",   "pose 250 -10 -80 800; sleep 200",
          "pose 160 80 20 800; sleep 200",   "pose 340 10 50 800; sleep 200",
          "pose 70 -60 -30 800; sleep 200",  "pose 230 20 -20 800; sleep 200",
          "pose 30 0 0 800"};
}

// Must match the hardiron step of the test below.
constexpr double kHardIron[3] = {12, -9, 7};  // microtesla

TEST_F(Tilmon, OrientationFollowsAFlatTurnAndTheCalibrationSurvivesARestart) {
  // After dance and holds, oflag 0 makes the daemon save its profile. The script then waits for
  // /restarted, so the second daemon meets the same simulated device.
  std::vector<std::string> steps = {"field 50 55; hardiron 12 -9 7; noise 4 0.3; seed 3",
                                    "wait_request", "oflag 1; odelay 200"};
  for (const std::string& s : CalibrationDance()) steps.push_back(s);
  // Held flat: 30, then 120, then 250 degrees, three seconds at each.
  for (const char* s : {"sleep 3000", "pose 120 0 0 2000", "sleep 3000", "pose 250 0 0 2000",
                        "sleep 3000", "oflag 0", "wait_file /restarted", "wait_request",
                        "pose 200 0 0 0; mflag 1; mdelay 100"}) {
    steps.push_back(s);
  }
  StartSim(steps);
  // The script needs about 32 s to reach oflag 0, more than kWait allows.
  RunningProgram& first = StartDaemon();
  // Released after the profiles are saved.
  ASSERT_TRUE(WaitLog("ref count for hw kxmag1: 0", 1, std::chrono::seconds(60)));
  std::vector<Record> records = Records();
  std::vector<Truth> truth = TruthLog();

  // The last three poses were held from the end of each turn: compare the
  // records from 1.5 s after the turn ended to the next turn.
  uint32_t flat = 0;
  // Finds the end of the dance: the first level line at heading 30 after the opening five seconds.
  // The bound of 0.01 shuts out the approach.
  for (const Truth& x : truth) {
    if (flat == 0 && std::fabs(AngleDiff(x.heading, 30)) < 0.01 && std::fabs(x.pitch) < 0.01 &&
        std::fabs(x.roll) < 0.01 && x.t > 5000) {
      flat = x.t;
    }
  }
  ASSERT_GT(flat, 0u);
  // Holds last 3 s and turns 2 s, so holds begin at flat, flat + 5000 and flat + 10000. Skipping
  // 1500 ms of each lets the filters settle.
  struct Hold {
    uint32_t from, to;
    double heading;
  } holds[] = {{flat + 1500, flat + 3000, 30},
               {flat + 5000 + 1500, flat + 8000, 120},
               {flat + 10000 + 1500, flat + 13000, 250}};
  for (const Hold& h : holds) {
    int n = 0;
    for (const Record& r : records) {
      if (r.type != 3 || r.t < h.from || r.t >= h.to) continue;
      ++n;
      double azimuth = r.x / 71.0;
      // Compared with the script and then with the truth log, so a script that ran late is
      // noticed.
      EXPECT_LT(std::fabs(AngleDiff(azimuth, h.heading)), 2.0) << "t=" << r.t << " " << azimuth;
      EXPECT_LT(std::fabs(AngleDiff(azimuth, TruthAt(truth, r.t).heading)), 2.0);
      EXPECT_LT(std::fabs(r.y / 71.0), 2.0) << "pitch";
      EXPECT_LT(std::fabs(r.z / 71.0), 2.0) << "roll";
      EXPECT_EQ(r.status, 3) << "settled calibration";
    }
    EXPECT_GE(n, 4) << h.heading;  // one record every 200 ms, fewer when the machine is loaded
  }
  ExpectNoAccelerationRecord(records);

  // Switching off wrote the magnetometer profile: the hard-iron offset in
  // 1/4 microtesla, within 4 microtesla (a loaded machine gives the
  // calibration fewer distinct samples of the turns).
  std::string profile = box_.ReadFile("/data/misc/sensor/profile_calib_m");
  // Three header bytes, the third (10) being the number of bytes after them, then three two-byte
  // offsets, low byte first.
  ASSERT_EQ(profile.size(), 13u);
  EXPECT_EQ(profile.substr(0, 3), std::string("m2\x0a"));
  double residual[3];  // hard iron left in the field, microtesla
  for (int i = 0; i < 3; ++i) {
    // The uint8_t casts keep a negative char from spreading its sign over the high byte. -9 uT is
    // -36 quarters, bytes 0xDC 0xFF, joined to 0xFFDC, which is -36 as an int16_t.
    int16_t v = static_cast<int16_t>(static_cast<uint8_t>(profile[3 + 2 * i]) |
                                     (static_cast<uint8_t>(profile[4 + 2 * i]) << 8));
    EXPECT_NEAR(v, kHardIron[i] * 4, 16) << "axis " << i;
    // What calibration missed: a stored 46 is 11.5 of 12 uT, which leaves 0.5 in the records.
    // Passing it to CheckMagnetic tests that the second daemon applies the saved values.
    residual[i] = kHardIron[i] - v / 4.0;
  }
  EXPECT_EQ(profile[11], 3);
  EXPECT_EQ(box_.ReadFile("/data/misc/sensor/profile_calib_a").substr(0, 3), std::string("a2\x0a"));

  // A new daemon takes the profile up: the field is right from the start.
  first.Kill();
  // Otherwise the waits below would match the first daemon's lines.
  box_.Remove(kLog);
  RunningProgram& second = StartDaemon();
  ASSERT_TRUE(WaitLog("started------>>"));
  box_.WriteFile("/restarted", "");
  ASSERT_TRUE(WaitLog("profile of m applied"));
  ASSERT_TRUE(WaitLog("command to MAGNETIC, cmd: 2 value: 100"));
  // The first daemon got no mflag step, so the first match belongs to the second.
  uint32_t enabled = RequestTime(Requests(), "mflag 1");
  ASSERT_TRUE(WaitRecordsUntil(2, enabled + 2500));
  MagneticRun run = CheckMagnetic(Records(), TruthLog(), enabled + 1000, enabled + 2500, residual);
  EXPECT_GE(run.count, 8);  // one every 100 ms, fewer when the machine is loaded
  EXPECT_LT(run.worst_ut, 1.0) << "the saved hard-iron offset is removed";
  ExpectNoAccelerationRecord(Records());
  EXPECT_TRUE(second.Running());
}

struct PlacementCase {
  const char* name;
  const char* axis_file;  // nullptr: none
  bool placed;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class TilmonPlacement : public Tilmon, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(TilmonPlacement, AxisFileSelectsThePlacementsOfTheChips) {
  // The chips are turned in both cases and just the file differs. Right values with it and wrong
  // ones without it show that its placements are applied.
  const PlacementCase& c = GetParam();
  if (c.axis_file != nullptr) box_.WriteFile("/system/etc/sensor/tilmon_cfg_axis", c.axis_file);
  // The chips are mounted turned (placements 3 and 5); the device is tilted.
  StartSim({"place 3 5; field 50 55; noise 2 0.2; pose 40 25 0 0", "wait_request",
            "mflag 1; oflag 1"});
  StartDaemon();
  ASSERT_TRUE(WaitLog("command to ORIENTATION, cmd: 1 value: 1"));
  uint32_t enabled = RequestTime(Requests(), "oflag 1");
  ASSERT_TRUE(WaitRecordsUntil(3, enabled + 2500));
  std::vector<Record> records = Records();
  MagneticRun run = CheckMagnetic(records, TruthLog(), enabled + 1500, enabled + 2500);
  ASSERT_GE(run.count, 2);  // one every 200 ms, fewer when the machine is loaded
  // Means of absolute values, so that swings to either side do not cancel.
  double pitch = 0, roll = 0;
  int n = 0;
  for (const Record& r : records) {
    if (r.type != 3 || r.t < enabled + 1500) continue;
    pitch += std::fabs(r.y / 71.0);
    roll += std::fabs(r.z / 71.0);
    ++n;
  }
  ASSERT_GT(n, 0);
  pitch /= n;
  roll /= n;
  // The pose has pitch 25 and roll 0; without placements the turned chips show up as a false roll
  // above 20 degrees.
  if (c.placed) {
    EXPECT_NE(Log().find("g_place_a: 3"), std::string::npos);
    EXPECT_NE(Log().find("g_place_m: 5"), std::string::npos);
    EXPECT_LT(run.worst_ut, 1.5);
    EXPECT_NEAR(pitch, 25, 2);
    EXPECT_LT(roll, 2);
  } else {
    EXPECT_GT(run.worst_ut, 10) << "the axes are the chips' own";
    EXPECT_GT(roll, 20);
  }
  ExpectNoAccelerationRecord(records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TilmonPlacement,
    ::testing::Values(PlacementCase{"CrLfLines", "place_a=3\r\nplace_m=5\r\n", true},
                      PlacementCase{"NoFile", nullptr, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(Tilmon, DamagedProfileIsRefusedAndRewrittenAtTheNextStart) {
  StartSim({});
  RunningProgram& first = StartDaemon();
  // The profiles exist by then. Killing the daemon first keeps it from writing over the altered
  // file.
  ASSERT_TRUE(WaitLog("all available threads are ready now"));
  first.Kill();
  std::string profile = box_.ReadFile("/data/misc/sensor/profile_calib_m");
  ASSERT_EQ(profile.size(), 13u) << "written at set-up";
  // Byte 2 holds the size; 9 disagrees with the ten bytes that follow it.
  profile[2] = 9;
  box_.WriteFile("/data/misc/sensor/profile_calib_m", profile, 0600);
  box_.Remove(kLog);
  StartDaemon();
  ASSERT_TRUE(WaitLog("all available threads are ready now"));
  EXPECT_NE(Log().find("invalid size in file: /data/misc/sensor/profile_calib_m"), std::string::npos);
  EXPECT_EQ(Log().find("profile of m applied"), std::string::npos);
  // The files are judged separately: a refused m does not keep a from being applied.
  EXPECT_NE(Log().find("profile of a applied"), std::string::npos);
  EXPECT_EQ(box_.ReadFile("/data/misc/sensor/profile_calib_m")[2], 10);
}

}  // namespace

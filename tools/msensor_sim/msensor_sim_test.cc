// The driver layer (platform/msensor) against the driver simulator.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_root.h"
#include "platform/msensor.h"
#include "platform/testing/device_sandbox.h"

namespace {

using testing_support::DeviceSandbox;
using testing_support::RunningProgram;
using testing_support::ScopedDeviceRoot;

// A final newline adds no empty element, and empty text gives an empty vector, so the size can be
// compared with the number of log lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Drops the "t=N " stamp of a simulator log line.
std::string Unstamped(const std::string& line) {
  size_t sp = line.find(' ');
  return sp == std::string::npos ? line : line.substr(sp + 1);
}

// Runs one simulator in its own device tree. The member order matters: env_ is built from
// box_.root(), and destruction in reverse order ends sim_ before env_ and box_ go. The destructor
// body runs before that, so the node is closed first.
class MsensorSimTest : public ::testing::Test {
 protected:
  MsensorSimTest() : env_(box_.root()) {}
  ~MsensorSimTest() override {
    if (fd_ >= 0) platform::MsensorClose(fd_);
  }

  // Starts the simulator with the steps and opens the node.
  void Start(const std::vector<std::string>& steps) {
    // The simulator creates the node some time after it starts, so opening without the wait could
    // fail with ENOENT.
    sim_.emplace_back(box_.Start(MSENSOR_SIM_BIN, steps));
    ASSERT_TRUE(DeviceSandbox::WaitFor([&] { return box_.Exists("/dev/msensor"); },
                                       std::chrono::seconds(10)));
    fd_ = platform::MsensorOpen(platform::DevicePath("/dev/msensor"), O_RDWR);
    ASSERT_GE(fd_, 0) << std::strerror(errno);
  }

  // The stamps are removed because they differ from run to run, while the rest of a line can be
  // compared exactly.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const std::string& l : Lines(box_.ReadFile("/data/msensor.requests"))) {
      out.push_back(Unstamped(l));
    }
    return out;
  }

  // Simulator log lines that start with the prefix.
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind with position 0 can match only at the start of the line; the comparison adds 1 or 0.
    for (const std::string& l : Requests()) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  DeviceSandbox box_;
  ScopedDeviceRoot env_;
  std::vector<RunningProgram> sim_;
  int fd_ = -1;
};

// Each wait_request holds the script until the test asks for an event, so the two groups of
// changes cannot merge into one answer. The same delay request returns the magnetic delay after
// the first event and the orientation delay after the second, as the event bits select it.
TEST_F(MsensorSimTest, EventWaitsForAChangeAndCarriesItsBits) {
  Start({"wait_request", "mflag 1; mdelay 60", "wait_request", "oflag 3", "odelay 120"});
  uint32_t flags = 0;
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_EVENT_FLAG, &flags), 0);
  EXPECT_EQ(flags, KXM_EVENT_MFLAG | KXM_EVENT_MDELAY);
  int16_t on = 0;
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_MFLAG, &on), 0);
  EXPECT_EQ(on, 1);
  int32_t delay = 0;
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_DELAY, &delay), 0);
  EXPECT_EQ(delay, 60);

  // Both steps of the second group come in one answer.
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_EVENT_FLAG, &flags), 0);
  EXPECT_EQ(flags, KXM_EVENT_OFLAG | KXM_EVENT_ODELAY);
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_OFLAG, &on), 0);
  EXPECT_EQ(on, 3);
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_DELAY, &delay), 0);
  EXPECT_EQ(delay, 120);
}

TEST_F(MsensorSimTest, DelayRequestsFollowTheAnsweredBitsInOrder) {
  // The orientation delay is set first but is answered second, which shows that the order comes
  // from the bits and not from the order of the changes.
  Start({"wait_request", "odelay 20; mdelay 100"});
  uint32_t flags = 0;
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_EVENT_FLAG, &flags), 0);
  EXPECT_EQ(flags, KXM_EVENT_MDELAY | KXM_EVENT_ODELAY);
  int32_t first = 0, second = 0, third = 0;
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_DELAY, &first), 0);
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_DELAY, &second), 0);
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_DELAY, &third), 0);
  EXPECT_EQ(first, 100);   // magnetic first
  EXPECT_EQ(second, 20);   // then orientation
  EXPECT_EQ(third, 100);   // nothing queued: the magnetic delay
}

TEST_F(MsensorSimTest, InjectedFailuresCountDownOrLast) {
  // The last number is how often the request fails: 2 means twice, 0 means without end, and
  // leaving it out means once. Errors may be given by name or by number; 22 is EINVAL and 5 is
  // EIO.
  Start({"fail mflag EIO 2", "fail data 22 0", "fail oflag 5"});
  struct Case {
    unsigned long request;
    int expected_errno;  // 0: succeeds
  } cases[] = {
      {KXM_IOCTL_GET_MFLAG, EIO}, {KXM_IOCTL_GET_MFLAG, EIO}, {KXM_IOCTL_GET_MFLAG, 0},
      {KXM_IOCTL_GET_OFLAG, EIO}, {KXM_IOCTL_GET_OFLAG, 0},
      {KXM_IOCTL_SET_SENSOR_DATA, EINVAL}, {KXM_IOCTL_SET_SENSOR_DATA, EINVAL},
      {KXM_IOCTL_GET_DELAY, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // One zeroed record serves as the argument of all these requests, since the int16_t and
    // int32_t replies also fit into it.
    kxm_sensor_data buf{};
    // Cleared so that the error of an earlier case cannot satisfy the check of this one.
    errno = 0;
    int r = platform::MsensorIoctl(fd_, c.request, &buf);
    if (c.expected_errno == 0) {
      EXPECT_EQ(r, 0) << "case " << n;
    } else {
      EXPECT_EQ(r, -1) << "case " << n;
      EXPECT_EQ(errno, c.expected_errno) << "case " << n;
    }
    ++n;
  }
}

TEST_F(MsensorSimTest, FailingEventRequestAnswersAtOnce) {
  Start({"fail event ENODEV 1"});
  uint32_t flags = 0;
  EXPECT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_EVENT_FLAG, &flags), -1);
  EXPECT_EQ(errno, ENODEV);
  std::vector<std::string> req = Requests();
  // One line for the connection and one for the error leave no room for an "event wait" line, so
  // the request failed without waiting. ENODEV is 19 on Linux.
  ASSERT_EQ(req.size(), 2u);
  EXPECT_EQ(req[1], "event error 19");
}

TEST_F(MsensorSimTest, RecordsEverySensorRecord) {
  Start({});
  kxm_sensor_data a{};
  a.type = 2;
  a.x = 120;
  a.y = -4;
  a.z = 0;
  a.status = 3;
  kxm_sensor_data b{};
  b.type = 3;
  // The expected line holds the products: 71 * 359 = 25489, 71 * 90 = 6390 and 71 * 45 = 3195. The
  // negative y shows that the sign survives the transfer.
  b.x = 71 * 359;
  b.y = -71 * 90;
  b.z = 71 * 45;
  b.status = 1;
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_SET_SENSOR_DATA, &a), 0);
  ASSERT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_SET_SENSOR_DATA, &b), 0);
  std::vector<std::string> rec = Lines(box_.ReadFile("/data/msensor.records"));
  ASSERT_EQ(rec.size(), 2u);
  // Only the start of the stamp is checked, as the time itself varies.
  EXPECT_EQ(rec[0].rfind("t=", 0), 0u);
  EXPECT_EQ(Unstamped(rec[0]), "type=2 x=120 y=-4 z=0 status=3");
  EXPECT_EQ(Unstamped(rec[1]), "type=3 x=25489 y=-6390 z=3195 status=1");
}

TEST_F(MsensorSimTest, UnknownRequestIsRefused) {
  Start({});
  int32_t v = 0;
  // The descriptor is valid here, so the refusal concerns the request code. The second call uses a
  // known code on a descriptor number that is not open, which gives EBADF instead.
  EXPECT_EQ(platform::MsensorIoctl(fd_, 0x80048399, &v), -1);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(platform::MsensorIoctl(fd_ + 1000, KXM_IOCTL_GET_DELAY, &v), -1);
  EXPECT_EQ(errno, EBADF);
}

// A blocked event request must not hold up other threads that use the same descriptor. The script
// stays at wait_file until the test writes /go, so the waiter is still blocked while this thread
// sends its own requests.
TEST_F(MsensorSimTest, EachThreadHasItsOwnConnection) {
  Start({"wait_file /go", "mflag 1"});
  // Starts at 1, which is neither success nor the -1 of a failure, so a call that did not store
  // its result would be noticed.
  std::atomic<int> result{1};
  std::atomic<uint32_t> flags{0};
  std::thread waiter([&] {
    uint32_t f = 0;
    result = platform::MsensorIoctl(fd_, KXM_IOCTL_GET_EVENT_FLAG, &f);
    flags = f;
  });
  // While the waiter blocks, this thread's requests go through.
  ASSERT_TRUE(DeviceSandbox::WaitFor([&] { return Count("connect") >= 2; },
                                     std::chrono::seconds(5)));
  kxm_sensor_data d{};
  d.type = 2;
  EXPECT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_SET_SENSOR_DATA, &d), 0);
  int16_t on = -1;
  EXPECT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_MFLAG, &on), 0);
  // Still 0, because the step that sets the flag comes after wait_file and /go does not exist yet.
  EXPECT_EQ(on, 0);
  box_.WriteFile("/go", "");
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(flags.load(), KXM_EVENT_MFLAG);
}

// Does nothing, but has to be installed: the default action of SIGUSR2 ends the process, and an
// ignored signal would not interrupt the wait.
void NoteSignal(int) {}

TEST_F(MsensorSimTest, InterruptedEventRequestResumesWithoutLosingTheChange) {
  struct sigaction sa = {};
  sa.sa_handler = NoteSignal;  // no SA_RESTART: the wait is interrupted
  sigemptyset(&sa.sa_mask);
  struct sigaction old;
  // The previous action is kept in old and put back after the join, because signal actions belong
  // to the whole process and would affect later tests.
  ASSERT_EQ(sigaction(SIGUSR2, &sa, &old), 0);

  // The script passes wait_request when the event request arrives and then stops at wait_file, so
  // the change happens only after the interruption.
  Start({"wait_request", "wait_file /go", "mflag 1"});
  std::atomic<int> first{1}, first_errno{0}, second{1};
  std::atomic<uint32_t> flags{0};
  std::atomic<bool> interrupted{false};
  std::thread waiter([&] {
    uint32_t f = 0;
    first = platform::MsensorIoctl(fd_, KXM_IOCTL_GET_EVENT_FLAG, &f);
    // errno belongs to the calling thread, so it has to be copied here, before another call in
    // this thread can change it.
    first_errno = errno;
    interrupted = true;
    while (!box_.Exists("/go")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // This call takes up the request left pending by the interrupted one, which is why the log is
    // expected to hold a single "event wait" line.
    second = platform::MsensorIoctl(fd_, KXM_IOCTL_GET_EVENT_FLAG, &f);
    flags = f;
  });
  ASSERT_TRUE(DeviceSandbox::WaitFor([&] { return Count("connect") >= 2; },
                                     std::chrono::seconds(5)));
  // Keep signalling until the waiter has left its request.
  ASSERT_TRUE(DeviceSandbox::WaitFor(
      [&] {
        // One signal could arrive before the waiter blocks and interrupt nothing, hence the
        // repetition. The waiter cannot finish before /go is written, so its handle stays valid
        // here, and a late signal falls into its sleep loop and not into the second request.
        if (!interrupted) pthread_kill(waiter.native_handle(), SIGUSR2);
        return interrupted.load();
      },
      std::chrono::seconds(5)));
  box_.WriteFile("/go", "");
  waiter.join();
  sigaction(SIGUSR2, &old, nullptr);
  EXPECT_EQ(first.load(), -1);
  EXPECT_EQ(first_errno.load(), EINTR);
  EXPECT_EQ(second.load(), 0);
  EXPECT_EQ(flags.load(), KXM_EVENT_MFLAG);
  // One request on the wire, one answer: nothing was lost or left behind.
  EXPECT_EQ(Count("event wait"), 1);
  EXPECT_EQ(Count("event 0x"), 1);
  EXPECT_EQ(Count("connect"), 2);  // the opener and the waiter, no reconnection
  int16_t on = 0;
  EXPECT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_MFLAG, &on), 0);
  EXPECT_EQ(on, 1);
}

// Writing to a connection whose peer is gone can raise SIGPIPE, which by default would end the
// whole test program. Reaching the second check is therefore part of the result; it also covers a
// request made after one has already failed.
TEST_F(MsensorSimTest, VanishedDriverFailsRequestsInsteadOfRaisingSignals) {
  Start({});
  sim_.back().Kill();
  int32_t v = 0;
  EXPECT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_GET_DELAY, &v), -1);
  kxm_sensor_data d{};
  EXPECT_EQ(platform::MsensorIoctl(fd_, KXM_IOCTL_SET_SENSOR_DATA, &d), -1);
}

TEST(MsensorOpen, FailsWithoutADriver) {
  DeviceSandbox box;
  ScopedDeviceRoot env(box.root());
  EXPECT_EQ(platform::MsensorOpen(platform::DevicePath("/dev/msensor"), O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  // An ordinary file now stands at the path, so the name exists but no simulator answers. Only the
  // failure is checked here, not the error code.
  box.WriteFile("/dev/msensor", "");
  EXPECT_EQ(platform::MsensorOpen(platform::DevicePath("/dev/msensor"), O_RDWR), -1);
}

// Covers a missing argument, an unknown request name, a negative error, an unknown step and a time
// that is no number. The steps must be checked before the node is created, so that a client cannot
// find a simulator that is about to exit.
TEST(MsensorSimCommandLine, RejectsBadSteps) {
  DeviceSandbox box;
  for (const char* step : {"mflag", "fail nothing 5", "fail mflag -3", "warp 3", "sleep x"}) {
    auto r = box.Run(MSENSOR_SIM_BIN, {step}, std::chrono::seconds(10));
    EXPECT_TRUE(r.exited) << step;
    EXPECT_EQ(r.exit_code, 2) << step;
    EXPECT_FALSE(box.Exists("/dev/msensor")) << step;
  }
}

TEST(MsensorSimCommandLine, ScriptFromStdinAndExitStep) {
  DeviceSandbox box;
  // The "-" reads the script from standard input, where the comment line is skipped. The exit step
  // from the command line runs after the script, and the node must be gone when the program has
  // ended.
  auto r = box.Run(MSENSOR_SIM_BIN, {"--script", "-", "exit"}, std::chrono::seconds(10),
                   "# comment\nmflag 1\nsleep 10\n");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(box.Exists("/dev/msensor"));
}


// --- simulated chips ---------------------------------------------------------

// The three numbers of a data attribute.
std::vector<long> Numbers(const std::string& text) {
  std::vector<long> out;
  std::istringstream in(text);
  // Stops at the first text that is not a number, so an empty or cut-off file gives a shorter
  // vector and compares unequal to a full reading.
  for (long v; in >> v;) out.push_back(v);
  return out;
}

TEST_F(MsensorSimTest, ChipsWriteRawUnitsInTheirOwnAxesWhileSwitchedOn) {
  const std::string acc = "/sys/devices/platform/gsensor/driver/";
  const std::string mag = "/sys/devices/platform/msensor/driver/";
  // The expected figures follow from the scales: 1000 milli-g reads as 256, and 40 uT reads as
  // 640, which is 16 per microtesla.
  struct Case {
    const char* place;
    std::vector<long> rawdata, cpsdata;
  } cases[] = {
      // Heading 90: the field (40 uT, no dip) lies along -x of the device.
      {"place 1 7", {0, 0, 256}, {-640, 0, 0}},
      // kxmag1 at 5 reads (-y, x, z): the device's -x field is its own +y.
      {"place 3 5", {0, 0, 256}, {0, 640, 0}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh tree, as the switches and logs of the case before would otherwise
    // still be there. The fixture's own box_ runs no simulator in this test.
    DeviceSandbox box;
    ScopedDeviceRoot env(box.root());
    RunningProgram sim =
        box.Start(MSENSOR_SIM_BIN, {"field 40 0; noise 0 0; pose 90 0 0 0", c.place});
    ASSERT_TRUE(DeviceSandbox::WaitFor([&] { return box.Exists("/dev/msensor"); },
                                       std::chrono::seconds(10)));
    // Gives the simulator time to write readings, so that the zeros below show a chip that is
    // switched off and not merely one that has not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Numbers(box.ReadFile(acc + "rawdata")), (std::vector<long>{0, 0, 0})) << "off";
    EXPECT_EQ(box.ReadFile(acc + "powermode"), "0\n");
    EXPECT_EQ(box.ReadFile(mag + "cpsopmode"), "2\n");
    // Both chips start switched off, with powermode 0 and cpsopmode 2; writing 1 and 3 turns them
    // on.
    box.WriteFile(acc + "powermode", "1\n", 0666);
    box.WriteFile(mag + "cpsopmode", "3\n", 0666);
    ASSERT_TRUE(DeviceSandbox::WaitFor(
        [&] {
          // Both files are compared in the same poll, because the two chips may take up their
          // switches at different times.
          return Numbers(box.ReadFile(acc + "rawdata")) == c.rawdata &&
                 Numbers(box.ReadFile(mag + "cpsdata")) == c.cpsdata;
        },
        std::chrono::seconds(10)))
        << c.place << ": " << box.ReadFile(acc + "rawdata") << box.ReadFile(mag + "cpsdata");
    // Fixed-width records, as the drivers print them.
    EXPECT_EQ(box.ReadFile(acc + "rawdata").size(), 36u);
    ASSERT_TRUE(DeviceSandbox::WaitFor(
        [&] {
          std::string log = box.ReadFile("/data/msensor.sysfs");
          return log.find(" powermode 1") != std::string::npos &&
                 log.find(" cpsopmode 3") != std::string::npos;
        },
        std::chrono::seconds(10)));
    // The truth file is in the device frame before the chip's axes are applied, so both cases
    // expect the same text. The minus of bz is a negative zero: with no dip the up part is -40 *
    // sin(0), and printing keeps the sign.
    std::string truth = box.ReadFile("/data/msensor.truth");
    EXPECT_NE(truth.find("heading=90.00 pitch=0.00 roll=0.00 bx=-40.000 by=0.000 bz=-0.000"),
              std::string::npos)
        << truth.substr(0, 200);
    sim.Kill();
  }
}

}  // namespace

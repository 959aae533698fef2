// The host forms of the framebuffer, console, input devices, shell command
// and reboot, each inside a fresh device tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/framebuffer.h"
#include "platform/input_devices.h"
#include "platform/reboot.h"
#include "platform/shell_command.h"
#include "platform/testing/device_sandbox.h"
#include "platform/tty.h"

namespace platform {
namespace {

// Each test gets its own device tree, so nodes and logs made by one test are not seen by the next.
class StandIns : public ::testing::Test {
 protected:
  testing_support::DeviceSandbox box_;
  // Declared after box_ because it is built from it; members are destroyed in reverse order, so it
  // also goes first.
  testing_support::ScopedDeviceRoot root_{box_};
};

TEST_F(StandIns, FramebufferReportsItsGeometryAndRecordsEveryPan) {
  ASSERT_TRUE(FbCreateHostDevice("/dev/graphics/fb0", 600, 800));
  int fd = FbOpen("/dev/graphics/fb0");
  ASSERT_GE(fd, 0);
  FbFixedInfo fi;
  FbVarInfo vi;
  ASSERT_EQ(FbGetFixedInfo(fd, &fi), 0);
  ASSERT_EQ(FbGetVarInfo(fd, &vi), 0);
  EXPECT_EQ(vi.xres, 600u);
  EXPECT_EQ(vi.yres, 800u);
  EXPECT_EQ(vi.xres_virtual, 608u);  // rounded up to 32
  EXPECT_EQ(vi.bits_per_pixel, 16u);
  EXPECT_EQ(fi.line_length, 608u * 2);
  // Two bytes per pixel, 800 rows and two pages: 1,945,600 bytes.
  EXPECT_EQ(fi.smem_len, 608u * 2 * 800 * 2);

  auto* mem = static_cast<uint16_t*>(FbMap(fd, fi.smem_len));
  ASSERT_NE(mem, nullptr);
  // Counted in pixels, not bytes, because mem points to 16-bit values; page 1 starts at pixel
  // 486,400.
  size_t page1 = 608u * 800;
  mem[page1 + 3 * 608 + 5] = 0xF800;  // page 1, row 3, column 5

  vi.yres_virtual = 1600;
  // The marked page is shown, then the blank one, then the marked one again, so the first and
  // third records must agree and the second must differ.
  for (uint32_t page : {1u, 0u, 1u}) {
    vi.yoffset = page * 800;
    ASSERT_EQ(FbPutVarInfo(fd, &vi), 0);
  }
  std::vector<FbPan> pans = FbReadPans("/dev/graphics/fb0");
  ASSERT_EQ(pans.size(), 3u);
  EXPECT_EQ(pans[0].page, 1);
  EXPECT_EQ(pans[1].page, 0);
  EXPECT_EQ(pans[0].checksum, pans[2].checksum);  // the same picture again
  EXPECT_NE(pans[0].checksum, pans[1].checksum);
  std::vector<uint16_t> frame;
  ASSERT_TRUE(FbLoadPanFrame("/dev/graphics/fb0", pans[0], &frame));
  ASSERT_EQ(frame.size(), 600u * 800);
  EXPECT_EQ(frame[3 * 600 + 5], 0xF800);  // rows are xres_virtual apart in the page
  EXPECT_EQ(frame[3 * 600 + 4], 0);

  // A pan past the memory, or a mode change, is refused.
  FbVarInfo bad = vi;
  // Rows 1600 to 2399 would be shown, but only 1600 virtual rows exist.
  bad.yoffset = 1600;
  EXPECT_EQ(FbPutVarInfo(fd, &bad), -1);
  bad = vi;
  bad.bits_per_pixel = 32;
  EXPECT_EQ(FbPutVarInfo(fd, &bad), -1);
  // The two refused requests left no record behind.
  EXPECT_EQ(FbReadPans("/dev/graphics/fb0").size(), 3u);
  FbUnmap(mem, fi.smem_len);
  FbClose(fd);
  // Closing removes the descriptor from the table of open nodes, so the request fails.
  EXPECT_EQ(FbGetVarInfo(fd, &vi), -1);
}

TEST_F(StandIns, FramebufferWithTooLittleMemoryCannotPanToPageOne) {
  // One page only: 100 rounds up to 128 pixels, so the file has 128 * 2 * 50 = 12,800 bytes.
  ASSERT_TRUE(FbCreateHostDevice("/dev/graphics/fb0", 100, 50, 1));
  int fd = FbOpen("/dev/graphics/fb0");
  ASSERT_GE(fd, 0);
  FbVarInfo vi;
  ASSERT_EQ(FbGetVarInfo(fd, &vi), 0);
  // 100 virtual rows need 25,600 bytes, twice what the file holds, so the pan fails although its
  // offset fits the virtual height.
  vi.yres_virtual = 100;
  vi.yoffset = 50;
  EXPECT_EQ(FbPutVarInfo(fd, &vi), -1);
  FbClose(fd);
  EXPECT_EQ(FbOpen("/dev/graphics/missing"), -1);
}

TEST_F(StandIns, ConsoleModeIsWrittenToTheNode) {
  box_.WriteFile("/dev/tty0", "text\n");
  int fd = TtyOpen("/dev/tty0");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(TtySetMode(fd, kTtyModeGraphics), 0);
  EXPECT_EQ(box_.ReadFile("/dev/tty0"), "graphics\n");
  EXPECT_EQ(TtySetMode(fd, kTtyModeText), 0);
  // "text" is shorter than "graphics", so the exact match also shows that no tail of the longer
  // word remains.
  EXPECT_EQ(box_.ReadFile("/dev/tty0"), "text\n");
  // A number that is neither of the two modes is refused.
  EXPECT_EQ(TtySetMode(fd, 7), -1);
  TtyClose(fd);
  EXPECT_EQ(TtySetMode(-1, kTtyModeGraphics), -1);
  EXPECT_EQ(TtyOpen("/dev/tty9"), -1);
}

TEST_F(StandIns, InputDevicesReportTheirNameAndDeliverWholeRecords) {
  ASSERT_TRUE(InputCreateHostDevice(3, "nqt-tpd panel"));
  // Nobody reads yet: sending fails instead of blocking.
  EXPECT_FALSE(InputSendEvents("/dev/input/event3", InputTouchEvents(1, 2)));

  int fd = InputOpen("/dev/input/event3");
  ASSERT_GE(fd, 0);
  char name[64];
  ASSERT_EQ(InputGetName(fd, name, sizeof(name)), 13);
  EXPECT_STREQ(name, "nqt-tpd panel");
  char small[4];
  // Four bytes hold three characters and the terminator; the result is the length of the cut name,
  // not of the full one.
  EXPECT_EQ(InputGetName(fd, small, sizeof(small)), 3);
  EXPECT_STREQ(small, "nqt");

  std::vector<InputEventRecord> events = InputTouchEvents(65, 535);
  ASSERT_TRUE(InputSendEvents("/dev/input/event3", events));
  for (const InputEventRecord& want : events) {
    InputEventRecord got;
    // The records wait in the pipe after the sender has closed it, and each read takes exactly
    // one, in the order sent.
    ASSERT_EQ(read(fd, &got, sizeof(got)), 16);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(got.value, want.value);
  }
  // After the writer closed, the device has nothing to read but no end.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  InputEventRecord none;
  // At end of file read would return 0; -1 with EAGAIN means that the device is open and merely
  // idle.
  EXPECT_EQ(read(fd, &none, sizeof(none)), -1);
  EXPECT_EQ(errno, EAGAIN);
  InputClose(fd);

  // A plain file can be opened as a node too, but without a name file the name request fails.
  box_.WriteFile("/dev/input/event4", "");
  fd = InputOpen("/dev/input/event4");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(InputGetName(fd, name, sizeof(name)), -1);  // no name file
  InputClose(fd);
}

TEST_F(StandIns, ShellCommandRunsThePathUnderTheRootAsOneWord) {
  // A path with spaces and shell characters runs as that path.
  box_.WriteFile("/fac/run me;$(x).sh", "#!/bin/sh\necho ran > \"$DEVICE_ROOT/fac/out\"\nexit 3\n", 0755);
  // An unquoted shell would split this at the space and the semicolon and expand $(x). Status 3
  // can then only come from the script itself.
  int status = RunShellCommand("/fac/run me;$(x).sh");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(box_.ReadFile("/fac/out"), "ran\n");

  status = RunShellCommand("/fac/absent.sh");
  ASSERT_TRUE(WIFEXITED(status));
  // 127 is the shell's status for a command that it cannot find.
  EXPECT_EQ(WEXITSTATUS(status), 127);
}

TEST_F(StandIns, RebootIsRecordedAndEndsTheProcessWithStatusZero) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The reboot call ends its process, so it runs in a child and the test survives to check the
  // result.
  if (pid == 0) {
    DeviceSync();
    DeviceReboot(kRebootRestart);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Both calls add to one log, so it also shows that the sync came before the reboot.
  EXPECT_EQ(box_.ReadFile("/reboot.log"), "sync\nreboot 0x01234567\n");
}

}  // namespace
}  // namespace platform

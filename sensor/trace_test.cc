// <regex> trips a false -Wmaybe-uninitialized in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "sensor/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>

#define TRACE_MODULE "trace"

namespace {

// Supplies the va_list that trace_vformat takes, so the tests can call it with plain arguments.
int Format(char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = trace_vformat(buf, size, fmt, ap);
  va_end(ap);
  return n;
}

// Points the global log descriptor at a fresh temporary file for one test, so the TRACE macros
// write where Content can read them back.
class TraceToFile : public ::testing::Test {
 protected:
  TraceToFile() {
    // mkstemp replaces the X characters in place, so the template has to be a writable array.
    char path[] = "/tmp/tilmon-trace-XXXXXX";
    fd_ = mkstemp(path);
    path_ = path;
    saved_ = g_fd_trace_log;
    g_fd_trace_log = fd_;
  }
  ~TraceToFile() override {
    // The global is restored before the close, so it never names a closed descriptor.
    g_fd_trace_log = saved_;
    close(fd_);
    unlink(path_.c_str());
  }
  std::string Content() const {
    std::string out;
    char buf[4096];
    // pread leaves the file offset alone, so later trace writes still append after the earlier
    // ones.
    ssize_t n = pread(fd_, buf, sizeof(buf), 0);
    if (n > 0) out.assign(buf, static_cast<size_t>(n));
    return out;
  }

  int fd_ = -1;
  int saved_ = -1;
  std::string path_;
};

TEST_F(TraceToFile, LineCarriesTickLevelModuleFunctionAndLine) {
  // The expected number is that of the very next line; keep the first trace call directly below.
  int line = __LINE__ + 1;
  TRACE_I("argc: %d", 3);
  TRACE_W("interval: %d", -4);
  TRACE_E("bad %s", "thing");
  std::string text = Content();
  std::smatch m;
  std::regex re(
      R"(^\n\[(\d+)\]\[I\]VL_INFO<trace><TestBody><(\d+)>argc: 3)"
      R"(\n\[\d+\]\[W\]VL_WARN<trace><TestBody><\d+>interval: -4)"
      R"(\n\[\d+\]\[E\]VL_ERR<trace><TestBody><\d+>bad thing$)");
  // regex_match must cover the whole text, so stray bytes before, between or after the three lines
  // fail too. Group 1 is the tick and group 2 the source line of the first call.
  ASSERT_TRUE(std::regex_match(text, m, re)) << text;
  EXPECT_EQ(std::stoi(m[2]), line);
}

TEST_F(TraceToFile, ErrnoMessagesEndWithTheReasonAndKeepErrno) {
  errno = ENOENT;
  TRACE_E_ERRNO("error openning file: %s", "/dev/msensor");
  EXPECT_EQ(errno, ENOENT);
  errno = EIO;
  TRACE_W_ERRNO("no cfg file for algo");
  EXPECT_EQ(errno, EIO);
  std::string text = Content();
  EXPECT_NE(text.find("VL_ERR<trace><TestBody>"), std::string::npos);
  // The closing newline belongs to the second message, since each line begins with one instead of
  // ending with it.
  EXPECT_NE(text.find(">error openning file: /dev/msensor<reason> No such file or directory\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[W]VL_WARN"), std::string::npos);
  const std::string tail = "no cfg file for algo<reason> Input/output error";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(TraceToFile, LongTextIsCutAt511Characters) {
  std::string big(2000, 'a');
  // The full text would be 2005 characters; the cut at 511 also drops "|tail".
  int r = trace_printf(fd_, "%s|tail", big.c_str());
  EXPECT_EQ(r, 511);
  EXPECT_EQ(Content(), std::string(511, 'a'));

  char buf[kTraceLineMax];
  EXPECT_EQ(Format(buf, sizeof(buf), "%d-%s", 7, "x"), 3);
  EXPECT_STREQ(buf, "7-x");
  char small[4];
  // vsnprintf reports 6 here, but the result is limited to the 3 characters that fit before the
  // NUL.
  EXPECT_EQ(Format(small, sizeof(small), "%s", "abcdef"), 3);
  EXPECT_STREQ(small, "abc");
}

TEST(Trace, WritingWithoutALogIsHarmless) {
  int saved = g_fd_trace_log;
  g_fd_trace_log = -1;
  errno = EAGAIN;
  // The write to descriptor -1 fails and would set errno to EBADF; trace_printf puts EAGAIN back.
  EXPECT_LT(TRACE_I("nothing %d", 1), 0);
  EXPECT_EQ(errno, EAGAIN);
  g_fd_trace_log = saved;
}

// A failure that repeats is written first, then at most once a second,
// each time with the number left out; the end of the run reports the rest.
TEST(TraceRepeat, WritesTheFirstThenOnceASecondAndCountsTheRest) {
  trace_repeat r = {false, 0, 0};
  struct Step {
    uint32_t now;
    bool fail;         // false: the run ends
    bool written;      // for a failure: its line is written
    unsigned skipped;  // lines left out, reported now
  } steps[] = {
      {5000, true, true, 0},   {5010, true, false, 0},  {5999, true, false, 0},
      {6000, true, true, 2},   {6500, true, false, 0},  {6600, false, false, 1},
      {6601, true, true, 0},   {6700, false, false, 0},
      // The tick wrapping round does not silence the line.
      {0xFFFFFF00u, true, true, 0}, {0x000000F0u, true, false, 0}, {0x00000300u, true, true, 1},
  };
  // One limiter runs through all steps, so their order matters. 5999 is 999 ms after the line at
  // 5000 and stays silent, while 6000 reaches the interval and reports the two left out. 6601 is
  // written only 601 ms after 6000 because the end at 6600 cleared the streak.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    if (s.fail) {
      // Starts at a value no step expects, which shows that the count is set even when the line is
      // held back.
      unsigned skipped = 99;
      EXPECT_EQ(trace_repeat_fail(&r, s.now, &skipped), s.written);
      EXPECT_EQ(skipped, s.skipped);
    } else {
      EXPECT_EQ(trace_repeat_end(&r), s.skipped);
    }
  }
}

}  // namespace

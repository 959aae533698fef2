/*
 * Checks the country code mapping in process and the whole program from outside. Each end-to-end
 * test lays out a record in a DeviceSandbox, sets or omits the country code property, runs
 * WIFIREGION_BIN there and compares three results: the exact standard output, lines of the log on
 * standard error, and the bytes of the record file. The record is created through the NVRAM layer
 * but read back by path, so file number, paths and size file have to agree.
 */
#include "provisioning/wifiregion/wifi_region.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "platform/nvram.h"
#include "platform/testing/device_sandbox.h"

namespace {

using testing_support::DeviceSandbox;
using testing_support::RunResult;

// The number in both paths has to equal kWifiFileId, because MakeRecord creates the record by id
// while the tests read it by path.
const char kRecord[] = "/data/nvram/record_29";
const char kDesc[] = "/data/nvram/record_29.desc";

// Byte i is (i * 37 + 11) mod 256. As 37 is odd, 256 neighbouring bytes all differ, so a shifted
// or misplaced write shows up. Bytes 10 and 11 come out as 125 and 162, which are not letters, so
// a written region can't be mistaken for the old content.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}

// Complete standard output of a good run. The tests compare it for equality, so an additional,
// missing or reordered line fails them; the thread's Exit line has to precede Done.
std::string SuccessOutput(const std::string& region) {
  return "ZarnexWifiChannel nvram read wifi data successfully\n"
         "ZarnexWifiChannel set wifi country code as " + region + "\n"
         "ZarnexWifiChannel nvram write wifi data successfully\n"
         "ZarnexWifiChannel update_thread: Exit\n"
         "ZarnexWifiChannel Done\n";
}

// Common ending of the runs whose read fails. A failed open prints just these lines, while a
// failed read puts its error line in front of them.
const char kReadFailedTail[] =
    "ZarnexWifiChannel nvram read wifi data failed\n"
    "ZarnexWifiChannel update_thread: Exit\n"
    "ZarnexWifiChannel Done\n";

// Gives each test its own sandbox, in which the record and the property have to be in place before
// Run starts the program.
class WifiRegionProgram : public ::testing::Test {
 protected:
  // Makes record file 29 through the NVRAM layer inside the sandbox.
  void MakeRecord(int size, int count, const std::string& bytes) {
    std::string error;
    bool ok;
    {
      // The inner block ends the redirected device root right after the record is created, before
      // the result is checked.
      testing_support::ScopedDeviceRoot root(box_);
      ok = platform::CreateNvramRecord(wifiregion::kWifiFileId, size, count, bytes, &error);
    }
    ASSERT_TRUE(ok) << error;
  }

  RunResult Run() { return box_.Run(WIFIREGION_BIN, {}); }

  DeviceSandbox box_;
};

// Covers the limits of the exact match: other case ("US", "JP"), a prefix ("u"), longer strings
// ("jpn", "uae", "us "), the empty string and null all fall back to "EU".
TEST(RegionForCountryCode, MapsExactLowerCaseCodes) {
  struct Case {
    const char* code;
    const char* region;
  } cases[] = {
      {"jp", "JP"}, {"ca", "US"}, {"co", "US"}, {"do", "US"}, {"gt", "US"}, {"mx", "US"},
      {"pa", "US"}, {"pr", "US"}, {"us", "US"}, {"uz", "US"}, {"uk", "EU"}, {"US", "EU"},
      {"JP", "EU"}, {"uae", "EU"}, {"", "EU"},  {"jpn", "EU"}, {"u", "EU"},  {"us ", "EU"},
      {nullptr, "EU"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(wifiregion::RegionForCountryCode(c.code), c.region)
        << (c.code ? c.code : "(null)");
  }
}

// Country code property (unset when empty optional) and the region written.
struct EndToEndCase {
  // An empty optional leaves the property unset, which is a different case from setting it to an
  // empty string.
  std::optional<std::string> code;
  std::string region;
};

// GoogleTest finds this by argument-dependent lookup and prints the code in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const EndToEndCase& c, std::ostream* os) { *os << c.code.value_or("(unset)"); }

class WifiRegionEndToEnd : public WifiRegionProgram,
                           public ::testing::WithParamInterface<EndToEndCase> {};

// Compares all 512 bytes, so it also proves that no terminating zero follows the region: byte 12
// has to keep its pattern value.
TEST_P(WifiRegionEndToEnd, WritesOnlyTheRegionBytes) {
  const EndToEndCase& c = GetParam();
  const std::string before = Pattern(512);
  MakeRecord(512, 1, before);
  if (c.code) box_.SetProperty("ro.product.countrycode", *c.code);

  RunResult r = Run();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, SuccessOutput(c.region));
  // Log lines carry the prefix "D/ZarnexWifiChannel : ", unlike those on standard output. They are
  // searched for, not compared whole, so other log lines do no harm.
  EXPECT_NE(r.err.find("D/ZarnexWifiChannel : set wifi country code as " + c.region), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("D/ZarnexWifiChannel : nvram write wifi data successfully"), std::string::npos);

  std::string after = box_.ReadFile(kRecord);
  ASSERT_EQ(after.size(), before.size());
  std::string expected = before;
  // The two letters belong at kRegionOffset, 10, and the byte after it.
  expected[10] = c.region[0];
  expected[11] = c.region[1];
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WifiRegionEndToEnd,
    ::testing::Values(EndToEndCase{"jp", "JP"}, EndToEndCase{"us", "US"},
                      EndToEndCase{"mx", "US"}, EndToEndCase{"uk", "EU"},
                      EndToEndCase{"US", "EU"}, EndToEndCase{"uae", "EU"},
                      EndToEndCase{std::nullopt, "EU"}),
    [](const ::testing::TestParamInfo<EndToEndCase>& info) {
      // Parameterized test names may hold just letters, digits and underscores, so the "(unset)"
      // of PrintTo would not do here.
      return info.param.code ? "Code_" + *info.param.code : std::string("Unset");
    });

// With five records of 100 bytes, the region goes to bytes 10 and 11 of the file; the same places
// in the later records, such as 110 and 111, stay unchanged.
TEST_F(WifiRegionProgram, RegionGoesIntoTheFirstRecordOfSeveral) {
  const std::string before = Pattern(5 * 100);
  MakeRecord(100, 5, before);
  box_.SetProperty("ro.product.countrycode", "jp");
  RunResult r = Run();
  EXPECT_EQ(r.out, SuccessOutput("JP"));
  std::string expected = before;
  expected[10] = 'J';
  expected[11] = 'P';
  EXPECT_EQ(box_.ReadFile(kRecord), expected);
}

// 256 x 4 is exactly kRecordBufferSize, 1024, the largest total that is accepted.
TEST_F(WifiRegionProgram, RecordFillingTheWholeBufferIsAccepted) {
  MakeRecord(256, 4, Pattern(1024));
  box_.SetProperty("ro.product.countrycode", "us");
  RunResult r = Run();
  EXPECT_EQ(r.out, SuccessOutput("US"));
  EXPECT_EQ(box_.ReadFile(kRecord).substr(10, 2), "US");
}

TEST_F(WifiRegionProgram, MissingRecordReportsOpenErrorAndCreatesNothing) {
  box_.SetProperty("ro.product.countrycode", "jp");
  RunResult r = Run();
  ASSERT_TRUE(r.exited);
  // A failed update still exits with 0, so a caller learns of the failure from the output and the
  // log.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kReadFailedTail);
  EXPECT_NE(r.err.find("D/ZarnexWifiChannel : nvram error open = -1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("D/ZarnexWifiChannel : nvram read wifi data failed"), std::string::npos);
  EXPECT_FALSE(box_.Exists(kRecord));
}

// The data file is complete here; losing its size file alone is enough to make the open fail.
TEST_F(WifiRegionProgram, RecordWithoutSizeFileIsNotOpened) {
  MakeRecord(512, 1, Pattern(512));
  box_.Remove(kDesc);
  RunResult r = Run();
  EXPECT_EQ(r.out, kReadFailedTail);
  EXPECT_NE(r.err.find("nvram error open = -1"), std::string::npos);
  EXPECT_EQ(box_.ReadFile(kRecord), Pattern(512));
}

// Records that cannot be read whole: the read error is reported and the
// record stays as it was.
struct BadRecordCase {
  const char* name;
  int size, count;
  size_t stored;  // bytes actually in the record file
  const char* error;
};

void PrintTo(const BadRecordCase& c, std::ostream* os) { *os << c.name; }

class WifiRegionBadRecord : public WifiRegionProgram,
                            public ::testing::WithParamInterface<BadRecordCase> {};

TEST_P(WifiRegionBadRecord, LeavesNvramUntouched) {
  const BadRecordCase& c = GetParam();
  MakeRecord(c.size, c.count, Pattern(static_cast<size_t>(c.size) * c.count));
  const std::string before = Pattern(c.stored);
  // Changes the file in the three short cases. In the others `stored` equals size x count, so the
  // same bytes are written again.
  box_.WriteFile(kRecord, before);  // shorten the record file behind its size file
  box_.SetProperty("ro.product.countrycode", "jp");

  RunResult r = Run();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string("ZarnexWifiChannel nvram error read = ") + c.error + "\n" +
                       kReadFailedTail);
  EXPECT_NE(r.err.find(std::string("D/ZarnexWifiChannel : nvram error read = ") + c.error),
            std::string::npos)
      << r.err;
  EXPECT_EQ(box_.ReadFile(kRecord), before);
}

// Each case breaks one condition. ShortLastRecord holds 250 of 300 bytes, so two records are whole
// and the third is not. 1025 and 512 x 3 = 1536 exceed the buffer of 1024. An 11-byte record ends
// before the region's second byte, which needs a size of 12.
INSTANTIATE_TEST_SUITE_P(
    Records, WifiRegionBadRecord,
    ::testing::Values(BadRecordCase{"Short", 512, 1, 100, "61(No data available)"},
                      BadRecordCase{"Empty", 512, 1, 0, "61(No data available)"},
                      BadRecordCase{"ShortLastRecord", 100, 3, 250, "61(No data available)"},
                      BadRecordCase{"LargerThanBuffer", 1025, 1, 1025, "27(File too large)"},
                      BadRecordCase{"CountPastBuffer", 512, 3, 1536, "27(File too large)"},
                      BadRecordCase{"NoRoomForRegion", 11, 1, 11, "22(Invalid argument)"}),
    [](const ::testing::TestParamInfo<BadRecordCase>& info) { return info.param.name; });

// A record that cannot be opened for writing: the run is made by an
// unprivileged user, since root ignores the file mode.
TEST_F(WifiRegionProgram, ReadOnlyRecordReportsWriteFailure) {
  const std::string before = Pattern(512);
  MakeRecord(512, 1, before);
  box_.SetProperty("ro.product.countrycode", "jp");
  // Mode 0444 lets the read succeed and refuses the open for writing, so the output changes from
  // success to failure at the write step.
  ASSERT_EQ(chmod(box_.Path(kRecord).c_str(), 0444), 0);

  RunResult r = box_.RunUnprivileged(WIFIREGION_BIN, {});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "ZarnexWifiChannel nvram read wifi data successfully\n"
            "ZarnexWifiChannel set wifi country code as JP\n"
            "ZarnexWifiChannel nvram write wifi data failed\n"
            "ZarnexWifiChannel update_thread: Exit\n"
            "ZarnexWifiChannel Done\n");
  EXPECT_NE(r.err.find("D/ZarnexWifiChannel : nvram error open = -1"), std::string::npos) << r.err;
  EXPECT_EQ(box_.ReadFile(kRecord), before);
}

}  // namespace

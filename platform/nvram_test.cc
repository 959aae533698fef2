/*
 * Exercises the record functions against files in a sandboxed device root. Most cases create a
 * record through CreateNvramRecord, open it with NVM_GetFileDesc and compare descriptor, shape and
 * file contents. Others pass bad shapes, absent records or damaged size files and expect refusal.
 */
#include "platform/nvram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/testing/device_sandbox.h"

namespace {

using testing_support::DeviceSandbox;

// box_ must stay declared before root_, which is initialised from it; members are built in
// declaration order and destroyed in reverse.
class NvramTest : public ::testing::Test {
 protected:
  DeviceSandbox box_;
  testing_support::ScopedDeviceRoot root_{box_};
};

TEST_F(NvramTest, CreatedRecordIsPaddedAndDescribed) {
  std::string error;
  ASSERT_TRUE(platform::CreateNvramRecord(29, 16, 2, "abc", &error)) << error;
  EXPECT_EQ(platform::NvramRecordPath(29), box_.Path("/data/nvram/record_29"));
  // 16 x 2 is 32 bytes: 3 of content and 29 zeros.
  EXPECT_EQ(box_.ReadFile("/data/nvram/record_29"), std::string("abc") + std::string(29, '\0'));
  EXPECT_EQ(box_.ReadFile("/data/nvram/record_29.desc"), "size=16\ncount=2\n");

  // Longer content is cut to the record length; the record is replaced.
  ASSERT_TRUE(platform::CreateNvramRecord(29, 4, 1, "123456", &error)) << error;
  EXPECT_EQ(box_.ReadFile("/data/nvram/record_29"), "1234");
}

TEST_F(NvramTest, CreateRefusesBadShapes) {
  std::string error;
  EXPECT_FALSE(platform::CreateNvramRecord(29, 0, 1, "", &error));
  EXPECT_FALSE(platform::CreateNvramRecord(29, 16, -1, "", &error));
  EXPECT_FALSE(platform::CreateNvramRecord(-1, 16, 1, "", &error));
  // Each number is valid alone, but the product is 2^30 bytes, above the creation limit of 16 MiB.
  EXPECT_FALSE(platform::CreateNvramRecord(29, 1 << 20, 1 << 10, "", &error));
  // The refusals come before anything is written, so none of them leaves a file.
  EXPECT_FALSE(box_.Exists("/data/nvram/record_29"));
}

TEST_F(NvramTest, ReadHandleReadsRecordAndReportsShape) {
  // The 24 characters fill 8 x 3 exactly, so nothing is padded or cut. The null error pointer is
  // allowed.
  ASSERT_TRUE(platform::CreateNvramRecord(7, 8, 3, "0123456789abcdefghijklmn", nullptr));
  // Values that no valid shape can have, so the checks below prove that the call stored its own.
  int size = -5, count = -5;
  NvmFileHandle h = NVM_GetFileDesc(7, &size, &count, 1);
  ASSERT_GE(h.fd, 0);
  EXPECT_EQ(h.file_id, 7);
  EXPECT_EQ(h.read_flag, 1);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(count, 3);
  char buf[32] = {};
  // The buffer has room for 32 bytes; getting 24 shows that the file ends with the last record.
  EXPECT_EQ(read(h.fd, buf, sizeof(buf)), 24);
  EXPECT_EQ(std::string(buf, 24), "0123456789abcdefghijklmn");
  EXPECT_EQ(write(h.fd, "x", 1), -1);  // read handles do not write
  EXPECT_EQ(NVM_CloseFileDesc(h), 0);
}

TEST_F(NvramTest, WriteHandleWritesInPlace) {
  ASSERT_TRUE(platform::CreateNvramRecord(29, 8, 1, "abcdefgh", nullptr));
  int size = 0, count = 0;
  NvmFileHandle h = NVM_GetFileDesc(29, &size, &count, 0);
  ASSERT_GE(h.fd, 0);
  EXPECT_EQ(write(h.fd, "XY", 2), 2);
  EXPECT_EQ(NVM_CloseFileDesc(h), 0);
  // The six bytes after "XY" survive, so opening for writing does not truncate.
  EXPECT_EQ(box_.ReadFile("/data/nvram/record_29"), "XYcdefgh");
}

TEST_F(NvramTest, CloseRefusesHandleThatIsNotOpen) {
  NvmFileHandle h{-1, 29, 1};
  EXPECT_EQ(NVM_CloseFileDesc(h), -1);
}

TEST_F(NvramTest, MissingRecordGivesNegativeDescriptor) {
  // Nonzero at the start, to show that failure resets both outputs.
  int size = 9, count = 9;
  NvmFileHandle h = NVM_GetFileDesc(29, &size, &count, 1);
  EXPECT_LT(h.fd, 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(count, 0);
  // Null outputs are allowed.
  EXPECT_LT(NVM_GetFileDesc(29, nullptr, nullptr, 0).fd, 0);
  EXPECT_LT(NVM_GetFileDesc(-3, nullptr, nullptr, 1).fd, 0);
}

TEST_F(NvramTest, SizeFileMustBeWellFormed) {
  struct Case {
    const char* desc;
    bool ok;
    int size, count;
  } cases[] = {
      {"size=16\ncount=2\n", true, 16, 2},
      {"count=2\nsize=16", true, 16, 2},
      {"size=16\r\n\ncount=2\r\n", true, 16, 2},
      {"size=16\n", false, 0, 0},
      {"count=2\n", false, 0, 0},
      {"", false, 0, 0},
      {"size=0\ncount=2\n", false, 0, 0},
      {"size=-16\ncount=2\n", false, 0, 0},
      {"size=16x\ncount=2\n", false, 0, 0},
      {"size= 16\ncount=2\n", false, 0, 0},
      {"size=16\ncount=2\nsize=32\n", false, 0, 0},
      {"size=16\ncount=2\ncolor=red\n", false, 0, 0},
      {"size=2147483648\ncount=1\n", false, 0, 0},
      {"size=16\ncount\n", false, 0, 0},
  };
  // The byte file is valid throughout, so a failed open below can come only from the size file.
  ASSERT_TRUE(platform::CreateNvramRecord(29, 16, 2, "", nullptr));
  for (const Case& c : cases) {
    box_.WriteFile("/data/nvram/record_29.desc", c.desc);
    int size = -1, count = -1;
    bool ok = platform::ReadNvramDesc(29, &size, &count);
    EXPECT_EQ(ok, c.ok) << c.desc;
    // Reuses size and count on purpose: ReadNvramDesc leaves them at -1 on failure, and the zeros
    // expected in the table come from this call.
    NvmFileHandle h = NVM_GetFileDesc(29, &size, &count, 1);
    EXPECT_EQ(h.fd >= 0, c.ok) << c.desc;
    EXPECT_EQ(size, c.size) << c.desc;
    EXPECT_EQ(count, c.count) << c.desc;
    if (h.fd >= 0) NVM_CloseFileDesc(h);
  }
}

}  // namespace

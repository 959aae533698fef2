#include "ime/base/user_file.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(MurmurHash2, KnownValues) {
  struct Case {
    std::string data;
    unsigned int seed;
    unsigned int hash;
  } cases[] = {
      {"", 0, 0x00000000u},
      {"", 1, 0x5bd15e36u},
      {"a", 0, 0x92685f5eu},
      {"ab", 0, 0x1aa14063u},
      {"abc", 0, 0x13577c9bu},
      {"abcd", 0, 0x26873021u},
      {"abcde", 0x9747b28cu, 0x1b897eddu},
      {"Hello, world!", 0x9747b28cu, 0xbeba9b12u},
      {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x1d84d036u},
      {std::string("\0\0\0\0", 4), 0x1f6b3a97u, 0x76cdbc0au},
      {std::string("\1\0\0\0", 4), 0x1f6b3a97u, 0xe058fee0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.hash, MurmurHash2(c.data.data(), static_cast<int>(c.data.size()), c.seed))
        << ::testing::PrintToString(c.data);
  }
}

class OpenUserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "/user_file_test." + std::to_string(getpid());
    std::remove(path_.c_str());
    old_mask_ = umask(0);  // the 0600 must come from the opener itself
  }
  void TearDown() override {
    umask(old_mask_);
    std::remove(path_.c_str());
  }
  mode_t Mode() const {
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
  }
  std::string Contents() const {
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    std::fclose(f);
    return out;
  }

  std::string path_;
  mode_t old_mask_ = 0;
};

TEST_F(OpenUserFileTest, CreatesOwnerOnlyFiles) {
  for (const char* mode : {"wb", "ab", "w+b", "a+"}) {
    std::remove(path_.c_str());
    FILE* f = OpenUserFile(path_.c_str(), mode);
    ASSERT_NE(nullptr, f) << mode;
    std::fclose(f);
    EXPECT_EQ(0600u, Mode()) << mode;
  }
}

TEST_F(OpenUserFileTest, WriteTruncatesAndAppendAppends) {
  FILE* f = OpenUserFile(path_.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("first", f);
  std::fclose(f);
  f = OpenUserFile(path_.c_str(), "ab");
  ASSERT_NE(nullptr, f);
  std::fputs("+more", f);
  std::fclose(f);
  EXPECT_EQ("first+more", Contents());
  f = OpenUserFile(path_.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ("new", Contents());
  f = OpenUserFile(path_.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ('n', std::fgetc(f));
  std::fclose(f);
}

TEST_F(OpenUserFileTest, ExistingFileKeepsItsMode) {
  FILE* f = std::fopen(path_.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  ASSERT_EQ(0, chmod(path_.c_str(), 0644));
  f = OpenUserFile(path_.c_str(), "ab");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  EXPECT_EQ(0644u, Mode());
}

TEST_F(OpenUserFileTest, Failures) {
  errno = 0;
  EXPECT_EQ(nullptr, OpenUserFile(path_.c_str(), "rb"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(nullptr, OpenUserFile(path_.c_str(), "xb"));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(nullptr, OpenUserFile(nullptr, "wb"));
  EXPECT_EQ(nullptr, OpenUserFile((path_ + "/no/such/dir").c_str(), "wb"));
  EXPECT_EQ(07777u, Mode());  // nothing was created
}

}  // namespace

/*
 * Checks the one-gram table against files made by the dictc writer in a temporary directory that
 * each test gets for itself. A test writes a file, loads it while stderr is captured, then looks
 * values up by id. Some tests cut the file short after writing it, or load twice, to reach the
 * edges of the chunked read.
 */
#include "ime/converter/onegram.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tools/dictc/onegram_writer.h"

namespace {

class OneGramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the Xs in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/onegram_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::vector<uint32_t>& values, const char* name = "onegram.bin") {
    std::string path = dir_ + "/" + name;
    std::string error;
    EXPECT_TRUE(dictc::WriteOneGramFile(values, path, &error)) << error;
    return path;
  }

  std::string dir_;
};

TEST_F(OneGramTest, ReadsTheValuesByIdAndZeroBeyond) {
  // The largest 32-bit value has all four bytes set, and 70000 needs a third byte, so a lost or
  // misplaced byte shows up.
  std::string path = Write({5, 0, 4294967295u, 70000});
  RealOneGram g;
  testing::internal::CaptureStderr();
  g.Load(path.c_str());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[onegram] loading onegram: " + path + "\n[onegram] loaded 4\n");
  EXPECT_EQ(g.GetOneGramValue(0), 5u);
  EXPECT_EQ(g.GetOneGramValue(1), 0u);
  EXPECT_EQ(g.GetOneGramValue(2), 4294967295u);
  EXPECT_EQ(g.GetOneGramValue(3), 70000u);
  EXPECT_EQ(g.GetOneGramValue(4), 0u);
  EXPECT_EQ(g.GetOneGramValue(65535), 0u);
}

TEST_F(OneGramTest, MissingFileLeavesEveryValueZero) {
  std::string path = dir_ + "/none.bin";
  RealOneGram g;
  testing::internal::CaptureStderr();
  g.Load(path.c_str());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[onegram] loading onegram: " + path + "\nCan't find onegram file " + path +
                     ", exit\n");
  for (unsigned short id : {0, 1, 773, 65535}) EXPECT_EQ(g.GetOneGramValue(id), 0u) << id;
}

TEST_F(OneGramTest, TrailingPartialValueIsIgnored) {
  std::string path = Write({11, 22, 33});
  // Ten bytes are two whole values and half of the third, so 33 must not appear, not even in part.
  std::filesystem::resize_file(path, 10);
  RealOneGram g;
  testing::internal::CaptureStderr();
  g.Load(path.c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[onegram] loaded 2\n"),
            std::string::npos);
  EXPECT_EQ(g.GetOneGramValue(0), 11u);
  EXPECT_EQ(g.GetOneGramValue(1), 22u);
  EXPECT_EQ(g.GetOneGramValue(2), 0u);
}

// Values are read in chunks; one table larger than a chunk, with an odd
// tail, checks the values that straddle a chunk boundary.
TEST_F(OneGramTest, ReadsTablesLargerThanOneRead) {
  std::vector<uint32_t> values(5000);
  // The product is cut to its low 32 bits. As the multiplier is odd, all 5000 values differ, and
  // one loaded under the wrong id is noticed.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint32_t>(i * 2654435761u);
  std::string path = Write(values);
  // This leaves 19999 bytes: four full reads of 4096, then 3615, of which the last 3 make no
  // value. Ids 0 to 4998 load and 4999 reads as 0.
  std::filesystem::resize_file(path, values.size() * 4 - 1);
  RealOneGram g;
  testing::internal::CaptureStderr();
  g.Load(path.c_str());
  testing::internal::GetCapturedStderr();
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    ASSERT_EQ(g.GetOneGramValue(static_cast<unsigned short>(i)), values[i]) << i;
  }
  EXPECT_EQ(g.GetOneGramValue(static_cast<unsigned short>(values.size() - 1)), 0u);
}

TEST_F(OneGramTest, SecondLoadAppends) {
  // The names must differ, or the second file would overwrite the first before either is loaded.
  std::string first = Write({1, 2}, "a.bin");
  std::string second = Write({3}, "b.bin");
  RealOneGram g;
  testing::internal::CaptureStderr();
  g.Load(first.c_str());
  g.Load(second.c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[onegram] loaded 3\n"),
            std::string::npos);
  EXPECT_EQ(g.GetOneGramValue(0), 1u);
  // The second file's only value follows the two already there, so it gets id 2.
  EXPECT_EQ(g.GetOneGramValue(2), 3u);
}

TEST_F(OneGramTest, HolderForwardsToItsTable) {
  std::string path = Write({0, 42});
  OneGramHolder h;
  OneGramInterface* g = &h;
  testing::internal::CaptureStderr();
  g->Load(path.c_str());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g->GetOneGramValue(1), 42u);
  EXPECT_EQ(g->GetOneGramValue(2), 0u);
}

}  // namespace

/*
 * Checks the correction dictionary against files written into a fresh temporary directory by the
 * dictc writers, by the line writer it shares with user files, or as plain text. Most tests load a
 * local dictionary and compare what Lookup() returns; the instance test uses the shared one. The
 * fixture frees that shared instance before and after each test, so no state passes from one to
 * the next.
 */
#include "ime/dict/correct_dict.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/user_file.h"
#include "ime/base/util.h"
#include "tools/dictc/correct_writer.h"
#include "tools/dictc/dictc.h"

namespace {

class CorrectDictTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so the template has to be a writable array and not
  // a pointer to a literal.
  void SetUp() override {
    CorrectorDictionary::FreeInstance();
    char tmpl[] = "/tmp/correct_dict_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/correct.dat";
  }
  void TearDown() override {
    CorrectorDictionary::FreeInstance();
    std::filesystem::remove_all(dir_);
  }

  // A failed ASSERT returns from this helper only; the calling test is marked failed but runs on.
  void WriteEntries(const std::vector<dictc::CorrectEntry>& entries) {
    std::string error;
    ASSERT_TRUE(dictc::WriteCorrectFile(entries, path_, &error)) << error;
  }
  // Takes raw text instead of entries, so that malformed lines can reach the reader.
  void WriteLines(const std::vector<std::string>& lines) {
    std::string error;
    ASSERT_TRUE(dictc::WriteCorrectLines(lines, path_, &error)) << error;
  }

  // (to, value) of the pairs for (type, piece), or {"none"} when false.
  static std::vector<std::pair<std::string, int>> Lookup(const CorrectorDictionary& dict, int type,
                                                         const std::string& piece) {
    std::vector<CorrectorPair> out;
    // The marker keeps a false result apart from a true one with an empty list, which would
    // compare equal to Pairs{}.
    if (!dict.GetCorrector(type, piece, out)) return {{"none", 0}};
    std::vector<std::pair<std::string, int>> got;
    for (const CorrectorPair& p : out) {
      // The stored type must equal the one asked for, which also proves that types 0 and 3 were
      // rewritten to 2.
      EXPECT_EQ(p.from, piece);
      EXPECT_EQ(p.type, type);
      got.push_back({p.to, p.value});
    }
    return got;
  }

  using Pairs = std::vector<std::pair<std::string, int>>;
  std::string dir_;
  std::string path_;
};

TEST_F(CorrectDictTest, FilesPairsByTypeAndPieceInFileOrder) {
  WriteEntries({{1, "か", "が", 10},
                {2, "か", "ガ", 5},
                {1, "か", "ヵ", -3},
                {3, "さ", "ざ", 7},
                {0, "た", "だ", 1},
                {1, "かき", "がき", 2}});
  CorrectorDictionary dict;
  dict.Load(path_.c_str());
  // 10 comes before -3: the order is that of the file, not of the values.
  EXPECT_EQ(Lookup(dict, 1, "か"), (Pairs{{"が", 10}, {"ヵ", -3}}));
  EXPECT_EQ(Lookup(dict, 2, "か"), (Pairs{{"ガ", 5}}));
  // Any type other than 1 is filed as 2.
  EXPECT_EQ(Lookup(dict, 2, "さ"), (Pairs{{"ざ", 7}}));
  EXPECT_EQ(Lookup(dict, 2, "た"), (Pairs{{"だ", 1}}));
  // The さ pair had type 3, so it must not show up in group 1.
  EXPECT_EQ(Lookup(dict, 1, "さ"), (Pairs{{"none", 0}}));
  // Whole pieces only.
  EXPECT_EQ(Lookup(dict, 1, "かき"), (Pairs{{"がき", 2}}));
  // き ends かき but is no piece of its own.
  EXPECT_EQ(Lookup(dict, 1, "き"), (Pairs{{"none", 0}}));
  // The key searched is the bare "1", a prefix of every key in the group and equal to none.
  EXPECT_EQ(Lookup(dict, 1, ""), (Pairs{{"none", 0}}));
}

TEST_F(CorrectDictTest, OtherTypesAnswerNothingAndOutputIsAppended) {
  WriteEntries({{1, "か", "が", 10}, {3, "か", "ガ", 5}});
  CorrectorDictionary dict;
  dict.Load(path_.c_str());
  for (int type : {0, 3, -1, INT_MAX}) {
    // One element is already present, so a lookup that cleared or extended the vector on failure
    // would be noticed.
    std::vector<CorrectorPair> out(1);
    out[0].to = "kept";
    EXPECT_FALSE(dict.GetCorrector(type, "か", out)) << type;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].to, "kept");
  }
  std::vector<CorrectorPair> out(1);
  EXPECT_TRUE(dict.GetCorrector(1, "か", out));
  EXPECT_TRUE(dict.GetCorrector(2, "か", out));
  // One element from the start plus one from each call; the second call answers with the pair
  // written as type 3.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].to, "が");
  EXPECT_EQ(out[2].to, "ガ");
}

TEST_F(CorrectDictTest, MissingFileIsReportedAndLeavesItEmpty) {
  const std::string missing = dir_ + "/none.dat";
  CorrectorDictionary dict;
  testing::internal::CaptureStderr();
  dict.Load(missing.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open file " + missing + "\n");
  EXPECT_EQ(Lookup(dict, 1, "か"), (Pairs{{"none", 0}}));
}

TEST_F(CorrectDictTest, LinesWithoutFourUsableFieldsAreSkipped) {
  WriteLines({"1 か が",                  // three fields
              "x か が 1",                // no type
              "1 か が y",                // no value
              "1 か が 99999999999",      // value beyond int
              "-99999999999 か が 1",     // type beyond int
              "",                         // empty
              "\t2  か\tガ   -4  ",       // any white space
              "1 か ヵ 8 and more text",  // the rest is ignored
              "1 か カ 2147483647", "1 か ゕ -2147483648"});
  CorrectorDictionary dict;
  dict.Load(path_.c_str());
  // White space around and between the fields is skipped by sscanf, so the tabs and spaces leave
  // か, ガ and -4.
  EXPECT_EQ(Lookup(dict, 2, "か"), (Pairs{{"ガ", -4}}));
  // Three of the type 1 lines survive. The range test excludes only values beyond the limits, so
  // INT_MAX and INT_MIN themselves pass.
  EXPECT_EQ(Lookup(dict, 1, "か"), (Pairs{{"ヵ", 8}, {"カ", INT_MAX}, {"ゕ", INT_MIN}}));
}

// The reader stops at a line that does not fit its buffer.
TEST_F(CorrectDictTest, ReadingEndsAtAnOverlongLine) {
  // か takes three bytes in UTF-8, so the length is 6 + 1014 + 2 = 1022, the longest line the
  // reader is expected to take. The next string has one byte more.
  const std::string longest = "1 か " + std::string(1014, 'a') + " 1";
  ASSERT_EQ(longest.size(), 1022u);
  const std::string too_long = "1 き " + std::string(1015, 'b') + " 1";
  ASSERT_EQ(too_long.size(), 1023u);
  FILE* f = std::fopen(path_.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // One counter starting at 0 serves all the lines, just as Load() uses one for the whole file.
  unsigned int counter = 0;
  for (const std::string& line : {std::string("1 た だ 1"), longest, too_long,
                                  std::string("1 さ ざ 1")}) {
    ASSERT_EQ(Util::UserWriteLine(line.c_str(), counter, f, 4096), 0);
  }
  std::fclose(f);
  CorrectorDictionary dict;
  dict.Load(path_.c_str());
  EXPECT_EQ(Lookup(dict, 1, "た"), (Pairs{{"だ", 1}}));
  EXPECT_EQ(Lookup(dict, 1, "か"), (Pairs{{std::string(1014, 'a'), 1}}));
  EXPECT_EQ(Lookup(dict, 1, "き"), (Pairs{{"none", 0}}));
  // This line is short enough, but it stands behind the overlong one and is never reached.
  EXPECT_EQ(Lookup(dict, 1, "さ"), (Pairs{{"none", 0}}));
}

// A file that is not scrambled reads as garbage: nothing sensible is filed.
TEST_F(CorrectDictTest, PlainTextFileFilesNothing) {
  std::ofstream(path_) << "1 か が 10\n1 か ガ 5\n";
  CorrectorDictionary dict;
  dict.Load(path_.c_str());
  EXPECT_EQ(Lookup(dict, 1, "か"), (Pairs{{"none", 0}}));
}

TEST_F(CorrectDictTest, CompilerCommandWritesWhatTheReaderReads) {
  const std::string source = dir_ + "/correct.txt";
  // The source holds a comment line, an empty line and a trailing comment; just the two pairs may
  // come through.
  std::ofstream(source) << "# twelve-key slips\n1 か が 100\n\n2 は ば 30  # voiced\n";
  std::ostringstream out, err;
  ASSERT_EQ(dictc::RunDictc({"correct", source, path_}, out, err), 0) << err.str();
  CorrectorDictionary dict;
  dict.Load(path_.c_str());
  EXPECT_EQ(Lookup(dict, 1, "か"), (Pairs{{"が", 100}}));
  EXPECT_EQ(Lookup(dict, 2, "は"), (Pairs{{"ば", 30}}));
}

TEST_F(CorrectDictTest, InstanceIsCreatedOnceAndFreed) {
  // SetUp() has freed the instance, so the call without a directory finds none.
  EXPECT_EQ(CorrectorDictionary::GetInstance(), nullptr);
  WriteEntries({{1, "か", "が", 10}});
  CorrectorDictionary* dict = CorrectorDictionary::GetInstance(dir_.c_str());
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(CorrectorDictionary::GetInstance(), dict);
  // A later call neither reloads nor reads another directory.
  testing::internal::CaptureStderr();
  // Loading from this directory would print an error, so the empty capture below shows that no
  // load was tried.
  EXPECT_EQ(CorrectorDictionary::GetInstance("/nonexistent"), dict);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Lookup(*dict, 1, "か"), (Pairs{{"が", 10}}));
  // dict dangles from here until it is assigned again below.
  CorrectorDictionary::FreeInstance();
  EXPECT_EQ(CorrectorDictionary::GetInstance(), nullptr);
  CorrectorDictionary::FreeInstance();  // twice is harmless

  testing::internal::CaptureStderr();
  // An instance is created even when its file cannot be opened, so the pointer is not null and the
  // lookups find nothing.
  dict = CorrectorDictionary::GetInstance((dir_ + "/sub").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Can't open file " + dir_ + "/sub/correct.dat\n");
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(Lookup(*dict, 1, "か"), (Pairs{{"none", 0}}));
}

TEST_F(CorrectDictTest, InitForTestReplacesTheContents) {
  WriteEntries({{1, "か", "が", 10}});
  CorrectorDictionary dict;
  dict.Load(path_.c_str());
  // The array runs through the same filing as a loaded file: the type 3 pair lands in group 2, and
  // the two type 1 pairs keep the order 4, 2.
  const CorrectorPair pairs[] = {{1, "き", "ぎ", 4}, {3, "き", "キ", 6}, {1, "き", "ギ", 2}};
  dict.InitForTest(pairs, 3);
  EXPECT_EQ(Lookup(dict, 1, "か"), (Pairs{{"none", 0}}));
  EXPECT_EQ(Lookup(dict, 1, "き"), (Pairs{{"ぎ", 4}, {"ギ", 2}}));
  EXPECT_EQ(Lookup(dict, 2, "き"), (Pairs{{"キ", 6}}));
  // Null pairs leave the dictionary empty instead of keeping the earlier contents.
  dict.InitForTest(nullptr, 0);
  EXPECT_EQ(Lookup(dict, 1, "き"), (Pairs{{"none", 0}}));
}

TEST(CorrectorPairTest, CompareOrdersBySignedValue) {
  // In ascending order the values are INT_MIN, -7, 0, 5 and INT_MAX, which spells dbcae. Comparing
  // by subtraction would overflow on the extremes.
  std::vector<CorrectorPair> pairs = {{1, "", "a", 5}, {1, "", "b", -7}, {2, "", "c", 0},
                                      {1, "", "d", INT_MIN}, {1, "", "e", INT_MAX}};
  std::sort(pairs.begin(), pairs.end(), CPcompare);
  std::string order;
  for (const CorrectorPair& p : pairs) order += p.to;
  EXPECT_EQ(order, "dbcae");
  // std::sort needs a strict order, in which no element is less than itself.
  EXPECT_FALSE(CPcompare(pairs[0], pairs[0]));
}

}  // namespace

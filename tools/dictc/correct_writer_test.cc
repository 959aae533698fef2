/*
 * Runs correction records through the parser, the scrambling writer and the command line, and
 * reads the files back to compare them. Each test has its own temporary directory, made before it
 * and removed after it. ReadBack undoes the scrambling with the same line buffer size and starting
 * counter as the writer, so a match shows that text and order both survive. The limits are tested
 * from both sides: the longest line that is taken and the first one that is refused.
 */
#include "tools/dictc/correct_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/user_file.h"
#include "ime/base/util.h"
#include "tools/dictc/dictc.h"

namespace dictc {
namespace {

class CorrectWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/correct_writer_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/correct.dat";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The lines of a scrambled file, line feeds removed; stops at the first
  // read that is not a whole line.
  std::vector<std::string> ReadBack() const {
    std::vector<std::string> lines;
    FILE* f = std::fopen(path_.c_str(), "rb");
    // A missing file gives an empty list, the same as an empty file.
    if (f == nullptr) return lines;
    char buf[kCorrectDictLineBufferSize];
    // The counter must start at 0 and run on through the file, as it does in WriteCorrectLines, or
    // the lines would not unscramble.
    unsigned int counter = 0;
    while (Util::UserReadLine(buf, sizeof(buf), counter, f) == kUserLineRead) {
      std::string line(buf);
      // The line feed is checked before it is dropped, so a cut line cannot pass for a whole one.
      EXPECT_EQ(line.back(), '\n');
      line.pop_back();
      lines.push_back(line);
    }
    std::fclose(f);
    return lines;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(CorrectWriterTest, ParsesRecordsWithSignedNumbers) {
  std::istringstream in(
      "# comment\n"
      "1 か が 100\n"
      "\n"
      "  2\tは ば -30   # trailing comment\n"
      "3 さ ざ 0\n"
      "-2147483648 た だ 2147483647\n");
  std::vector<CorrectEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseCorrectText(in, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 4u);
  // Comparing the rebuilt line checks all four fields at once.
  EXPECT_EQ(CorrectLine(entries[0]), "1 か が 100");
  EXPECT_EQ(CorrectLine(entries[1]), "2 は ば -30");
  EXPECT_EQ(CorrectLine(entries[2]), "3 さ ざ 0");
  // Both ends of the int range must parse; the rejected cases below go one step past them.
  EXPECT_EQ(entries[3].type, INT_MIN);
  EXPECT_EQ(entries[3].value, INT_MAX);
}

TEST_F(CorrectWriterTest, RejectsBadRecordsWithTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The long case counts bytes, not characters: "1 か " takes 6, the letters 1015 and " 1" takes 2,
  // which makes 1023, one over the limit.
  const Case cases[] = {
      {"1 か が\n", "line 1: expected 'TYPE FROM TO VALUE'"},
      {"1 か が 1\n1 か が 1 2\n", "line 2: expected 'TYPE FROM TO VALUE'"},
      {"a か が 1\n", "line 1: type 'a' is not an integer"},
      {"1 か が 1.5\n", "line 1: value '1.5' is not an integer"},
      {"1 か が +1\n", "line 1: value '+1' is not an integer"},
      {"1 か が -\n", "line 1: value '-' is not an integer"},
      {"1 か が 2147483648\n", "line 1: value '2147483648' is not an integer"},
      {"-2147483649 か が 1\n", "line 1: type '-2147483649' is not an integer"},
      {"1 か " + std::string(1015, 'a') + " 1\n", "line 1: the record is longer than 1022 bytes"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    std::vector<CorrectEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseCorrectText(in, &entries, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // The longest record that the reader takes.
  std::istringstream in("1 か " + std::string(1014, 'a') + " 1\n");
  // With 1014 letters the record is exactly 1022 bytes.
  std::vector<CorrectEntry> entries;
  std::string error;
  EXPECT_TRUE(ParseCorrectText(in, &entries, &error)) << error;
}

TEST_F(CorrectWriterTest, ScramblesEachLineInOrder) {
  std::string error;
  ASSERT_TRUE(WriteCorrectFile({{1, "か", "が", 100}, {2, "は", "ば", -30}, {1, "か", "ヵ", 5}},
                               path_, &error))
      << error;
  // The first and third entries share type and piece, and must come back in the order given, with
  // the other record still between them.
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{"1 か が 100", "2 は ば -30", "1 か ヵ 5"}));
  // Not plain text.
  FILE* f = std::fopen(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char head[4] = {};
  ASSERT_EQ(std::fread(head, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_NE(std::string(head, 4), "1 か");
}

TEST_F(CorrectWriterTest, RefusesLinesTheReaderCannotTake) {
  std::string error;
  EXPECT_FALSE(WriteCorrectLines({"ok", "a\nb"}, path_, &error));
  EXPECT_EQ(error, "line 2 cannot be read back");
  EXPECT_FALSE(WriteCorrectLines({std::string(1023, 'x')}, path_, &error));
  EXPECT_EQ(error, "line 1 cannot be read back");
  // Lines are checked before the file is opened, so a refused list creates nothing, even when its
  // first line was good.
  EXPECT_FALSE(std::filesystem::exists(path_));
  // An empty line is valid too, and must come back as an empty string after the full-length one.
  EXPECT_TRUE(WriteCorrectLines({std::string(1022, 'x'), ""}, path_, &error)) << error;
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{std::string(1022, 'x'), ""}));
  EXPECT_FALSE(WriteCorrectLines({"ok"}, dir_ + "/no/such/dir/correct.dat", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST_F(CorrectWriterTest, CommandCompilesATextFile) {
  const std::string source = dir_ + "/correct.txt";
  {
    FILE* f = std::fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1 か が 100\n2 は ば 30\n", f);
    std::fclose(f);
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunDictc({"correct", source, path_}, out, err), 0) << err.str();
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{"1 か が 100", "2 は ば 30"}));

  {
    FILE* f = std::fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1 か が\n", f);
    std::fclose(f);
  }
  // A source that does not parse gives exit code 1, with the parser's message on the error stream.
  EXPECT_EQ(RunDictc({"correct", source, path_}, out, err), 1);
  EXPECT_NE(err.str().find("line 1: expected 'TYPE FROM TO VALUE'"), std::string::npos);

  // Output of the earlier runs is cleared so that the stream holds the help text alone.
  out.str("");
  EXPECT_EQ(RunDictc({"correct", "--help"}, out, err), 0);
  EXPECT_EQ(out.str(), kCorrectHelp);
}

}  // namespace
}  // namespace dictc

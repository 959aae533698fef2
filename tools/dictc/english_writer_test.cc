/*
 * Tests the parser and the image builder apart from each other, on strings and in-memory images,
 * without writing files. The byte checks start from the records_offset that the builder reports,
 * so they do not depend on the size of the trie or the index. The last test looks the format up in
 * the command table.
 */
#include "tools/dictc/english_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/dictc/dictc.h"

namespace dictc {
namespace {

// Covers leading and repeated blanks, a tab, a CRLF ending and the largest value a number may
// have.
TEST(EnglishWriterTest, ParsesWordsWithAndWithoutKeys) {
  std::istringstream in(
      "# words\n"
      "Hello 10 20\n"
      "  dont   don't\t30 40\r\n"
      "C# 0 4294967295\n");
  std::vector<EnglishEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseEnglishText(in, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "hello");
  EXPECT_EQ(entries[0].word, "Hello");
  EXPECT_EQ(entries[0].num_a, 10u);
  EXPECT_EQ(entries[0].num_b, 20u);
  EXPECT_EQ(entries[1].key, "dont");
  EXPECT_EQ(entries[1].word, "don't");
  // '#' inside a line is part of the word.
  EXPECT_EQ(entries[2].key, "c#");
  EXPECT_EQ(entries[2].num_b, 4294967295u);
}

// The second case has a good first line, which shows that the reported number is that of the
// failing line.
TEST(EnglishWriterTest, RejectsBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"word 1\n", "line 1: expected"},
      {"a 1 2\nk w 1 2 3\n", "line 2: expected"},
      {"Key word 1 2\n", "line 1: key 'Key' is not in lower case"},
      {"word 4294967296 1\n", "line 1: NUMA and NUMB"},
      {"word 1 -1\n", "line 1: NUMA and NUMB"},
      {"word x 1\n", "line 1: NUMA and NUMB"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    std::vector<EnglishEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseEnglishText(in, &entries, &error)) << c.text;
    // rfind from position 0 makes this a prefix test.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// The kind byte written for each word of key "nasa".
TEST(EnglishWriterTest, StoresKnownFormsByKind) {
  const struct {
    const char* word;
    int kind;
  } cases[] = {{"nasa", 0}, {"NASA", 1}, {"Nasa", 2}, {"NaSa", 3}};
  for (const auto& c : cases) {
    EnglishImageLayout at;
    std::string image, error;
    // kind is left at -1, so the writer has to pick it. With one key, its record is the first.
    ASSERT_TRUE(BuildEnglishImage({{"nasa", c.word, 1, 2}}, EnglishOptions(), &image, &error, &at))
        << error;
    ASSERT_GT(image.size(), at.records_offset + 2);
    // Skips the u16 entry count to reach the kind byte.
    EXPECT_EQ(image[at.records_offset + 2], c.kind) << c.word;
    // The explicit word adds 5 bytes, one for the length and four for "NaSa": 16 bytes instead of
    // 11.
    EXPECT_EQ(image.size(), at.records_offset + 2 + 9 + (c.kind == 3 ? 5 : 0)) << c.word;
  }
}

TEST(EnglishWriterTest, RefusesWhatTheFormatCannotHold) {
  // The word is no form of "k", so it is stored explicitly and meets the length check, one byte
  // over the limit.
  EnglishEntry long_word{"k", std::string(256, 'x'), 1, 1};
  EnglishEntry bad_kind{"k", "k", 1, 1};
  bad_kind.kind = 256;
  const struct {
    const char* name;
    std::vector<EnglishEntry> entries;
  } cases[] = {
      {"empty key", {{"", "x", 1, 1}}},
      {"word of 256 bytes", {long_word}},
      {"kind above a byte", {bad_kind}},
      {"32768 words", std::vector<EnglishEntry>(0x8000, {"k", "k", 1, 1})},
  };
  for (const auto& c : cases) {
    std::string image, error;
    EXPECT_FALSE(BuildEnglishImage(c.entries, EnglishOptions(), &image, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(EnglishWriterTest, IsADictcFormat) {
  bool found = false;
  for (const Command& c : Commands()) found |= std::string(c.name) == "english";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace dictc

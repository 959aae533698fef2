/*
 * Tests key joining, the parser and the image builder on strings and in-memory images, without
 * writing files. The builder cases mostly leave the key empty and so rely on it being derived from
 * the reading. Byte checks start from the reported records_offset, which keeps them independent of
 * the trie sizes.
 */
#include "tools/dictc/manual_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/dictc/dictc.h"

namespace dictc {
namespace {

TEST(ManualWriterTest, KeyIsTheJoinedReading) {
  const struct {
    const char* reading;
    const char* key;
  } cases[] = {
      {"きょう", "きょう"}, {"きょう || は", "きょうは"}, {" a ||b|| c ", "abc"}, {"a||", "a"}};
  for (const auto& c : cases) EXPECT_EQ(ManualKey(c.reading), c.key) << c.reading;
}

// The second rule also has a CRLF ending, and the third has a KEY of its own that is unrelated to
// its reading.
TEST(ManualWriterTest, ParsesRulesWithTagNamesOrNumbers) {
  std::istringstream in(
      "# rules\n"
      "きょう\t今日\tboth\t1\n"
      "きょう || は\t今日 || は\tsentence\t2\r\n"
      "キー\tわたし\t渡し\t-1\t0\n"
      "あ\t亜\timmediate\t65535\n"
      "い\t胃\tplace\t3\n"
      "う\t鵜\tdelete\t0\n"
      "え\t絵\t-128\t0\n");
  std::vector<ManualRule> rules;
  std::string error;
  ASSERT_TRUE(ParseManualText(in, &rules, &error)) << error;
  ASSERT_EQ(rules.size(), 7u);
  EXPECT_EQ(rules[0].key, "きょう");
  EXPECT_EQ(rules[0].tag, 3);
  EXPECT_EQ(rules[0].position, 1u);
  EXPECT_EQ(rules[1].key, "きょうは");
  // The key is joined, but reading and value keep their separators and blanks.
  EXPECT_EQ(rules[1].reading, "きょう || は");
  EXPECT_EQ(rules[1].value, "今日 || は");
  EXPECT_EQ(rules[1].tag, 1);
  EXPECT_EQ(rules[2].key, "キー");
  EXPECT_EQ(rules[2].reading, "わたし");
  EXPECT_EQ(rules[2].tag, -1);
  EXPECT_EQ(rules[3].tag, 2);
  EXPECT_EQ(rules[3].position, 65535u);
  EXPECT_EQ(rules[4].tag, 0);
  EXPECT_EQ(rules[5].tag, -1);
  EXPECT_EQ(rules[6].tag, -128);
}

// Too few fields and too many both fail. "きょう||" and "今日||" have equal piece counts and are still
// refused, for the empty last piece.
TEST(ManualWriterTest, RejectsBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"きょう\t今日\t1\n", "line 1: expected"},
      {"あ\t亜\t1\t1\nk\tきょう\t今日\t1\t1\tx\n", "line 2: expected"},
      {"きょう\t今日\tsometimes\t1\n", "line 1: unknown tag 'sometimes'"},
      {"きょう\t今日\t128\t1\n", "line 1: unknown tag '128'"},
      {"きょう\t今日\t1\t65536\n", "line 1: position '65536'"},
      {"きょう\t今日\t1\t-1\n", "line 1: position '-1'"},
      {"きょう||\t今日||\t1\t1\n", "line 1: reading and value"},
      {"き||ょう\t今日\t1\t1\n", "line 1: reading and value"},
      {"きょう\t\t1\t1\n", "line 1: reading and value"},
      {"\tきょう\t今日\t1\t1\n", "line 1: empty key"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    std::vector<ManualRule> rules;
    std::string error;
    EXPECT_FALSE(ParseManualText(in, &rules, &error)) << c.text;
    // The message must begin with the expected text; what follows is free.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// Each case is just outside a limit: tag 128, position 65536, 32768 rules for one key. The first
// has neither a key nor a reading to derive one from.
TEST(ManualWriterTest, RefusesWhatTheFormatCannotHold) {
  const struct {
    const char* name;
    std::vector<ManualRule> rules;
  } cases[] = {
      {"empty key", {{"", "", "x", 0, 1}}},
      {"tag above a byte", {{"", "a", "b", 128, 1}}},
      {"position above 16 bits", {{"", "a", "b", 0, 65536}}},
      {"32768 rules", std::vector<ManualRule>(0x8000, {"", "a", "b", 0, 1})},
  };
  for (const auto& c : cases) {
    std::string image, error;
    EXPECT_FALSE(BuildManualImage(c.rules, ManualOptions(), &image, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ManualWriterTest, EntriesAreElevenBytes) {
  ManualImageLayout at;
  std::string image, error;
  // Both rules derive the key "a", so they share one record of two entries.
  ASSERT_TRUE(BuildManualImage({{"", "a", "b", -1, 0x1234}, {"", "a", "c", 3, 2}},
                               ManualOptions(), &image, &error, &at))
      << error;
  // A u16 count and two entries: 24 bytes.
  EXPECT_EQ(image.size(), at.records_offset + 2 + 2 * 11);
  // The cast is needed where char is signed, as the byte would otherwise compare as -1.
  EXPECT_EQ(static_cast<unsigned char>(image[at.records_offset + 2]), 0xFF);  // tag -1
  // The position is stored low byte first.
  EXPECT_EQ(image[at.records_offset + 3], 0x34);
  EXPECT_EQ(image[at.records_offset + 4], 0x12);
  // The second entry starts 11 bytes after the first, and its tag comes first.
  EXPECT_EQ(image[at.records_offset + 2 + 11], 3);
}

TEST(ManualWriterTest, IsADictcFormat) {
  bool found = false;
  for (const Command& c : Commands()) found |= std::string(c.name) == "manual";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace dictc

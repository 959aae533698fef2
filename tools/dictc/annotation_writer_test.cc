/*
 * Checks in memory how annotation text becomes entries and how entries become a file image. The
 * parser tests compare parsed items and the start of each error message. The builder tests give
 * entries past the format's limits, then read header bytes and table positions through the layout
 * the builder fills in. One last test looks the sub-command up in the command list.
 */
#include "tools/dictc/annotation_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/dictc/dictc.h"

namespace dictc {
namespace {

TEST(AnnotationWriterTest, ParsesItemsAndMergesLinesOfOneKey) {
  // The first record ends in a carriage return and line feed, and the expected text shows that
  // neither may stay in the last field.
  std::istringstream in(
      "# comment\n"
      "\n"
      "川\t1\tかわ\t流れる水\r\n"
      "空\t-1\n"
      "   # indented comment\n"
      "川\t65535\tかわ|せん\ta\\|b|c\\\\d|e\\tf\\ng\n"
      "虹\t0\t\t七色\n");
  std::vector<AnnotationEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseAnnotationText(in, &entries, &error)) << error;
  // Four records give three entries, since the second line for the first key joins the entry made
  // by the first one, though another key stands between.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "川");
  ASSERT_EQ(entries[0].items.size(), 2u);
  EXPECT_EQ(entries[0].items[0].value, 1);
  EXPECT_EQ(entries[0].items[0].readings, std::vector<std::string>{"かわ"});
  EXPECT_EQ(entries[0].items[0].texts, std::vector<std::string>{"流れる水"});
  EXPECT_EQ(entries[0].items[1].value, 65535);
  EXPECT_EQ(entries[0].items[1].readings, (std::vector<std::string>{"かわ", "せん"}));
  // Only a bar without a backslash splits the list, so five bars and escapes leave three texts,
  // with \t and \n turned into a real tab and line feed.
  EXPECT_EQ(entries[0].items[1].texts, (std::vector<std::string>{"a|b", "c\\d", "e\tf\ng"}));
  EXPECT_EQ(entries[1].key, "空");
  EXPECT_EQ(entries[1].items[0].value, -1);
  EXPECT_TRUE(entries[1].items[0].readings.empty());
  EXPECT_TRUE(entries[1].items[0].texts.empty());
  // An empty third field means no readings, not one empty reading, and still lets the texts follow
  // in the fourth.
  EXPECT_TRUE(entries[2].items[0].readings.empty());
  EXPECT_EQ(entries[2].items[0].texts, std::vector<std::string>{"七色"});
}

TEST(AnnotationWriterTest, RejectsBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"川\n", "line 1: expected"},
      {"ok\t1\n川\t1\tか\tな\tmore\n", "line 2: expected"},
      {"\t1\n", "line 1: empty key"},
      {"川\t65536\n", "line 1: value '65536'"},
      {"川\t-32769\n", "line 1: value"},
      {"川\tx\n", "line 1: value 'x'"},
      {"川\t1\tか\\\n", "line 1: a list ends with"},
      {"川\t1\t\tか\\q\n", "line 1: unknown escape '\\q'"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    std::vector<AnnotationEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseAnnotationText(in, &entries, &error)) << c.text;
    // Searching backwards from position 0 can match only at the start, so each expected string is
    // a prefix of the message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(AnnotationWriterTest, RefusesWhatTheFormatCannotHold) {
  AnnotationItem big;
  // 0x8000 is one more than the largest signed 16-bit number, 32767.
  big.texts.assign(0x8000, "t");
  const struct {
    const char* name;
    std::vector<AnnotationEntry> entries;
  } cases[] = {
      {"empty key", {{"", {{}}}}},
      {"value above 16 bits", {{"k", {{70000, {}, {}}}}}},
      {"32768 texts", {{"k", {big}}}},
      {"32768 items", {{"k", std::vector<AnnotationItem>(0x8000)}}},
  };
  for (const auto& c : cases) {
    std::string image, error;
    EXPECT_FALSE(BuildAnnotationImage(c.entries, AnnotationOptions(), &image, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(AnnotationWriterTest, LayoutPointsAtTheTables) {
  AnnotationOptions options;
  options.magic = 0x01020304;
  options.build_time = 0x1122334455667788ull;
  AnnotationImageLayout at;
  std::string image, error;
  ASSERT_TRUE(BuildAnnotationImage({{"b", {{1, {}, {}}}}, {"a", {{2, {"r"}, {"t"}}}}}, options,
                                   &image, &error, &at))
      << error;
  EXPECT_EQ(image.substr(0, 12), std::string("\x04\x03\x02\x01\x88\x77\x66\x55\x44\x33\x22\x11", 12));
  // The first trie's size follows a 4-byte magic and an 8-byte build time.
  EXPECT_EQ(at.key_trie_offset, 12u);
  // Every trie image after its size lies at a multiple of 8.
  for (size_t o : {at.key_trie_offset, at.reading_trie_offset, at.text_trie_offset}) {
    EXPECT_EQ((o + 4) % 8, 0u) << o;
  }
  EXPECT_EQ(image[at.offsets_offset], 2);  // K
  // The count takes 4 bytes and the two record offsets 4 bytes each, so the records start 12 bytes
  // after the count.
  EXPECT_EQ(at.records_offset, at.offsets_offset + 4 + 8);
  ASSERT_EQ(at.key_ids.size(), 2u);
  EXPECT_NE(at.key_ids[0], at.key_ids[1]);
}

TEST(AnnotationWriterTest, IsADictcFormat) {
  bool found = false;
  for (const Command& c : Commands()) found |= std::string(c.name) == "annotate";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace dictc

/*
 * Checks that the text form parses into a SubDictSource and that sources a file cannot hold are
 * refused. Parse feeds a string to ParseSubDictText; the first two tests compare the fields it
 * fills, or the exact message with its line number. The last test builds SubDictSource values
 * directly, since an id such as 256 lies outside the 1-127 that the text form takes. It gives them
 * to BuildSubDictImage and BuildDartsSubDictImage, whose limits differ.
 */
#include "tools/dictc/subdict_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/dictc/darts_subdict_writer.h"

namespace dictc {
namespace {

bool Parse(const std::string& text, SubDictSource* source, std::string* error) {
  std::istringstream in(text);
  return ParseSubDictText(in, source, error);
}

TEST(SubDictSourceTest, ReadsDirectivesAndEntries) {
  SubDictSource s;
  std::string error;
  ASSERT_TRUE(Parse("# stations\n"
                    "@id 127\n"
                    "@name Main  line stops   # the name\n"
                    "@time 1700000000\n"
                    "\n"
                    "とうきょう 東京 1916 0x0E000 5000\n"
                    "と 都 0x77 57344 0\n",
                    &s, &error))
      << error;
  EXPECT_EQ(s.id, 127u);
  // The two blanks after Main come out as one and the trailing comment is gone, so a name is the
  // words of its line, not the raw text.
  EXPECT_EQ(s.name, "Main line stops");
  EXPECT_EQ(s.build_time, 1700000000u);
  EXPECT_FALSE(s.has_entry_count);
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].reading, "とうきょう");
  EXPECT_EQ(s.entries[0].surface, "東京");
  EXPECT_EQ(s.entries[0].legacy_pos, 1916u);
  EXPECT_EQ(s.entries[0].detail, 0x0E000u);
  EXPECT_EQ(s.entries[0].frequency, 5000u);
  // Both columns take decimal and hex: 0x77 is 119, and 57344 is 0xE000, the class of the first
  // entry.
  EXPECT_EQ(s.entries[1].legacy_pos, 0x77u);
  EXPECT_EQ(s.entries[1].detail, 0x0E000u);

  // s still holds the two entries from above, so this also requires a parse to clear what an
  // earlier one left.
  ASSERT_TRUE(Parse("@entries 4294967295\n@id 1\n", &s, &error)) << error;
  EXPECT_TRUE(s.has_entry_count);
  EXPECT_EQ(s.entry_count, 4294967295u);
  EXPECT_TRUE(s.entries.empty());
}

TEST(SubDictSourceTest, RefusesBadRecordsWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"@id 0\n", "line 1: id '0' is not 1-127"},
      {"@id 128\n", "line 1: id '128' is not 1-127"},
      {"@id\n", "line 1: expected '@id N'"},
      {"@time soon\n", "line 1: time 'soon' is not a number"},
      {"@entries 4294967296\n", "line 1: entry count '4294967296' is not a 32-bit number"},
      {"@size 3\n", "line 1: unknown directive '@size'"},
      {"\nあ 亜 1 0\n", "line 2: expected 'READING SURFACE POS CLASS FREQ'"},
      {"あ 亜 4096 0 1\n", "line 1: part of speech '4096' is not 0-4095"},
      {"あ 亜 0x1000 0 1\n", "line 1: part of speech '0x1000' is not 0-4095"},
      {"あ 亜 1 0x0E001 1\n", "line 1: class '0x0E001' is not 0xNN000"},
      {"あ 亜 1 0x100000 1\n", "line 1: class '0x100000' is not 0xNN000"},
      {"あ 亜 1 0xZ000 1\n", "line 1: class '0xZ000' is not 0xNN000"},
      {"あ 亜 1 0 4294967296\n", "line 1: frequency '4294967296' is not a 32-bit number"},
      {"あ 亜 1 0 -1\n", "line 1: frequency '-1' is not a 32-bit number"},
  };
  for (const auto& c : kCases) {
    SubDictSource s;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SubDictWriterTest, RefusesSourcesTheFilesCannotHold) {
  SubDictEntry e;
  e.reading = "あ";
  e.surface = "亜";
  SubDictSource empty;
  SubDictSource long_name;
  long_name.entries = {e};
  long_name.name = std::string(249, 'n');
  SubDictSource wide_id;
  wide_id.entries = {e};
  wide_id.id = 256;
  SubDictSource crowded;
  // All the entries share one reading, so they would have to fit into a single record.
  crowded.entries.assign(32768, e);
  SubDictSource big_frequency;
  // The earlier sources hold copies of e, so this frequency reaches big_frequency only.
  e.frequency = 2097153;
  big_frequency.entries = {e};

  std::string image, error;
  EXPECT_FALSE(BuildSubDictImage(empty, &image, &error));
  EXPECT_FALSE(BuildDartsSubDictImage(empty, &image, &error));
  EXPECT_FALSE(BuildSubDictImage(long_name, &image, &error));
  EXPECT_FALSE(BuildSubDictImage(wide_id, &image, &error));
  EXPECT_FALSE(BuildDartsSubDictImage(wide_id, &image, &error));
  EXPECT_FALSE(BuildSubDictImage(crowded, &image, &error));
  EXPECT_TRUE(BuildSubDictImage(big_frequency, &image, &error)) << error;
  EXPECT_FALSE(BuildDartsSubDictImage(big_frequency, &image, &error));
  EXPECT_EQ(error, "entry 1: frequency 2097153 cannot be stored");
  long_name.name = std::string(255, 'n');
  EXPECT_TRUE(BuildDartsSubDictImage(long_name, &image, &error)) << error;
  long_name.name = std::string(256, 'n');
  EXPECT_FALSE(BuildDartsSubDictImage(long_name, &image, &error));
}

}  // namespace
}  // namespace dictc

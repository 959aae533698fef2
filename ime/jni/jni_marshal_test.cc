/*
 * Checks the marshalling helpers with tables of inputs and expected results, one loop per table.
 * The two text directions share a case type, read from units to bytes in one test and from bytes
 * to units in the other. The block tests check both the fitted numbers and the rows a reader would
 * get from them. A case's name or numbers are mostly streamed into the failure message, because
 * the loop line alone would not tell which case failed.
 */
#include "ime/jni/jni_marshal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestujni {
namespace {

std::vector<uint16_t> U(std::initializer_list<uint16_t> units) { return units; }

// Holds both forms of one text; which one is the input depends on the test.
struct Utf16Case {
  const char* name;
  std::vector<uint16_t> units;
  std::string utf8;
};

TEST(Utf16ToUtf8Test, ConvertsByLength) {
  const Utf16Case cases[] = {
      {"empty", {}, ""},
      {"ascii", U({'a', 'b'}), "ab"},
      {"kana", U({0x304B, 0x306A}), "かな"},
      {"pair beyond the basic plane", U({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
      {"rare kanji", U({0xD842, 0xDFB7}), "\xF0\xA0\xAE\xB7"},
      {"NUL stays a byte", U({'a', 0, 'b'}), std::string("a\0b", 3)},
      {"lone high surrogate", U({'a', 0xD800, 'b'}), "a\xEF\xBF\xBD" "b"},
      {"high surrogate at the end", U({0xD83D}), "\xEF\xBF\xBD"},
      {"lone low surrogate", U({0xDC00, 'x'}), "\xEF\xBF\xBDx"},
      {"two highs then a low", U({0xD83D, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"last unit of the basic plane", U({0xFFFF}), "\xEF\xBF\xBF"},
  };
  for (const Utf16Case& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.units.data(), c.units.size()), c.utf8) << c.name;
  }
}

// The vector is longer than the counts passed, so reading on past the count would show up in the
// result.
TEST(Utf16ToUtf8Test, StopsAtTheGivenCount) {
  const std::vector<uint16_t> units = U({'a', 'b', 0xD83D, 0xDE00});
  EXPECT_EQ(Utf16ToUtf8(units.data(), 2), "ab");
  // A pair cut by the count is a lone surrogate.
  EXPECT_EQ(Utf16ToUtf8(units.data(), 3), "ab\xEF\xBF\xBD");
  // A null pointer wins over a nonzero count.
  EXPECT_EQ(Utf16ToUtf8(nullptr, 3), "");
}

// Here utf8 is the input and units the expected result. The dropped bytes leave no U+FFFD behind,
// unlike lone surrogates in the other direction.
TEST(Utf8ToUtf16Test, ConvertsAndDropsWhatCannotBeShown) {
  const Utf16Case cases[] = {
      {"empty", {}, ""},
      {"ascii", U({'o', 'k'}), "ok"},
      {"kana", U({0x304B, 0x306A}), "かな"},
      {"pair beyond the basic plane", U({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
      {"undecodable byte dropped", U({'a', 'b'}), "a\xFF" "b"},
      {"cut sequence at the end dropped", U({'a'}), "a\xE3\x81"},
  };
  for (const Utf16Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.units) << c.name;
  }
  EXPECT_TRUE(Utf8ToUtf16(static_cast<const char*>(nullptr)).empty());
}

// Holds only for valid text without NUL, since other input loses bytes on the way to UTF-16.
TEST(Utf8ToUtf16Test, RoundTripsThroughUtf16ToUtf8) {
  const std::string texts[] = {"今日は", "\xF0\x9F\x98\x80 and \xF0\xA0\xAE\xB7", "abc"};
  for (const std::string& t : texts) {
    const std::vector<uint16_t> units = Utf8ToUtf16(t);
    EXPECT_EQ(Utf16ToUtf8(units.data(), units.size()), t);
  }
}

// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int as a
// literal. Read as unsigned it is 2147483648, so it is cut to 128 like -1.
TEST(CandidateCopyCountTest, LimitsToTheMaximumAndTheList) {
  const struct {
    int maximum;
    int count;
    int expected;
  } cases[] = {
      {0, 300, 0},     {5, 300, 5},     {128, 300, 128}, {129, 300, 128},
      {500, 300, 128}, {-1, 300, 128},  {-2147483647 - 1, 300, 128},
      {128, 3, 3},     {10, 0, 0},      {10, -4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CandidateCopyCount(c.maximum, c.count), c.expected)
        << "maximum " << c.maximum << ", count " << c.count;
  }
}

// The rows that a reader of the block sees: each row up to its NUL or end.
std::vector<std::string> Rows(const SubDictBlock& b) {
  // A row that fills its width has no NUL; find then gives npos and the whole row is kept, as with
  // "abcdefgh" at width 8.
  std::vector<std::string> rows;
  for (int i = 0; i < b.count && b.width > 0; ++i) {
    const std::string row = b.bytes.substr(static_cast<size_t>(i) * b.width, b.width);
    rows.push_back(row.substr(0, row.find('\0')));
  }
  return rows;
}

// The empty text narrows the width to 1 and leaves no rows, so its block is the final NUL alone.
TEST(FitSubDictBlockTest, FitsRowsToTheText) {
  const struct {
    const char* name;
    std::string text;
    int count;
    int width;
    int fittedCount;
    int fittedWidth;
    std::vector<std::string> rows;
  } cases[] = {
      {"exact rows", std::string("a.dic\0\0\0b.dic\0\0\0", 16), 2, 8, 2, 8, {"a.dic", "b.dic"}},
      {"rows past the text dropped", std::string("a.dic\0\0\0b.dic", 13), 9, 8, 2, 8,
       {"a.dic", "b.dic"}},
      {"fewer rows asked for", std::string("a.dic\0\0\0b.dic\0\0\0", 16), 1, 8, 1, 8,
       {"a.dic"}},
      {"full row without NUL", "abcdefghij", 2, 8, 2, 8, {"abcdefgh", "ij"}},
      {"width beyond the text", "one.dic", 1, 1 << 30, 1, 8, {"one.dic"}},
      {"empty text", "", 4, 8, 0, 1, {}},
  };
  for (const auto& c : cases) {
    const SubDictBlock b = FitSubDictBlock(c.text, c.count, c.width);
    EXPECT_EQ(b.count, c.fittedCount) << c.name;
    EXPECT_EQ(b.width, c.fittedWidth) << c.name;
    // Asserted rather than expected, because back() and Rows() below rely on this size.
    ASSERT_EQ(b.bytes.size(), static_cast<size_t>(b.count) * b.width + 1) << c.name;
    EXPECT_EQ(b.bytes.back(), '\0') << c.name;
    EXPECT_EQ(Rows(b), c.rows) << c.name;
  }
}

// Below 1 there is no row to fit, so neither the numbers nor the text may change, and no final NUL
// is added to bytes.
TEST(FitSubDictBlockTest, PassesNonPositiveNumbersOn) {
  const struct {
    int count;
    int width;
  } cases[] = {{0, 8}, {-1, 8}, {2, 0}, {2, -8}};
  for (const auto& c : cases) {
    const SubDictBlock b = FitSubDictBlock("a.dic", c.count, c.width);
    EXPECT_EQ(b.count, c.count);
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.bytes, "a.dic");
  }
}

// 2 and 255 are nonzero yet count as false, which a plain conversion to bool would get wrong.
TEST(IsJavaTrueTest, OnlyOneIsTrue) {
  EXPECT_TRUE(IsJavaTrue(1));
  EXPECT_FALSE(IsJavaTrue(0));
  EXPECT_FALSE(IsJavaTrue(2));
  EXPECT_FALSE(IsJavaTrue(255));
}

}  // namespace
}  // namespace kestujni

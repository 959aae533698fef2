/*
 * Checks the constant kana tables and then the lookup classes built on them. The table tests walk
 * the raw rows up to the null terminator and hold them to what the lookups depend on, such as
 * filled cells, unique keys and short keys. The scheme tests go through Convert and ConvertList,
 * using a small local table where repeated keys or a reversed direction matter and the real tables
 * elsewhere. No start-up call is needed, because the tests construct the schemes they use.
 */
#include "ime/base/kana_scheme.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ime/base/code_converter.h"
#include "ime/base/kana_tables.h"

namespace kanavoscheme {
namespace {

// The terminating row is not counted. A table without a null first cell at its end would be read
// past its bounds.
size_t CountRows(const char* const (*table)[2]) {
  size_t n = 0;
  while (table[n][0] != nullptr) ++n;
  return n;
}

struct TableCase {
  const char* name;
  const char* const (*table)[2];
  size_t rows;
};

// The sizes are written out by hand, so adding or removing a table row means changing the number
// here too.
const TableCase kTables[] = {
    {"romaji input", kRomajiInputTable, 583},
    {"JIS kana", kKanaJisTable, 130},
    {"uniform", kUniformTable, 871},
    {"half katakana", kHalfKatakanaTable, 183},
    {"full katakana", kFullKatakanaTable, 83},
    {"half number", kHalfNumberTable, 10},
    {"full number", kFullNumberTable, 10},
    {"half alphabet", kHalfAlphabetTable, 34},
    {"full alphabet", kFullAlphabetTable, 34},
};

// Counts rows, not distinct keys: both rows of a repeated key are included, so a scheme over the
// uniform table holds fewer entries than this.
TEST(KanaTablesTest, RowCounts) {
  for (const TableCase& t : kTables) {
    EXPECT_EQ(t.rows, CountRows(t.table)) << t.name;
  }
}

// A repeated key would lose its later rows, because the scheme keeps the first. Empty cells are
// ruled out since callers take an empty value to mean that the key has no row.
TEST(KanaTablesTest, OnlyTheUniformTableRepeatsAKeyAndOnlyOnce) {
  for (const TableCase& t : kTables) {
    std::set<std::string> keys;
    std::set<std::string> repeated;
    for (size_t i = 0; t.table[i][0] != nullptr; ++i) {
      ASSERT_NE(nullptr, t.table[i][1]) << t.name << " row " << i;
      EXPECT_STRNE("", t.table[i][0]) << t.name << " row " << i;
      EXPECT_STRNE("", t.table[i][1]) << t.name << " row " << i;
      // insert reports false in second when the key was already there, which marks it as repeated.
      if (!keys.insert(t.table[i][0]).second) repeated.insert(t.table[i][0]);
    }
    if (t.table == kUniformTable) {
      EXPECT_EQ(std::set<std::string>{"ー"}, repeated) << t.name;
    } else {
      // gtest evaluates the streamed message only when the check fails, so begin() is not
      // dereferenced on an empty set.
      EXPECT_TRUE(repeated.empty()) << t.name << " repeats " << *repeated.begin();
    }
  }
}

// These two tables are also read with the second column as key. Two rows with the same second cell
// would then collide, and the later one could not be found in that direction.
TEST(KanaTablesTest, ReversedTablesHaveUniqueValues) {
  for (const auto* table : {kHalfKatakanaTable, kFullKatakanaTable}) {
    std::set<std::string> values;
    for (size_t i = 0; table[i][0] != nullptr; ++i) {
      EXPECT_TRUE(values.insert(table[i][1]).second) << table[i][1];
    }
  }
}

// The typed-count rewriting relies on these: a value is never longer than
// its key, and keys fit the longest match tried.
TEST(KanaTablesTest, InputValuesAreNoLongerThanKeys) {
  for (const auto* table : {kRomajiInputTable, kKanaJisTable}) {
    for (size_t i = 0; table[i][0] != nullptr; ++i) {
      // Lengths are in characters, as the count vectors are: "ｶﾞ" is 2, whatever its size in
      // bytes.
      unsigned int key = CodeConverter::GetUTF8StrLength(table[i][0]);
      unsigned int value = CodeConverter::GetUTF8StrLength(table[i][1]);
      // Each output character needs at least one typed character to count. "ttsu" gives っつ, two
      // characters for four, which leaves counts of 1 and 3; a value longer than its key would
      // have too few to share out.
      EXPECT_LE(value, key) << table[i][0];
      // A key of five characters would never be found, because the search starts from runs of
      // four.
      EXPECT_LE(key, 4u) << table[i][0];
    }
  }
}

TEST(KanaTablesTest, PredictTableRows) {
  size_t rows = 0;
  size_t values = 0;
  for (; kRomajiPredictTable[rows][0] != nullptr; ++rows) {
    // Column 0 is the key and up to seven values follow. A row with all seven has no null to stop
    // at, so the column limit ends the loop.
    for (int i = 1; i < 8 && kRomajiPredictTable[rows][i] != nullptr; ++i) ++values;
  }
  EXPECT_EQ(18u, rows);
  EXPECT_EQ(76u, values);
}

// "a" repeats in the first column and "x" in the second, so the one table tests repeated keys in
// both directions.
const char* const kRepeatedKeyTable[][2] = {
    {"a", "first"}, {"b", "x"}, {"a", "second"}, {"c", "x"}, {nullptr, nullptr},
};

TEST(MappingSchemeTest, FirstRowOfARepeatedKeyWins) {
  MappingScheme scheme(kRepeatedKeyTable, false);
  std::string out;
  EXPECT_EQ(0, scheme.Convert("a", out));
  EXPECT_EQ("first", out);
}

// Reversed, "x" belongs to the rows of b and c, and the earlier row wins. "second" is lost behind
// "first" in the forward direction but is a key of its own here, and "a" is no key at all.
TEST(MappingSchemeTest, ReversedTableKeysOnTheSecondColumn) {
  MappingScheme scheme(kRepeatedKeyTable, true);
  std::string out;
  scheme.Convert("x", out);
  EXPECT_EQ("b", out);  // b comes before c
  scheme.Convert("second", out);
  EXPECT_EQ("a", out);
  scheme.Convert("a", out);
  EXPECT_EQ("", out);
}

// There is no prefix matching: "kyaa" misses although "kya" is a key, and "ky" misses although it
// begins one. Finding the longest match is left to the caller. Keys compare byte by byte, so
// capitals miss as well.
TEST(MappingSchemeTest, ConvertMatchesWholeKeysOnly) {
  MsImeRomajiInputScheme scheme;
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"kya", "きゃ"}, {"kyaa", ""}, {"ky", ""}, {"", ""}, {"KA", ""},
  };
  for (const Case& c : cases) {
    // A miss must clear this text, or the caller would take it for a value.
    std::string out = "stale";
    EXPECT_EQ(0, scheme.Convert(c.key, out)) << c.key;
    EXPECT_EQ(c.value, out) << c.key;
  }
}

// Without the check for NUL, the comparison would stop at it, and "a\0" would find the row of "a".
// The explicit lengths keep the NUL inside the string.
TEST(MappingSchemeTest, KeyWithANulInsideHasNoValue) {
  MsImeRomajiInputScheme scheme;
  std::string out;
  scheme.Convert(std::string("a\0", 2), out);
  EXPECT_EQ("", out);
  scheme.Convert(std::string("ka\0a", 4), out);
  EXPECT_EQ("", out);
}

// A failure keeps the values found so far: in "か1", か gives "2" and then the digit has no row, so
// the result is false with "2". With the digit first nothing is kept.
TEST(MappingSchemeTest, ConvertList) {
  HalfNumberScheme number;
  FullAlphabetScheme alphabet;
  struct Case {
    // A pointer to the base class lets schemes of different types share one array.
    const MappingScheme* scheme;
    const char* text;
    bool ok;
    const char* out;
  } cases[] = {
      {&number, "", true, ""},
      {&number, "あかさたなはまやらわ", true, "1234567890"},
      {&number, "か1", false, "2"},
      {&number, "1か", false, ""},
      {&number, "\xE3\x81", false, ""},  // cut-short character
      {&alphabet, "かきく", true, "ＡＢＣ"},
      // Keys of two characters are never reached character by character.
      {&alphabet, "ぃわ", true, "〜ー"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(c.ok, c.scheme->ConvertList(c.text, out)) << c.text;
    EXPECT_EQ(c.out, out) << c.text;
  }
}

// ConvertList has to call Convert through the virtual table, or an override would be ignored. In
// "abxc" the override yields nothing for x, so the walk ends there with two stars and c is not
// looked at.
TEST(MappingSchemeTest, ConvertListGoesThroughTheVirtualSlot) {
  // Maps every character to "*" except "x".
  class Stars : public MappingScheme {
   public:
    // The base class needs a table to construct from, but the override does not consult it.
    Stars() : MappingScheme(kRepeatedKeyTable, false) {}
    int Convert(const std::string& key, std::string& out) const override {
      out = key == "x" ? "" : "*";
      return 0;
    }
  } stars;
  std::string out;
  EXPECT_TRUE(stars.ConvertList("abc", out));
  EXPECT_EQ("***", out);
  EXPECT_FALSE(stars.ConvertList("abxc", out));
  EXPECT_EQ("**", out);
}

using SchemeFactory = std::function<std::unique_ptr<MappingScheme>()>;

// Turns a scheme type into a factory value, so that rows of a case table can name different
// classes. The object is later deleted through a MappingScheme pointer, which is correct because
// that class has a virtual destructor.
template <typename T>
SchemeFactory Make() {
  return [] { return std::unique_ptr<MappingScheme>(new T()); };
}

// An empty value means that the key must have no row. The scheme text is only a label for failure
// messages.
struct LookupCase {
  const char* scheme;
  SchemeFactory make;
  const char* key;
  const char* value;
};

// The misses matter as much as the hits. "nna" has no row although "nn" and "a" do, so splitting
// is up to the caller. The JIS table takes ﾞ after both ｶ and か, so a mark can join a kana that is
// already converted. The uniform table knows ゐ but not ヰ, and the full alphabet table gives the
// same ー for う and わ.
TEST(MappingSchemeTest, Lookups) {
  const LookupCase cases[] = {
      {"romaji", Make<MsImeRomajiInputScheme>(), "shi", "し"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "nn", "ん"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "n'", "ん"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "xn", "ん"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "nna", ""},
      {"romaji", Make<MsImeRomajiInputScheme>(), "lke", "ヶ"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "vu", "ヴ"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "-", "ー"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "kka", "っか"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "ccha", "っちゃ"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "xxn", "っん"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "wwhu", "っう"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "vvu", "っヴ"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "ttsu", "っつ"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "lltsu", ""},
      {"romaji", Make<MsImeRomajiInputScheme>(), "wwyi", ""},
      {"romaji", Make<MsImeRomajiInputScheme>(), "aa", ""},
      {"romaji", Make<MsImeRomajiInputScheme>(), "--", ""},
      {"romaji", Make<MsImeRomajiInputScheme>(), ",", "、"},
      {"romaji", Make<MsImeRomajiInputScheme>(), ".", "。"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "/", "・"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "[", "「"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "\\", "￥"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "\"", "”"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "`", "‘"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "!", "！"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "~", "～"},
      {"romaji", Make<MsImeRomajiInputScheme>(), "7", "７"},
      {"romaji", Make<MsImeRomajiInputScheme>(), " ", ""},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ｶ", "か"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ｶﾞ", "が"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "かﾞ", "が"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ﾂﾞ", "づ"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ﾎﾟ", "ぽ"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ほﾟ", "ぽ"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ｶﾟ", ""},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ｳﾞ", "ヴ"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "うﾞ", "ヴ"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ﾞ", "゛"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ﾟ", "゜"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "ｰ", "ー"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "-", "－"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "0", "０"},
      {"jis", Make<MsImeKanaJisInputScheme>(), "a", ""},
      {"uniform", Make<UniformScheme>(), "ー", "-"},
      {"uniform", Make<UniformScheme>(), "きゃ", "kya"},
      {"uniform", Make<UniformScheme>(), "キャ", "kya"},
      {"uniform", Make<UniformScheme>(), "っきゃ", "kkya"},
      {"uniform", Make<UniformScheme>(), "ッキャ", "kkya"},
      {"uniform", Make<UniformScheme>(), "っな", ""},
      {"uniform", Make<UniformScheme>(), "っあ", ""},
      {"uniform", Make<UniformScheme>(), "ッン", ""},
      {"uniform", Make<UniformScheme>(), "ン", "nn"},
      {"uniform", Make<UniformScheme>(), "ヵ", "lka"},
      {"uniform", Make<UniformScheme>(), "ッヵ", "llka"},
      {"uniform", Make<UniformScheme>(), "う゛", "vu"},
      {"uniform", Make<UniformScheme>(), "ッう゛", "vvu"},
      {"uniform", Make<UniformScheme>(), "う゛ァ", "va"},
      {"uniform", Make<UniformScheme>(), "ッう゛ァ", "vva"},
      {"uniform", Make<UniformScheme>(), "ゐ", "wyi"},
      {"uniform", Make<UniformScheme>(), "ヰ", ""},
      {"uniform", Make<UniformScheme>(), "－", "-"},
      {"uniform", Make<UniformScheme>(), "￥", "\\"},
      {"uniform", Make<UniformScheme>(), "＂", ""},
      {"half katakana", Make<HalfKatakanaScheme>(), "が", "ｶﾞ"},
      {"half katakana", Make<HalfKatakanaScheme>(), "ぱ", "ﾊﾟ"},
      {"half katakana", Make<HalfKatakanaScheme>(), "っ", "ｯ"},
      {"half katakana", Make<HalfKatakanaScheme>(), "ゐ", "ｳｨ"},
      {"half katakana", Make<HalfKatakanaScheme>(), "ゑ", "ｳｪ"},
      {"half katakana", Make<HalfKatakanaScheme>(), "ゎ", "ゎ"},
      {"half katakana", Make<HalfKatakanaScheme>(), "を", "ｦ"},
      {"half katakana", Make<HalfKatakanaScheme>(), "”", "\""},
      {"half katakana", Make<HalfKatakanaScheme>(), "＂", ""},
      {"half katakana", Make<HalfKatakanaScheme>(), "＼", ""},
      {"half katakana", Make<HalfKatakanaScheme>(), "～", "~"},
      {"half katakana", Make<HalfKatakanaScheme>(), "、", "､"},
      {"half katakana", Make<HalfKatakanaScheme>(), "\xE3\x80\x80", ""},  // U+3000
      {"half hiragana", Make<HalfHiraganaScheme>(), "ｶﾞ", "が"},
      {"half hiragana", Make<HalfHiraganaScheme>(), "ｳｨ", "ゐ"},
      {"half hiragana", Make<HalfHiraganaScheme>(), "ゎ", "ゎ"},
      {"half hiragana", Make<HalfHiraganaScheme>(), "A", "Ａ"},
      {"half hiragana", Make<HalfHiraganaScheme>(), "'", "’"},
      {"half hiragana", Make<HalfHiraganaScheme>(), "\\", "￥"},
      {"half hiragana", Make<HalfHiraganaScheme>(), "ｰ", "ー"},
      {"half hiragana", Make<HalfHiraganaScheme>(), " ", ""},
      {"full katakana", Make<FullKatakanaScheme>(), "ぁ", "ァ"},
      {"full katakana", Make<FullKatakanaScheme>(), "ん", "ン"},
      {"full katakana", Make<FullKatakanaScheme>(), "ゔ", ""},
      {"full hiragana", Make<FullHiraganaScheme>(), "ヲ", "を"},
      {"full hiragana", Make<FullHiraganaScheme>(), "ヴ", ""},
      {"half number", Make<HalfNumberScheme>(), "わ", "0"},
      {"full number", Make<FullNumberScheme>(), "わ", "０"},
      {"full number", Make<FullNumberScheme>(), "ら", "９"},
      {"full number", Make<FullNumberScheme>(), "い", ""},
      {"half alphabet", Make<HalfAlphabetScheme>(), "あ", "."},
      {"half alphabet", Make<HalfAlphabetScheme>(), "う", "-"},
      {"half alphabet", Make<HalfAlphabetScheme>(), "れ", "Z"},
      {"half alphabet", Make<HalfAlphabetScheme>(), "わ", "-"},
      {"half alphabet", Make<HalfAlphabetScheme>(), "ろ", ""},
      {"full alphabet", Make<FullAlphabetScheme>(), "う", "ー"},
      {"full alphabet", Make<FullAlphabetScheme>(), "わ", "ー"},
      {"full alphabet", Make<FullAlphabetScheme>(), "ぃ", "〜"},
      {"full alphabet", Make<FullAlphabetScheme>(), "か", "Ａ"},
  };
  for (const LookupCase& c : cases) {
    // A fresh scheme is built for each case, so no lookup can depend on an earlier one.
    std::unique_ptr<MappingScheme> scheme = c.make();
    std::string out;
    EXPECT_EQ(0, scheme->Convert(c.key, out));
    EXPECT_EQ(c.value, out) << c.scheme << " " << c.key;
  }
}

// The range from ぁ (U+3041) to ん (U+3093) has 83 characters, the same as the row count expected of
// the full-width katakana table. ゔ comes directly after it and has no row.
TEST(MappingSchemeTest, FullKatakanaRoundTripsEveryHiragana) {
  FullKatakanaScheme to_katakana;
  FullHiraganaScheme to_hiragana;
  for (unsigned int c = 0x3041; c <= 0x3093; ++c) {
    std::string hira = CodeConverter::UCS4ToUTF8(c);
    std::string kata;
    std::string back;
    to_katakana.Convert(hira, kata);
    // In Unicode each katakana of this range lies 0x60 above its hiragana: U+3041 ぁ pairs with
    // U+30A1 ァ.
    EXPECT_EQ(CodeConverter::UCS4ToUTF8(c + 0x60), kata);
    to_hiragana.Convert(kata, back);
    EXPECT_EQ(hira, back);
  }
}

// The half-width form goes back as one whole key, so values of two characters survive: ゐ becomes
// "ｳｨ" and returns as ゐ. This relies on no two rows sharing a half-width form.
TEST(MappingSchemeTest, HalfKatakanaRoundTripsEveryRow) {
  HalfKatakanaScheme to_half;
  HalfHiraganaScheme from_half;
  for (size_t i = 0; kHalfKatakanaTable[i][0] != nullptr; ++i) {
    std::string half;
    std::string back;
    to_half.Convert(kHalfKatakanaTable[i][0], half);
    from_half.Convert(half, back);
    EXPECT_EQ(kHalfKatakanaTable[i][0], back);
  }
}

}  // namespace
}  // namespace kanavoscheme

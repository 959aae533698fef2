/*
 * Checks Util's character classes, character-set levels, string predicates, bracket lookup, number
 * grouping, splitting and clock with tables of inputs and expected results. Most tests walk a
 * local case table and print the input on failure, so a new case is usually one more row. Two
 * sweeps over code point ranges count members, which catches extra ones that a list of examples
 * would miss. One test runs the Python table generator and compares its output with the committed
 * table. The tests share only constant strings, so they can run in any order.
 */
#include "ime/base/util.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(UtilScript, ClassOfCodePoint) {
  // The expected class is a plain int, so renumbering the enum fails here even if the names stay
  // consistent. That matters because IsKana and IsKatakanaWord compare the numbers. Most rows sit
  // on the first or last code point of a range, or just outside it, where a wrong bound would
  // show.
  struct Case {
    unsigned int c;
    int script;
  } cases[] = {
      // katakana block
      {0x30A1, 2}, {0x30A2, 0}, {0x30C3, 2}, {0x30E5, 2}, {0x30F5, 2}, {0x30F6, 2},
      {0x30F4, 0}, {0x30FB, 11}, {0x30FC, 0}, {0x30FE, 0},
      // half-width katakana and its neighbours
      {0xFF65, 1}, {0xFF66, 1}, {0xFF9F, 1}, {0xFF64, 14}, {0xFF61, 14}, {0xFF5F, 14},
      // hiragana
      {0x3041, 3}, {0x3042, 4}, {0x3063, 3}, {0x3065, 4}, {0x308E, 3}, {0x309F, 4},
      // letters
      {0xFF21, 5}, {0xFF3A, 5}, {0xFF41, 5}, {0xFF5A, 5}, {'A', 6}, {'Z', 6}, {'a', 6}, {'z', 6},
      // digits
      {'0', 8}, {'9', 8}, {0xFF10, 7}, {0xFF19, 7},
      // kanji ranges
      {0x3400, 9}, {0x4DBF, 9}, {0x4E00, 9}, {0x9FA5, 9}, {0xF900, 9}, {0xFA2D, 9},
      {0x9FA6, 10}, {0xFA2E, 10},
      // punctuation of both widths
      {0xFF01, 13}, {0xFF0F, 13}, {0xFF1A, 13}, {0xFF20, 13}, {0xFF3B, 13}, {0xFF40, 13},
      {0xFF5B, 13}, {0xFF5E, 13}, {0x3000, 13}, {0x3005, 13}, {0x303F, 13},
      {'!', 14}, {'/', 14}, {':', 14}, {'@', 14}, {'[', 14}, {'`', 14}, {'{', 14}, {0x7F, 14},
      // everything else by character-set level
      {' ', 11}, {0, 11}, {0x1F, 11}, {0xA7, 11}, {0xA5, 11}, {0x2460, 10}, {0x2211, 10},
      {0xE000, 10}, {0x80, 10}, {0x1F600, 10},
  };
  for (const Case& c : cases) {
    // The trace prints the code point in hexadecimal to match the table rows.
    EXPECT_EQ(c.script, Util::GetWCharScript(c.c)) << std::hex << "U+" << c.c;
  }
}

TEST(UtilScript, SmallKanaSets) {
  const unsigned int small_hira[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049,
                                     0x3063, 0x3083, 0x3085, 0x3087, 0x308E};
  const unsigned int small_kata[] = {0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                     0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};
  // The sweep over U+3000-30FF counts how many code points each predicate accepts, and the loops
  // below check the listed ones by name. Together they fix the sets exactly within that range: a
  // missing member fails its own check, and an extra one raises the count above 10 or 12.
  int hira = 0, kata = 0;
  for (unsigned int c = 0x3000; c < 0x3100; ++c) {
    hira += Util::IsSmallHiragana(c);
    kata += Util::IsSmallKatakana(c);
  }
  EXPECT_EQ(10, hira);
  EXPECT_EQ(12, kata);
  for (unsigned int c : small_hira) EXPECT_TRUE(Util::IsSmallHiragana(c)) << std::hex << c;
  for (unsigned int c : small_kata) EXPECT_TRUE(Util::IsSmallKatakana(c)) << std::hex << c;
}

TEST(UtilCharacterSet, LevelOfCodePoint) {
  // U+FFE5 is the last code point with a table entry and U+FFE6 the first without one, so the pair
  // guards the bound in GetCharacterSet. The largest unsigned value checks that huge input gets
  // level 6 and does not index the table. Surrogates and private-use code points inside the table
  // are level 6 as well.
  struct Case {
    unsigned int c;
    int level;
  } cases[] = {
      {0x00, 0}, {0x41, 0}, {0x7F, 0},
      {0xFF61, 1}, {0xFF9F, 1}, {0x203E, 1},
      {0x3042, 2}, {0x4E9C, 2}, {0x2212, 2}, {0x301C, 2}, {0xA7, 2}, {0xFF3C, 2},
      {0x00A5, 2}, {0x2225, 2}, {0xFF0D, 2}, {0xFF5E, 2}, {0xFFE0, 2}, {0xFFE1, 2},
      {0xFFE2, 2}, {0xFFE5, 2},
      {0x4E02, 3}, {0x02D8, 3},
      {0x2460, 4}, {0x3094, 4}, {0x30A0, 4}, {0x2014, 4}, {0xFF5F, 4}, {0xFF60, 4},
      {0x2211, 5}, {0x4EFC, 5}, {0x9AD9, 5}, {0xFA0E, 5}, {0xFA1C, 5}, {0xFA1E, 5},
      {0xFA27, 5}, {0xFA2D, 5}, {0xFFE4, 5}, {0xFF02, 5}, {0xFF07, 5},
      {0x80, 6}, {0x2985, 6}, {0x2986, 6}, {0xE000, 6}, {0xF8FF, 6}, {0xD800, 6},
      {0xDFFF, 6}, {0x9FA6, 6}, {0xFA2E, 6}, {0xFFE6, 6}, {0xFFFF, 6}, {0x10000, 6},
      {0xFFFFFFFFu, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.level, Util::GetCharacterSet(c.c)) << std::hex << "U+" << c.c;
  }
}

TEST(UtilCharacterSet, LevelOfString) {
  // The result is the highest level found, not the last: the circled one gives 4 although a level
  // 2 hiragana follows it. Literals such as "\x82" "a" are split because a hex escape takes in
  // every hex digit after it, and 'a' is one.
  struct Case {
    std::string text;
    int level;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xEF\xBD\xB1", 1},                         // a + half-width a-kana
      {"\xE3\x81\x82" "a", 2},                      // hiragana a
      {"a\xE2\x91\xA0\xE3\x81\x82", 4},             // circled one
      {"\xE3\x81\x82\xEE\x80\x80" "a", 6},          // private use
      {"\xFF", 0},                                  // undecodable: code point 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.level, Util::GetCharacterSet(c.text)) << c.text;
  }
}

// The committed table is what the generator writes today.
TEST(UtilCharacterSet, CommittedTableMatchesGenerator) {
  // Probes for the codec module first, so a machine without python3 or that codec skips the test
  // and does not report a stale table.
  if (std::system("python3 -c 'import encodings.euc_jis_2004' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 with CJK codecs missing";
  }
  // The generator gets a path in the temporary directory, so the committed table is left
  // untouched.
  const std::string out = ::testing::TempDir() + "/charset_level_table.inc";
  const std::string cmd = std::string("python3 ") + KESTU_SOURCE_DIR +
                          "/tools/gen_charset_levels.py " + out;
  // An assertion and not an expectation: after a failed run there would be nothing meaningful to
  // compare.
  ASSERT_EQ(0, std::system(cmd.c_str()));
  // Binary mode keeps line endings as they are, so the comparison is byte for byte. A file that
  // cannot be opened yields an empty string.
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string fresh = slurp(out);
  // Without this check, an unreadable output and an unreadable committed table would both be empty
  // and compare equal.
  ASSERT_FALSE(fresh.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both tables in full; the message
  // gives the command to run.
  EXPECT_TRUE(fresh == slurp(std::string(KESTU_SOURCE_DIR) + "/ime/base/charset_level_table.inc"))
      << "run tools/gen_charset_levels.py";
  std::remove(out.c_str());
}

TEST(UtilCodePoint, Predicates) {
  // One row fixes all seven predicates for a code point, which shows where they overlap. U+30FC is
  // both kana and punctuation, digits are both numbers and punctuation, and the hyphen is both
  // punctuation and a delimiter. The quotation mark and '(' are punctuation but not delimiters,
  // and the space and 0 satisfy none.
  struct Case {
    unsigned int c;
    bool romaji, kana, number, kanji, punctuation, delimiter, vowel;
  } cases[] = {
      {'a', true, false, false, false, false, false, true},
      {'b', true, false, false, false, false, false, false},
      {'A', true, false, false, false, false, false, false},
      {0xFF41, true, false, false, false, false, false, false},
      {0x3042, false, true, false, false, false, false, false},
      {0x30A2, false, true, false, false, false, false, false},
      {0xFF71, false, true, false, false, false, false, false},
      {0x30FB, false, false, false, false, true, false, false},
      {0x30FC, false, true, false, false, true, false, false},
      {'5', false, false, true, false, true, false, false},
      {0xFF15, false, false, true, false, true, false, false},
      {0x4E00, false, false, false, true, false, false, false},
      {'-', false, false, false, false, true, true, false},
      {0xFF0D, false, false, false, false, true, true, false},
      {'~', false, false, false, false, true, true, false},
      {0xFF5E, false, false, false, false, true, true, false},
      {'"', false, false, false, false, true, false, false},
      {0x2026, false, false, false, false, true, false, false},
      {0x3001, false, false, false, false, true, false, false},
      {0xFFE5, false, false, false, false, true, false, false},
      {'(', false, false, false, false, true, false, false},
      {' ', false, false, false, false, false, false, false},
      {0, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Adds the code point to a failure of any of the seven checks below, which would otherwise not
    // say which row was being tested.
    SCOPED_TRACE(::testing::Message() << std::hex << "U+" << c.c);
    EXPECT_EQ(c.romaji, Util::IsRomaji(c.c));
    EXPECT_EQ(c.kana, Util::IsKana(c.c));
    EXPECT_EQ(c.number, Util::IsNumber(c.c));
    EXPECT_EQ(c.kanji, Util::IsKanji(c.c));
    EXPECT_EQ(c.punctuation, Util::IsPunctuation(c.c));
    EXPECT_EQ(c.delimiter, Util::IsNumberDelimiter(c.c));
    EXPECT_EQ(c.vowel, Util::IsVowel(c.c));
  }
}

TEST(UtilCodePoint, NumberDelimiterSetHas44Members) {
  int count = 0;
  // Covers every code point below U+10000. The 22 ASCII delimiters and their 22 full-width forms
  // make 44, so a full-width window that is too wide or a match on 0 would change the count.
  for (unsigned int c = 0; c < 0x10000; ++c) count += Util::IsNumberDelimiter(c);
  EXPECT_EQ(44, count);
}

TEST(UtilCodePoint, GetDelimiter) {
  // A delimiter already in the asked width comes back unchanged, and one in the other width is
  // converted, so '?' becomes U+FF1F and back. Characters that are not delimiters give 0 whichever
  // width is asked for, including '(', which is punctuation all the same.
  struct Case {
    unsigned int c;
    bool to_half;
    unsigned int want;
  } cases[] = {
      {'-', true, '-'},       {'-', false, 0xFF0D},   {0xFF0D, true, '-'},
      {0xFF0D, false, 0xFF0D}, {'?', false, 0xFF1F},  {0xFF1F, true, '?'},
      {'a', true, 0},          {'a', false, 0},        {0xFF41, true, 0},
      {'(', false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, Util::GetDelimiter(c.c, c.to_half)) << std::hex << c.c << " " << c.to_half;
  }
}

TEST(UtilCodePoint, Format) {
  struct Case {
    unsigned int c;
    int format;
  } cases[] = {{0x1F, 1}, {0x20, 0}, {'a', 0}, {0x7F, 0}, {0x80, 1}, {0xFF60, 1},
               {0xFF61, 0}, {0xFF9F, 0}, {0xFFA0, 1}, {0x3042, 1}, {0xFF41, 1}};
  for (const Case& c : cases) EXPECT_EQ(c.format, Util::GetFormat(c.c)) << std::hex << c.c;
}

// The common signature of the whole-string predicates, which lets one table drive all of them.
typedef bool (*StringTest)(const std::string&);

struct StringTestCase {
  // Printed on failure, since a function pointer alone would not tell which predicate was called.
  const char* name;
  StringTest test;
  std::string text;
  bool want;
};

// The sample characters are written as UTF-8 bytes, so they do not depend on how the compiler
// reads the source file. They are std::string objects so that the table rows can join them with +.
const std::string kA = "\xE3\x81\x82";        // hiragana a
const std::string kKa = "\xE3\x82\xAB";       // katakana ka
const std::string kHalfKa = "\xEF\xBD\xB6";   // half-width ka
const std::string kSmallTsu = "\xE3\x83\x83"; // small katakana tsu
const std::string kWideA = "\xEF\xBC\xA1";    // full-width A
const std::string kWide1 = "\xEF\xBC\x91";    // full-width 1
const std::string kLong = "\xE3\x83\xBC";     // long vowel mark
const std::string kHalfLong = "\xEF\xBD\xB0"; // half-width long vowel mark
const std::string kDot = "\xE3\x83\xBB";      // katakana middle dot
const std::string kComma = "\xE3\x80\x81";    // ideographic comma
const std::string kKanji = "\xE6\xBC\xA2";

TEST(UtilStringTests, Table) {
  // IsNumber is overloaded for a code point and for a string; the cast picks the string version.
  // The other predicates in the table have a single form and need no cast.
  const StringTest is_number = static_cast<StringTest>(&Util::IsNumber);
  // Each predicate gets an empty string, because the answers differ: IsNumber, IsAlphabet and
  // IsKatakanaWord accept it, while the Has tests and IsNumOrSymbol do not. In "1\xFF" the
  // undecodable byte counts as code point 0, which is not a number. A katakana word may hold the
  // long vowel mark but not the middle dot.
  const StringTestCase cases[] = {
      {"IsNumber", is_number, "", true},
      {"IsNumber", is_number, "0123", true},
      {"IsNumber", is_number, "1" + kWide1, true},
      {"IsNumber", is_number, "12a", false},
      {"IsNumber", is_number, "1.5", false},
      {"IsNumber", is_number, "1\xFF", false},
      {"IsAlphabet", &Util::IsAlphabet, "", true},
      {"IsAlphabet", &Util::IsAlphabet, "abC" + kWideA, true},
      {"IsAlphabet", &Util::IsAlphabet, "ab1", false},
      {"IsAlphabet", &Util::IsAlphabet, "a b", false},
      {"IsKatakanaWord", &Util::IsKatakanaWord, "", true},
      {"IsKatakanaWord", &Util::IsKatakanaWord, kKa + kHalfKa + kSmallTsu + kLong, true},
      {"IsKatakanaWord", &Util::IsKatakanaWord, kKa + kA, false},
      {"IsKatakanaWord", &Util::IsKatakanaWord, kKa + kDot + kKa, false},
      {"HasAlphabet", &Util::HasAlphabet, "", false},
      {"HasAlphabet", &Util::HasAlphabet, kA + kWideA, true},
      {"HasAlphabet", &Util::HasAlphabet, kA + "1", false},
      {"HasNumber", &Util::HasNumber, "", false},
      {"HasNumber", &Util::HasNumber, kA + kWide1, true},
      {"HasNumber", &Util::HasNumber, "abc", false},
      {"IsJisExist", &Util::IsJisExist, "", false},
      {"IsJisExist", &Util::IsJisExist, "a" + kHalfKa, true},
      {"IsJisExist", &Util::IsJisExist, kKa, false},
      {"HasPunctuation", &Util::HasPunctuation, "", false},
      {"HasPunctuation", &Util::HasPunctuation, "ab!", true},
      {"HasPunctuation", &Util::HasPunctuation, kA + kComma, true},
      {"HasPunctuation", &Util::HasPunctuation, kKa + kLong, true},
      {"HasPunctuation", &Util::HasPunctuation, "ab", false},
      {"HasPunctuationExceptLong", &Util::HasPunctuationExceptLong, kKa + kLong, false},
      {"HasPunctuationExceptLong", &Util::HasPunctuationExceptLong, kKa + kHalfLong, false},
      {"HasPunctuationExceptLong", &Util::HasPunctuationExceptLong, kKa + kLong + "!", true},
      {"HasPunctuationExceptLong", &Util::HasPunctuationExceptLong, "7", true},
      {"HasPunctuationExceptLong", &Util::HasPunctuationExceptLong, "", false},
      {"IsKanaEnglishMixed", &Util::IsKanaEnglishMixed, "a" + kA, true},
      {"IsKanaEnglishMixed", &Util::IsKanaEnglishMixed, kHalfKa + kWideA, true},
      {"IsKanaEnglishMixed", &Util::IsKanaEnglishMixed, "abc", false},
      {"IsKanaEnglishMixed", &Util::IsKanaEnglishMixed, kA + kKanji, false},
      {"IsKanaEnglishMixed", &Util::IsKanaEnglishMixed, "", false},
      {"IsNumOrSymbol", &Util::IsNumOrSymbol, "", false},
      {"IsNumOrSymbol", &Util::IsNumOrSymbol, "12-34", true},
      {"IsNumOrSymbol", &Util::IsNumOrSymbol, kWide1 + kComma + "!", true},
      {"IsNumOrSymbol", &Util::IsNumOrSymbol, "1a", false},
      {"IsNumOrSymbol", &Util::IsNumOrSymbol, "1 2", false},
      {"IsLearnFilterPun", &Util::IsLearnFilterPun, ".", true},
      {"IsLearnFilterPun", &Util::IsLearnFilterPun, "\xE3\x80\x82", true},
      {"IsLearnFilterPun", &Util::IsLearnFilterPun, "\xEF\xBC\x9F", true},
      {"IsLearnFilterPun", &Util::IsLearnFilterPun, kComma, true},
      {"IsLearnFilterPun", &Util::IsLearnFilterPun, ",", false},
      {"IsLearnFilterPun", &Util::IsLearnFilterPun, "..", false},
      {"IsLearnFilterPun", &Util::IsLearnFilterPun, "", false},
      {"IsBlackPoint", &Util::IsBlackPoint, kDot, true},
      {"IsBlackPoint", &Util::IsBlackPoint, kDot + kDot, false},
      {"IsBlackPoint", &Util::IsBlackPoint, "/", false},
  };
  for (const StringTestCase& c : cases) {
    // Both the predicate's name and its input are printed, since many rows share one predicate.
    EXPECT_EQ(c.want, c.test(c.text)) << c.name << "(" << c.text << ")";
  }
}

TEST(UtilStringTests, MailAddress) {
  // The rows show how little is required: at least one accepted ASCII byte and then '@'.
  // "a.b-c_d9@" passes with nothing after the sign, while a space or a kana before it ends the
  // scan early and fails.
  struct Case {
    std::string text;
    bool want;
  } cases[] = {
      {"a.b-c_d9@", true},
      {"user@example", true},
      {"A@\xE3\x81\x82", true},  // nothing after the @ is examined
      {"@example", false},
      {"user.example", false},
      {"user name@example", false},
      {"us\xE3\x81\x82@x", false},
      {"", false},
      {"@", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, Util::IsMailAddress(c.text)) << c.text;
}

TEST(UtilStringTests, Url) {
  struct Case {
    std::string text;
    bool want;
  } cases[] = {
      {"www.example", true},
      {"http://x", true},
      {"https:", true},
      {"ftp.x", true},
      {"HTTP://X", true},
      {"WWW.X", true},
      {"\xEF\xBC\xA8\xEF\xBC\xB4\xEF\xBC\xB4\xEF\xBC\xB0:x", true},    // full-width HTTP + ':'
      {"\xEF\xBD\x88\xEF\xBD\x94\xEF\xBD\x94\xEF\xBD\x90:x", false},   // full-width http
      {"Http://x", false},
      {"htt", false},
      {"", false},
      {" www.x", false},
      {"\xEF\xBC\xB7ww.x", true},  // full-width W, then ASCII
      {"\xE3\x81\x8Bwww.x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, Util::IsUrl(c.text)) << c.text;
}

TEST(UtilBrackets, EveryPairBothWays) {
  // The same fifteen pairs as in kBrackets, repeated as bytes so that the test does not take its
  // expectations from the table it checks. A pair added there needs a row here to be covered.
  const char* pairs[][2] = {
      {"(", ")"}, {"<", ">"}, {"[", "]"}, {"{", "}"},
      {"\xE3\x80\x88", "\xE3\x80\x89"}, {"\xE3\x80\x8A", "\xE3\x80\x8B"},
      {"\xE3\x80\x8C", "\xE3\x80\x8D"}, {"\xE3\x80\x8E", "\xE3\x80\x8F"},
      {"\xE3\x80\x90", "\xE3\x80\x91"}, {"\xE3\x80\x94", "\xE3\x80\x95"},
      {"\xEF\xBC\x88", "\xEF\xBC\x89"}, {"\xEF\xBC\x9C", "\xEF\xBC\x9E"},
      {"\xEF\xBC\xBB", "\xEF\xBC\xBD"}, {"\xEF\xBD\x9B", "\xEF\xBD\x9D"},
      {"\xEF\xBD\xA2", "\xEF\xBD\xA3"},
  };
  for (const auto& p : pairs) {
    // Names the pair by its opening bracket in the failures of all the checks in this pass.
    SCOPED_TRACE(p[0]);
    EXPECT_TRUE(Util::IsOpenBracket(p[0]));
    EXPECT_FALSE(Util::IsCloseBracket(p[0]));
    EXPECT_TRUE(Util::IsCloseBracket(p[1]));
    EXPECT_FALSE(Util::IsOpenBracket(p[1]));
    EXPECT_TRUE(Util::IsBracket(p[0]));
    EXPECT_TRUE(Util::IsBracket(p[1]));
    // The old content shows that the lookup replaces the output and does not append. The second
    // lookup reuses the string, which by then holds the opening bracket.
    std::string out = "junk";
    Util::GetOpenBracket(p[1], out);
    EXPECT_EQ(p[0], out);
    Util::GetCloseBracket(p[0], out);
    EXPECT_EQ(p[1], out);
  }
}

TEST(UtilBrackets, NonBracketsClearTheOutput) {
  // Each string fails for a different reason: the empty one and "((" have a length no bracket has,
  // "a" has a valid length but is not in the table, and the last one is a real bracket with a
  // letter after it.
  for (const std::string& s : {std::string(""), std::string("(("), std::string("a"),
                               std::string("\xE3\x80\x8C" "a")}) {
    std::string out = "junk";
    Util::GetOpenBracket(s, out);
    EXPECT_EQ("", out) << s;
    // Refilled because the first lookup has just cleared it; otherwise the second check would pass
    // even if GetCloseBracket left its output alone.
    out = "junk";
    Util::GetCloseBracket(s, out);
    EXPECT_EQ("", out) << s;
    EXPECT_FALSE(Util::IsBracket(s)) << s;
  }
  std::string out;
  Util::GetOpenBracket("(", out);  // an opening bracket has no opening partner
  EXPECT_EQ("", out);
}

TEST(UtilFormatNumber, GroupsOfThree) {
  // The lengths cover all three remainders of division by three. "123456" leaves no leading group
  // and must not start with a comma, "1234567" leaves one digit, and the eleven-digit row leaves
  // two.
  struct Case {
    std::string digits;
    std::string want;
  } cases[] = {
      {"", ""},           {"7", "7"},           {"12", "12"},
      {"123", "123"},     {"1234", "1,234"},    {"123456", "123,456"},
      {"1234567", "1,234,567"}, {"12345678901", "12,345,678,901"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, Util::FormatNumber(c.digits)) << c.digits;
}

TEST(UtilSplitStr, PiecesAreTrimmedAndKept) {
  // Empty pieces are kept, so ",," gives three of them and a trailing comma gives one at the end.
  // A delimiter of several bytes matches only as a whole: "a::b:c" splits at the double colon and
  // keeps the single one. Trimming removes tabs and line feeds as well as spaces.
  struct Case {
    std::string text;
    std::string delimiter;
    std::vector<std::string> want;
  } cases[] = {
      {" a ,b,", ",", {"a", "b", ""}},
      {"", ",", {""}},
      {"abc", ",", {"abc"}},
      {",,", ",", {"", "", ""}},
      {"a::b:c", "::", {"a", "b:c"}},
      {"\xE3\x81\x82\xE3\x80\x81\xE3\x81\x84", "\xE3\x80\x81", {"\xE3\x81\x82", "\xE3\x81\x84"}},
      {"\t x \n", "", {"x"}},  // an empty delimiter does not split
      {"", "", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    // The vector is new for each row because SplitStr appends to what it is given.
    Util::SplitStr(c.text, out, c.delimiter);
    EXPECT_EQ(c.want, out) << ::testing::PrintToString(c.text) << " at "
                           << ::testing::PrintToString(c.delimiter);
  }
  // Earlier content must survive, so a caller can collect the pieces of several texts in one
  // vector.
  std::vector<std::string> out = {"kept"};
  Util::SplitStr("x|y", out, "|");
  EXPECT_EQ((std::vector<std::string>{"kept", "x", "y"}), out);
}

TEST(UtilTime, CalendarSeconds) {
  // Reading the clock before and after gives bounds that hold even if the second changes during
  // the test, where a check for equality could fail.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const int64_t now = Util::GetTime();
  const int64_t after = static_cast<int64_t>(std::time(nullptr));
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace

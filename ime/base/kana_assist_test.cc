/*
 * Runs the kana conversions against literal tables of input and expected output, then against a
 * slow reference algorithm over pseudo-random text. The conversions are free functions over shared
 * objects that exist between KanavoAssistInitialize and KanavoAssistFinalize, so the fixture
 * brackets its tests with that pair, while the lifecycle tests call the pair themselves. Many
 * conversions also fill a count vector, whose meaning depends on direction: for typed input an
 * entry belongs to an output character and says how many typed characters it stands for, and for
 * the other directions an entry belongs to an input character and says how much output it
 * produced.
 */
#include "ime/base/kana_assist.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/base/code_converter.h"
#include "ime/base/kana_scheme.h"
#include "ime/base/kana_tables.h"

namespace kanavoassist {
namespace {

using Counts = std::vector<uint32_t>;
using Segments = std::vector<int8_t>;

// Builds the count vector of text that has not been converted yet, where each character stands for
// itself. The length is in characters, so "漢" gives one entry although it takes three bytes.
Counts Ones(const std::string& text) {
  return Counts(CodeConverter::GetUTF8StrLength(text), 1);
}

// The 0u start value makes accumulate add in unsigned int, because the sum takes the type of its
// initial value.
uint32_t Sum(const Counts& counts) {
  return std::accumulate(counts.begin(), counts.end(), 0u);
}

class KanaAssistTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no conversion runs without its
  // objects; TearDown still runs.
  void SetUp() override { ASSERT_EQ(0, KanavoAssistInitialize()); }
  void TearDown() override { EXPECT_EQ(0, KanavoAssistFinalize()); }
};

struct TextCase {
  const char* in;
  const char* out;
};

// Without counts a lone n simply takes its table value, so "kan" ends in ん. The longest run wins:
// "konnnichiha" reads ko, nn, ni, chi, ha, and the first two of its three n become ん while the
// third starts に. Capitals and full-width letters have no row and pass through.
TEST_F(KanaAssistTest, RomajiToHiragana) {
  const TextCase cases[] = {
      {"", ""},
      {"kyouha", "きょうは"},
      {"kan", "かん"},  // no rule for a final n here
      {"kanji", "かんじ"},
      {"konnnichiha", "こんにちは"},
      {"nn", "ん"},
      {"n'", "ん"},
      {"ttsu", "っつ"},
      {"gakkou", "がっこう"},
      {"kyaa", "きゃあ"},
      {"ka-do", "かーど"},
      {"a,b.", "あ、b。"},
      {"ka ka", "か か"},
      {"KA", "KA"},
      {"ＫＡ", "ＫＡ"},
      {"ｋａ", "ｋａ"},
      {"kaｶ", "かｶ"},
      {"漢ji", "漢じ"},
      {"q", "q"},
  };
  for (const TextCase& c : cases) {
    // The old content shows up in the comparison if a conversion appends to out or returns without
    // writing it, which matters most for the empty input.
    std::string out = "stale";
    EXPECT_EQ(0, ConvRomajiToHiragana(c.in, out));
    EXPECT_EQ(c.out, out) << c.in;
  }
}

// counts has one entry per character of out, giving the number of typed characters behind it.
struct TypingCase {
  const char* in;
  const char* out;
  Counts counts;
};

// When one key yields several kana, the leading kana count 1 and the last takes the rest: "kya"
// gives {1, 2}, "ttsu" gives {1, 3}, and the single kana of "ltsu" gives {4}. An n that could
// still grow into a syllable is held back, so "kan", "ny" and "nyn" keep their letters, while the
// j in "kanji" settles the n as ん with count 1.
TEST_F(KanaAssistTest, TypingConversionWithCounts) {
  const TypingCase cases[] = {
      {"", "", {}},
      {"kan", "かn", {2, 1}},
      {"kanji", "かんじ", {2, 1, 2}},
      {"kanna", "かんあ", {2, 2, 1}},
      {"kannna", "かんな", {2, 2, 2}},
      {"nna", "んあ", {2, 1}},
      {"nnn", "んn", {2, 1}},
      {"kya", "きゃ", {1, 2}},
      {"nya", "にゃ", {1, 2}},
      {"ny", "ny", {1, 1}},
      {"nyn", "nyn", {1, 1, 1}},
      {"nyo", "にょ", {1, 2}},
      {"n", "n", {1}},
      {"kka", "っか", {1, 2}},
      {"ttsu", "っつ", {1, 3}},
      {"ltsu", "っ", {4}},
      {"kyouha", "きょうは", {1, 2, 1, 2}},
      // What follows the n decides.
      {"nA", "んA", {1, 1}},
      {"nM", "んM", {1, 1}},
      {"nN", "nN", {1, 1}},
      {"nZ", "nZ", {1, 1}},
      {"nだ", "nだ", {1, 1}},
      {"nア", "nア", {1, 1}},
      {"n、", "n、", {1, 1}},
      {"n１", "n１", {1, 1}},
      {"n1", "ん１", {1, 1}},
      {"n,", "ん、", {1, 1}},
      {"nｱ", "nｱ", {1, 1}},  // half-width katakana is kana
      {"n漢", "ん漢", {1, 1}},
      // Full-width capitals match as small letters; unmatched ones show as typed.
      {"ＫＡ", "か", {2}},
      {"ＮＡ", "な", {2}},
      {"ＫＡＮ", "かＮ", {2, 1}},
      {"ＫＹＡ", "きゃ", {1, 2}},
      {"ＮＮ", "ん", {2}},
      {"kaN", "かN", {2, 1}},
      {"ｋａ", "ｋａ", {1, 1}},
      {"A", "A", {1}},
      {"ka ka", "か か", {2, 1, 2}},
  };
  for (const TypingCase& c : cases) {
    std::string out = "stale";
    // The vector is input as well as output: it goes in with one entry per typed character and
    // comes back rewritten to match out.
    Counts counts = Ones(c.in);
    EXPECT_EQ(0, ConvRomajiToHiragana(c.in, out, counts)) << c.in;
    EXPECT_EQ(c.out, out) << c.in;
    EXPECT_EQ(c.counts, counts) << c.in;
    // Two rules hold for each case: there is one count per output character, and the counts add up
    // to the typed characters. For "kyouha" that is four kana with 1 + 2 + 1 + 2 = 6 letters.
    EXPECT_EQ(CodeConverter::GetUTF8StrLength(out), counts.size()) << c.in;
    EXPECT_EQ(CodeConverter::GetUTF8StrLength(c.in), Sum(counts)) << c.in;
  }
}

// A vector whose size does not fit the text is treated as if each character had count 1, so both
// the empty one and the five sevens end as {1, 2}.
TEST_F(KanaAssistTest, TypingConversionResetsACountVectorOfAnotherSize) {
  for (Counts counts : {Counts{}, Counts{7, 7, 7, 7, 7}}) {
    std::string out;
    EXPECT_EQ(0, ConvRomajiToHiragana("kya", out, counts));
    EXPECT_EQ("きゃ", out);
    EXPECT_EQ((Counts{1, 2}), counts);
  }
}

// On this failure the caller's text and counts both stay as they were, unlike the number and
// alphabet conversions, which leave a partial result.
TEST_F(KanaAssistTest, TypingConversionFailsWhenNormalisingChangesTheLength) {
  // The lengths are spelled out because a string built from the bare literal would stop at the NUL
  // and test plain "ka" instead.
  const std::string cases[] = {
      std::string("ka\xFF", 3),     // undecodable byte
      std::string("ka\0ka", 5),     // NUL character
      std::string("\xE3\x81", 2),   // cut-short character
  };
  for (const std::string& in : cases) {
    std::string out = "untouched";
    Counts counts = {9, 9};
    EXPECT_EQ(kSchemeConversionFailed, ConvRomajiToHiragana(in, out, counts));
    EXPECT_EQ("untouched", out);
    EXPECT_EQ((Counts{9, 9}), counts);
  }
}

// A voicing mark is a character of its own in half-width text, so "ｶﾞ" is two typed characters
// behind one が and counts {2}. The mark also joins a kana that is already hiragana, as in "かﾞ",
// and with nothing to join it becomes the full-width mark. Characters without a row, such as A and
// the comma, stay as typed with count 1.
TEST_F(KanaAssistTest, JisToHiragana) {
  const TypingCase cases[] = {
      {"ｶﾞｯｺｳ", "がっこう", {2, 1, 1, 1}},
      {"ｷｬﾉﾝ", "きゃのん", {1, 1, 1, 1}},
      {"かﾞ", "が", {2}},
      {"ﾎﾟﾝ", "ぽん", {2, 1}},
      {"ｳﾞｧ", "ヴぁ", {2, 1}},
      {"ﾞﾟ", "゛゜", {1, 1}},
      {"ｰ｡", "ー。", {1, 1}},
      {"12+", "１２＋", {1, 1, 1}},
      {"A,ｱ", "A,あ", {1, 1, 1}},
      {"漢", "漢", {1}},
  };
  // The plain and the counting form must agree on the same input here, which is not so for romaji,
  // where they treat a final n differently.
  for (const TypingCase& c : cases) {
    std::string plain = "stale";
    EXPECT_EQ(0, ConvJisToHiragana(c.in, plain));
    EXPECT_EQ(c.out, plain) << c.in;

    std::string out = "stale";
    Counts counts = Ones(c.in);
    EXPECT_EQ(0, ConvJisToHiragana(c.in, out, counts));
    EXPECT_EQ(c.out, out) << c.in;
    EXPECT_EQ(c.counts, counts) << c.in;
    EXPECT_EQ(CodeConverter::GetUTF8StrLength(c.in), Sum(counts)) << c.in;
  }
}

// ﾝ becomes ん at once, with nothing held back, and the letter n has no row. The second result is
// "n" and not "んn", so the conversion replaces out.
TEST_F(KanaAssistTest, JisConversionHasNoRuleForN) {
  std::string out;
  Counts counts = Ones("ﾝ");
  ConvJisToHiragana("ﾝ", out, counts);
  EXPECT_EQ("ん", out);
  counts = Ones("n");
  ConvJisToHiragana("n", out, counts);
  EXPECT_EQ("n", out);
}

// The search tries runs of at most three kana, longest first. "っっか" therefore takes っっ as "lltu"
// and leaves か as "ka", where a split after the first っ would give "ltukka". ん is written "nn" in
// each position, which is why "こんにちは" has three n in a row.
TEST_F(KanaAssistTest, HiraganaToUniRomaji) {
  const TextCase cases[] = {
      {"", ""},
      {"きょう", "kyou"},
      {"がっこう", "gakkou"},
      {"ん", "nn"},
      {"こんにちは", "konnnitiha"},
      {"ヴァ", "va"},
      {"カタカナ", "katakana"},
      {"、", ","},
      {"ー", "-"},
      {"！？", "!?"},
      {"漢", "漢"},
      {"ａ", "ａ"},
      {"う゛ぁ", "va"},
      // Four-character rows are out of reach: っう゛ then ぁ.
      {"っう゛ぁ", "vvula"},
      {"っ", "ltu"},
      {"っっか", "lltuka"},
  };
  for (const TextCase& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(0, ConvHiraganaToUniRomaji(c.in, out));
    EXPECT_EQ(c.out, out) << c.in;
  }
}

// Here an entry belongs to an input character and counts output bytes, so the unconverted "漢" has
// 3. The letters are dealt one per kana and the last kana takes what remains: "kya" over きゃ is {1,
// 2}, and "va" over the three characters of "う゛ぁ" runs out and leaves {1, 1, 0}.
TEST_F(KanaAssistTest, HiraganaToUniRomajiCounts) {
  const TypingCase cases[] = {
      {"きゃ", "kya", {1, 2}},
      {"か", "ka", {2}},
      {"っか", "kka", {1, 2}},
      {"漢", "漢", {3}},
      {"う゛ぁ", "va", {1, 1, 0}},
      {"aき", "aki", {1, 2}},
  };
  for (const TypingCase& c : cases) {
    std::string out = "stale";
    Counts counts;
    EXPECT_EQ(0, ConvHiraganaToUniRomaji(c.in, out, counts));
    EXPECT_EQ(c.out, out) << c.in;
    EXPECT_EQ(c.counts, counts) << c.in;
    // The total is compared with the size in bytes, not in characters; the two differ as soon as a
    // kanji passes through.
    EXPECT_EQ(out.size(), Sum(counts)) << c.in;
  }
}

// This conversion adds to the vector it is given, while the katakana and hiragana ones replace it.
// A caller that wants the counts of one text must pass an empty vector.
TEST_F(KanaAssistTest, HiraganaToUniRomajiAppendsCounts) {
  std::string out;
  Counts counts = {5};
  ConvHiraganaToUniRomaji("きゃ", out, counts);
  EXPECT_EQ((Counts{5, 1, 2}), counts);
}

// Every kana row of the uniform table reads back through the romaji table.
TEST_F(KanaAssistTest, UniformRomajiRoundTripsEveryKanaRow) {
  // Counts the rows that pass the filter below, so that the test cannot succeed by skipping nearly
  // everything.
  int checked = 0;
  for (size_t i = 0; kanavoscheme::kUniformTable[i][0] != nullptr; ++i) {
    const std::string kana = kanavoscheme::kUniformTable[i][0];
    std::vector<unsigned int> cps;
    CodeConverter::UTF8ToUCS4List(kana, cps);
    bool plain_kana = true;
    for (unsigned int c : cps) {
      // Keeps rows made only of characters from ぁ (U+3041) to U+30FF, which drops punctuation such
      // as 、 and ！. U+309B is the separate mark ゛: "う゛" is written "vu", which reads back as the
      // single character ヴ, so such a row cannot return to its own spelling.
      if (c < 0x3041 || c > 0x30FF || c == 0x309B) plain_kana = false;
    }
    if (!plain_kana) continue;
    ++checked;

    std::string romaji;
    ASSERT_EQ(0, ConvHiraganaToUniRomaji(kana, romaji));
    EXPECT_EQ(kanavoscheme::kUniformTable[i][1], romaji) << kana;

    std::string hiragana;
    Counts ignored;
    // The table has katakana keys too, but romaji reads back as hiragana. Folding the key first
    // gives the text to expect: キャ becomes "kya", and both sides end as きゃ.
    ConvKatakanaToHiragana(kana, hiragana, ignored, false);
    std::string back;
    ConvRomajiToHiragana(romaji, back);
    EXPECT_EQ(hiragana, back) << kana << " " << romaji;

    // The counting form gives the same text because the table writes ん as "nn", so no lone n is
    // left waiting at the end.
    Counts counts = Ones(romaji);
    std::string typed;
    ASSERT_EQ(0, ConvRomajiToHiragana(romaji, typed, counts));
    EXPECT_EQ(hiragana, typed) << kana << " " << romaji;
    EXPECT_EQ(romaji.size(), Sum(counts)) << kana;
  }
  EXPECT_GT(checked, 700);
}

// counts has one entry per character of in, giving the number of characters it became; half
// selects the half-width table.
struct PerCharCase {
  const char* in;
  bool half;
  const char* out;
  Counts counts;
};

// A voiced kana needs a second character in half width, so が counts 2 there and 1 in full width.
// Characters without a row in the chosen table, such as ゔ, stay and count 1. The stale {9} must be
// gone afterwards, even for empty input.
TEST_F(KanaAssistTest, HiraganaToKatakana) {
  const PerCharCase cases[] = {
      {"がっこう", false, "ガッコウ", {1, 1, 1, 1}},
      {"がっこう", true, "ｶﾞｯｺｳ", {2, 1, 1, 1}},
      {"ゐゎ", true, "ｳｨゎ", {2, 1}},
      {"ゐゎ", false, "ヰヮ", {1, 1}},
      {"！、", true, "!､", {1, 1}},
      {"！", false, "！", {1}},
      {"Aゔ漢", true, "Aゔ漢", {1, 1, 1}},
      {"", true, "", {}},
  };
  for (const PerCharCase& c : cases) {
    std::string out = "stale";
    Counts counts = {9};
    EXPECT_EQ(0, ConvHiraganaToKatakana(c.in, out, counts, c.half));
    EXPECT_EQ(c.out, out) << c.in << " half=" << c.half;
    EXPECT_EQ(c.counts, counts) << c.in << " half=" << c.half;
  }
}

// Here half names the width of the input, and text of the other width passes through unchanged.
// Since characters are looked up alone, "ｶﾞ" becomes か followed by an unchanged ﾞ, although the
// half-width scheme has a row for the pair.
TEST_F(KanaAssistTest, KatakanaToHiragana) {
  const PerCharCase cases[] = {
      {"ｱ", true, "あ", {1}},
      {"A", true, "Ａ", {1}},
      {"ｶﾞ", true, "かﾞ", {1, 1}},  // one character at a time
      {"ｶﾞ", false, "ｶﾞ", {1, 1}},
      {"ガッコウ", false, "がっこう", {1, 1, 1, 1}},
      {"ガ", true, "ガ", {1}},
      {"ｰ｢", true, "ー「", {1, 1}},
      {"ヴ", false, "ヴ", {1}},
  };
  for (const PerCharCase& c : cases) {
    std::string out = "stale";
    Counts counts = {9};
    EXPECT_EQ(0, ConvKatakanaToHiragana(c.in, out, counts, c.half));
    EXPECT_EQ(c.out, out) << c.in << " half=" << c.half;
    EXPECT_EQ(c.counts, counts) << c.in << " half=" << c.half;
  }
}

// The function pointer lets the number and the alphabet conversion share one loop, and result is
// the return code expected.
struct KeypadCase {
  int (*convert)(const std::string&, std::string&, bool);
  const char* in;
  bool half;
  int result;
  const char* out;
};

// A character without a row stops the conversion, and out then holds what came before it: "あa"
// fails with "1", and "いか" fails at once with an empty string. The old content of out is lost
// either way.
TEST_F(KanaAssistTest, NumberAndAlphabet) {
  const KeypadCase cases[] = {
      {ConvHiraganaToNumber, "あかさ", true, 0, "123"},
      {ConvHiraganaToNumber, "あかさ", false, 0, "１２３"},
      {ConvHiraganaToNumber, "わ", true, 0, "0"},
      {ConvHiraganaToNumber, "", true, 0, ""},
      {ConvHiraganaToNumber, "あa", true, kSchemeConversionFailed, "1"},
      {ConvHiraganaToNumber, "いか", true, kSchemeConversionFailed, ""},
      {ConvHiraganaToAlphabet, "かきく", true, 0, "ABC"},
      {ConvHiraganaToAlphabet, "かきく", false, 0, "ＡＢＣ"},
      {ConvHiraganaToAlphabet, "あいうえおぁぃ", true, 0, ".@-_/:~"},
      {ConvHiraganaToAlphabet, "あいうえおぁぃ", false, 0, "．＠ー＿／：〜"},
      {ConvHiraganaToAlphabet, "わ", false, 0, "ー"},
      {ConvHiraganaToAlphabet, "かろ", true, kSchemeConversionFailed, "A"},
  };
  for (const KeypadCase& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(c.result, c.convert(c.in, out, c.half)) << c.in;
    EXPECT_EQ(c.out, out) << c.in;
  }
}

// Segments are lengths in characters, of in before the conversion and of out after it.
struct SegmentCase {
  int (*convert)(const std::string&, const Segments&, std::string&, Segments&);
  const char* in;
  Segments segments;
  const char* out;
  Segments out_segments;
};

// Each segment is converted on its own and keeps its place in the result. With {2, 4}, "kyouto"
// splits into "ky", which has no match, and "outo", which gives おうと, hence {2, 3}. A negative
// length takes nothing and yields 0, a length past the end takes what is left, and a segment that
// starts at the end yields 0.
TEST_F(KanaAssistTest, SegmentConversions) {
  const SegmentCase cases[] = {
      // A syllable split across segments does not match.
      {ConvRomajiSegToHiraganaSeg, "kyouto", {3, 3}, "きょうと", {2, 2}},
      {ConvRomajiSegToHiraganaSeg, "kyouto", {2, 4}, "kyおうと", {2, 3}},
      {ConvRomajiSegToHiraganaSeg, "kanji", {3, 2}, "かんじ", {2, 1}},
      {ConvRomajiSegToHiraganaSeg, "", {}, "", {}},
      {ConvRomajiSegToHiraganaSeg, "kya", {-1, 3}, "きゃ", {0, 2}},
      {ConvRomajiSegToHiraganaSeg, "kaka", {2, 9}, "かか", {1, 1}},
      {ConvRomajiSegToHiraganaSeg, "ka", {2, 2}, "か", {1, 0}},
      {ConvJisSegToHiraganaSeg, "ｶﾞｯｺｳ", {2, 3}, "がっこう", {1, 3}},
      {ConvJisSegToHiraganaSeg, "ｶﾞ", {1, 1}, "か゛", {1, 1}},
  };
  for (const SegmentCase& c : cases) {
    std::string out = "stale";
    Segments out_segments = {9};
    EXPECT_EQ(0, c.convert(c.in, c.segments, out, out_segments)) << c.in;
    EXPECT_EQ(c.out, out) << c.in;
    EXPECT_EQ(c.out_segments, out_segments) << c.in;
  }
}

// The greedy conversions and the per-character ones against the plain
// algorithm over the same schemes: from the longest run down, the first run
// with a value wins; every character looked up alone.
class KanaAssistReferenceTest : public KanaAssistTest {
 protected:
  // Decodes and encodes again, so malformed bytes appear as the characters the decoder makes of
  // them. Joined together, the result need not equal text byte for byte.
  static std::vector<std::string> Chars(const std::string& text) {
    std::vector<unsigned int> cps;
    CodeConverter::UTF8ToUCS4List(text, cps);
    std::vector<std::string> out;
    for (unsigned int c : cps) out.push_back(CodeConverter::UCS4ToUTF8(c));
    return out;
  }
  // With a limit of 4, "kyouha" tries "kyou", then finds "kyo" and moves on by three; "uha" and
  // "uh" fail before "u" matches. A character that starts no match is copied alone.
  static std::string Greedy(const kanavoscheme::MappingScheme& scheme, size_t maxLen,
                            const std::string& in) {
    const std::vector<std::string> chars = Chars(in);
    std::string out;
    size_t p = 0;
    while (p < chars.size()) {
      // Keeps the run inside the text; p is below the size here, so len starts at 1 or more.
      size_t len = std::min(maxLen, chars.size() - p);
      std::string value;
      for (; len > 0; --len) {
        std::string run;
        for (size_t i = p; i < p + len; ++i) run += chars[i];
        // Convert clears value on a miss, so an empty value means that this run has no row. That
        // works because no table row has an empty value.
        scheme.Convert(run, value);
        if (!value.empty()) break;
      }
      if (len == 0) {
        out += chars[p++];
      } else {
        out += value;
        p += len;
      }
    }
    return out;
  }
  // Rebuilds counts along with the text: for "ゐゎ" with the half-width katakana table, ゐ becomes
  // "ｳｨ" and counts 2, and ゎ counts 1. A character without a row is copied and counts 1.
  static std::string PerChar(const kanavoscheme::MappingScheme& scheme, const std::string& in,
                             Counts* counts) {
    std::string out;
    counts->clear();
    for (const std::string& c : Chars(in)) {
      std::string value;
      scheme.Convert(c, value);
      out += value.empty() ? c : value;
      counts->push_back(value.empty() ? 1 : CodeConverter::GetUTF8StrLength(value));
    }
    return out;
  }
  // Random texts over pieces that the tables know, partly know or do not
  // know at all.
  static std::vector<std::string> Texts(const std::vector<std::string>& pieces, unsigned seed) {
    // The same seed gives the same texts on each run, so a failure can be repeated.
    std::vector<std::string> out;
    unsigned x = seed;
    for (int n = 0; n < 400; ++n) {
      std::string t;
      // Lengths cycle from 0 to 12 pieces, so empty texts are covered as well.
      const int len = n % 13;
      for (int i = 0; i < len; ++i) {
        // Unsigned arithmetic wraps by definition, which this generator needs; a signed x would
        // overflow.
        x = x * 1103515245u + 12345u;
        // Uses the upper bits because the low bits of such a generator repeat after very few
        // steps.
        t += pieces[(x >> 16) % pieces.size()];
      }
      out.push_back(t);
    }
    return out;
  }
};

// The limits must match those of the conversions: four characters for both input tables and three
// for the uniform one. The uniform table has longer keys, such as "ッう゛ァ", that neither side may
// reach.
TEST_F(KanaAssistReferenceTest, GreedyConversionsTakeTheLongestRun) {
  const kanavoscheme::MsImeRomajiInputScheme romaji;
  const kanavoscheme::MsImeKanaJisInputScheme jis;
  const kanavoscheme::UniformScheme uniform;
  // The NUL piece is built from a length and a character, since the literal "\0" would become an
  // empty string.
  const std::vector<std::string> romaji_pieces = {
      "a", "i", "u", "e", "o", "k", "s", "t", "n", "h", "m", "y", "r", "w", "g", "z", "d", "b",
      "p", "f", "j", "v", "l", "x", "c", "q", "-", ",", ".", "!", "N", "'", "A", "1", "ｋ", "あ", " ",
      // Malformed pieces: the text is then decoded and built again.
      "\x80", "\xE3\x81", "\xC0\xAF", std::string(1, '\0')};
  const std::vector<std::string> jis_pieces = {"ｶ", "ﾞ", "ﾟ", "ﾊ", "ｳ", "か", "は", "ｱ", "ｯ",
                                               "ｰ", "1", "+", "a", "漢", "ｧ"};
  const std::vector<std::string> kana_pieces = {"き", "ゃ", "っ", "ん", "う", "゛", "ヴ", "ぁ",
                                                "ッ", "カ", "ー", "、", "a", "漢", "ゐ", "じ",
                                                "\xE3\x81", "\xFF"};
  for (const std::string& t : Texts(romaji_pieces, 1)) {
    std::string out;
    ASSERT_EQ(0, ConvRomajiToHiragana(t, out));
    EXPECT_EQ(out, Greedy(romaji, 4, t)) << t;
  }
  for (const std::string& t : Texts(jis_pieces, 2)) {
    std::string out;
    ASSERT_EQ(0, ConvJisToHiragana(t, out));
    EXPECT_EQ(out, Greedy(jis, 4, t)) << t;
  }
  for (const std::string& t : Texts(kana_pieces, 3)) {
    std::string out;
    ASSERT_EQ(0, ConvHiraganaToUniRomaji(t, out));
    EXPECT_EQ(out, Greedy(uniform, 3, t)) << t;
    // The counting forms convert the same way.
    Counts counts;
    std::string counted;
    ASSERT_EQ(0, ConvHiraganaToUniRomaji(t, counted, counts));
    EXPECT_EQ(counted, out) << t;
    // Malformed text is read as the characters it decodes to, which the
    // counts do not follow byte for byte.
    if (CodeConverter::IsValidUTF8String(t)) {
      // Compares bytes, as these counts describe the size of the romaji text.
      EXPECT_EQ(Sum(counts), out.size()) << t;
    }
  }
}

TEST_F(KanaAssistReferenceTest, PerCharacterConversionsLookEachCharacterUp) {
  const kanavoscheme::HalfKatakanaScheme half_katakana;
  const kanavoscheme::FullKatakanaScheme full_katakana;
  const kanavoscheme::HalfHiraganaScheme half_hiragana;
  const kanavoscheme::FullHiraganaScheme full_hiragana;
  const std::vector<std::string> pieces = {"が", "ぱ", "ゐ", "ゎ", "！", "ｶ", "ﾞ", "ガ", "ヴ",
                                           "A", "漢", "、", "ー", "ｰ", "ん", "\x80"};
  using Conversion = int (*)(const std::string&, std::string&, Counts&, bool);
  // The schemes are held by reference, so the four locals above must outlive the array of cases.
  struct Case {
    Conversion convert;
    const kanavoscheme::MappingScheme& full;
    const kanavoscheme::MappingScheme& half;
  };
  const Case cases[] = {{ConvHiraganaToKatakana, full_katakana, half_katakana},
                        {ConvKatakanaToHiragana, full_hiragana, half_hiragana}};
  for (const std::string& t : Texts(pieces, 4)) {
    for (const Case& c : cases) {
      for (bool half : {false, true}) {
        std::string out;
        Counts counts;
        Counts expected;
        ASSERT_EQ(0, c.convert(t, out, counts, half));
        // This call also fills expected, so the comparison of the counts has to come after it.
        EXPECT_EQ(out, PerChar(half ? c.half : c.full, t, &expected)) << t;
        EXPECT_EQ(counts, expected) << t;
      }
    }
  }
}

// Stopping twice, or before any start, succeeds, and a second start without a stop is allowed.
// Conversions work after the double start and again after a full stop and restart. The last stop
// leaves nothing behind for the next test.
TEST(KanaAssistLifecycleTest, RepeatedStartAndStop) {
  EXPECT_EQ(0, KanavoAssistFinalize());  // nothing to delete
  ASSERT_EQ(0, KanavoAssistInitialize());
  ASSERT_EQ(0, KanavoAssistInitialize());  // replaces the objects
  std::string out;
  ConvRomajiToHiragana("ka", out);
  EXPECT_EQ("か", out);
  EXPECT_EQ(0, KanavoAssistFinalize());
  EXPECT_EQ(0, KanavoAssistFinalize());
  ASSERT_EQ(0, KanavoAssistInitialize());
  ConvHiraganaToUniRomaji("か", out);
  EXPECT_EQ("ka", out);
  EXPECT_EQ(0, KanavoAssistFinalize());
}

// The stop at the top makes the state certain whichever test ran before. The conversions called
// here then report failure through their return code.
TEST(KanaAssistLifecycleTest, ConversionsBeforeStartUpFailInsteadOfCrashing) {
  ASSERT_EQ(0, KanavoAssistFinalize());
  std::string out;
  std::vector<uint32_t> counts;
  EXPECT_EQ(kSchemeConversionFailed, ConvRomajiToHiragana("ka", out));
  EXPECT_EQ(kSchemeConversionFailed, ConvRomajiToHiragana("ka", out, counts));
  EXPECT_EQ(kSchemeConversionFailed, ConvJisToHiragana("a", out));
  EXPECT_EQ(kSchemeConversionFailed, ConvJisToHiragana("a", out, counts));
  EXPECT_EQ(kSchemeConversionFailed, ConvHiraganaToUniRomaji("か", out));
  EXPECT_EQ(kSchemeConversionFailed, ConvHiraganaToUniRomaji("か", out, counts));
  // The two widths use different schemes, so each needs its own check for a missing object.
  for (bool half : {false, true}) {
    EXPECT_EQ(kSchemeConversionFailed, ConvHiraganaToKatakana("か", out, counts, half));
    EXPECT_EQ(kSchemeConversionFailed, ConvKatakanaToHiragana("カ", out, counts, half));
    EXPECT_EQ(kSchemeConversionFailed, ConvHiraganaToNumber("あ", out, half));
    EXPECT_EQ(kSchemeConversionFailed, ConvHiraganaToAlphabet("あ", out, half));
  }
}

}  // namespace
}  // namespace kanavoassist

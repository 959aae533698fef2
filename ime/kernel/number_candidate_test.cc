/*
 * Checks the number conversions from the bottom up: the learned format and its fallbacks, the text
 * and kanji parsers, then the two list builders and the rewrite of a converted result. Most tests
 * are tables of inputs with exact expected lists, so a change in order shows up as well as a wrong
 * form. The list tests build an InputParams and a few candidates, run one call and compare words,
 * often with their property codes. Tests that convert romaji share a fixture that sets up the kana
 * tables. The learned format is static state, so tests that change it must put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/candidate_params.h"
#include "ime/base/converter_params.h"
#include "ime/base/kana_assist.h"
#include "ime/kernel/number_form.h"

namespace {

constexpr unsigned kPos44 = 44;
constexpr unsigned kDeferred = 0xc000;

// The kana form is the romaji converted as the candidates' readings are.
InputParams Input(const std::string& romaji, const std::string& lookupReading) {
  // The list builders compare input.kana with each candidate's converted reading, so a candidate
  // counts as typed when its reading equals the romaji given here.
  InputParams input;
  input.input = romaji;
  input.romaji = romaji;
  kanavoassist::ConvRomajiToHiragana(romaji, input.kana);
  input.lookupReading = lookupReading;
  return input;
}

// The default property and the trailing 7s differ from what generated forms carry, so a test can
// tell a listed candidate from a form that replaced it.
CandidateWord Cand(const std::string& word, const std::string& reading, unsigned termProperty = 0,
                   unsigned property = 0x110002) {
  return CandidateWord(reading, word, property, termProperty, "", "", 7, 7);
}

// Word and property of each candidate.
using Listed = std::vector<std::pair<std::string, unsigned>>;

// Used where it matters which entry survived: equal words with different properties show whether a
// form took the candidate's place.
Listed ListOf(const CandidateParams& params) {
  Listed out;
  for (const CandidateWord& c : params.mainList) out.emplace_back(c.word, c.property);
  return out;
}

std::vector<std::string> WordsOf(const CandidateParams& params) {
  std::vector<std::string> out;
  for (const CandidateWord& c : params.mainList) out.push_back(c.word);
  return out;
}

class NumberCandidateTest : public ::testing::Test {
 protected:
  // ConvRomajiToHiragana is used by Input and by the code under test, so setup has to succeed
  // before any test of this fixture runs.
  static void SetUpTestSuite() { ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize()); }
  static void TearDownTestSuite() { kanavoassist::KanavoAssistFinalize(); }
  // Restores one known format after each test, because the rewrite table leaves its last learned
  // format in static state.
  void TearDown() override { NumberCandidate::SetNumberLearnFeature(kNumberAscii); }
};

// Upper bits are ignored: 0x8300d2 ends in 0xd2, which is 210 and learnable. 0x1d0 ends in 0xd0,
// which is 208, one below the range, so 209 is stored instead.
TEST(NumberLearnFeatureTest, OnlyTheTypeByteOfALearnableFormatIsKept) {
  struct Case {
    unsigned property;
    bool learnable;
    unsigned stored;
  } cases[] = {
      {209, true, 209},          {210, true, 210},        {215, true, 215},
      {221, true, 221},          {208, false, 209},       {222, false, 209},
      {223, false, 209},         {0, false, 209},         {0x8300d2, true, 210},
      {0x110000 | 216, true, 216}, {0x1d0, false, 209},   {0xffffff00, false, 209},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.learnable, NumberCandidate::IsNumberLearnFeature(c.property)) << c.property;
    NumberCandidate::SetNumberLearnFeature(c.property);
    EXPECT_EQ(c.stored, NumberCandidate::GetNumberLearnFeature()) << c.property;
  }
  EXPECT_EQ(209u, NumberCandidate::GetDefaultNumberFormat());
  // This test runs outside the fixture, so it restores the format itself.
  NumberCandidate::SetNumberLearnFeature(kNumberAscii);
}

// The code sets stand for real situations: three is what "3" offers, bare has only plain digits,
// and noFormal lacks the formal kanji. Format 218 falls back step by step, to 217 in three, 215 in
// noFormal and 209 in bare. An empty set still answers 209.
TEST(GetActualLearnTypeTest, LearnedFormatOrItsFallback) {
  const std::vector<unsigned> all = {209, 210, 211, 212, 213, 214, 215,
                                     216, 217, 218, 219, 220, 221};
  const std::vector<unsigned> three = {209, 210, 215, 217, 219, 220, 221};  // "3"
  const std::vector<unsigned> bare = {209, 210};
  const std::vector<unsigned> noFormal = {209, 210, 215, 216};
  struct Case {
    std::vector<unsigned> codes;
    unsigned learned;
    unsigned shown;
  } cases[] = {
      {all, 216, 216},     {all, 221, 221},      {three, 216, 215},  {bare, 216, 209},
      {bare, 217, 209},    {noFormal, 217, 215}, {three, 218, 217},  {noFormal, 218, 215},
      {bare, 218, 209},    {bare, 212, 210},     {bare, 214, 210},   {bare, 221, 209},
      {bare, 211, 209},    {{}, 210, 209},       {three, 223, 209},
  };
  // Not const, because GetActualLearnType takes its codes by non-const reference.
  for (Case& c : cases) {
    EXPECT_EQ(c.shown, NumberCandidate::GetActualLearnType(c.codes, c.learned)) << c.learned;
  }
}

// "60" has no circled form and falls back to full width, and "123" is too short to group and falls
// back to plain ASCII. 222 and 0 are not learnable, so they give nothing.
TEST(GetSpecifyNumericCandTest, FormOfTheNamedFormat) {
  struct Case {
    const char* number;
    unsigned property;
    const char* out;
  } cases[] = {
      {"12", 210, "12"},          {"12", 0x110000 | 216, "十二"}, {"12", 219, "Ⅻ"},
      {"3", 216, "三"},           {"3", 218, "参"},               {"60", 221, "６０"},
      {"1234", 212, "1,234"},     {"123", 212, "123"},            {"12", 222, ""},
      {"12", 0, ""},              {"3.5", 210, ""},               {"", 210, ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that the empty results prove the output is cleared.
    std::string out = "stale";
    NumberCandidate::GetSpecifyNumericCand(c.number, c.property, out);
    EXPECT_EQ(c.out, out) << c.number << " " << c.property;
  }
}

// Both functions are tested together because GetNumberText depends on the grouping rule: "12,34"
// is not grouped, so it gives no number at all, not "12".
TEST(NumberTextTest, CommaGroupingAndLeadingRun) {
  struct Grouping {
    const char* text;
    bool grouped;
  } groupings[] = {
      {"1,234", true},   {"12,345,678", true}, {"1234,567", true}, {"12,34", false},
      {",123", false},   {"1,2345", false},    {"1234", false},    {"12345,678", false},
      {"1,234.5", false}, {"", false},         {"1,,234", false},  {"1,234,", false},
  };
  for (const Grouping& g : groupings) {
    EXPECT_EQ(g.grouped, NumberCandidate::IsCommaGrouped(g.text)) << g.text;
  }

  struct Text {
    const char* s;
    const char* number;
  } texts[] = {
      {"3個", "3"},       {"３個", "3"},      {"12", "12"},        {"１，２３４円", "1,234"},
      {"3．5", "3.5"},    {"こ3", ""},        {"", ""},            {"12,34", ""},
      {"1,234", "1,234"}, {"三", ""},         {"0.5kg", "0.5"},    {"1,234.5", ""},
  };
  for (const Text& t : texts) EXPECT_EQ(t.number, NumberCandidate::GetNumberText(t.s)) << t.s;
}

// The accepted words cover each way a unit can apply: to a digit (三百), to nothing (十五), to the
// whole amount before it (三千五百万) and to the last four digits only (一億五千万). The refused ones cover
// repeated or rising small units, adjacent digits, zero and overflow.
TEST(ParseKanjiNumberTest, ValuesAndLengths) {
  struct Case {
    const char* word;
    const char* number;  // nullptr: no number
    unsigned length;
  } cases[] = {
      {"三百", "300", 2},
      {"十五", "15", 2},
      {"百二十三", "123", 4},
      {"一万二千", "12000", 4},
      {"一億五千万", "150000000", 5},
      {"三千五百万", "35000000", 5},
      {"千百十一", "1111", 4},
      {"十万", "100000", 2},
      {"二十万三千", "203000", 5},
      {"一億一万", "100010000", 4},
      {"三百円", "300", 2},
      {"五個", "5", 1},
      {"壱萬", "10000", 2},
      {"參佰", "300", 2},
      {"弐阡", "2000", 2},
      {"九千九百九十九兆", "9999000000000000", 8},
      {"二十十", nullptr, 0},
      {"十百", nullptr, 0},
      {"二三", nullptr, 0},
      {"百百", nullptr, 0},
      {"一億一万五千万", nullptr, 0},
      {"〇", nullptr, 0},
      {"零", nullptr, 0},
      {"円", nullptr, 0},
      {"", nullptr, 0},
      // 10^16 is past the range.
      {"一万兆", nullptr, 0},
  };
  for (const Case& c : cases) {
    std::string number = "stale";
    // No case expects 99, so a length that was never written would be noticed.
    unsigned length = 99;
    const bool found = NumberCandidate::ParseKanjiNumber(c.word, &number, &length);
    ASSERT_EQ(c.number != nullptr, found) << c.word;
    // The expected number is null for these rows and must not be compared with a string.
    if (!found) continue;
    EXPECT_EQ(c.number, number) << c.word;
    EXPECT_EQ(c.length, length) << c.word;
  }
}

// Only the first candidate produces forms here, as 三個 has detail class 0 and is not first. It
// still changes, because the 215 form of 3個 has the same text and takes its place.
TEST_F(NumberCandidateTest, ArabicFormsFollowTheirCandidateAndReplaceListedTexts) {
  InputParams input = Input("3ko", "3こ");
  CandidateParams params;
  params.mainList = {Cand("3個", "3ko"), Cand("三個", "3ko")};
  EXPECT_EQ(1, NumberCandidate::ExtendArabicNumber(&input, &params));
  // 3個 and 三個 are replaced in place by their forms; no symbol forms with a rest.
  EXPECT_EQ((Listed{{"3個", 210}, {"３個", 209}, {"三個", 215}, {"参個", 217}}),
            ListOf(params));
  for (const CandidateWord& c : params.mainList) {
    EXPECT_EQ("3ko", c.reading);
    EXPECT_EQ(0u, c.termProperty);
    // Generated forms have 0 here and listed candidates 7, so this shows that all four entries are
    // forms.
    EXPECT_EQ(0, c.rid);
  }
}

// 十二日 has another reading and is copied during the first pass, right after １２. The forms of later
// passes therefore land behind it, while "12" itself is replaced where it stands.
TEST_F(NumberCandidateTest, BareNumberGetsEveryCodeInCodeBlocks) {
  InputParams input = Input("12", "12");
  CandidateParams params;
  params.mainList = {Cand("12", "12"), Cand("十二日", "juunichi")};
  EXPECT_EQ(1, NumberCandidate::ExtendArabicNumber(&input, &params));
  EXPECT_EQ((Listed{{"12", 210},
                    {"１２", 209},
                    {"十二日", 0x110002},
                    {"一二", 215},
                    {"十二", 216},
                    {"壱弐", 217},
                    {"拾弐", 218},
                    {"Ⅻ", 219},
                    {"ⅻ", 220},
                    {"⑫", 221}}),
            ListOf(params));
}

// The first candidate, 3階, has part of speech 45 and still gets ３階, since the check applies only
// from the second on. For 3回 both conditions must hold: a detail class other than 0 and part of
// speech 44.
TEST_F(NumberCandidateTest, LaterCandidatesWithTextAfterTheNumberNeedTheNumberPartOfSpeech) {
  struct Case {
    unsigned termProperty;
    bool forms;
  } cases[] = {
      {0x1000 | kPos44, true},
      {0x1000 | 45, false},
      {kPos44, false},  // detail class 0: no forms for a later candidate
      {0x9000 | kPos44, true},
  };
  for (const Case& c : cases) {
    InputParams input = Input("3kai", "3かい");
    CandidateParams params;
    params.mainList = {Cand("3階", "3kai", 0x1000 | 45), Cand("3回", "3kai", c.termProperty)};
    NumberCandidate::ExtendArabicNumber(&input, &params);
    const std::vector<std::string> words = WordsOf(params);
    EXPECT_EQ(c.forms, std::find(words.begin(), words.end(), "３回") != words.end())
        << std::hex << c.termProperty;
    // The first candidate always gets its forms.
    EXPECT_NE(words.end(), std::find(words.begin(), words.end(), "３階"));
  }
}

// 3コ is held back until all passes are done and so comes last. 3か has a different reading and
// keeps its place without forms.
TEST_F(NumberCandidateTest, ArabicSkipsOtherReadingsAndDefersKanaClass) {
  InputParams input = Input("3ko", "3こ");
  CandidateParams params;
  params.mainList = {Cand("3個", "3ko"), Cand("3コ", "3ko", kDeferred), Cand("3か", "3ka", 0x1000),
                     Cand("三個", "3ko")};
  EXPECT_EQ(1, NumberCandidate::ExtendArabicNumber(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"3個", "３個", "3か", "三個", "参個", "3コ"}),
            WordsOf(params));
}

// Each reading fails in its own way: no number at the start, bad comma grouping, a lone point that
// has no forms, and no number at all. The candidates must come through in their old order, not as
// an empty list.
TEST_F(NumberCandidateTest, ArabicLeavesTheListWhenTheReadingHasNoUsableNumber) {
  for (const char* kana : {"こ3", "12,34", ".", "かい"}) {
    InputParams input = Input(kana, kana);
    CandidateParams params;
    params.mainList = {Cand(kana, kana, kDeferred), Cand("x", kana, kDeferred)};
    EXPECT_EQ(0, NumberCandidate::ExtendArabicNumber(&input, &params)) << kana;
    EXPECT_EQ((std::vector<std::string>{kana, "x"}), WordsOf(params)) << kana;
  }
}

// A grouped reading still gets the ungrouped and kanji forms, so the commas do not stop the number
// from being converted.
TEST_F(NumberCandidateTest, ArabicFormsOfACommaGroupedReading) {
  InputParams input = Input("1,234", "1,234");
  CandidateParams params;
  params.mainList = {Cand("1,234", "1,234")};
  EXPECT_EQ(1, NumberCandidate::ExtendArabicNumber(&input, &params));
  // The listed 1,234 is replaced in place by its own form.
  EXPECT_EQ((Listed{{"1,234", 212},
                    {"１２３４", 209},
                    {"1234", 210},
                    {"１，２３４", 211},
                    {"一二三四", 215},
                    {"千二百三十四", 216},
                    {"壱弐参四", 217},
                    {"千弐百参拾四", 218}}),
            ListOf(params));
}

// サンビャク marks the boundary: the unit forms before it were placed beside 三百, and those after it
// waited in the second list and came out in code order.
TEST_F(NumberCandidateTest, KanjiNumeralAloneGetsUnitFormsBesideAndTheRestBehind) {
  InputParams input = Input("sanbyaku", "さんびゃく");
  CandidateParams params;
  params.mainList = {Cand("三百", "sanbyaku", kPos44), Cand("サンビャク", "sanbyaku")};
  EXPECT_EQ(1, NumberCandidate::ExtendKanjiNumber(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"三百", "３百", "3百", "サンビャク", "３００", "300",
                                      "三〇〇", "参〇〇", "参百"}),
            WordsOf(params));
  // Beside forms carry no code; the listed 三百 was replaced by its 216 form.
  EXPECT_EQ(1u, params.mainList[1].property);
  EXPECT_EQ(0u, params.mainList[1].termProperty);
  EXPECT_EQ(1u, params.mainList[0].property);
  EXPECT_EQ(216u, params.mainList[0].termProperty);
  EXPECT_EQ(209u, params.mainList[4].termProperty);
  EXPECT_EQ("sanbyaku", params.mainList[4].reading);
}

// The text after the numeral swaps the roles: plain digits move beside the candidate, and the unit
// forms go behind with the other codes.
TEST_F(NumberCandidateTest, KanjiNumeralWithRestGetsDigitFormsBesideAndNoSymbols) {
  InputParams input = Input("sanbyakuen", "さんびゃくえん");
  CandidateParams params;
  params.mainList = {Cand("三百円", "sanbyakuen", 0x1000 | kPos44)};
  EXPECT_EQ(1, NumberCandidate::ExtendKanjiNumber(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"三百円", "３００円", "300円", "３百円", "3百円",
                                      "三〇〇円", "参〇〇円", "参百円"}),
            WordsOf(params));

  input = Input("goko", "ごこ");
  params.mainList = {Cand("五個", "goko", kPos44)};
  EXPECT_EQ(1, NumberCandidate::ExtendKanjiNumber(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"五個", "５個", "5個"}), WordsOf(params));

  input = Input("go", "ご");
  // A bare 五 has no unit forms, so the digits stand beside it. With no text after it, the roman
  // and circled forms are allowed again.
  params.mainList = {Cand("五", "go", kPos44)};
  EXPECT_EQ(1, NumberCandidate::ExtendKanjiNumber(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"五", "５", "5", "Ⅴ", "ⅴ", "⑤"}), WordsOf(params));
}

// Every row stops at a different check or input: a leading big unit, a failed parse, or the wrong
// part of speech. The word stays listed each time.
TEST_F(NumberCandidateTest, KanjiWordsThatGetNoForms) {
  struct Case {
    const char* word;
    unsigned termProperty;
  } cases[] = {
      {"万一", kPos44}, {"億", kPos44}, {"二三", kPos44}, {"三百", 45}, {"二十十", kPos44},
      {"円", kPos44},
  };
  for (const Case& c : cases) {
    InputParams input = Input("x", "x");
    CandidateParams params;
    params.mainList = {Cand(c.word, "x", c.termProperty)};
    EXPECT_EQ(0, NumberCandidate::ExtendKanjiNumber(&input, &params)) << c.word;
    EXPECT_EQ((std::vector<std::string>{c.word}), WordsOf(params)) << c.word;
  }
  InputParams input = Input("x", "x");
  CandidateParams empty;
  EXPECT_EQ(0, NumberCandidate::ExtendKanjiNumber(&input, &empty));
  EXPECT_TRUE(empty.mainList.empty());
}

// The first list returns 0 although its order changes, because 拾 is moved to the end. So the
// return value tells whether forms were made, not whether the list was touched.
TEST_F(NumberCandidateTest, KanjiFormsOnlyForTheFirstOrAClassifiedCandidate) {
  InputParams input = Input("juu", "じゅう");
  CandidateParams params;
  params.mainList = {Cand("獣", "juu", 0x1000 | 45),      // not a number
                     Cand("十", "juu", kPos44),           // class 0, not first: no forms
                     Cand("拾", "juu", kDeferred | kPos44),  // moves last
                     Cand("ジュウ", "juu", 0x1000)};
  EXPECT_EQ(0, NumberCandidate::ExtendKanjiNumber(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"獣", "十", "ジュウ", "拾"}), WordsOf(params));

  // A detail class other than 0 is enough to give 十 its forms in second place. The 拾 in this
  // result is a generated form, not a listed candidate.
  params.mainList = {Cand("獣", "juu", 0x1000 | 45), Cand("十", "juu", 0x1000 | kPos44)};
  EXPECT_EQ(1, NumberCandidate::ExtendKanjiNumber(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"獣", "十", "１０", "10", "一〇", "壱〇", "拾", "Ⅹ", "ⅹ",
                                      "⑩"}),
            WordsOf(params));
}

// One row of the rewrite table. Rows with result 0 leave the three output lists empty and expect
// numberFormat 0.
struct RewriteCase {
  const char* name;
  unsigned learned;
  const char* romaji;
  const char* reading;
  std::vector<std::string> surfaces;
  std::vector<int32_t> readingLengths;
  std::vector<int32_t> segmentEnds;
  int result;
  std::vector<std::string> outSurfaces;  // empty: unchanged
  std::vector<int32_t> outLengths;
  std::vector<int32_t> outEnds;
  unsigned numberFormat;
};

// The rows follow the order of decisions in the call: format fallback, symbol formats, grouping,
// merging with later segments, then the refusals. In "kanji fallback" the learned 216 has no form
// for 3, so 215 is used and reported. In "no word ends at the head reading" the only word has
// length 2 but the reading is one character long, so no word boundary fits.
TEST_F(NumberCandidateTest, RewriteNumberCandidateTable) {
  const RewriteCase cases[] = {
      {"ascii", 210, "3ko", "3こ", {"3", "個"}, {1, 1}, {1, -1}, 1, {"3個"}, {2}, {0, -1}, 210},
      {"full width", 209, "3ko", "3こ", {"3", "個"}, {1, 1}, {1, -1}, 1, {"３個"}, {2}, {0, -1},
       209},
      {"kanji fallback", 216, "3ko", "3こ", {"3", "個"}, {1, 1}, {1, -1}, 1, {"三個"}, {2},
       {0, -1}, 215},
      {"symbol needs bare number", 221, "3ko", "3こ", {"3", "個"}, {1, 1}, {1, -1}, 0, {}, {}, {},
       0},
      {"circled", 221, "3", "3", {"3"}, {1}, {0, -1}, 1, {"③"}, {1}, {0, -1}, 221},
      {"circled past range", 221, "60", "60", {"60"}, {2}, {0, -1}, 1, {"６０"}, {2}, {0, -1}, 209},
      {"ascii grouped", 212, "1234", "1234", {"1234"}, {4}, {0, -1}, 1, {"1,234"}, {4}, {0, -1},
       212},
      {"grouped too short", 212, "123", "123", {"123"}, {3}, {0, -1}, 1, {"123"}, {3}, {0, -1},
       210},
      {"comma reading", 210, "1,234", "1,234", {"1,234"}, {5}, {0, -1}, 1, {"１，２３４"}, {5},
       {0, -1}, 211},
      {"later segments kept", 210, "12koga", "12こが", {"1", "2", "個", "が"}, {1, 1, 1, 1},
       {2, 3, -1}, 1, {"12個", "が"}, {3, 1}, {0, 1, -1}, 210},
      {"number not at head", 210, "ko3", "こ3", {"個", "3"}, {1, 1}, {1, -1}, 0, {}, {}, {}, 0},
      {"head is not that number", 210, "3ko", "3こ", {"三個"}, {2}, {0, -1}, 0, {}, {}, {}, 0},
      {"head number differs", 210, "3ko", "3こ", {"4", "個"}, {1, 1}, {1, -1}, 0, {}, {}, {}, 0},
      {"no word ends at the head reading", 210, "3", "3", {"3"}, {2}, {0, -1}, 0, {}, {}, {}, 0},
      {"decimal has no learnable form", 210, "3.5", "3.5", {"3.5"}, {3}, {0, -1}, 0, {}, {}, {},
       0},
      {"no segment ends", 210, "3", "3", {"3"}, {1}, {}, 0, {}, {}, {}, 0},
      {"segment past the words", 210, "3", "3", {"3"}, {1}, {4, -1}, 0, {}, {}, {}, 0},
  };
  for (const RewriteCase& c : cases) {
    NumberCandidate::SetNumberLearnFeature(c.learned);
    InputParams input = Input(c.romaji, c.reading);
    ConverterParams result;
    result.surfaces = c.surfaces;
    // These lists are filled only so that their sizes can be checked after the merge.
    result.descriptions.assign(c.surfaces.size(), "d");
    result.typedLengths.assign(c.surfaces.size(), 1);
    result.readingLengths = c.readingLengths;
    result.segmentEnds = c.segmentEnds;
    result.segmentEnds2 = c.segmentEnds;
    result.wordCount = static_cast<uint32_t>(c.surfaces.size());
    // A leftover value, so rows that expect 0 prove the format is cleared even when the rewrite is
    // refused.
    result.numberFormat = 77;
    EXPECT_EQ(c.result, NumberCandidate::RewriteNumberCandidate(&input, &result)) << c.name;
    EXPECT_EQ(c.numberFormat, result.numberFormat) << c.name;
    // A refused rewrite must not leave a half-merged result, so all three edited lists are
    // compared with the input.
    if (c.result == 0) {
      EXPECT_EQ(c.surfaces, result.surfaces) << c.name;
      EXPECT_EQ(c.readingLengths, result.readingLengths) << c.name;
      EXPECT_EQ(c.segmentEnds, result.segmentEnds) << c.name;
      continue;
    }
    EXPECT_EQ(c.outSurfaces, result.surfaces) << c.name;
    EXPECT_EQ(c.outLengths, result.readingLengths) << c.name;
    EXPECT_EQ(c.outEnds, result.segmentEnds) << c.name;
    // The word count must shrink together with the surfaces, since readers of the result may go by
    // either.
    EXPECT_EQ(c.outSurfaces.size(), result.wordCount) << c.name;
    // The other per-word lists are not merged.
    EXPECT_EQ(c.surfaces.size(), result.descriptions.size()) << c.name;
    EXPECT_EQ(c.segmentEnds, result.segmentEnds2) << c.name;
  }
}

// The format is cleared before the check for an empty result, so a 210 from an earlier conversion
// does not survive. A null result returns 0 before anything is written.
TEST_F(NumberCandidateTest, RewriteOfAnEmptyResultClearsTheFormat) {
  InputParams input = Input("3", "3");
  ConverterParams result;
  result.numberFormat = 210;
  EXPECT_EQ(0, NumberCandidate::RewriteNumberCandidate(&input, &result));
  EXPECT_EQ(0u, result.numberFormat);
  EXPECT_EQ(0, NumberCandidate::RewriteNumberCandidate(&input, nullptr));
}

}  // namespace

/*
 * Checks the forms and codes from GetNumericCand against written-out tables. FormsOf runs the call
 * and pairs each text with its code in output order; some tests compare that whole list, others
 * first narrow it to a code range with Only. Lists are compared for equality, so a form that must
 * be absent is tested by leaving it out of the expected list.
 */
#include "ime/kernel/number_form.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Forms = std::vector<std::pair<unsigned int, std::string>>;

// Expects a return of 0, so it suits unusable text but not null outputs. The size check does not
// stop the test, which is why the loop is bounded by both vectors.
Forms FormsOf(const std::string& number) {
  std::vector<std::string> words;
  std::vector<unsigned int> codes;
  EXPECT_EQ(NumberCandidate::GetNumericCand(number, &words, &codes), 0);
  EXPECT_EQ(words.size(), codes.size());
  Forms out;
  for (size_t i = 0; i < words.size() && i < codes.size(); ++i) out.emplace_back(codes[i], words[i]);
  return out;
}

// Only the forms of the given codes.
Forms Only(const Forms& all, unsigned int lo, unsigned int hi) {
  // Both bounds are inclusive and the order is kept, so a wrong order still fails.
  Forms out;
  for (const auto& f : all) {
    if (f.first >= lo && f.first <= hi) out.push_back(f);
  }
  return out;
}

struct FullCase {
  const char* number;
  Forms forms;
};

// The gaps in the lists matter. 100 has no 218 because its formal text 百 is already held by 216;
// 0123 has digit forms only because of its leading zero; sixteen digits are one too many for 213,
// 214, 216 and 218, while grouping has no such limit.
TEST(GetNumericCand, EveryFormInCodeOrder) {
  const FullCase cases[] = {
      {"0", {{209, "０"}, {210, "0"}, {215, "〇"}}},
      {"1", {{209, "１"}, {210, "1"}, {215, "一"}, {217, "壱"}, {219, "Ⅰ"}, {220, "ⅰ"}, {221, "①"}}},
      {"10",
       {{209, "１０"}, {210, "10"}, {215, "一〇"}, {216, "十"}, {217, "壱〇"}, {218, "拾"},
        {219, "Ⅹ"}, {220, "ⅹ"}, {221, "⑩"}}},
      {"11",
       {{209, "１１"}, {210, "11"}, {215, "一一"}, {216, "十一"}, {217, "壱壱"}, {218, "拾壱"},
        {219, "Ⅺ"}, {220, "ⅺ"}, {221, "⑪"}}},
      {"12",
       {{209, "１２"}, {210, "12"}, {215, "一二"}, {216, "十二"}, {217, "壱弐"}, {218, "拾弐"},
        {219, "Ⅻ"}, {220, "ⅻ"}, {221, "⑫"}}},
      {"100", {{209, "１００"}, {210, "100"}, {215, "一〇〇"}, {216, "百"}, {217, "壱〇〇"}}},
      {"200",
       {{209, "２００"}, {210, "200"}, {213, "２百"}, {214, "2百"}, {215, "二〇〇"},
        {216, "二百"}, {217, "弐〇〇"}, {218, "弐百"}}},
      {"250",
       {{209, "２５０"}, {210, "250"}, {215, "二五〇"}, {216, "二百五十"}, {217, "弐五〇"},
        {218, "弐百五拾"}}},
      {"1000",
       {{209, "１０００"}, {210, "1000"}, {211, "１，０００"}, {212, "1,000"}, {213, "１千"},
        {214, "1千"}, {215, "一〇〇〇"}, {216, "千"}, {217, "壱〇〇〇"}}},
      {"1234",
       {{209, "１２３４"}, {210, "1234"}, {211, "１，２３４"}, {212, "1,234"},
        {215, "一二三四"}, {216, "千二百三十四"}, {217, "壱弐参四"}, {218, "千弐百参拾四"}}},
      {"10000",
       {{209, "１００００"}, {210, "10000"}, {211, "１０，０００"}, {212, "10,000"},
        {213, "１万"}, {214, "1万"}, {215, "一〇〇〇〇"}, {216, "一万"}, {217, "壱〇〇〇〇"},
        {218, "壱萬"}}},
      {"12345",
       {{209, "１２３４５"}, {210, "12345"}, {211, "１２，３４５"}, {212, "12,345"},
        {213, "１万２３４５"}, {214, "1万2345"}, {215, "一二三四五"},
        {216, "一万二千三百四十五"}, {217, "壱弐参四五"}, {218, "壱萬弐千参百四拾五"}}},
      {"0123", {{209, "０１２３"}, {210, "0123"}, {215, "〇一二三"}, {217, "〇壱弐参"}}},
      {"05", {{209, "０５"}, {210, "05"}, {215, "〇五"}, {219, "Ⅴ"}, {220, "ⅴ"}, {221, "⑤"}}},
      {"1234567890123456",
       {{209, "１２３４５６７８９０１２３４５６"}, {210, "1234567890123456"},
        {211, "１，２３４，５６７，８９０，１２３，４５６"}, {212, "1,234,567,890,123,456"},
        {215, "一二三四五六七八九〇一二三四五六"}, {217, "壱弐参四五六七八九〇壱弐参四五六"}}},
      {"3.5", {{222, "３．５"}, {223, "3.5"}}},
      {"0.25", {{222, "０．２５"}, {223, "0.25"}}},
  };
  for (const FullCase& c : cases) EXPECT_EQ(FormsOf(c.number), c.forms) << c.number;
}

// The forms expected among the codes lo to hi; a range such as 214 to 214 leaves the other codes
// unchecked.
struct SomeCase {
  const char* number;
  unsigned int lo, hi;
  Forms forms;
};

// Mostly numbers with zeros inside. 100010000 splits into 1, 0001 and 0000, so its lowest group
// adds nothing. 2013 lists no 213 or 214 because its unit text is just the plain digits, already
// held by 209 and 210.
TEST(GetNumericCand, UnitAndPositionalForms) {
  const SomeCase cases[] = {
      {"2013", 213, 218, {{215, "二〇一三"}, {216, "二千十三"}, {217, "弐〇壱参"}, {218, "弐千拾参"}}},
      {"120000", 213, 218,
       {{213, "１２万"}, {214, "12万"}, {215, "一二〇〇〇〇"}, {216, "十二万"},
        {217, "壱弐〇〇〇〇"}, {218, "拾弐萬"}}},
      {"100010000", 213, 214, {{213, "１億１万"}, {214, "1億1万"}}},
      {"100010000", 216, 216, {{216, "一億一万"}}},
      {"100010000", 218, 218, {{218, "壱億壱萬"}}},
      {"300000000", 213, 214, {{213, "３億"}, {214, "3億"}}},
      {"20003000", 214, 214, {{214, "2千万3千"}}},
      {"20003000", 216, 216, {{216, "二千万三千"}}},
      {"12000000", 214, 214, {{214, "1200万"}}},
      {"12000000", 216, 216, {{216, "千二百万"}}},
      {"10000001", 214, 214, {{214, "1千万1"}}},
      {"10000001", 216, 216, {{216, "千万一"}}},
      // Fifteen digits are the longest with units: 100兆.
      {"100000000000000", 213, 218,
       {{213, "１００兆"}, {214, "100兆"}, {215, "一〇〇〇〇〇〇〇〇〇〇〇〇〇〇"}, {216, "百兆"},
        {217, "壱〇〇〇〇〇〇〇〇〇〇〇〇〇〇"}}},
      {"999999999999999", 214, 214, {{214, "999兆9999億9999万9999"}}},
      {"999999999999999", 218, 218, {{218, "九百九拾九兆九千九百九拾九億九千九百九拾九萬九千九百九拾九"}}},
      {"123", 213, 214, {}},
      {"20", 213, 214, {}},
  };
  for (const SomeCase& c : cases) {
    // lo is printed too because some numbers appear in more than one row.
    EXPECT_EQ(Only(FormsOf(c.number), c.lo, c.hi), c.forms) << c.number << " " << c.lo;
  }
}

// The values sit on both sides of each boundary: 20 and 21, 35 and 36 fall in different runs of
// circled code points, 50 and 51 straddle the circled limit, and 13 is the first value without
// Roman forms. 000 has the value 0 and so no symbol.
TEST(GetNumericCand, SymbolFormsAndTheirLimits) {
  const SomeCase cases[] = {
      {"13", 219, 221, {{221, "⑬"}}},
      {"20", 219, 221, {{221, "⑳"}}},
      {"21", 219, 221, {{221, "㉑"}}},
      {"35", 219, 221, {{221, "㉟"}}},
      {"36", 219, 221, {{221, "㊱"}}},
      {"50", 219, 221, {{221, "㊿"}}},
      {"51", 219, 221, {}},
      {"101", 219, 221, {}},
      {"000", 219, 221, {}},
      {"007", 219, 221, {{219, "Ⅶ"}, {220, "ⅶ"}, {221, "⑦"}}},
      // The value is read from the left and reading gives up at 101.
      {"1010000000000000000001", 219, 221, {}},
  };
  for (const SomeCase& c : cases) EXPECT_EQ(Only(FormsOf(c.number), c.lo, c.hi), c.forms) << c.number;
}

// Comparing two calls shows that commas and full-width characters leave no trace in the forms; the
// tables above check the forms themselves.
TEST(GetNumericCand, SeparatorsAndWidths) {
  EXPECT_EQ(FormsOf("1,234"), FormsOf("1234"));
  EXPECT_EQ(FormsOf("１２"), FormsOf("12"));
  EXPECT_EQ(FormsOf("１，２３４"), FormsOf("1234"));
  EXPECT_EQ(FormsOf("３．５"), FormsOf("3.5"));
  // A point and a comma together, other characters and no digits: nothing.
  for (const char* bad : {"1,234.5", "", ".", ",", "12a", "3.5a", "-3", "1 2", "三"}) {
    // FormsOf also expects 0 here, so refused text is an empty result and not an error. 三 is
    // refused because only ASCII and full-width digits are read.
    EXPECT_TRUE(FormsOf(bad).empty()) << bad;
  }
}

TEST(GetNumericCand, OutputsAreReplacedOrLeftAloneOnNull) {
  std::vector<std::string> words = {"old"};
  // The vectors start with unequal sizes and values that are no number forms, so clearing either
  // one before the null check would show.
  std::vector<unsigned int> codes = {1, 2};
  EXPECT_EQ(NumberCandidate::GetNumericCand("1", nullptr, &codes), -1);
  EXPECT_EQ(NumberCandidate::GetNumericCand("1", &words, nullptr), -1);
  EXPECT_EQ(words, std::vector<std::string>{"old"});
  EXPECT_EQ(codes, (std::vector<unsigned int>{1, 2}));
  EXPECT_EQ(NumberCandidate::GetNumericCand("3.5", &words, &codes), 0);
  EXPECT_EQ(words, (std::vector<std::string>{"３．５", "3.5"}));
  EXPECT_EQ(codes, (std::vector<unsigned int>{222, 223}));
  // The outputs still hold the forms of 3.5, so this shows that refused text clears them as well.
  EXPECT_EQ(NumberCandidate::GetNumericCand("x", &words, &codes), 0);
  EXPECT_TRUE(words.empty());
  EXPECT_TRUE(codes.empty());
}

}  // namespace

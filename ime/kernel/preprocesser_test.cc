/*
 * Checks the fields that the request preprocessors leave in an InputParams, mostly through tables
 * of romaji, kana and expected strings. Two helpers run the normal and the immediate path with the
 * fixed input "typed", so a mix-up of input, romaji and kana shows in the results. The lookup
 * reading and the conversion copies are checked apart, because the immediate path shortens the
 * copies while the lookup still covers the whole kana. The n rule is tested both through the
 * normal path and by calling PreprocessPostfix directly.
 */
#include "ime/kernel/preprocesser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Without counts the vector is empty, so data() may be null with size 0, and the call has to
// accept that pair.
InputParams Normal(const std::string& romaji, const std::string& kana,
                   const std::vector<short>& counts = {}) {
  InputParams params;
  Preprocesser::PreprocessNormal(&params, "typed", romaji, kana, counts.data(), counts.size());
  return params;
}

// Takes the same arguments as Normal, so one row can be run through both paths, as the typed count
// test does.
InputParams Immediate(const std::string& romaji, const std::string& kana,
                      const std::vector<short>& counts = {}) {
  InputParams params;
  Preprocesser::PreprocessImmediate(&params, "typed", romaji, kana, counts.data(), counts.size());
  return params;
}

// Half-width n and full-width Ｎ are the two forms read as ん; half-width N and full-width ｎ stay as
// they are. An n followed by another kana also stays, as in なnか.
TEST(PreprocessPostfixTest, TrailingN) {
  struct Case {
    std::string romaji, kana, lookup;
  } cases[] = {
      {"kann", "かん", "かん"},
      {"kan", "かn", "かん"},
      {"kan.", "かn。", "かん。"},
      {"kan!?", "かn！？", "かん！？"},
      {"n", "n", "ん"},
      {"ｎ", "Ｎ", "ん"},
      {"kaN", "かN", "かN"},
      {"kaｎ", "かｎ", "かｎ"},
      {"nka", "nか", "nか"},
      {"nan", "なnか", "なnか"},
      // The first character is taken when everything after it is punctuation.
      {"n..", "n。。", "ん。。"},
      {"...", "。。。", "。。。"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    InputParams params = Normal(c.romaji, c.kana);
    EXPECT_EQ(c.lookup, params.lookupReading) << c.kana;
    // The normal path gives the conversion reading the same ん, while kana itself must stay as
    // typed.
    EXPECT_EQ(c.lookup, params.conversionReading) << c.kana;
    EXPECT_EQ(c.kana, params.kana) << c.kana;
  }
}

TEST(PreprocessPostfixTest, UrlRomajiKeepsTheKana) {
  InputParams params = Normal("www.kan", "www.かn");
  EXPECT_EQ("www.かn", params.lookupReading);
  params = Normal("http:n", "http:n");
  EXPECT_EQ("http:n", params.lookupReading);
}

TEST(PreprocessPostfixTest, CallableOnItsOwn) {
  InputParams params;
  params.romaji = "hon";
  params.kana = "ほn";
  params.lookupReading = "unrelated";
  Preprocesser::PreprocessPostfix(&params);
  // The result is built from kana, so the old value "unrelated" leaves no trace.
  EXPECT_EQ("ほん", params.lookupReading);
  params.kana = "ほか";
  Preprocesser::PreprocessPostfix(&params);
  // ほか has no last n, so the call leaves lookupReading alone and the ほん of the first call
  // survives. A caller that wants the plain kana in that case must set the field beforehand.
  EXPECT_EQ("ほん", params.lookupReading);
}

TEST(PreprocessNormalTest, FillsTheFields) {
  InputParams params = Normal("kitten", "きってn", {2, 1, 2, 1});
  EXPECT_EQ("typed", params.input);
  EXPECT_EQ("kitten", params.romaji);
  EXPECT_EQ("kitten", params.romajiCopy);
  EXPECT_EQ("きってn", params.kana);
  EXPECT_EQ("きってん", params.lookupReading);
  EXPECT_EQ("きってん", params.conversionReading);
  // One count per kana character: き took 2 letters, っ 1, て 2 and n 1, which adds up to the 6
  // letters of kitten.
  EXPECT_EQ((std::vector<int16_t>{2, 1, 2, 1}), params.typedPerKana);
  EXPECT_EQ("", params.precedingText);
  EXPECT_EQ(0, params.contextId);
  // Normal requests never cut an incomplete tail.
  params = Normal("kaky", "かky", {2, 1, 1});
  EXPECT_EQ("かky", params.conversionReading);
  EXPECT_EQ("kaky", params.romajiCopy);
}

// The number of counts kept is the smaller of the kana's characters and the array's size: two kana
// with four counts keep 2, four kana with two counts keep 2, and empty kana keeps none.
TEST(PreprocessNormalTest, TypedCountsOnePerKanaBoundedByTheArray) {
  struct Case {
    std::string kana;
    std::vector<short> counts;
    std::vector<int16_t> want;
  } cases[] = {
      {"かな", {2, 2}, {2, 2}},
      {"かな", {2, 3, 9, 9}, {2, 3}},
      {"かなです", {2, 3}, {2, 3}},
      {"", {1}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, Normal("x", c.kana, c.counts).typedPerKana) << c.kana;
    EXPECT_EQ(c.want, Immediate("x", c.kana, c.counts).typedPerKana) << c.kana;
  }
  InputParams params;
  // The size claims 5 counts but the pointer is null, so the pointer has to be tested before the
  // size is used.
  Preprocesser::PreprocessNormal(&params, "a", "a", "あ", nullptr, 5);
  EXPECT_TRUE(params.typedPerKana.empty());
}

// The cut is counted in characters and is the same for both copies: かsshh aside, かssh loses 3 from
// the kana and 3 from kassh, leaving か and ka. Full-width letters take several bytes each, so a
// cut by bytes would break the kaＫＹ row.
TEST(PreprocessImmediateTest, IncompleteTailCut) {
  struct Case {
    std::string romaji, kana;
    std::string romajiCopy, conversionReading, lookupReading;
  } cases[] = {
      {"kak", "かk", "ka", "か", "かk"},
      {"kakk", "かkk", "ka", "か", "かkk"},
      {"kaky", "かky", "ka", "か", "かky"},
      {"kattt", "かっtt", "kat", "かっ", "かっtt"},
      {"kassh", "かssh", "ka", "か", "かssh"},
      {"kawwh", "かwwh", "ka", "か", "かwwh"},
      // Not in the table.
      {"kakr", "かkr", "kakr", "かkr", "かkr"},
      {"kaw", "かw", "kaw", "かw", "かw"},
      {"kasshh", "かsshh", "kasshh", "かsshh", "かsshh"},
      // A trailing n is cut from the copies and read as ん in the lookup.
      {"kan", "かn", "ka", "か", "かん"},
      // Full-width capitals count as ASCII small letters; other forms do not.
      {"kaＫＹ", "かＫＹ", "ka", "か", "かＫＹ"},
      {"kaKy", "かKy", "kaKy", "かKy", "かKy"},
      {"kaｋｙ", "かｋｙ", "kaｋｙ", "かｋｙ", "かｋｙ"},
      // All letters, one character, or no letter at the end: no cut.
      {"kk", "kk", "kk", "kk", "kk"},
      {"k", "k", "k", "k", "k"},
      {"ka", "か", "ka", "か", "か"},
      {"kana", "かな", "kana", "かな", "かな"},
  };
  for (const Case& c : cases) {
    InputParams params = Immediate(c.romaji, c.kana);
    EXPECT_EQ(c.romajiCopy, params.romajiCopy) << c.kana;
    EXPECT_EQ(c.conversionReading, params.conversionReading) << c.kana;
    EXPECT_EQ(c.lookupReading, params.lookupReading) << c.kana;
    // The cut touches the copies alone; kana and romaji keep the full typed text.
    EXPECT_EQ(c.kana, params.kana) << c.kana;
    EXPECT_EQ(c.romaji, params.romaji) << c.kana;
    EXPECT_EQ("typed", params.input);
  }
}

// The kana tail ky asks for a cut of 2 characters, but the romaji has 1. The copy must end up
// empty instead of the length running below zero, and the kana is still cut by 2.
TEST(PreprocessImmediateTest, RomajiShorterThanTheCutGivesEmptyCopy) {
  InputParams params = Immediate("k", "かky");
  EXPECT_EQ("", params.romajiCopy);
  EXPECT_EQ("か", params.conversionReading);
}

TEST(PreprocessEnglishTest, FillsTextAndLowerCase) {
  InputParams params;
  // A preset value shows that the English path leaves romajiCopy untouched. Only romaji is
  // lower-cased; the lookup reading keeps its capitals.
  params.romajiCopy = "before";
  Preprocesser::PreprocessEnglish(&params, "Hello WORLD");
  EXPECT_EQ("Hello WORLD", params.input);
  EXPECT_EQ("Hello WORLD", params.kana);
  EXPECT_EQ("Hello WORLD", params.lookupReading);
  EXPECT_EQ("hello world", params.romaji);
  EXPECT_EQ("before", params.romajiCopy);
  EXPECT_EQ("", params.conversionReading);
  EXPECT_TRUE(params.typedPerKana.empty());
}

TEST(PreprocessPredictTest, FillsReadingsAndClearsContext) {
  InputParams params;
  // The input and context id are set beforehand to tell the two apart: the predict path keeps
  // input but resets contextId to 0.
  params.input = "kept";
  params.contextId = 33;
  Preprocesser::PreprocessPredict(&params, "kyou", "きょう", "昨日");
  EXPECT_EQ("kept", params.input);
  EXPECT_EQ("kyou", params.romaji);
  EXPECT_EQ("kyou", params.romajiCopy);
  EXPECT_EQ("きょう", params.kana);
  EXPECT_EQ("きょう", params.conversionReading);
  EXPECT_EQ("きょう", params.lookupReading);
  EXPECT_EQ("昨日", params.precedingText);
  EXPECT_EQ(0, params.contextId);
}

}  // namespace

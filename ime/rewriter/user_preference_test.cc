/*
 * Checks the style and connector functions against tables of inputs and expected outputs, first on
 * word lists, then on whole conversion results and last on single strings. The functions edit
 * their argument in place, so each table case works on a fresh copy. No engine or fixture is
 * needed, since they depend only on their arguments. The result tests also cover how the steps
 * combine, where a style can already produce what a connector rule would, or leave it to that
 * rule.
 */
#include "ime/rewriter/user_preference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The braces zero the other fields, so a case depends only on the three values given here.
KanavoShellProperties Properties(uint32_t punctuation, uint32_t symbol, uint8_t keyCorrection) {
  KanavoShellProperties p{};
  p.punctuationStyle = punctuation;
  p.symbolStyle = symbol;
  p.keyCorrection = keyCorrection;
  return p;
}

// Sets the count to the number of surfaces; a test of the limit overwrites it afterwards.
ConverterParams Result(const Words& surfaces) {
  ConverterParams r;
  r.surfaces = surfaces;
  r.wordCount = static_cast<uint32_t>(surfaces.size());
  return r;
}

TEST(UserPreferencerTest, PunctuationStyles) {
  // Holds both forms of each mark, so each style has to convert in one direction and leave the
  // other form alone. "です。" and "、、" are longer than one character and must survive each style.
  const Words in = {"。", "、", "．", "，", "です。", "、、", "a"};
  // The row index is the style number.
  const Words out[4] = {
      {"。", "、", "。", "、", "です。", "、、", "a"},
      {"．", "、", "．", "、", "です。", "、、", "a"},
      {"。", "，", "。", "，", "です。", "、、", "a"},
      {"．", "，", "．", "，", "です。", "、、", "a"},
  };
  for (int style = 0; style < 4; ++style) {
    Words words = in;
    EXPECT_EQ(0, UserPreferencer::ModifyPunctuationStyle(words, words.size(), style));
    EXPECT_EQ(out[style], words) << style;
  }
  // The values just below and just above the valid range must change nothing.
  for (int style : {-1, 4}) {
    Words words = in;
    UserPreferencer::ModifyPunctuationStyle(words, words.size(), style);
    EXPECT_EQ(in, words) << style;
  }
}

TEST(UserPreferencerTest, SymbolStyles) {
  // "「」" is made of brackets but has two characters, and "ー" belongs to no symbol style, so both
  // stay the same in each row.
  const Words in = {"「", "・", "」", "［", "／", "］", "「」", "ー"};
  const Words out[4] = {
      {"「", "・", "」", "「", "・", "」", "「」", "ー"},
      {"［", "／", "］", "［", "／", "］", "「」", "ー"},
      {"「", "／", "」", "「", "／", "」", "「」", "ー"},
      {"［", "・", "］", "［", "・", "］", "「」", "ー"},
  };
  for (int style = 0; style < 4; ++style) {
    Words words = in;
    EXPECT_EQ(0, UserPreferencer::ModifySymbolStyle(words, words.size(), style));
    EXPECT_EQ(out[style], words) << style;
  }
}

TEST(UserPreferencerTest, OnlyTheFirstCountWordsChange) {
  Words words = {"。", "。", "「"};
  UserPreferencer::ModifyPunctuationStyle(words, 1, 3);
  EXPECT_EQ((Words{"．", "。", "「"}), words);
  // The count 99 is cut to the three words. The "。" left over from the first call stays, because
  // the symbol style doesn't handle full stops.
  UserPreferencer::ModifySymbolStyle(words, 99, 1);
  EXPECT_EQ((Words{"．", "。", "［"}), words);
  Words connectors = {"3", "。", "5", "ー"};
  // The count 2 ends behind "。", so the "ー" after "5" is kept although the rule would fit it.
  UserPreferencer::ModifyNumberConnector(connectors, 2);
  EXPECT_EQ((Words{"3", "．", "5", "ー"}), connectors);
}

TEST(UserPreferencerTest, NumberConnectors) {
  struct Case {
    Words in;
    Words out;
  } cases[] = {
      {{"3", "。", "5"}, {"3", "．", "5"}},
      {{"３", "。"}, {"３", "．"}},
      {{"1", "、", "0"}, {"1", "，", "0"}},
      {{"1", "、", "000"}, {"1", "、", "000"}},
      {{"12", "、", "0"}, {"12", "、", "0"}},
      {{"1", "、", "a"}, {"1", "、", "a"}},
      {{"A", "ー"}, {"A", "－"}},
      {{"ｂ", "ー"}, {"ｂ", "－"}},
      {{"5", "ー"}, {"5", "－"}},
      {{"あ", "ー"}, {"あ", "ー"}},
      {{"AB", "ー"}, {"AB", "ー"}},
      {{"。", "3"}, {"。", "3"}},
      {{"a", "。"}, {"a", "。"}},
      // Each test looks at the words as given: the "、" between digits
      // still counts after the "。" test rewrote nothing around it.
      {{"1", "、", "2", "。"}, {"1", "，", "2", "．"}},
      {{"1", "、", "2", "、", "3"}, {"1", "，", "2", "，", "3"}},
      {{}, {}},
      {{"3"}, {"3"}},
  };
  for (const Case& c : cases) {
    Words words = c.in;
    EXPECT_EQ(0, UserPreferencer::ModifyNumberConnector(words, words.size()));
    // The empty list has no first word to print, hence the test before the index.
    EXPECT_EQ(c.out, words) << (c.in.empty() ? "" : c.in[0]);
  }
}

TEST(UserPreferencerTest, StyleOfAConversionResult) {
  // With style 2 the punctuation step itself turns "、" into "，"; with style 1 the "、" survives
  // that step and the connector rule changes it, since it stands between digits. Both ways end in
  // the same "，".
  struct Case {
    KanavoShellProperties properties;
    Words in;
    Words out;
  } cases[] = {
      {Properties(3, 1, 0), {"「", "3", "。", "」", "・"}, {"［", "3", "．", "］", "／"}},
      {Properties(0, 0, 1), {"3", "。", "5"}, {"3", "．", "5"}},
      {Properties(0, 0, 0), {"3", "。", "5"}, {"3", "。", "5"}},
      // Punctuation style comes before the connectors, which look for "、".
      {Properties(2, 0, 1), {"1", "、", "0"}, {"1", "，", "0"}},
      {Properties(1, 0, 1), {"1", "、", "0", "．"}, {"1", "，", "0", "．"}},
      {Properties(0, 2, 1), {"A", "ー", "・"}, {"A", "－", "／"}},
  };
  // The loop variable isn't const because the function takes a non-const pointer to the
  // properties.
  for (Case& c : cases) {
    ConverterParams result = Result(c.in);
    EXPECT_EQ(0, UserPreferencer::GetUserPreferenceStyle(&result, &c.properties));
    EXPECT_EQ(c.out, result.surfaces);
  }
}

TEST(UserPreferencerTest, ResultWordCountBoundsTheWork) {
  KanavoShellProperties p = Properties(3, 1, 1);
  ConverterParams result = Result({"。", "「"});
  // Leaves "「" outside the count, so only the first word may change.
  result.wordCount = 1;
  UserPreferencer::GetUserPreferenceStyle(&result, &p);
  EXPECT_EQ((Words{"．", "「"}), result.surfaces);
  // A count past the surfaces is cut to them.
  result.wordCount = 10;
  // The second run meets a word that is already styled: "．" stays under style 3, and "「", now
  // within the count, becomes "［".
  UserPreferencer::GetUserPreferenceStyle(&result, &p);
  EXPECT_EQ((Words{"．", "［"}), result.surfaces);
  // A null argument is accepted and still returns 0.
  EXPECT_EQ(0, UserPreferencer::GetUserPreferenceStyle(nullptr, &p));
  EXPECT_EQ(0, UserPreferencer::GetUserPreferenceStyle(&result, nullptr));
}

TEST(UserPreferencerTest, StringForms) {
  struct Case {
    const char* in;
    int punctuation;
    int symbol;
    const char* styled;     // punctuation then symbol style
    const char* connected;  // number connectors of the input
    const char* special;    // ModifySpecialCase of the input
  } cases[] = {
      {"です。", 1, 0, "です．", "です。", "です。"},
      {"「あ・い」、", 3, 1, "［あ／い］，", "「あ・い」、", "「あ・い」、"},
      {"3。5", 0, 0, "3。5", "3．5", "3。5"},
      {"1、000", 0, 0, "1、000", "1，000", "1、000"},
      {"Aー", 0, 0, "Aー", "A－", "Aー"},
      {"あー", 0, 0, "あー", "あー", "あー"},
      {"ー", 0, 0, "ー", "ー", "ー"},
      {"あ－い", 0, 0, "あ－い", "あ－い", "あーい"},
      {"3－4a－b", 0, 0, "3－4a－b", "3－4a－b", "3－4a－b"},
      {"－あ－", 0, 0, "－あ－", "－あ－", "－あー"},
      {"", 0, 0, "", "", ""},
  };
  // Each of the three results starts again from the input, so the columns are independent; only
  // the two styles are chained. "Aー" shows the difference: the connector rule turns it into "A－",
  // while the special case looks only at "－" and leaves it.
  for (const Case& c : cases) {
    std::string styled = c.in;
    UserPreferencer::ModifyPunctuationStyle(styled, c.punctuation);
    UserPreferencer::ModifySymbolStyle(styled, c.symbol);
    EXPECT_EQ(c.styled, styled) << c.in;
    std::string connected = c.in;
    UserPreferencer::ModifyNumberConnector(connected);
    EXPECT_EQ(c.connected, connected) << c.in;
    std::string special = c.in;
    UserPreferencer::ModifySpecialCase(special);
    EXPECT_EQ(c.special, special) << c.in;
  }
}

}  // namespace

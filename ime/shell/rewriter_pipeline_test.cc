// Candidates of the dictionary, kana and English producers as the segment
// and immediate requests return them on the sample dictionaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/shell/shell_test_util.h"

namespace {

using shell_test::Contains;
using shell_test::Words;

// Sends romaji to the segment and immediate requests, flattens the reply to its words and checks
// which words appear and in what order. IndexOf turns a word into its position, or -1 when it is
// absent, so a test that one position is greater than another that was found also fails for a
// missing word. The expectations on half-width forms follow the enhanced mode setting in force.
int IndexOf(const std::vector<std::string>& words, const std::string& word) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return static_cast<int>(i);
  }
  return -1;
}

class RewriterPipelineTest : public shell_test::EngineTest {};

TEST_F(RewriterPipelineTest, SegmentAndImmediateListsCarryTheRewritersWords) {
  struct Case {
    const char* name;
    bool segment;
    const char* romaji;
    const char* word;  // a dictionary word
    const char* hiragana;
    const char* katakana;
    const char* halfKatakana;
  } const cases[] = {
      {"segment", true, "gakkou", "学校", "がっこう", "ガッコウ", "ｶﾞｯｺｳ"},
      {"immediate", false, "gakkou", "学校", "がっこう", "ガッコウ", "ｶﾞｯｺｳ"},
      {"segment", true, "tomodachi", "友達", "ともだち", "トモダチ", "ﾄﾓﾀﾞﾁ"},
      {"immediate", false, "tomodachi", "友達", "ともだち", "トモダチ", "ﾄﾓﾀﾞﾁ"},
  };
  for (const Case& c : cases) {
    // The immediate request takes the same romaji for both of its text arguments, with no
    // preceding texts.
    const std::vector<std::string> words =
        c.segment ? Words(GetBunsetsuCandidateList(c.romaji, 0, nullptr))
                  : Words(GetImmediateCandidateList(c.romaji, 0, c.romaji, 0, nullptr, 0,
                                                    nullptr, 0, 0));
    const std::string name = std::string(c.name) + " " + c.romaji;
    SCOPED_TRACE(name + " " + ::testing::PrintToString(words));
    const int word = IndexOf(words, c.word);
    const int hira = IndexOf(words, c.hiragana);
    const int kata = IndexOf(words, c.katakana);
    EXPECT_EQ(0, word);
    // Stops this test if the hiragana is missing, since the katakana is placed relative to it.
    ASSERT_GT(hira, word);
    // The kana forms follow the dictionary words, hiragana first.
    EXPECT_GT(kata, hira);
    // The half-width form only in the enhanced mode, behind the full-width one.
    if (g_kanavo_shell_properties.enhancedMode != 0) {
      EXPECT_GT(IndexOf(words, c.halfKatakana), kata);
    } else {
      EXPECT_FALSE(Contains(words, c.halfKatakana));
    }
  }
}

TEST_F(RewriterPipelineTest, SegmentOfTypedLettersOffersTheirSpellings) {
  const std::vector<std::string> words = Words(GetBunsetsuCandidateList("xyz", 0, nullptr));
  SCOPED_TRACE(::testing::PrintToString(words));
  for (const char* w : {"ｘｙｚ", "ＸＹＺ", "Ｘｙｚ", "xyz", "XYZ", "Xyz"}) {
    EXPECT_TRUE(Contains(words, w)) << w;
  }
  // Spellings in their producer's order.
  EXPECT_LT(IndexOf(words, "ｘｙｚ"), IndexOf(words, "ＸＹＺ"));
  // A missing word would have position -1 and could satisfy a comparison on the left, so the loop
  // above first requires all of these to be present.
  EXPECT_LT(IndexOf(words, "ＸＹＺ"), IndexOf(words, "Xyz"));
}

TEST_F(RewriterPipelineTest, GivenStringOfASegmentRequestComesFirstOnce) {
  // The given string is also the katakana form that gakkou produces by itself, so the list could
  // hold it twice. The count below checks that the two were merged.
  const std::vector<std::string> words = Words(GetBunsetsuCandidateList("gakkou", 0, "ガッコウ"));
  ASSERT_FALSE(words.empty());
  EXPECT_EQ("ガッコウ", words[0]);
  int count = 0;
  for (const std::string& w : words) count += w == "ガッコウ";
  EXPECT_EQ(1, count);
}

}  // namespace

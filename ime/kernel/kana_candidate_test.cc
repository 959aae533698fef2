/*
 * Checks which kana forms are added, in what order, and what happens to a form that is already
 * listed. Inputs come from typed romaji through the candidate_test helpers, and the results are
 * read back as plain word lists. The half-width form depends on a global property, which the first
 * test sets for each case.
 */
#include "ime/kernel/kana_candidate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/kernel/candidate_test_engine.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

class KanaCandidateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize()); }
  candidate_test::PropertiesScope properties_;
};

TEST_F(KanaCandidateTest, FormsByEnhancedMode) {
  struct Case {
    bool enhanced;
    std::vector<std::string> words;
  } const cases[] = {
      {false, {"f", "さくら", "サクラ"}},
      {true, {"f", "さくら", "サクラ", "ｻｸﾗ"}},
  };
  for (const Case& c : cases) {
    g_kanavo_shell_properties.enhancedMode = c.enhanced;
    InputParams input = candidate_test::RomajiInput("sakura", 2);
    CandidateParams params;
    // A word that is no kana form stands first, so the test sees the forms being appended behind
    // it; the loop below starts at 1 to skip it.
    params.mainList = {Cand("f")};
    EXPECT_EQ(0, GetKanaCandidate(&input, &params, 0x70003));
    EXPECT_EQ(c.words, Words(params.mainList));
    for (size_t i = 1; i < params.mainList.size(); ++i) {
      const CandidateWord& w = params.mainList[i];
      EXPECT_EQ(0x70003u, w.property);
      EXPECT_EQ(kKanaFormTermProperty, w.termProperty);
      EXPECT_EQ("sakura", w.reading);
      EXPECT_EQ("", w.hiragana);
    }
  }
}

TEST_F(KanaCandidateTest, ListedWordBecomesTheKanaForm) {
  InputParams input = candidate_test::RomajiInput("sakura", 2);
  CandidateParams params;
  // Both forms are listed already, in reverse order. Neither is added again, and their order and
  // property stay. Only the term property of サクラ changes, from 0x10000 to 0xc000.
  params.mainList = {Cand("サクラ", 0x10001, 0, 0x10000), Cand("さくら", 0x10001, 0, 0x1000)};
  GetKanaCandidate(&input, &params, 1);
  EXPECT_EQ((std::vector<std::string>{"サクラ", "さくら"}), Words(params.mainList));
  EXPECT_EQ(0xc000u, params.mainList[0].termProperty);
  EXPECT_EQ(0x10001u, params.mainList[0].property);
  EXPECT_EQ(0x1000u, params.mainList[1].termProperty);  // only 0x10000 is turned
}

TEST_F(KanaCandidateTest, LookupReadingIsUsed) {
  // A trailing n is read as ん in the lookup reading.
  InputParams input = candidate_test::RomajiInput("hon", 2);
  CandidateParams params;
  GetHiraganaCandidate(&input, &params, 1);
  // Half width is asked for directly, so enhancedMode plays no part here.
  EXPECT_EQ(0, GetKatakanaCandidate(&input, &params, 1, true));
  EXPECT_EQ((std::vector<std::string>{"ほん", "ﾎﾝ"}), Words(params.mainList));
}

}  // namespace

/*
 * Tests the three next-word rewriters through the text before the cursor and the list they fill.
 * The number and default rewriters are checked against their fixed tables, including which words
 * fit and in what order. The dictionary rewriter is tested twice: on a prepared list for sorting
 * and the cut, and in a fixture whose engine has a compound word to continue from 学校.
 */
#include "ime/rewriter/inputed_prediction_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/dict/dict_test_util.h"
#include "ime/kernel/candidate_test_engine.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

// The number and default rewriters read only the preceding text, so their tests leave the reading
// at x.
InputParams After(const std::string& text, const std::string& reading = "x") {
  InputParams input;
  input.precedingText = text;
  input.lookupReading = reading;
  return input;
}

TEST(NumberInputedPredictionRewriterTest, CountersFitTheNumber) {
  const std::vector<std::string> unbounded = {"年", "円", "人", "個", "分", "万", "回"};
  // The bounded rows stand first in the counter table, so each expected list is the fitting ones
  // followed by the same seven open ones.
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), unbounded.begin(), unbounded.end());
    return head;
  };
  // 12 is still within 月 but over つ, 28 is past 時, and 32 is past every bound.
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } const cases[] = {
      {"12", with({"時", "日", "月"})},
      {"28", with({"日"})},
      {"0", with({"時"})},
      {"３", with({"時", "日", "月", "つ"})},  // full-width digit
      {"今日は5", with({"時", "日", "月", "つ"})},
      {"31", with({"日"})},
      {"32", unbounded},
      {"99999999999999999999", unbounded},  // too long for 32 bits
      {"５x", {}},
      {"", {}},
      {"日", {}},
  };
  for (const Case& c : cases) {
    InputParams input = After(c.text);
    CandidateParams params;
    EXPECT_EQ(NumberInputedPredictionRewriter::Rewriter(&input, &params), 0);
    EXPECT_EQ(Words(params.mainList), c.words) << c.text;
  }
}

TEST(NumberInputedPredictionRewriterTest, CounterCandidates) {
  InputParams input = After("3");
  CandidateParams params;
  // 3 fits all eleven counters. 日 is listed already and stays at index 0, so the first new one, 時,
  // lands at 1.
  params.mainList = {Cand("日", 0x110002, 100)};
  NumberInputedPredictionRewriter::Rewriter(&input, &params);
  // A listed word stays as it is.
  EXPECT_EQ(params.mainList[0].property, 0x110002u);
  const CandidateWord& c = params.mainList[1];
  EXPECT_EQ(c.word, "時");
  EXPECT_EQ(c.reading, "zi");
  EXPECT_EQ(c.property, 0x70001u);
  EXPECT_EQ(c.termProperty, 0u);
  EXPECT_TRUE(c.hiragana.empty());
  EXPECT_TRUE(c.description.empty());
  EXPECT_EQ(NumberInputedPredictionRewriter::kCounterCount, 11u);
}

TEST(DefaultInputedPredictionRewriterTest, FollowUpsOnlyForAnEmptyList) {
  dict_test::EnsureKana();
  struct Case {
    const char* text;
    size_t count;
    const char* first;
    const char* last;
  } const cases[] = {
      {"hello", 16, "を", "！"},
      {"今日", 18, "が", "では"},
      {"きょう", 18, "が", "では"},
  };
  for (const Case& c : cases) {
    InputParams input = After(c.text);
    CandidateParams params;
    EXPECT_EQ(DefaultInputedPredictionRewriter::Rewriter(&input, &params), 0);
    // The count together with the first and last word shows that the right table was used, up to
    // its null row.
    ASSERT_EQ(params.mainList.size(), c.count) << c.text;
    EXPECT_EQ(params.mainList.front().word, c.first);
    EXPECT_EQ(params.mainList.back().word, c.last);
    for (const CandidateWord& w : params.mainList) {
      EXPECT_EQ(w.property, 1u);
      EXPECT_EQ(w.termProperty, 0u);
    }
  }
  InputParams input = After("今日");
  CandidateParams params;
  DefaultInputedPredictionRewriter::Rewriter(&input, &params);
  std::string romaji;
  // The expected reading comes from the same conversion the rewriter uses, so the test does not
  // fix a romaji spelling.
  ASSERT_EQ(kanavoassist::ConvHiraganaToUniRomaji("から", romaji), 0);
  EXPECT_EQ(params.mainList[6].word, "から");
  EXPECT_EQ(params.mainList[6].reading, romaji);

  CandidateParams found;
  // One listed word is enough to hold back all follow-ups.
  found.mainList = {Cand("日")};
  DefaultInputedPredictionRewriter::Rewriter(&input, &found);
  EXPECT_EQ(Words(found.mainList), (std::vector<std::string>{"日"}));
}

TEST(SysDictInputedPredictionRewriterTest, SortsByCostAndKeepsTwenty) {
  dict_test::EnsureKana();
  InputParams input = After("ほげ", "ほげ");
  CandidateParams params;
  for (int i = 0; i < 25; ++i) {
    // Costs run from 100 down to 96, five words each: w4, w9, w14, w19 and w24 cost 96, and w3
    // heads those at 97. The cut to twenty removes the five at 100, such as w0.
    params.mainList.push_back(Cand("w" + std::to_string(i), 1, static_cast<unsigned>(100 - i % 5)));
  }
  EXPECT_EQ(SysDictInputedPredictionRewriter::Rewriter(&input, &params), 0);
  ASSERT_EQ(params.mainList.size(), 20u);
  // Cheapest first; equal costs keep their order.
  EXPECT_EQ(params.mainList[0].word, "w4");
  EXPECT_EQ(params.mainList[1].word, "w9");
  EXPECT_EQ(params.mainList[4].word, "w24");
  EXPECT_EQ(params.mainList[5].word, "w3");
  for (size_t i = 1; i < params.mainList.size(); ++i) {
    EXPECT_LE(params.mainList[i - 1].cost, params.mainList[i].cost);
  }
}

}  // namespace

namespace {

class SysDictInputedPredictionSampleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    candidate_test::ExtraLines extra;
    // The reading starts with that of 学校, so the compound can be predicted after it, with 給食 as
    // the part left to offer.
    extra.dict = "がっこうきゅうしょく 学校給食 4000 550 p\n";
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  candidate_test::PropertiesScope properties_;
};

TEST_F(SysDictInputedPredictionSampleTest, PredictsAfterAWordOfTheSampleLexicon) {
  InputParams input = After("学校", "がっこう");
  CandidateParams params;
  EXPECT_EQ(SysDictInputedPredictionRewriter::Rewriter(&input, &params), 0);
  // Runs before the first ASSERT, which would leave the test early on failure.
  ClearCache();
  ASSERT_FALSE(params.mainList.empty());
  EXPECT_LE(params.mainList.size(), 20u);
  for (size_t i = 1; i < params.mainList.size(); ++i) {
    EXPECT_LE(params.mainList[i - 1].cost, params.mainList[i].cost);
  }
  // The list started empty, so every word must carry the dictionary's property.
  for (const CandidateWord& c : params.mainList) EXPECT_EQ(c.property, 0x110002u) << c.word;
  // The continuation of the committed word itself.
  const CandidateWord* rest = candidate_test::Find(params.mainList, "給食");
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->reading, "きゅうしょく");
}

TEST_F(SysDictInputedPredictionSampleTest, ListedWordsAreReplacedNotDoubled) {
  InputParams input = After("学校", "がっこう");
  CandidateParams params;
  // The property differs from the dictionary's, so the last check can tell a replaced entry from a
  // kept one.
  params.mainList = {Cand("給食", 0x70001, 1)};
  SysDictInputedPredictionRewriter::Rewriter(&input, &params);
  ClearCache();
  // Find returns a single entry, so a duplicate has to be caught by counting.
  EXPECT_EQ(std::count(params.mainList.begin(), params.mainList.end(), Cand("給食")), 1);
  const CandidateWord* rest = candidate_test::Find(params.mainList, "給食");
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->property, 0x110002u);
}

}  // namespace

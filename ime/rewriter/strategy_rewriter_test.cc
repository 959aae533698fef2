#include "ime/rewriter/strategy_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

using candidate_test::Cand;
using candidate_test::IndexOf;
using candidate_test::Words;

class StrategyRewriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    candidate_test::ExtraLines extra;
    // Words without part data: the cost is the class value (class << 12).
    extra.dict =
        "かお (*_*) 18 -\n"
        "かお (^_^) 9 -\n"
        "かお (T_T) 9 -\n"
        "なみ 〜 12 -\n"
        "なみ ～ 12 -\n"
        "えき 東京駅 13 -\n";
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  void TearDown() override { ClearCache(); }

  static CandidateParams Filled(size_t n) {
    CandidateParams params;
    for (size_t i = 0; i < n; ++i) params.mainList.push_back(Cand("f" + std::to_string(i)));
    return params;
  }
  candidate_test::PropertiesScope properties_;
};

InputParams Reading(const std::string& kana) {
  InputParams input;
  input.romaji = "r";
  input.lookupReading = kana;
  return input;
}

TEST_F(StrategyRewriterTest, FaceWordsFromPositionThree) {
  InputParams input = Reading("かお");
  CandidateParams params = Filled(5);
  EXPECT_EQ(0, KaomojiRewriter::Rewriter(&input, &params));
  // The special class takes position 3; under かお every word of a class
  // is positioned, but the flag is cleared, so the later classes append.
  EXPECT_EQ(3, IndexOf(params.mainList, "(*_*)"));
  EXPECT_EQ(6, IndexOf(params.mainList, "(^_^)"));
  EXPECT_EQ(7, IndexOf(params.mainList, "(T_T)"));
  EXPECT_EQ(rewriter_property::kKaomoji, params.mainList[3].property);
  EXPECT_EQ(0x12000u, params.mainList[3].termProperty & 0xff000);
  EXPECT_EQ("r", params.mainList[3].reading);
}

TEST_F(StrategyRewriterTest, CommonSymbolsAllFromPositionFour) {
  InputParams input = Reading("なみ");
  CandidateParams params = Filled(6);
  EXPECT_EQ(0, CommonKigouRewriter::Rewriter(&input, &params));
  EXPECT_EQ(4, IndexOf(params.mainList, "〜"));
  EXPECT_EQ(5, IndexOf(params.mainList, "～"));
  EXPECT_EQ(rewriter_property::kKigou, params.mainList[4].property);
  // A short list gets them at its end.
  CandidateParams shortList = Filled(1);
  CommonKigouRewriter::Rewriter(&input, &shortList);
  EXPECT_EQ((std::vector<std::string>{"f0", "〜", "～"}), Words(shortList.mainList));
}

TEST_F(StrategyRewriterTest, StationMovesForwardOnly) {
  InputParams input = Reading("えき");
  struct Case {
    size_t at;
    int expected;
  } const cases[] = {{5, 2}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    CandidateParams params = Filled(6);
    params.mainList.insert(params.mainList.begin() + static_cast<long>(c.at), Cand("東京駅", 1));
    EXPECT_EQ(0, StationRewriter::Rewriter(&input, &params));
    EXPECT_EQ(c.expected, IndexOf(params.mainList, "東京駅")) << c.at;
    EXPECT_EQ(7u, params.mainList.size());
  }
}

}  // namespace

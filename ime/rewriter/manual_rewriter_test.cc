/*
 * Checks the manual rules against a real dictionary file. The fixture writes a small rule set to a
 * temporary directory and loads it as the ManualDict singleton; each test then runs one operation
 * on a hand-made list and compares words, return value and, for sentences, segments. The singleton
 * is freed after each test, and the final test runs without a dictionary.
 */
#include "ime/rewriter/manual_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/dict/dict_test_util.h"
#include "ime/dict/manual_dict.h"
#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"
#include "tools/dictc/manual_writer.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

// A learned source in property and an abbreviation class in termProperty: the two separate ways a
// candidate becomes protected.
const unsigned kLearned = 0x20001;
const unsigned kAbbreviationTerm = 0x17000;

dictc::ManualRule Rule(const std::string& reading, const std::string& value, int tag,
                       uint32_t position) {
  dictc::ManualRule r;
  r.reading = reading;
  r.value = value;
  r.tag = tag;
  r.position = position;
  return r;
}

class ManualRewriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dict_test::EnsureKana();
    // Tag -1 deletes, 2 places in immediate lists, 1 replaces a sentence, and 3 also answers
    // immediate requests. The marks || split reading and value into segments. The order matters:
    // the placement test relies on カナ, 加奈, 可奈, and the sentence test on 私||は coming first.
    const std::vector<dictc::ManualRule> rules = {
        Rule("かな", "仮名", -1, 0),
        Rule("かな", "カナ", 2, 2),
        Rule("かな", "加奈", 2, 0),
        Rule("かな", "可奈", 2, 40),
        Rule("わたし||は", "私||は", 1, 0),
        Rule("わたし||は", "渡し||は", 1, 0),
        Rule("あい", "愛", 3, 1),
    };
    std::string error;
    ASSERT_TRUE(dictc::WriteManualFile(rules, dir_.File("rules.bin"), dictc::ManualOptions(),
                                       &error))
        << error;
    // An instance left from earlier must go first, so that the call with a directory loads the
    // rules written above.
    ManualDict::FreeInstance();
    // Anything the loading prints to stderr is captured and dropped to keep the test output
    // readable.
    testing::internal::CaptureStderr();
    ASSERT_NE(ManualDict::GetInstance(dir_.path()), nullptr);
    testing::internal::GetCapturedStderr();
  }
  void TearDown() override { ManualDict::FreeInstance(); }

  static InputParams Input(const std::string& reading, const std::string& romaji = "") {
    InputParams input;
    input.lookupReading = reading;
    input.romaji = romaji;
    return input;
  }
  static std::vector<CandidateWord> Filled(size_t n) {
    std::vector<CandidateWord> list;
    for (size_t i = 0; i < n; ++i) list.push_back(Cand("f" + std::to_string(i)));
    return list;
  }

  dict_test::TempDir dir_;
};

// Protection depends on the candidate, not on the rule: the same word 仮名 is removed or kept
// according to its properties. The low bits in the abbreviation row must not hide its class. A
// manual candidate is spared during placement but not during deletion, so that row is removed.
TEST_F(ManualRewriterTest, DeletionSparesLearnedWordsAndAbbreviations) {
  struct Case {
    const char* name;
    CandidateWord listed;
    bool removed;
  } const cases[] = {
      {"plain", Cand("仮名", 0x110002), true},
      {"learned", Cand("仮名", kLearned), false},
      {"abbreviation", Cand("仮名", 4, 0, kAbbreviationTerm | 3), false},
      {"class 0x14000", Cand("仮名", 1, 0, 0x14000), false},
      {"manual", Cand("仮名", rewriter_property::kManual), true},
  };
  for (const Case& c : cases) {
    InputParams input = Input("かな");
    CandidateParams params;
    params.mainList = {c.listed, Cand("f0")};
    EXPECT_EQ(ManualRewriter::DelImmediateCandidate(&input, &params), 1) << c.name;
    EXPECT_EQ(params.mainList.size(), c.removed ? 1u : 2u) << c.name;
  }
}

// The reading あい has a rule, but not a deletion rule, so the result is 0. かな has one, yet an empty
// list gives 0 as well.
TEST_F(ManualRewriterTest, DeletionWithoutRuleOrListDoesNothing) {
  InputParams other = Input("あい");
  CandidateParams params;
  params.mainList = {Cand("仮名")};
  EXPECT_EQ(ManualRewriter::DelImmediateCandidate(&other, &params), 0);
  InputParams input = Input("かな");
  CandidateParams empty;
  EXPECT_EQ(ManualRewriter::DelImmediateCandidate(&input, &empty), 0);
  // The segment twin spares the first candidate.
  params.mainList = {Cand("仮名"), Cand("f0")};
  EXPECT_EQ(ManualRewriter::DelBunsetsuCandidate(&input, &params), 1);
  EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"仮名", "f0"}));
}

// The three placement rules act in turn. カナ is taken out of index 6 and put at index 1, so the
// list still has eight words; the other two are appended and make ten. f6 is absent because the
// setup overwrote it with カナ.
TEST_F(ManualRewriterTest, ImmediateRulesPlaceTheirWords) {
  InputParams input = Input("かな");
  CandidateParams params;
  params.mainList = Filled(8);
  params.mainList[6] = Cand("カナ", 0x110002);
  EXPECT_EQ(ManualRewriter::SetImmediateCandidate(&input, &params), 1);
  // カナ moves from place 7 to place 2; position 0 and a position beyond the
  // list append.
  EXPECT_EQ(Words(params.mainList),
            (std::vector<std::string>{"f0", "カナ", "f1", "f2", "f3", "f4", "f5", "f7", "加奈",
                                      "可奈"}));
  const CandidateWord& c = params.mainList[1];
  EXPECT_EQ(c.reading, "kana");
  EXPECT_EQ(c.property, rewriter_property::kManual);
  EXPECT_EQ(c.termProperty, 0u);
}

// In the first row the learned カナ stays third although its rule asks for place 2. In the second, L
// and M shift the target from index 1 to 3. In the third, position 2 lies beyond the empty list,
// so カナ is appended like the others.
TEST_F(ManualRewriterTest, ImmediatePlacementStepsOverProtectedCandidates) {
  struct Case {
    const char* name;
    std::vector<CandidateWord> list;
    std::vector<std::string> expected;
  } const cases[] = {
      {"a learned word is not moved",
       {Cand("f0"), Cand("f1"), Cand("カナ", kLearned)},
       {"f0", "f1", "カナ", "加奈", "可奈"}},
      {"protected candidates from the place on push it down",
       {Cand("f0"), Cand("L", kLearned), Cand("M", rewriter_property::kManual), Cand("f3")},
       {"f0", "L", "M", "カナ", "f3", "加奈", "可奈"}},
      {"an empty list takes the words in order", {}, {"カナ", "加奈", "可奈"}},
  };
  for (const Case& c : cases) {
    InputParams input = Input("かな");
    CandidateParams params;
    params.mainList = c.list;
    ManualRewriter::SetImmediateCandidate(&input, &params);
    EXPECT_EQ(Words(params.mainList), c.expected) << c.name;
  }
}

// The only rule for あい has tag 3 and position 1, so finding 愛 at index 0 proves that this tag is
// included in an immediate lookup.
TEST_F(ManualRewriterTest, RulesTaggedBothAnswerImmediateRequests) {
  InputParams input = Input("あい");
  CandidateParams params;
  params.mainList = Filled(3);
  EXPECT_EQ(ManualRewriter::SetImmediateCandidate(&input, &params), 1);
  EXPECT_EQ(params.mainList[0].word, "愛");
  InputParams none = Input("いぬ");
  EXPECT_EQ(ManualRewriter::SetImmediateCandidate(&none, &params), 0);
}

TEST_F(ManualRewriterTest, SentenceRuleReplacesTheConversion) {
  InputParams input = Input("わたしは", "watasiha");
  // Running sums are 2, 3, 6 and 8, so kana ends 3 and 4 become typed ends 6 and 8, the latter
  // matching the length of watasiha.
  input.typedPerKana = {2, 1, 3, 2};
  CandidateParams params;
  params.mainList = Filled(3);
  EXPECT_EQ(ManualRewriter::SetSentenceCandidate(&input, &params), 1);
  ASSERT_EQ(Words(params.mainList), (std::vector<std::string>{"私は"}));  // first rule only
  EXPECT_EQ(params.mainList[0].reading, "watasiha");
  EXPECT_EQ(params.mainList[0].property, rewriter_property::kManual);
  EXPECT_EQ(params.segmentCount, 2u);
  EXPECT_EQ(params.kanaEnds, (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(params.convertedEnds, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(params.typedEnds, (std::vector<int16_t>{6, 8}));
}

// Each row leaves the list as it was, but the results differ: a missing rule gives 1, while a
// protected first candidate or an empty list gives 0.
TEST_F(ManualRewriterTest, SentenceRuleCases) {
  struct Case {
    const char* name;
    const char* reading;
    std::vector<CandidateWord> list;
    int result;
    std::vector<std::string> expected;
  } const cases[] = {
      {"an abbreviation on top is kept", "わたしは",
       {Cand("わたくしは", 4, 0, kAbbreviationTerm), Cand("f1")}, 0, {"わたくしは", "f1"}},
      {"a learned word on top is kept", "わたしは", {Cand("綿氏は", kLearned)}, 0, {"綿氏は"}},
      {"no rule: unchanged", "かな", {Cand("f0")}, 1, {"f0"}},
      {"empty list", "わたしは", {}, 0, {}},
  };
  for (const Case& c : cases) {
    InputParams input = Input(c.reading, "x");
    CandidateParams params;
    params.mainList = c.list;
    EXPECT_EQ(ManualRewriter::SetSentenceCandidate(&input, &params), c.result) << c.name;
    EXPECT_EQ(Words(params.mainList), c.expected) << c.name;
    // A sentence that is not applied must not touch the segmentation either, so the count keeps
    // its initial 0.
    EXPECT_EQ(params.segmentCount, 0u) << c.name;
  }
}

// Uses no fixture, so no rules are loaded after the instance is freed. SetSentenceCandidate
// returns 0 here, unlike its 1 for a loaded dictionary without a matching rule.
TEST(ManualRewriterNoDictTest, EveryOperationNeedsTheDictionary) {
  ManualDict::FreeInstance();
  InputParams input;
  input.lookupReading = "かな";
  CandidateParams params;
  params.mainList = {Cand("仮名")};
  EXPECT_EQ(ManualRewriter::DelImmediateCandidate(&input, &params), 0);
  EXPECT_EQ(ManualRewriter::SetImmediateCandidate(&input, &params), 0);
  EXPECT_EQ(ManualRewriter::SetSentenceCandidate(&input, &params), 0);
  EXPECT_EQ(ManualRewriter::SetSentenceCandidate(nullptr, &params), 0);
  EXPECT_EQ(params.mainList.size(), 1u);
}

}  // namespace

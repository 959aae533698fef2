/*
 * Exercises the rewriter that puts learned entries and custom terms above a finished candidate
 * list. Tests store entries with explicit times, build an InputParams for one kind of request,
 * call a static method on a CandidateParams, and compare the resulting word order, properties and
 * segment ends. The learned dictionary and the shell properties are process-wide state, so the
 * fixture prepares them around its tests. The last two tests work on segment ends alone and use no
 * fixture.
 */
#include "ime/rewriter/learn_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/key_correction_table.h"
#include "ime/converter/key_corrector.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/learn_dict.h"
#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/user_data_test_util.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;
using rewriter_test::UserData;

// Fixed times keep the newest-first order independent of the clock. Tests express the age of an
// entry by subtracting from kNow.
const uint64_t kNow = 1700000000;
const uint64_t kMinute = 60;
const uint64_t kHour = 3600;

// Every kana is given two typed letters, which suits かな typed as kana. A test that checks typed
// ends over uneven spellings must replace typedPerKana itself.
InputParams Input(const std::string& romaji, const std::string& kana, uint32_t mode) {
  InputParams input;
  input.romaji = romaji;
  input.kana = kana;
  input.conversionReading = kana;
  input.lookupReading = kana;
  input.mode = mode;
  input.typedPerKana.assign(CodeConverter::GetUTF8StrLength(kana), 2);
  return input;
}

// Words that no test teaches, so their places show how far the list was pushed down.
std::vector<CandidateWord> Fillers() { return {Cand("f0"), Cand("f1"), Cand("f2")}; }

class LearnRewriterTest : public ::testing::Test {
 protected:
  // Expected readings are romaji spelled from the stored kana, such as kanazawa for かなざわ, so the
  // kana data has to be ready before a test body runs.
  void SetUp() override { dict_test::EnsureKana(); }
  // gtest makes a new fixture object for each test, so both members are built again every time and
  // exist before SetUp. Tests store entries through static UserData calls, not through user_
  // itself.
  candidate_test::PropertiesScope properties_;
  UserData user_;
};

// Mode 2 asks for up to four exact entries and one segment, mode 1 for a single entry and two
// segments over the whole input. Modes 0 and 4 are refused.
TEST_F(LearnRewriterTest, ParamsByMode) {
  struct Case {
    uint32_t mode;
    int result;
    unsigned exactNum;
    short segments;
    bool whole;
  } const cases[] = {
      {2, 0, 4, 1, false}, {1, 0, 1, 2, true}, {0, -5, 99, 99, true}, {4, -5, 99, 99, true},
  };
  for (const Case& c : cases) {
    InputParams input;
    input.mode = c.mode;
    // The numbers start at 99, which no accepted mode produces, so a refused mode that wrote
    // anything would be noticed. Since whole starts as true, the mode 2 row is the one that proves
    // it is written.
    unsigned exactNum = 99, position = 99;
    short segments = 99;
    bool whole = true;
    EXPECT_EQ(SetParamsByMode(&input, exactNum, position, segments, whole), c.result) << c.mode;
    EXPECT_EQ(exactNum, c.exactNum) << c.mode;
    EXPECT_EQ(segments, c.segments) << c.mode;
    EXPECT_EQ(whole, c.whole) << c.mode;
    EXPECT_EQ(position, c.result == 0 ? 0u : 99u) << c.mode;
  }
  // A matching learned entry exists, yet mode 0 must end with -5 and an untouched list: the
  // immediate request has its own entry point, PredictRewriter.
  InputParams input = Input("kana", "かな", 0);
  CandidateParams params;
  UserData::Learn("かな", "カナ", kNow);
  EXPECT_EQ(TovariLearnDictRewriter::Rewriter(&input, &params), -5);
  EXPECT_TRUE(params.mainList.empty());
}

// The learned word is one minute old and the custom term one hour, so カナ leads. 仮名 is also listed
// last; it has to move to the second place instead of appearing twice, which makes four listed
// words plus one new one five in all.
TEST_F(LearnRewriterTest, SegmentListStartsWithLearnedAndCustomWordsNewestFirst) {
  UserData::Learn("かな", "カナ", kNow - kMinute, 0x1);
  UserData::AddCustom("かな", "仮名", 0, kNow - kHour);
  InputParams input = Input("kana", "かな", 2);
  CandidateParams params;
  params.mainList = Fillers();
  params.mainList.push_back(Cand("仮名", 0x110002));
  EXPECT_EQ(TovariLearnDictRewriter::Rewriter(&input, &params), 0);
  EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"カナ", "仮名", "f0", "f1", "f2"}));
  EXPECT_EQ(params.mainList[0].reading, "kana");
  EXPECT_EQ(params.mainList[0].property, 0x20001u);
  EXPECT_EQ(params.mainList[0].termProperty, 0u);
  // The listed custom word was moved up and took the learned source.
  EXPECT_EQ(GetDetailProp(static_cast<int>(params.mainList[1].property), 1), 0x20000);
}

// All values share the reading かな, so they compete for the same places and only their times and
// kinds decide. Mode 2 sets the learned limit to four: of a1 to a6, the entries a6 to a3 remain
// and a2 and a1 drop out.
TEST_F(LearnRewriterTest, MergeOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, uint64_t>> learned;
    std::vector<std::pair<std::string, uint64_t>> custom;
    std::vector<std::string> expected;
  } const cases[] = {
      {"four newest learned entries at most",
       {{"a1", 1}, {"a2", 2}, {"a3", 3}, {"a4", 4}, {"a5", 5}, {"a6", 6}},
       {},
       {"a6", "a5", "a4", "a3"}},
      {"custom first on equal time", {{"a1", 5}}, {{"c1", 5}}, {"c1", "a1"}},
      {"interleaved", {{"a1", 10}, {"a2", 30}}, {{"c1", 20}, {"c2", 40}}, {"c2", "a2", "c1", "a1"}},
      // A changed custom term keeps time stamp 0: it still comes, last.
      {"custom term of time 0 alone", {}, {{"c0", 0}}, {"c0"}},
      {"custom term of time 0 after learned ones", {{"a1", 10}}, {{"c0", 0}, {"c1", 5}},
       {"a1", "c1", "c0"}},
      {"learned entry of time 0 after custom ones", {{"a0", 0}}, {{"c1", 5}}, {"c1", "a0"}},
  };
  // Each row declares its own UserData, and the exact expected lists leave no room for entries
  // carried over from the row before.
  for (const Case& c : cases) {
    UserData user;
    for (const auto& [value, time] : c.learned) UserData::Learn("かな", value, time);
    for (const auto& [value, time] : c.custom) UserData::AddCustom("かな", value, 0, time);
    InputParams input = Input("kana", "かな", 2);
    CandidateParams params;
    TovariLearnDictRewriter::Rewriter(&input, &params);
    EXPECT_EQ(Words(params.mainList), c.expected) << c.name;
  }
}

TEST_F(LearnRewriterTest, WholeConversionTakesTheSegmentsOfTheNewestEntry) {
  // Ends are running character counts, not lengths: わたし and は end at kana 3 and 4, while 私 and は
  // end at characters 1 and 2 of the value.
  std::vector<int> readingEnds = {3, 4};
  std::vector<int> valueEnds = {1, 2};
  candidate_info c("わたしは", "私は", 0, kNow, 1, 0, 0, "", &readingEnds, &valueEnds, nullptr,
                   nullptr);
  int connections = 0;
  // The entry goes directly to LearnDict because its segment ends must be stored along with it.
  LearnDict::GetInstance()->UserCandLearn(c, "", "", "", false, false, connections);

  InputParams input = Input("watasiha", "わたしは", 1);
  // Running sums of these counts are 2, 4, 7 and 9. Kana ends 3 and 4 therefore map to typed ends
  // 7 and 9.
  input.typedPerKana = {2, 2, 3, 2};
  CandidateParams params;
  // The arguments 1, 0 and true are what SetParamsByMode gives for mode 1.
  EXPECT_EQ(TovariLearnDictRewriter::GetLearnedCandidate(&input, &params, 1, 0, true), 1);
  EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"私は"}));
  EXPECT_EQ(params.segmentCount, 2u);
  EXPECT_EQ(params.kanaEnds, (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(params.convertedEnds, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(params.typedEnds, (std::vector<int16_t>{7, 9}));

  // A custom term without ends, newer: one segment over the whole input.
  UserData::AddCustom("わたしは", "渡しは", 0, kNow + 1);
  CandidateParams whole;
  TovariLearnDictRewriter::GetLearnedCandidate(&input, &whole, 1, 0, true);
  EXPECT_EQ(Words(whole.mainList), (std::vector<std::string>{"渡しは", "私は"}));
  EXPECT_EQ(whole.segmentCount, 1u);
  // The single segment ends at 8, the length of the romaji watasiha, and not at 9, the sum of
  // typedPerKana. The older entry 私は stays in the list, but its two segments are not used because
  // it no longer comes first.
  EXPECT_EQ(whole.typedEnds, (std::vector<int16_t>{8}));
  EXPECT_EQ(whole.kanaEnds, (std::vector<int16_t>{4}));
  EXPECT_EQ(whole.convertedEnds, (std::vector<int16_t>{3}));
}

// Finding nothing must leave the existing list as it was, both with an empty learned dictionary
// and with none at all.
TEST_F(LearnRewriterTest, NothingLearnedReturnsZero) {
  InputParams input = Input("kana", "かな", 2);
  CandidateParams params;
  params.mainList = Fillers();
  EXPECT_EQ(TovariLearnDictRewriter::GetLearnedCandidate(&input, &params, 4, 0, false), 0);
  EXPECT_EQ(params.mainList.size(), 3u);
  // With the learned dictionary gone, a matching custom term is not offered either. Of the three
  // calls below, the next-word one reports the absence as -1, while the other two return 0.
  LearnDict::FreeInstance();
  UserData::AddCustom("かな", "仮名", 0, 1);
  EXPECT_EQ(TovariLearnDictRewriter::GetLearnedCandidate(&input, &params, 4, 0, false), 0);
  EXPECT_EQ(TovariLearnDictRewriter::GetLearnedPredictionCandidate(&input, &params, 4, 0), 0);
  EXPECT_EQ(TovariLearnDictRewriter::InputedPredictRewriter(&input, &params), -1);
  EXPECT_EQ(params.mainList.size(), 3u);
}

// An entry stored under a fuzzy variant of the typed kana is found only when the input mode is 1.
TEST_F(LearnRewriterTest, KanaInputOffersFuzzyVariants) {
  KeyCorrector::Initialize(kana_toggle_table, kana_voiced_table, kana_fuzzy_table);
  std::vector<std::string> variants;
  // The variant comes from the corrector rather than being written out here, so the test does not
  // depend on which variant the table lists first.
  ASSERT_TRUE(KeyCorrector::GetFuzzyWords("かは", KeyCorrector::KANA, variants));
  ASSERT_FALSE(variants.empty());
  UserData::Learn(variants[0], "樺", kNow);

  InputParams input = Input("kaha", "かは", 2);
  CandidateParams romaji;
  TovariLearnDictRewriter::Rewriter(&input, &romaji);
  EXPECT_TRUE(romaji.mainList.empty());

  // Nothing but this global changes between the two segment requests, so the different results
  // come from the input mode alone.
  g_kanavo_shell_properties.inputMode = 1;
  CandidateParams kana;
  TovariLearnDictRewriter::Rewriter(&input, &kana);
  EXPECT_EQ(Words(kana.mainList), (std::vector<std::string>{"樺"}));
  CandidateParams immediate;
  // The immediate path must look up variants too; mode 0 marks that kind of request.
  InputParams typed = Input("kaha", "かは", 0);
  EXPECT_EQ(TovariLearnDictRewriter::GetLearnedPredictionCandidate(&typed, &immediate, 4, 0), 1);
  EXPECT_EQ(Words(immediate.mainList), (std::vector<std::string>{"樺"}));
}

// The readings merely begin with かな. Ages of one minute, one hour and two hours give the order
// カナダ, 金沢, 悲しい across both kinds of entry. 悲しい was already listed and moves up, so four listed
// words grow to six, not seven.
TEST_F(LearnRewriterTest, ImmediateListTakesLearnedAndCustomCompletions) {
  UserData::Learn("かなざわ", "金沢", kNow - kHour);
  UserData::AddCustom("かなだ", "カナダ", 0, kNow - kMinute);
  UserData::Learn("かなしい", "悲しい", kNow - 2 * kHour);
  InputParams input = Input("kana", "かな", 0);
  CandidateParams params;
  params.mainList = Fillers();
  params.mainList.push_back(Cand("悲しい", 0x110002));
  EXPECT_EQ(TovariLearnDictRewriter::PredictRewriter(&input, &params), 0);
  EXPECT_EQ(Words(params.mainList),
            (std::vector<std::string>{"カナダ", "金沢", "悲しい", "f0", "f1", "f2"}));
  // The source part of the property tells the kinds apart: 0x60000 for the custom completion,
  // 0x20000 for the learned one.
  EXPECT_EQ(params.mainList[0].property, 0x60002u);
  EXPECT_EQ(params.mainList[0].reading, "kanada");
  EXPECT_EQ(params.mainList[1].property, 0x20001u);
  EXPECT_EQ(params.mainList[1].reading, "kanazawa");
}

// Followers are stored with the reading and value of the word before them. で is four seconds newer
// than に and leads; に was listed behind が and moves ahead of it without being doubled.
TEST_F(LearnRewriterTest, LearnedNextWordComesFirst) {
  UserData::Learn("がっこう", "学校", kNow - 10);
  UserData::Learn("に", "に", kNow - 5, 1, "がっこう", "学校");
  UserData::Learn("で", "で", kNow - 1, 1, "がっこう", "学校");
  // In this request lookupReading and precedingText carry the committed word, not something still
  // being typed.
  InputParams input;
  input.lookupReading = "がっこう";
  input.precedingText = "学校";
  CandidateParams params;
  params.mainList = {Cand("が", 0x110002), Cand("に", 0x110002)};
  EXPECT_EQ(TovariLearnDictRewriter::InputedPredictRewriter(&input, &params), 0);
  EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"で", "に", "が"}));
  EXPECT_EQ(params.mainList[0].reading, "de");
  EXPECT_EQ(GetDetailProp(static_cast<int>(params.mainList[0].property), 1), 0x60000);

  // An input without a committed word is no error: the result is 0, not -1, and the list keeps its
  // three words.
  InputParams empty;
  EXPECT_EQ(TovariLearnDictRewriter::InputedPredictRewriter(&empty, &params), 0);
  EXPECT_EQ(params.mainList.size(), 3u);
}

// The last argument false stores an entry as not Japanese. Helium also begins with hel but was
// stored as Japanese, so the count is 2. help is newer than hello, and the typed hel stays behind
// both.
TEST_F(LearnRewriterTest, EnglishKeyboardTakesLearnedAndCustomWords) {
  UserData::Learn("hello", "hello", kNow - kHour, 1, "", "", false);
  UserData::AddCustom("help", "help", 0, kNow - kMinute, false);
  UserData::AddCustom("helium", "Helium", 0, kNow - 2 * kHour);  // Japanese: not asked
  InputParams input;
  input.romaji = input.lookupReading = input.kana = "hel";
  input.mode = 4;
  CandidateParams params;
  params.mainList = {Cand("hel")};
  EXPECT_EQ(TovariLearnDictRewriter::GetEnglishLearnedCandidate(&input, &params), 2);
  EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"help", "hello", "hel"}));
  EXPECT_EQ(params.mainList[0].property, 0x60003u);
  EXPECT_EQ(params.mainList[1].property, 0x20003u);
  EXPECT_EQ(params.mainList[1].reading, "hello");

  // Only romaji is emptied, while lookupReading and kana still hold hel, so an empty romaji alone
  // is enough to stop the lookup.
  input.romaji.clear();
  EXPECT_EQ(TovariLearnDictRewriter::GetEnglishLearnedCandidate(&input, &params), 0);
}

// The kana ends of the source decide how many segments result. In the last row there are two of
// them but one typed end and no converted end, so the typed ends become 3, 0 and the converted
// ends 0, 0.
TEST(FilLearnSegmentTest, TakesTheSegmentationOfTheSource) {
  using E = std::vector<int16_t>;
  struct Case {
    const char* name;
    uint32_t count;
    E typed, kana, converted;  // the source's
    E targetKana;
    E wantTyped, wantKana, wantConverted;
  } const cases[] = {
      {"into an empty target", 2, {2, 5}, {1, 3}, {1, 2}, {}, {2, 5}, {1, 3}, {1, 2}},
      {"over a longer target", 1, {4}, {2}, {1}, {1, 2, 3}, {4}, {2}, {1}},
      {"over a shorter target", 3, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {9}, {1, 2, 3}, {1, 2, 3},
       {1, 2, 3}},
      {"empty source empties the target", 0, {}, {}, {}, {1, 2}, {}, {}, {}},
      {"ends the source lacks become 0", 2, {3}, {1, 2}, {}, {}, {3, 0}, {1, 2}, {0, 0}},
  };
  for (const Case& c : cases) {
    CandidateParams source, target;
    source.segmentCount = c.count;
    source.typedEnds = c.typed;
    source.kanaEnds = c.kana;
    source.convertedEnds = c.converted;
    // The target starts with its own ends in all three lists, so leftovers from a longer target
    // would show in the comparison.
    target.segmentCount = static_cast<uint32_t>(c.targetKana.size());
    target.typedEnds = c.targetKana;
    target.kanaEnds = c.targetKana;
    target.convertedEnds = c.targetKana;
    target.mainList = {CandidateWord("r", "w", 1, 0, "", "", 0, 0)};
    TovariLearnDictRewriter::FilLearnSegment(&source, &target);
    EXPECT_EQ(c.count, target.segmentCount) << c.name;
    EXPECT_EQ(c.wantTyped, target.typedEnds) << c.name;
    EXPECT_EQ(c.wantKana, target.kanaEnds) << c.name;
    EXPECT_EQ(c.wantConverted, target.convertedEnds) << c.name;
    EXPECT_EQ(1u, target.mainList.size()) << c.name;  // the candidates stay
  }
}

// The rewriter's own segment bookkeeping for a learned entry.
TEST(LearnSegmentTest, ReadingAndValueEndsWithTypedEndsFromTheCounts) {
  InputParams input;
  input.lookupReading = "きょうはいい";
  // The second kana has no letters of its own. Running sums are 2, 2, 4, 6, 7 and 8, so kana ends
  // 3, 4 and 6 give typed ends 4, 6 and 8.
  input.typedPerKana = {2, 0, 2, 2, 1, 1};
  CandidateParams params;
  // A stale count that has to be replaced by 3, not added to.
  params.segmentCount = 7;
  std::vector<int> readingEnds = {3, 4, 6};
  std::vector<int> valueEnds = {2, 3, 5};
  EXPECT_EQ(0, TovariLearnDictRewriter::BunsetsuSeiriWithLearnResult(&input, &params, readingEnds,
                                                                     valueEnds));
  EXPECT_EQ(3u, params.segmentCount);
  EXPECT_EQ((std::vector<int16_t>{3, 4, 6}), params.kanaEnds);
  EXPECT_EQ((std::vector<int16_t>{2, 3, 5}), params.convertedEnds);
  EXPECT_EQ((std::vector<int16_t>{4, 6, 8}), params.typedEnds);
}

}  // namespace

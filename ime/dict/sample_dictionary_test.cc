// The sample system-dictionary directory that the build compiles from
// data/sample.
#include <gtest/gtest.h>

#include <set>

#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/pos_matcher.h"
#include "ime/converter/segmenter.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/strategy_dictionary.h"
#include "ime/dict/system_dictionary.h"

namespace {

using dict_test::Surfaces;
using testing::Contains;
using testing::ElementsAre;

// The macro must expand to a string literal, since it initializes a char array. File names are
// appended with a leading slash, so it needs no trailing one.
const char kDir[] = KESTU_SAMPLE_DICT_DIR;

// These ids must agree with the sample data. A part id that is missing here and in the set of the
// first test makes that test fail, so a new word class in the data needs an entry in both places.
enum : uint16_t {
  kParticle = 119, kAuxiliary = 192, kVerb = 246, kVerbPast = 247, kVerbStem = 248,
  kAdjective = 300, kAdjectiveAdverbial = 301, kAdverb = 410, kCounter = 510,
  kNumeral = 549, kNoun = 550, kProperNoun = 551,
};

class SampleDictionaryTest : public testing::Test {
 protected:
  void SetUp() override {
    dict_test::EnsureKana();
    const std::string dir = kDir;
    testing::internal::CaptureStderr();
    system_.Load((dir + "/dict.bin").c_str());
    kernel_.Load((dir + "/kernel_dict.bin").c_str());
    strategy_.Load((dir + "/strategy.bin").c_str());
    predict_.Load((dir + "/predict.bin").c_str());
    // A loader message fails the test even when the file was loaded. EXPECT rather than ASSERT
    // lets the loaded() check below still run and report.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A fatal failure in SetUp keeps the test body from running, so the tests can query all four
    // dictionaries without checking again.
    ASSERT_TRUE(system_.loaded() && kernel_.loaded() && strategy_.loaded() && predict_.loaded());
  }
  // Lookups hand out pooled words, so no Word pointer may be kept past the end of a test.
  void TearDown() override { Word::ResetMemory(); }

  // Every word of the system dictionary.
  std::vector<Word*> AllWords() {
    std::vector<Word*> words;
    system_.LookupExact("", words, 1000);
    std::vector<MarisaTrie::Completion> readings;
    // Every reading starts with the empty string, so this lists the readings of the trie, up to
    // 100000. The loop then gathers the words of each one, relying on LookupExact to append to the
    // list.
    system_.file().readings().predict("", &readings, 100000);
    for (const auto& r : readings) system_.LookupExact(r.key, words, 1000);
    return words;
  }

  SystemDictionary system_, kernel_;
  StrategyDictionary strategy_;
  PredictDictionary predict_;
};

TEST_F(SampleDictionaryTest, HoldsAFewHundredWordsOfTheDocumentedClasses) {
  const std::set<uint16_t> ids = {kParticle, kAuxiliary, kVerb, kVerbPast, kVerbStem,
                                  kAdjective, kAdjectiveAdverbial, kAdverb, kCounter,
                                  kNumeral, kNoun, kProperNoun};
  std::vector<Word*> words = AllWords();
  // A lower bound, so words can be added to the sample without touching the test.
  EXPECT_GE(words.size(), 300u);
  for (const Word* w : words) {
    // A word with no parts would pass the loop over partIds unseen, so the part count is checked
    // first.
    ASSERT_GE(w->partCount, 1) << w->reading;
    for (uint16_t id : w->partIds) EXPECT_EQ(ids.count(id), 1u) << w->reading << " " << id;
  }
}

TEST_F(SampleDictionaryTest, AnswersEverydayLookups) {
  std::vector<Word*> words;
  system_.LookupExact("わたし", words, 10);
  // ElementsAre checks the order too: 私 must come before 渡し.
  EXPECT_THAT(Surfaces(words), ElementsAre("私", "渡し"));
  words.clear();
  // The key runs one kana past がっこう, so the word is found only as a prefix of the key. Contains
  // leaves room for words of shorter readings such as が.
  system_.LookupPrefix("がっこうに", words, 10);
  EXPECT_THAT(Surfaces(words), Contains("学校"));
  words.clear();
  system_.LookupExact("たべました", words, 10);
  // Fatal on a mismatch, because words[0] is read next.
  ASSERT_EQ(words.size(), 1u);
  EXPECT_THAT(words[0]->partIds, ElementsAre(kVerbStem, kAuxiliary, kAuxiliary));
  words.clear();
  system_.LookupPredictive("たべ", words, 10, 100);
  EXPECT_THAT(Surfaces(words), Contains("食べる"));
  words.clear();
  kernel_.LookupExact("ねこ", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("猫"));
  words.clear();
  strategy_.LookupExact("かお", words, 10);
  EXPECT_EQ(words.size(), 3u);
  words.clear();
  predict_.LookupPredictive("あり", words, 10, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("ありがとうございます"));
  predict_.RebuildPermanentWords();
  EXPECT_GE(predict_.permanent_words().size(), 5u);
}

TEST_F(SampleDictionaryTest, IdsFitTheSegmenterRules) {
  InternalSegmenter segmenter;
  // rid belongs to the word on the left and lid to the word on the right. The pair 550, 119 (noun,
  // particle) expects no boundary, while the reverse pair 119, 550 expects one, so the order of
  // the two matters.
  struct Pair {
    uint16_t rid, lid;
    bool boundary;
  } pairs[] = {
      {kNoun, kParticle, false},      {kProperNoun, kParticle, false},
      {kVerb, kParticle, false},      {kVerbPast, kParticle, false},
      {kAdjective, kParticle, false}, {kNoun, kAuxiliary, false},
      {kVerbStem, kAuxiliary, false}, {kAuxiliary, kAuxiliary, false},
      {kAuxiliary, kParticle, false}, {kParticle, kParticle, false},
      {kNumeral, kCounter, false},    {kCounter, kParticle, false},
      {kParticle, kNoun, true},       {kParticle, kVerb, true},
      {kParticle, kAdjective, true},  {kNoun, kNoun, true},
      {kNoun, kVerb, true},           {kVerb, kNoun, true},
      {kAdjective, kNoun, true},      {kAdverb, kVerb, true},
      {kAdjectiveAdverbial, kVerb, true}, {kAuxiliary, kNoun, true},
      {kNumeral, kNoun, true},        {kCounter, kNoun, true},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(segmenter.IsBoundary(p.rid, p.lid), p.boundary) << p.rid << " " << p.lid;
  }
  EXPECT_TRUE(POSMatcher::IsUnSuitableSuffix(kVerbStem));
  for (uint16_t id : {kNoun, kParticle, kAuxiliary, kVerb, kVerbPast, kAdjective}) {
    EXPECT_FALSE(POSMatcher::IsUnSuitableSuffix(id)) << id;
  }
}

TEST_F(SampleDictionaryTest, MatrixCostsTheSampleIds) {
  CompressedConnector connector;
  // Unlike in SetUp, the captured text is dropped: only loaded() decides whether the matrix is
  // usable.
  testing::internal::CaptureStderr();
  connector.Load((std::string(kDir) + "/matrix.bin").c_str());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(connector.loaded());
  EXPECT_EQ(connector.GetConnectionCost(kNoun, kParticle), 200);
  EXPECT_EQ(connector.GetConnectionCost(kVerbStem, kAuxiliary), 300);
  EXPECT_EQ(connector.GetConnectionCost(kParticle, kAuxiliary), 4000);
  EXPECT_EQ(connector.GetConnectionCost(kCounter, kCounter), 5000);
  // Only the relation is fixed here: with 4000 for particle to auxiliary, particle to noun may
  // cost anything below that.
  EXPECT_LT(connector.GetConnectionCost(kParticle, kNoun),
            connector.GetConnectionCost(kParticle, kAuxiliary));
}

}  // namespace

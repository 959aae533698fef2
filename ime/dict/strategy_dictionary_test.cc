/*
 * Builds a five-record dictionary image from text, loads it from a temporary directory and checks
 * what each kind of lookup returns. The fixture gives every test a freshly loaded dictionary and
 * resets the word pool afterwards. The last test goes through the shared instance instead and
 * frees it again.
 */
#include "ime/dict/strategy_dictionary.h"

#include <gtest/gtest.h>

#include "ime/base/word.h"
#include "ime/dict/dict_test_util.h"

namespace {

using dict_test::Surfaces;
using testing::ElementsAre;

class StrategyDictionaryTest : public testing::Test {
 protected:
  void SetUp() override {
    dict_test::EnsureKana();
    path_ = dir_.File("strategy.bin");
    // Each line holds reading, surface, cost, part ids and an optional p for the predictive flag.
    // A bar splits reading and surface into parts, and "-" stands for no part ids. Two records
    // lack the flag, 2024/1/1 and 昨日, so that the tests can tell filtered lookups from unfiltered
    // ones.
    dict_test::WriteBytes(
        path_, dict_test::Image(dict_test::Entries("きょう 今日 2000 550 p\n"
                                                   "きょう 2024/1/1 7 -\n"
                                                   "きょう|は 今日|は 2100 550,119 p\n"
                                                   "きのう 昨日 2000 550\n"
                                                   "き 木 1500 550 p\n"),
                                dict_test::Layout(dictc::DictLayout::kOffsetTable)));
    dict_.Load(path_.c_str());
    ASSERT_TRUE(dict_.loaded());
  }
  void TearDown() override { Word::ResetMemory(); }

  // Declared before dict_, so it is destroyed after the dictionary that loaded a file from it.
  dict_test::TempDir dir_;
  std::string path_;
  StrategyDictionary dict_;
};

TEST_F(StrategyDictionaryTest, WordsHaveNoContextIdsAndACostProperty) {
  std::vector<Word*> words;
  dict_.LookupExact("きょう", words, 10);
  // Fatal on a mismatch, because both words are indexed below. Records of one reading come back in
  // the order they were written.
  ASSERT_THAT(Surfaces(words), ElementsAre("今日", "2024/1/1"));
  EXPECT_EQ(words[0]->lid, 0);
  EXPECT_EQ(words[0]->rid, 0);
  EXPECT_EQ(words[0]->termProperty, 2000u << 12);
  EXPECT_EQ(words[0]->partCount, 1);
  EXPECT_THAT(words[0]->partIds, ElementsAre(550));
  EXPECT_EQ(words[1]->termProperty, 7u << 12);
  EXPECT_EQ(words[1]->partCount, 0);
  // Each word is its own pooled copy of the scratch word.
  EXPECT_NE(words[0], words[1]);
}

TEST_F(StrategyDictionaryTest, PredictiveSkipsUnflaggedRecordsExactReturnsThem) {
  std::vector<Word*> words;
  // All five records have readings that start with き, but only the three flagged ones may appear.
  // Their order across readings is left open.
  dict_.LookupPredictive("き", words, 10, 100);
  EXPECT_THAT(Surfaces(words), testing::UnorderedElementsAre("木", "今日", "今日は"));
  words.clear();
  dict_.LookupExact("きのう", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("昨日"));
  words.clear();
  dict_.LookupExact("きょう", words, 1);
  EXPECT_THAT(Surfaces(words), ElementsAre("今日"));
}

TEST_F(StrategyDictionaryTest, PrefixLookupTakesEveryRecord) {
  std::vector<Word*> words;
  dict_.LookupPrefix("きょうは", words, 10);
  // Shorter prefixes come first: き, then both records of きょう, then きょうは. The unflagged 2024/1/1 is
  // included because prefix lookups do not filter on the flag.
  EXPECT_THAT(Surfaces(words), ElementsAre("木", "今日", "2024/1/1", "今日は"));
  EXPECT_EQ(words[3]->partCount, 2);
  // Two parts need just one stored length: きょう takes 9 of the 12 UTF-8 bytes, and the remaining 3
  // belong to は.
  EXPECT_THAT(words[3]->partReadingLengths, ElementsAre(9));
}

// The "none" of the sub-dictionary id and of both history positions is -1,
// in every lookup.
TEST_F(StrategyDictionaryTest, WordsComeFromNoSubDictionaryAndNoHistory) {
  std::vector<Word*> words;
  dict_.LookupExact("きょう", words, 10);
  dict_.LookupPrefix("きょうは", words, 10);
  dict_.LookupPredictive("き", words, 10, 10);
  // The lookups append to one list: 2 exact, 4 prefix and 3 predictive words. Checking the sum
  // ensures that the loop covers words from each of them.
  ASSERT_EQ(words.size(), 2u + 4u + 3u);
  for (const Word* w : words) {
    EXPECT_EQ(w->subDictId, -1) << w->surface;
    EXPECT_EQ(w->historyReadingPos, -1) << w->surface;
    EXPECT_EQ(w->historyTextPos, -1) << w->surface;
  }
}

TEST_F(StrategyDictionaryTest, InstanceLoadsStrategyBin) {
  // Holds only if no instance is left over in this process, which is why the test ends with
  // FreeInstance.
  ASSERT_EQ(StrategyDictionary::GetInstance(), nullptr);
  StrategyDictionary* d = StrategyDictionary::GetInstance(dir_.path().c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(StrategyDictionary::g_strategydict_instance, d);
  EXPECT_EQ(StrategyDictionary::GetInstance(dir_.path().c_str()), d);
  EXPECT_TRUE(d->loaded());
  d->PrefetchData();
  StrategyDictionary::FreeInstance();
  EXPECT_EQ(StrategyDictionary::GetInstance(), nullptr);
}

}  // namespace

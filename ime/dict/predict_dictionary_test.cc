/*
 * Runs the prediction dictionary over a small file written for each test. The fixture creates the
 * shared instance from a temporary directory and frees it afterwards, so no words carry over. The
 * tests separate permanent words from pooled ones and check which records each kind of lookup
 * returns.
 */
#include "ime/dict/predict_dictionary.h"

#include <gtest/gtest.h>

#include "ime/base/word.h"
#include "ime/dict/dict_test_util.h"

namespace {

using dict_test::Surfaces;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

class PredictDictionaryTest : public testing::Test {
 protected:
  void SetUp() override {
    dict_test::EnsureKana();
    dict_test::WriteBytes(
        dir_.File("predict.bin"),
        dict_test::Image(dict_test::Entries("ありがとう ありがとう 2000 410 p class=1\n"
                                            "ありがとう ございます 1500 192 p\n"
                                            "あり 蟻 3000 550 p class=2\n"
                                            "あり 有り 3100 246\n"
                                            "あめ 雨 2500 550 p\n"
                                            "あめ 飴 2600 550 p class=3\n"
                                            "おはよう ございます 1000 192 p\n"
                                            "おはよう お早う 1800 410 class=1\n"),
                         dict_test::Layout(dictc::DictLayout::kOffsetTable)));
    // An instance left by an earlier test would be returned as it is, without loading the file
    // just written.
    ASSERT_EQ(PredictDictionary::GetInstance(), nullptr);
    dict_ = PredictDictionary::GetInstance(dir_.path().c_str());
    ASSERT_NE(dict_, nullptr);
    ASSERT_TRUE(dict_->loaded());
  }
  void TearDown() override {
    PredictDictionary::FreeInstance();
    Word::ResetMemory();
  }

  dict_test::TempDir dir_;
  PredictDictionary* dict_ = nullptr;
};

TEST_F(PredictDictionaryTest, EmptyKeyGivesThePermanentClassZeroWords) {
  std::vector<Word*> words;
  // The limit of 1 has no effect on the empty key: all three permanent words come back, one
  // surface twice because it belongs to two readings.
  dict_->LookupPredictive("", words, 1, 1);
  EXPECT_THAT(Surfaces(words), UnorderedElementsAre("ございます", "雨", "ございます"));
  for (const Word* w : words) EXPECT_EQ(w->recordClass, 0);
}

TEST_F(PredictDictionaryTest, PermanentWordsSurvivePoolResetPooledWordsDoNot) {
  std::vector<Word*> permanent;
  dict_->LookupPredictive("", permanent, 10, 10);
  std::vector<Word*> pooled;
  dict_->LookupExact("あり", pooled, 10);
  ASSERT_EQ(pooled.size(), 2u);
  Word* pooled_word = pooled[0];
  Word::ResetMemory();
  // The pool hands the same storage out again, re-initialized.
  Word* reused = Word::NewWord();
  EXPECT_EQ(reused, pooled_word);
  EXPECT_TRUE(reused->surface.empty());
  for (const Word* w : permanent) EXPECT_FALSE(w->surface.empty());

  // Search state left by a conversion is reset by the next empty-key lookup.
  permanent[0]->done = 1;
  permanent[0]->historyReadingPos = 3;
  permanent[0]->pathCosts.push_back(1.0);
  permanent[0]->nextBegin = permanent[0];
  std::vector<Word*> again;
  dict_->LookupPredictive("", again, 10, 10);
  // The pointers are equal because no rebuild came between the lookups; the same objects are
  // handed out again.
  EXPECT_EQ(again, permanent);
  EXPECT_EQ(again[0]->done, 0);
  EXPECT_EQ(again[0]->historyReadingPos, -1);
  EXPECT_TRUE(again[0]->pathCosts.empty());
  EXPECT_EQ(again[0]->nextBegin, nullptr);
}

TEST_F(PredictDictionaryTest, PrefixCompletionsNeverReturnClassZero) {
  std::vector<Word*> words;
  dict_->LookupPredictive("あ", words, 10, 1);
  // The class-0 words under this prefix are left to the empty key, and the class-1 record without
  // p starts with another kana.
  EXPECT_THAT(Surfaces(words), UnorderedElementsAre("ありがとう", "蟻", "飴"));
  for (const Word* w : words) {
    EXPECT_NE(w->recordClass, 0);
    EXPECT_EQ(w->predictive, 1);
  }
}

TEST_F(PredictDictionaryTest, ExactTakesAllRecordsPrefixAndReverseNothing) {
  std::vector<Word*> words;
  dict_->LookupExact("あり", words, 10);
  // An exact lookup also returns the record that is not predictive and is of class 0.
  EXPECT_THAT(Surfaces(words), ElementsAre("蟻", "有り"));
  EXPECT_EQ(words[0]->lid, 550);
  EXPECT_EQ(words[0]->termProperty, 0x1000u);
  words.clear();
  dict_->LookupPrefix("ありがとう", words, 10);
  dict_->LookupReverse("蟻", words, 10);
  EXPECT_TRUE(words.empty());
}

TEST_F(PredictDictionaryTest, GetInstanceRebuildsThePermanentWords) {
  EXPECT_EQ(dict_->permanent_words().size(), 3u);
  EXPECT_EQ(PredictDictionary::GetInstance(dir_.path().c_str()), dict_);
  // Still 3 and not 6: the second call replaces the permanent words instead of adding to them.
  EXPECT_EQ(dict_->permanent_words().size(), 3u);
}

}  // namespace

/*
 * Checks the forwarding against a real system dictionary compiled into a temporary directory.
 * SetUp loads it as the shared instance and TearDown frees it with the sub-dictionaries and the
 * word pool, so each test starts with no instance. The last test runs without the fixture and
 * relies on that.
 */
#include "ime/dict/composite_dictionary.h"

#include <gtest/gtest.h>

#include "ime/base/word.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/system_dictionary.h"

namespace {

using dict_test::Surfaces;
using testing::ElementsAre;

class CompositeDictionaryTest : public testing::Test {
 protected:
  void SetUp() override {
    dict_test::EnsureKana();
    std::string text;
    // The numbers 1000 to 1249 give 250 different keys that all start with ほし1, more than a
    // predictive lookup visits.
    for (int i = 0; i < 250; ++i) text += "ほし" + std::to_string(1000 + i) + " 星 100 550 p\n";
    text += "ほし 星 100 550\nほし 干し 200 248\n";
    dict_test::WriteBytes(
        dir_.File("dict.bin"),
        dict_test::Image(dict_test::Entries(text),
                         dict_test::Layout(dictc::DictLayout::kIntervalIndex)));
    // Without a path GetInstance only returns what is loaded, so this catches an instance left
    // behind by another test.
    ASSERT_EQ(SystemDictionary::GetInstance(), nullptr);
    ASSERT_NE(SystemDictionary::GetInstance(dir_.path().c_str()), nullptr);
  }
  void TearDown() override {
    SystemDictionary::FreeInstance();
    SubDictionarys::FreeInstance();
    Word::ResetMemory();
  }

  dict_test::TempDir dir_;
  CompositeDictionary composite_;
};

TEST_F(CompositeDictionaryTest, ForwardsToTheSystemDictionary) {
  std::vector<Word*> words;
  composite_.LookupExact("ほし", words, 1);
  EXPECT_THAT(Surfaces(words), ElementsAre("星"));
  words.clear();
  // This lookup goes the other way from the predictive one: it finds words whose reading is a
  // beginning of the key, here ほし in ほしぞら.
  composite_.LookupPrefix("ほしぞら", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("星", "干し"));
  // With the sub-dictionary set present the system words still come first.
  SubDictionarys::GetInstance(std::vector<std::string>());
  words.clear();
  composite_.LookupExact("ほし", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("星", "干し"));
}

// Neither the limit of 10 nor the 5 keys asked for bounds the result; the fixed 200 does.
TEST_F(CompositeDictionaryTest, PredictiveLookupVisitsTwoHundredKeys) {
  std::vector<Word*> words;
  composite_.LookupPredictive("ほし1", words, 10, 5);
  EXPECT_EQ(words.size(), 200u);
}

TEST_F(CompositeDictionaryTest, ReverseLookupReachesTheSystemDictionary) {
  // The reverse lookup goes by the written form, which is prepared here first.
  SystemDictionary::GetInstance()->CacheReconvertDict("干し");
  std::vector<Word*> words;
  composite_.LookupReverse("干し", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("干し"));
}

// With both instances missing, every lookup must pass over them and leave the vector empty.
TEST(CompositeDictionaryNoInstances, AppendsNothing) {
  ASSERT_EQ(SystemDictionary::GetInstance(), nullptr);
  CompositeDictionary composite;
  composite.Load("ignored");
  std::vector<Word*> words;
  composite.LookupExact("ほし", words, 10);
  composite.LookupPrefix("ほし", words, 10);
  composite.LookupPredictive("ほし", words, 10, 10);
  composite.LookupReverse("ほし", words, 10);
  composite.PrefetchData();
  EXPECT_TRUE(words.empty());
}

}  // namespace

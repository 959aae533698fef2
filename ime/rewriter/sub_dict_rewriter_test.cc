/*
 * Runs SubDictRewriter against a small sub-dictionary file that the fixture writes and loads anew
 * for each of its tests. The rewriter reaches the dictionary through the shared SubDictionarys
 * instance, so the fixture has to install that instance before a test and free it afterwards. The
 * tests go from the raw lookup, with its order and its exact mode, to the two entry points with
 * their placement, retry and length rules. The last test stands outside the fixture and covers the
 * state with no instance at all.
 */
#include "ime/rewriter/sub_dict_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/sub_dictionary_test_util.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;
using subdict_test::E;

// Has to differ from -1, the id for which Rewriter attaches no source record.
const uint32_t kSubDictId = 7;

class SubDictRewriterTest : public ::testing::Test {
 protected:
  // The old instance is freed first, so that the one built at the end serves places.dic.
  void SetUp() override {
    dict_test::EnsureKana();
    SubDictionarys::FreeInstance();
    // The entries are deliberately not in result order: the last figures 10, 500, 1000 and 100
    // must come out as 仮名, 金沢, 悲しい, カナダ. All four readings begin with かな, but only one equals it,
    // which separates the predictive search from the exact one.
    const dictc::SubDictSource source = subdict_test::Source(
        kSubDictId, "places",
        {E("かなだ", "カナダ", 829, 0x01000, 10), E("かなざわ", "金沢", 829, 0x01000, 500),
         E("かな", "仮名", 829, 0x01000, 1000), E("かなしい", "悲しい", 829, 0x01000, 100)});
    const std::string path = subdict_test::Put(dir_, "places.dic", subdict_test::TrieImage(source));
    SubDictionarys::GetInstance(std::vector<std::string>{path});
  }
  // Leaves no sub-dictionary loaded for whichever test runs next.
  void TearDown() override {
    SubDictionarys::FreeInstance();
    Word::ResetMemory();
  }

  // Both fields are needed: the rewriters check lookupReading for length and search with kana.
  static InputParams Input(const std::string& kana, uint32_t mode = 0) {
    InputParams input;
    input.kana = kana;
    input.lookupReading = kana;
    input.mode = mode;
    return input;
  }
  // The fillers are distinct and match no dictionary word, so they show positions without being
  // merged with a result.
  static CandidateParams Filled(size_t n) {
    CandidateParams params;
    for (size_t i = 0; i < n; ++i) params.mainList.push_back(Cand("f" + std::to_string(i)));
    return params;
  }

  dict_test::TempDir dir_;
  candidate_test::PropertiesScope properties_;
};

// The limit of 5 is above the four matches, so the expected order is that of the whole dictionary.
TEST_F(SubDictRewriterTest, PredictiveLookupPutsTheMostFrequentFirst) {
  std::vector<std::string> readings, words, descriptions;
  std::vector<unsigned> properties;
  std::vector<SubDictWord> subWords;
  SubDictRewriter::SubDictCandPredictive("かな", readings, words, properties, descriptions,
                                         subWords, 5);
  EXPECT_EQ(words, (std::vector<std::string>{"仮名", "金沢", "悲しい", "カナダ"}));
  // Sub-dictionary words carry romaji readings.
  EXPECT_EQ(readings, (std::vector<std::string>{"kana", "kanazawa", "kanasii", "kanada"}));
  // Stops the test here if the list is short, since index 1 is read next.
  ASSERT_EQ(subWords.size(), 4u);
  EXPECT_EQ(subWords[1].surface, "金沢");
  EXPECT_EQ(subWords[1].subDictId, static_cast<int32_t>(kSubDictId));
  EXPECT_EQ(subWords[1].value, 0);
  EXPECT_EQ(properties.size(), 4u);
  EXPECT_EQ(descriptions.size(), 4u);
}

// Same key and limit as the predictive test, so the mode alone accounts for the three missing
// words.
TEST_F(SubDictRewriterTest, EnhancedModeFindsExactReadingsOnly) {
  g_kanavo_shell_properties.enhancedMode = 1;
  std::vector<std::string> readings, words, descriptions;
  std::vector<unsigned> properties;
  std::vector<SubDictWord> subWords;
  SubDictRewriter::SubDictCandPredictive("かな", readings, words, properties, descriptions,
                                         subWords, 5);
  EXPECT_EQ(words, (std::vector<std::string>{"仮名"}));
}

// 仮名 is inserted at index 4 first, then 金沢 at the same index, which leaves 金沢 in front. 悲しい and
// カナダ come third and fourth and go behind f5.
TEST_F(SubDictRewriterTest, ImmediateListPlacesTwoAtTheFifthPlaceAndAppendsTheRest) {
  InputParams input = Input("かな");
  CandidateParams params = Filled(6);
  EXPECT_EQ(SubDictRewriter::RewriterForTovari(&input, &params), 0);
  EXPECT_EQ(Words(params.mainList),
            (std::vector<std::string>{"f0", "f1", "f2", "f3", "金沢", "仮名", "f4", "f5", "悲しい",
                                      "カナダ"}));
  const CandidateWord& c = params.mainList[4];
  EXPECT_EQ(c.reading, "kanazawa");
  EXPECT_EQ(c.property, rewriter_property::kSubDict);
  EXPECT_TRUE(c.description.empty());
  EXPECT_TRUE(c.subDictWords.empty());
}

// Up to three trailing letters are dropped for the retry. ほげ has no letters to drop, and the empty
// key already ends at the check of lookupReading.
TEST_F(SubDictRewriterTest, RetriesWithoutTrailingLetters) {
  struct Case {
    const char* kana;
    std::vector<std::string> words;
  } const cases[] = {
      // An empty list: both placed words go to its end in turn.
      {"かなz", {"仮名", "金沢", "悲しい", "カナダ"}},
      {"かなzzz", {"仮名", "金沢", "悲しい", "カナダ"}},
      {"かなzzzz", {}},  // four letters: no retry
      {"ほげ", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    InputParams input = Input(c.kana);
    CandidateParams params;
    SubDictRewriter::RewriterForTovari(&input, &params);
    EXPECT_EQ(Words(params.mainList), c.words) << c.kana;
  }
}

// かなざ would match かなざわ by prefix, so the empty result comes from the minimum of four characters
// alone.
TEST_F(SubDictRewriterTest, PlainRewriterNeedsFourCharactersAndKeepsTheSource) {
  InputParams shortInput = Input("かなざ");
  CandidateParams none;
  SubDictRewriter::Rewriter(&shortInput, &none);
  EXPECT_TRUE(none.mainList.empty());

  InputParams input = Input("かなざわ");
  CandidateParams params;
  // Listed beforehand with another property, so that a replaced record can be told from a kept
  // one.
  params.mainList = {Cand("金沢", 1, 9)};
  EXPECT_EQ(SubDictRewriter::Rewriter(&input, &params), 0);
  ASSERT_EQ(params.mainList.size(), 1u);
  const CandidateWord& c = params.mainList[0];
  EXPECT_EQ(c.property, rewriter_property::kSubDict);  // replaced in place
  ASSERT_EQ(c.subDictWords.size(), 1u);
  EXPECT_EQ(c.subDictWords[0].subDictId, static_cast<int32_t>(kSubDictId));

  // Mode 6 takes a single character.
  InputParams one = Input("か", 6);
  // か is a prefix of all four readings, and four is still within the limit of 5.
  CandidateParams some;
  SubDictRewriter::Rewriter(&one, &some);
  EXPECT_EQ(some.mainList.size(), 4u);
}

TEST(SubDictRewriterNoSetTest, WithoutSubDictionariesNothingIsAdded) {
  // No fixture prepares this test, so it frees the instance itself. The reading is filled in,
  // which takes the request past the empty check and up to the missing instance.
  SubDictionarys::FreeInstance();
  InputParams input;
  input.kana = input.lookupReading = "かな";
  CandidateParams params;
  EXPECT_EQ(SubDictRewriter::RewriterForTovari(&input, &params), 0);
  EXPECT_TRUE(params.mainList.empty());
}

}  // namespace

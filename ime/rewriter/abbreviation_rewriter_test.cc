/*
 * Runs the lookup and the rewriter against custom entries that the fixture adds for each test. Two
 * abbreviations and a plain term share one reading, and a fourth entry has a longer one, so both
 * the class and the exact reading are put to the test. The last test works without the fixture, on
 * a freed dictionary.
 */
#include "ime/rewriter/abbreviation_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/dict/custom_dict.h"
#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"
#include "ime/rewriter/user_data_test_util.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

// The fixture combines this with 12, giving 0x1700C, while the plain term carries 12 alone. The
// two kinds therefore differ only in these upper bits.
const unsigned kAbbreviation = 0x17000;

InputParams Input(const std::string& romaji, const std::string& reading) {
  InputParams input;
  input.romaji = romaji;
  input.lookupReading = reading;
  input.mode = 1;
  return input;
}

class AbbreviationRewriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rewriter_test::UserData::AddCustom("おつ", "お疲れ様です", kAbbreviation | 12, 10);
    rewriter_test::UserData::AddCustom("おつ", "お先に失礼します", kAbbreviation | 12, 20);
    rewriter_test::UserData::AddCustom("おつ", "乙", 12, 30);  // a plain term
    rewriter_test::UserData::AddCustom("おつかれ", "お疲れ", kAbbreviation | 12, 40);
  }
  // Built with the fixture object, hence before SetUp adds its entries.
  rewriter_test::UserData user_;
};

TEST_F(AbbreviationRewriterTest, CandOffersOnlyAbbreviationsOfTheExactReading) {
  std::vector<std::string> words, descriptions;
  std::vector<unsigned> properties;
  AbbreviationRewriter::AbbreviationCand("おつ", words, properties, descriptions);
  // Sorted so that the check does not depend on the order in which the dictionary returns the
  // words.
  std::vector<std::string> sorted = words;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"お先に失礼します", "お疲れ様です"}));
  EXPECT_EQ(properties.size(), 2u);
  EXPECT_EQ(descriptions.size(), 2u);

  // The vectors still hold two entries each from the first call, so this also checks that they are
  // cleared. The reading is a mere prefix of the stored ones and must match nothing.
  AbbreviationRewriter::AbbreviationCand("お", words, properties, descriptions);
  EXPECT_TRUE(words.empty());
  EXPECT_TRUE(properties.empty());
  EXPECT_TRUE(descriptions.empty());
}

TEST_F(AbbreviationRewriterTest, AbbreviationsGoOnTopInReverseAsOneSegment) {
  std::vector<std::string> words, descriptions;
  std::vector<unsigned> properties;
  AbbreviationRewriter::AbbreviationCand("おつ", words, properties, descriptions);
  ASSERT_EQ(words.size(), 2u);

  InputParams input = Input("otu", "おつ");
  CandidateParams params;
  // The listed copy of words[0] has property 0x10001 and term property 7. The loop below expects
  // kAbbreviation and 0, so the new record must replace it.
  params.mainList = {Cand("乙"), Cand(words[0], 0x10001, 500, 7)};
  EXPECT_EQ(AbbreviationRewriter::Rewriter(&input, &params), 1);
  // The last one returned ends on top; a listed one is moved, not doubled.
  EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{words[1], words[0], "乙"}));
  for (size_t i = 0; i < 2; ++i) {
    const CandidateWord& c = params.mainList[i];
    EXPECT_EQ(c.reading, "otu");
    EXPECT_EQ(c.property, rewriter_property::kAbbreviation);
    EXPECT_EQ(c.termProperty, 0u);
    EXPECT_EQ(c.rid, 0);
    EXPECT_EQ(c.lid, 0);
  }
  ASSERT_EQ(params.segmentCount, 1u);
  // "otu" is 3 characters and "おつ" is 2. The converted end follows words[1], the word that ends on
  // top.
  EXPECT_EQ(params.typedEnds, (std::vector<int16_t>{3}));
  EXPECT_EQ(params.kanaEnds, (std::vector<int16_t>{2}));
  EXPECT_EQ(params.convertedEnds,
            (std::vector<int16_t>{static_cast<int16_t>(
                CodeConverter::GetUTF8StrLength(words[1]))}));
}

TEST_F(AbbreviationRewriterTest, NoAbbreviationLeavesTheRequestAlone) {
  // A reading longer than the stored ones, a prefix of them, and a stored surface that is not a
  // reading.
  for (const char* reading : {"おつかれさま", "お", "乙"}) {
    InputParams input = Input("x", reading);
    CandidateParams params;
    params.mainList = {Cand("a")};
    EXPECT_EQ(AbbreviationRewriter::Rewriter(&input, &params), 0) << reading;
    EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"a"}));
    EXPECT_EQ(params.segmentCount, 0u);
  }
}

TEST(AbbreviationRewriterNoDictTest, WithoutTheCustomDictionaryNothingHappens) {
  CustomDictionary::FreeInstance();
  InputParams input = Input("otu", "おつ");
  CandidateParams params;
  EXPECT_EQ(AbbreviationRewriter::Rewriter(&input, &params), 0);
  EXPECT_TRUE(params.mainList.empty());
}

}  // namespace

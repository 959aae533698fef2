/*
 * Runs the rewriter with the clock pinned and compares the candidate list with the words the
 * dictionary itself returns for the same reading. The expected words are fetched rather than
 * written out, so the tests check placement, order and record fields, not the wording of the
 * expressions.
 */
#include "ime/rewriter/mirage_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ime/kernel/candidate_test_engine.h"
#include "ime/kernel/time_mirage.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

// 2013-05-16 14:05 local time.
time_t FixedClock() {
  std::tm t = {};
  // tm_year counts from 1900 and tm_mon from 0, so 113 and 4 give May 2013.
  t.tm_year = 113;
  t.tm_mon = 4;
  t.tm_mday = 16;
  t.tm_hour = 14;
  t.tm_min = 5;
  // A negative value lets mktime work out daylight saving, which keeps the hour at 14 in local
  // time.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class MirageRewriterTest : public ::testing::Test {
 protected:
  void SetUp() override { TimeMirageMaker::SetClock(FixedClock); }
  // The clock is static state that outlives the fixture, so it must be reset here.
  void TearDown() override { TimeMirageMaker::SetClock(nullptr); }

  static CandidateParams Filled(size_t n) {
    CandidateParams params;
    for (size_t i = 0; i < n; ++i) params.mainList.push_back(Cand("f" + std::to_string(i)));
    return params;
  }
};

TEST_F(MirageRewriterTest, TimeWordsStartAtTheSixthPlaceInTheirOrder) {
  std::vector<std::string> readings, texts;
  TimeMirageDict::GetInstance()->GetTimeMirageCandidates("いま", &readings, &texts);
  ASSERT_GE(texts.size(), 2u);

  InputParams input;
  input.lookupReading = "いま";
  CandidateParams params = Filled(8);
  EXPECT_EQ(MirageRewriter::Rewriter(&input, &params), 0);
  // The sum holds because no filler equals a time word.
  ASSERT_EQ(params.mainList.size(), 8 + texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const CandidateWord& c = params.mainList[5 + i];
    EXPECT_EQ(c.word, texts[i]);
    EXPECT_EQ(c.reading, readings[i]);
    EXPECT_EQ(c.property, rewriter_property::kMirage);
    EXPECT_EQ(c.termProperty, 0u);
    EXPECT_EQ(c.cost, 0u);
  }
  EXPECT_EQ(params.mainList[4].word, "f4");
  EXPECT_EQ(params.mainList.back().word, "f7");
}

TEST_F(MirageRewriterTest, ShortListsAndListedWords) {
  std::vector<std::string> readings, texts;
  TimeMirageDict::GetInstance()->GetTimeMirageCandidates("いま", &readings, &texts);
  ASSERT_GE(texts.size(), 2u);

  InputParams input;
  input.lookupReading = "いま";
  // Fewer than five candidates: the words follow them.
  CandidateParams shortList = Filled(2);
  MirageRewriter::Rewriter(&input, &shortList);
  ASSERT_EQ(shortList.mainList.size(), 2 + texts.size());
  EXPECT_EQ(shortList.mainList[2].word, texts[0]);

  // A word already listed stays where it is and the next one takes the place.
  CandidateParams listed = Filled(6);
  // The word replaces f1, so the list keeps six entries. At the rewriter's first step nothing is
  // inserted, the position stays 5 and texts[1] lands there.
  listed.mainList[1] = Cand(texts[0]);
  MirageRewriter::Rewriter(&input, &listed);
  EXPECT_EQ(listed.mainList[1].word, texts[0]);
  EXPECT_EQ(listed.mainList[5].word, texts[1]);
  EXPECT_EQ(std::count(listed.mainList.begin(), listed.mainList.end(), Cand(texts[0])), 1);
}

TEST_F(MirageRewriterTest, OtherReadingsAddNothing) {
  // An empty key, a longer key and the tail of いま: the lookup takes the whole reading, not a part
  // of it.
  for (const char* reading : {"", "いまい", "ま"}) {
    InputParams input;
    input.lookupReading = reading;
    CandidateParams params = Filled(6);
    EXPECT_EQ(MirageRewriter::Rewriter(&input, &params), 0);
    EXPECT_EQ(params.mainList.size(), 6u) << reading;
  }
}

}  // namespace

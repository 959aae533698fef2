// Segment words of the class that always closes the segment list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/kernel/bunsetsu_candidate.h"
#include "ime/kernel/candidate_test_engine.h"

namespace {

using candidate_test::Cand;
using candidate_test::IndexOf;
using candidate_test::Words;

// Two words share the reading ぬこ: the kana spelling itself, which must close the list, and 奴子,
// which only has to be present.
class SegmentEndCandidateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    candidate_test::ExtraLines extra;
    extra.dict =
        "ぬこ ぬこ 20 -\n"
        "ぬこ 奴子 3000 550\n";
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  void TearDown() override { ClearCache(); }
  candidate_test::PropertiesScope properties_;
};

TEST_F(SegmentEndCandidateTest, ListedWordMovesToTheEnd) {
  for (bool listed : {false, true}) {
    InputParams input = candidate_test::RomajiInput("nuko", 2);
    CandidateParams params;
    params.mainList = {Cand("x"), Cand("y")};
    // Property 5 and reading old mark this earlier record, so the checks on the last entry can
    // tell whether the new one took its place.
    if (listed) params.mainList.insert(params.mainList.begin(), Cand("ぬこ", 5, 0, 0, "old"));
    EXPECT_EQ(0, GetBunsetsuSystemCandidate(&input, &params));
    const std::vector<std::string> words = Words(params.mainList);
    ASSERT_FALSE(words.empty());
    // The index is compared with the size and not with a fixed number, so further conversions of
    // the reading may be listed before the word.
    EXPECT_EQ(static_cast<int>(words.size()) - 1, IndexOf(params.mainList, "ぬこ"))
        << listed << ::testing::PrintToString(words);
    EXPECT_NE(-1, IndexOf(params.mainList, "奴子"));
    const CandidateWord& end = params.mainList.back();
    EXPECT_EQ(0x60001u, end.property) << listed;  // the new record is taken
    EXPECT_EQ("nuko", end.reading);
    EXPECT_EQ(0x14000u, end.termProperty & 0xff000);
    // Both passes convert nuko, so the second must not start from what the first cached.
    ClearCache();
  }
}

}  // namespace

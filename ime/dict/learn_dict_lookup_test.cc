/*
 * Checks what LearnDict gives back for a reading: exact, predictive and follower lookups, time
 * stamps, and the trimming of candidates by a history. The fixture learns entries straight into an
 * empty dictionary with logging off, then runs a lookup and compares the values in order, so the
 * stamps chosen in each test decide the expected result. The counts set on the filter cap how many
 * entries a lookup may offer, and the best candidate is passed in and out separately from the
 * list.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/base/kana_assist.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/learn_filter.h"
#include "ime/dict/user_dict_test_util.h"

namespace {

candidate_info Entry(const std::string& reading, const std::string& value, uint64_t stamp,
                     uint32_t property = 0) {
  candidate_info c;
  c.reading = reading;
  c.value = value;
  c.timeStamp = stamp;
  c.property = property;
  return c;
}

// Keeps the list's order, so comparing the result also checks how a lookup sorts.
std::vector<std::string> Values(const std::vector<candidate_info>& list) {
  std::vector<std::string> out;
  for (const candidate_info& c : list) out.push_back(c.value);
  return out;
}

// Refuses the entries whose value is given.
class RefusingFilter : public TovariLearnFilter {
 public:
  RefusingFilter(std::string trigger, std::string filter)
      : trigger_(std::move(trigger)), filter_(std::move(filter)) {}
  // Both strategies return true to keep an entry and false to refuse it.
  bool PredictTriggerStrategy(candidate_info& e, const std::string&) const override {
    return e.value != trigger_;
  }
  bool PredictFilterStrategy(candidate_info& e) const override { return e.value != filter_; }

 private:
  std::string trigger_;
  std::string filter_;
};

class LearnDictLookupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize()); }

  // A filter starts with counts of 0, which make a lookup give nothing. 10 is more than any test
  // here learns, so a shorter result comes from the lookup itself unless the test lowers the
  // count.
  void SetUp() override {
    dict_.LoadUserDict(dir_.path(), true);
    filter_.SetExactCandNum(10);
    filter_.SetExactPredictCandNum(10);
  }

  // Takes the candidate by value because UserCandLearn may change the one it is given. The two
  // false flags keep the learning in memory, and the follower count reported in n is dropped.
  void Learn(candidate_info c, const std::string& prevReading = "",
             const std::string& prevValue = "") {
    int n = 0;
    dict_.UserCandLearn(c, prevReading, prevValue, "", false, false, n);
  }

  user_dict_test::ScratchDir dir_;
  LearnDict dict_;
  TovariLearnFilter filter_;
};

// The list is seeded with an unrelated entry before each call, so an empty result shows that the
// lookup clears what the caller passed in even when it has nothing to offer.
TEST_F(LearnDictLookupTest, DefaultFilterGivesNothing) {
  Learn(Entry("あ", "亜", 1));
  TovariLearnFilter defaults;
  EXPECT_EQ(0u, defaults.GetExactCandNum());
  EXPECT_EQ(0u, defaults.GetSegPredictCandNum());
  EXPECT_EQ(0u, defaults.GetExactPredictCandNum());
  EXPECT_FALSE(defaults.IsPredict());
  std::vector<candidate_info> out = {Entry("x", "X", 0)};
  candidate_info best;
  dict_.UserCand("あ", out, best, defaults);
  EXPECT_TRUE(out.empty());
  out.push_back(Entry("x", "X", 0));
  dict_.UserCandPredictive("あ", "あ", out, best, defaults);
  EXPECT_TRUE(out.empty());
}

// The entries are learned out of stamp order, so 化 (5) and 蚊 (4) can come first only by their
// stamps. The second lookup reuses the filled list and must empty it for an unknown reading.
TEST_F(LearnDictLookupTest, UserCandGivesTheNewestUpToTheCount) {
  Learn(Entry("か", "課", 3));
  Learn(Entry("か", "化", 5));
  Learn(Entry("か", "下", 1));
  Learn(Entry("か", "蚊", 4));
  Learn(Entry("か", "可", 2));
  filter_.SetExactCandNum(2);
  std::vector<candidate_info> out;
  candidate_info best;
  dict_.UserCand("か", out, best, filter_);
  EXPECT_EQ((std::vector<std::string>{"化", "蚊"}), Values(out));
  dict_.UserCand("き", out, best, filter_);
  EXPECT_TRUE(out.empty());
}

// Entries whose property has 7 in its low bits stay out of the list and are weighed against the
// caller's best, first by count and then by stamp. Both learned ones have count 1, so 新 (20) beats
// 旧 (10). It also beats a best of count 1 and stamp 15, but not one with stamp 20 or with count 2.
TEST_F(LearnDictLookupTest, KindSevenEntriesOnlyCompeteForBest) {
  Learn(Entry("そ", "旧", 10, 7));
  Learn(Entry("そ", "新", 20, 7));
  Learn(Entry("そ", "素", 5, 3));
  struct Case {
    const char* name;
    uint32_t bestCount;
    uint64_t bestStamp;
    std::string want;
  } cases[] = {
      {"the newer of two equal counts", 0, 0, "新"},
      {"the caller's best wins a tie", 1, 20, "前"},
      {"a higher count keeps best", 2, 0, "前"},
      {"an older best of equal count loses", 1, 15, "新"},
  };
  for (const Case& c : cases) {
    candidate_info best = Entry("b", "前", c.bestStamp);
    best.count = c.bestCount;
    // A count of 0 stands for a caller without a best yet, so the case starts from an empty
    // candidate.
    if (c.bestCount == 0) best = candidate_info();
    std::vector<candidate_info> out;
    dict_.UserCand("そ", out, best, filter_);
    EXPECT_EQ(std::vector<std::string>{"素"}, Values(out)) << c.name;
    EXPECT_EQ(c.want, best.value) << c.name;

    // The first lookup may have replaced best, so it is built again. The list is left filled,
    // which shows that the predictive lookup replaces it instead of adding to it.
    best = Entry("b", "前", c.bestStamp);
    best.count = c.bestCount;
    if (c.bestCount == 0) best = candidate_info();
    dict_.UserCandPredictive("そ", "そ", out, best, filter_);
    EXPECT_EQ(std::vector<std::string>{"素"}, Values(out)) << c.name;
    EXPECT_EQ(c.want, best.value) << c.name;
  }
}

// The reading equal to the prefix is offered along with the longer ones, newest first. きのう and きょか
// share only their first character with きょう and stay out, although they are the newest.
TEST_F(LearnDictLookupTest, PredictiveWalkOverAPrefix) {
  Learn(Entry("きょう", "今日", 1));
  Learn(Entry("きょうと", "京都", 3));
  Learn(Entry("きょうだい", "兄弟", 2));
  Learn(Entry("きのう", "昨日", 4));
  Learn(Entry("きょか", "許可", 5));
  std::vector<candidate_info> out;
  candidate_info best;
  dict_.UserCandPredictive("きょう", "きょう", out, best, filter_);
  EXPECT_EQ((std::vector<std::string>{"京都", "兄弟", "今日"}), Values(out));
  for (const candidate_info& c : out) {
    // The entries were learned with property 0 and no ends, so the 2 in bits 16 to 19 and the
    // single reading end are put there by the lookup.
    EXPECT_EQ(2u, (c.property >> 16) & 0xFu) << c.value;
    EXPECT_EQ(1u, c.readingEnds.size());
  }
  filter_.SetExactPredictCandNum(1);
  dict_.UserCandPredictive("きょう", "きょう", out, best, filter_);
  EXPECT_EQ(std::vector<std::string>{"京都"}, Values(out));
  // With the count raised again, the empty result can only come from the empty reading.
  filter_.SetExactPredictCandNum(10);
  dict_.UserCandPredictive("", "", out, best, filter_);
  EXPECT_TRUE(out.empty());
}

// The first argument ends in an unfinished romaji letter and the second is the kana before it. と
// and て can continue a typed t, while だ cannot, so 兄弟 is left out.
TEST_F(LearnDictLookupTest, PredictiveWalkContinuesTypedRomaji) {
  Learn(Entry("きょうと", "京都", 3));
  Learn(Entry("きょうだい", "兄弟", 2));
  Learn(Entry("きょうてい", "協定", 1));
  Learn(Entry("きょか", "許可", 5));
  std::vector<candidate_info> out;
  candidate_info best;
  dict_.UserCandPredictive("きょうt", "きょう", out, best, filter_);
  EXPECT_EQ((std::vector<std::string>{"京都", "協定"}), Values(out));
  // Full-width capitals match too.
  dict_.UserCandPredictive("きょうＴ", "きょう", out, best, filter_);
  EXPECT_EQ((std::vector<std::string>{"京都", "協定"}), Values(out));
}

// Ends count characters, not bytes. An entry without ends gets one at its full length, 4 for きょうは
// and 3 for 今日は. Ends that stop short are completed, so {2} becomes {2, 4}, and ends that already
// reach the end stay as they are.
TEST_F(LearnDictLookupTest, PredictiveHitsGetSegmentEnds) {
  candidate_info whole = Entry("きょうは", "今日は", 3);
  candidate_info partial = Entry("きょうと", "京都", 2);
  partial.readingEnds = {2};
  partial.valueEnds = {1};
  candidate_info complete = Entry("きょうか", "強化", 1);
  complete.readingEnds = {2, 4};
  complete.valueEnds = {1, 2};
  Learn(whole);
  Learn(partial);
  Learn(complete);
  std::vector<candidate_info> out;
  candidate_info best;
  dict_.UserCandPredictive("きょう", "きょう", out, best, filter_);
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ(std::vector<int32_t>{4}, out[0].readingEnds);
  EXPECT_EQ(std::vector<int32_t>{3}, out[0].valueEnds);
  EXPECT_EQ((std::vector<int32_t>{2, 4}), out[1].readingEnds);
  EXPECT_EQ((std::vector<int32_t>{1, 2}), out[1].valueEnds);
  EXPECT_EQ((std::vector<int32_t>{2, 4}), out[2].readingEnds);
  EXPECT_EQ((std::vector<int32_t>{1, 2}), out[2].valueEnds);
}

// 愛 is refused by the trigger strategy and 赤 by the filter strategy, which leaves 会う between them.
TEST_F(LearnDictLookupTest, FilterStrategiesDropEntries) {
  Learn(Entry("あい", "愛", 3));
  Learn(Entry("あう", "会う", 2));
  Learn(Entry("あか", "赤", 1));
  RefusingFilter filter("愛", "赤");
  filter.SetExactPredictCandNum(2);
  std::vector<candidate_info> out;
  candidate_info best;
  dict_.UserCandPredictive("あ", "あ", out, best, filter);
  // Entries refused by either strategy are not offered.
  EXPECT_EQ(std::vector<std::string>{"会う"}, Values(out));
}

// Followers come back by their own stamps, 7, 6, 5, and not in the order they were attached, where
// の was last. The previous word must match in value as well as reading, so 渡し has no followers.
TEST_F(LearnDictLookupTest, InputedPredictiveListsTheLearnedFollowers) {
  Learn(Entry("わたし", "私", 1));
  Learn(Entry("は", "は", 5), "わたし", "私");
  Learn(Entry("が", "が", 7), "わたし", "私");
  Learn(Entry("の", "の", 6), "わたし", "私");
  std::vector<candidate_info> out;
  dict_.InputedPredictive("わたし", "私", out);
  EXPECT_EQ((std::vector<std::string>{"が", "の", "は"}), Values(out));
  dict_.InputedPredictive("わたし", "渡し", out);
  EXPECT_TRUE(out.empty());

  // Followers that were forgotten are not offered.
  for (const char* v : {"は", "が", "の"}) {
    // Reading and value are enough to name the entry to forget; the stamp of 0 matches none of the
    // learned ones.
    candidate_info c = Entry(v, v, 0);
    dict_.UserCandDelete(c);
  }
  out.push_back(Entry("x", "X", 0));
  dict_.InputedPredictive("わたし", "私", out);
  EXPECT_TRUE(out.empty());
}

// GetExactCand adds to the list instead of clearing it, so X stays in front, and an empty reading
// adds nothing. GetTimeStamp goes by reading and value, ignores the stamp in the query, and gives
// 0 for an unknown value.
TEST_F(LearnDictLookupTest, ExactCandAndTimeStamp) {
  Learn(Entry("か", "課", 3));
  Learn(Entry("か", "化", 5));
  std::vector<candidate_info> out = {Entry("x", "X", 0)};
  dict_.GetExactCand("か", out);
  EXPECT_EQ((std::vector<std::string>{"X", "化", "課"}), Values(out));
  dict_.GetExactCand("", out);
  EXPECT_EQ(3u, out.size());
  candidate_info q = Entry("か", "課", 0);
  EXPECT_EQ(3u, dict_.GetTimeStamp(q));
  q.value = "蚊";
  EXPECT_EQ(0u, dict_.GetTimeStamp(q));
}

// The history きょう / 今日 is cut off the front of reading and value, and the ends move back by its 3
// and 2 characters. {3, 4, 6} becomes {0, 1, 3}, and the 0 is dropped. If no end is left, or the
// two lists differ in number, a single end covers the whole rest. A candidate that does not begin
// with the history, or has nothing after it, is removed.
TEST(LearnDictFilterByHistory, KeepsWhatContinuesTheHistory) {
  auto make = [](const char* reading, const char* value, std::vector<int32_t> re,
                 std::vector<int32_t> ve) {
    candidate_info c = Entry(reading, value, 0);
    c.readingEnds = re;
    c.valueEnds = ve;
    return c;
  };
  struct Case {
    const char* name;
    candidate_info in;
    bool kept;
    candidate_info want;
  } cases[] = {
      {"value equals the history", make("きょう", "今日", {}, {}), false, {}},
      {"value does not begin with it", make("きょうは", "京は", {}, {}), false, {}},
      {"reading does not begin with it", make("けふは", "今日は", {}, {}), false, {}},
      {"ends shifted", make("きょうはあめ", "今日は雨", {3, 4, 6}, {2, 3, 4}), true,
       make("はあめ", "は雨", {1, 3}, {1, 2})},
      {"ends inside the history", make("きょうは", "今日は", {3}, {2}), true,
       make("は", "は", {1}, {1})},
      {"ends that differ in number", make("きょうはあめ", "今日は雨", {4, 6}, {4}), true,
       make("はあめ", "は雨", {3}, {2})},
  };
  // The cases share one list, so removing neighbours and keeping the order of the rest are checked
  // too.
  std::vector<candidate_info> list;
  for (const Case& c : cases) list.push_back(c.in);
  // No log is loaded, since the call needs just the list and the history.
  LearnDict dict;
  std::string reading = "きょう";
  std::string value = "今日";
  dict.FilterByHistory(list, reading, value);
  size_t i = 0;
  for (const Case& c : cases) {
    if (!c.kept) continue;
    ASSERT_LT(i, list.size()) << c.name;
    EXPECT_EQ(c.want.reading, list[i].reading) << c.name;
    EXPECT_EQ(c.want.value, list[i].value) << c.name;
    EXPECT_EQ(c.want.readingEnds, list[i].readingEnds) << c.name;
    EXPECT_EQ(c.want.valueEnds, list[i].valueEnds) << c.name;
    ++i;
  }
  EXPECT_EQ(i, list.size());
}

}  // namespace

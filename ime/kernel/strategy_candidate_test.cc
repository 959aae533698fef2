/*
 * Runs GetStrategyCandidateProxy against a test engine loaded with a few extra dictionary lines
 * and compares the resulting main list word by word. The table test varies position, count, flag
 * and mode over a list of filler words; the record test looks at the fields of each candidate. The
 * engine is started once for the whole suite, so the cache is cleared between cases and tests.
 */
#include "ime/kernel/strategy_candidate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/kernel/candidate_test_engine.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

class StrategyCandidateProxyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Class numbers become the detailClass arguments below: 5 << 12 is 0x5000, 6 << 12 is 0x6000
    // and 22 << 12 is 0x16000. Two faces are listed under both かお and えがお, so those cases differ
    // by reading and not by class.
    candidate_test::ExtraLines extra;
    // Words without part data: the cost is the class value (class << 12).
    extra.dict =
        "ほし ☆ 5 -\n"
        "ほし ★ 5 -\n"
        "ほし ✩ 5 -\n"
        "ほし ＊ 6 -\n"
        "かお (^^) 22 -\n"
        "かお (^-^) 22 -\n"
        "かお (--) 22 -\n"
        "えがお (^^) 22 -\n"
        "えがお (^-^) 22 -\n";
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  void TearDown() override { ClearCache(); }
  candidate_test::PropertiesScope properties_;
};

// The filler names are all different and match no dictionary word, so uniqueness checks never drop
// one.
std::vector<CandidateWord> Filled(size_t n) {
  std::vector<CandidateWord> list;
  for (size_t i = 0; i < n; ++i) list.push_back(Cand("f" + std::to_string(i)));
  return list;
}

// In the first case ☆ and ★ fill positions 1 and 2, f1 to f3 move behind them, and ✩ goes to the
// end. A position past the end, 5 in a list of one, places the word at the end. Moving a listed
// word forward counts as an insertion: ☆ goes from index 3 to 1, uses up the count of 1 and clears
// the flag. With count 0 nothing is inserted, so the flag stays true.
TEST_F(StrategyCandidateProxyTest, PositionsCountWordsAndAppendsTheRest) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* reading;
    unsigned detailClass;
    std::vector<CandidateWord> list;
    unsigned position;
    unsigned count;
    bool positioned;
    OverwriteMode mode;
    V words;
    bool positionedAfter;
  } const cases[] = {
      {"two placed, one appended", "ほし", 0x5000, Filled(4), 1, 2, true, KeepExisting,
       V{"f0", "☆", "★", "f1", "f2", "f3", "✩"}, false},
      {"not positioned: all appended", "ほし", 0x5000, Filled(4), 1, 2, false, KeepExisting,
       V{"f0", "f1", "f2", "f3", "☆", "★", "✩"}, false},
      {"count 0: all appended", "ほし", 0x5000, Filled(4), 1, 0, true, KeepExisting,
       V{"f0", "f1", "f2", "f3", "☆", "★", "✩"}, true},
      {"short list: placed at its end", "ほし", 0x5000, Filled(1), 5, 1, true, KeepExisting,
       V{"f0", "☆", "★", "✩"}, false},
      {"listed word kept where it is; the next ones placed", "ほし", 0x5000,
       {Cand("☆"), Cand("f0"), Cand("f1")}, 1, 2, true, KeepExisting,
       V{"☆", "★", "✩", "f0", "f1"}, false},
      {"listed word moved to the position", "ほし", 0x5000,
       {Cand("f0"), Cand("f1"), Cand("f2"), Cand("☆")}, 1, 1, true, MoveForwardOnly,
       V{"f0", "☆", "f1", "f2", "★", "✩"}, false},
      {"other class only", "ほし", 0x6000, Filled(2), 0, 1, true, KeepExisting,
       V{"＊", "f0", "f1"}, false},
      {"face class under かお: every word placed", "かお", 0x16000, Filled(5), 3, 1, true,
       KeepExisting, V{"f0", "f1", "f2", "(^^)", "(^-^)", "(--)", "f3", "f4"}, false},
      {"face class under another reading: count holds", "えがお", 0x16000, Filled(5), 3, 1,
       true, KeepExisting, V{"f0", "f1", "f2", "(^^)", "f3", "f4", "(^-^)"}, false},
  };
  for (const Case& c : cases) {
    InputParams input;
    input.romaji = "r";
    input.lookupReading = c.reading;
    CandidateParams params;
    params.mainList = c.list;
    // The call takes the flag by reference and the cases are const, so each run works on its own
    // copy.
    bool positioned = c.positioned;
    EXPECT_EQ(0, GetStrategyCandidateProxy(&input, &params, c.detailClass, c.position, c.count,
                                           0x9070001, positioned, c.mode))
        << c.name;
    EXPECT_EQ(c.words, Words(params.mainList)) << c.name;
    EXPECT_EQ(c.positionedAfter, positioned) << c.name;
    ClearCache();
  }
}

TEST_F(StrategyCandidateProxyTest, CandidateRecord) {
  InputParams input;
  input.romaji = "hoshi";
  input.lookupReading = "ほし";
  CandidateParams params;
  bool positioned = true;
  // Count 1 sends one word through insertion and two through appending, so the checks below cover
  // candidates from both paths.
  GetStrategyCandidateProxy(&input, &params, 0x5000, 0, 1, 0x5070002, positioned, KeepExisting);
  ASSERT_EQ(3u, params.mainList.size());
  for (const CandidateWord& c : params.mainList) {
    // The candidate's reading is the request's romaji, not the lookup reading that found the word.
    EXPECT_EQ("hoshi", c.reading);
    EXPECT_EQ(0x5070002u, c.property);
    // The mask keeps the bits that hold the class, 5 << 12, and ignores the rest of the term
    // property.
    EXPECT_EQ(0x5000u, c.termProperty & 0xff000);
    EXPECT_EQ("", c.hiragana);
  }
}

}  // namespace

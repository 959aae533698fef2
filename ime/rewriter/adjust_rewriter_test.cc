/*
 * Checks both adjust rewriters on small hand-made lists, comparing the words, costs and hiragana
 * that remain. The exact-reading tests share a suite that initializes the kana conversion, which
 * that rewriter calls for candidates without hiragana. The corrector tests need no such setup and
 * build their lists with Corrected and Plain, whose candidates differ in the key-corrected bit.
 */
#include "ime/rewriter/adjust_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/kernel/candidate_test_engine.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

class AdjustExactRewriterTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the conversion is ready when Rewriter calls
  // it.
  static void SetUpTestSuite() { ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize()); }
};

TEST_F(AdjustExactRewriterTest, FavoursExactReadingsAndSortsByCost) {
  struct Case {
    // An empty hiragana makes Rewriter derive it from reading. expected is the cost afterwards.
    std::string reading, hiragana;
    unsigned cost, expected;
  } const cases[] = {
      {"kaki", "", 1500, 0},        // hiragana from the reading, equal: to 0
      {"kaki", "", 2500, 500},
      {"kaki", "", 2000, 0},
      {"kakit", "", 2500, 2500},    // not the kana form
      {"", "かき", 3000, 1000},     // a given hiragana is used as it is
      {"kaki", "かきく", 2600, 2600},  // a given hiragana is not recomputed
  };
  for (const Case& c : cases) {
    InputParams input;
    input.kana = "かき";
    CandidateParams params;
    // The arguments of Cand after the word are property, cost, term property and reading.
    CandidateWord w = Cand("w", 1, c.cost, 0, c.reading);
    w.hiragana = c.hiragana;
    params.mainList = {w};
    EXPECT_EQ(0, AdjustExactRewriter::Rewriter(&input, &params));
    ASSERT_EQ(1u, params.mainList.size());
    EXPECT_EQ(c.expected, params.mainList[0].cost) << c.reading << " " << c.cost;
  }
}

TEST_F(AdjustExactRewriterTest, StoresTheConvertedHiraganaAndReorders) {
  InputParams input;
  input.kana = "かき";
  CandidateParams params;
  // The costs become 1000, 0, 2000 and 900 in this order: 3000 loses 2000, 1500 stops at 0, and
  // the other two get no bonus. Sorting then gives 0, 900, 1000, 2000.
  params.mainList = {Cand("柿", 1, 3000, 0, "kaki"), Cand("牡蠣", 1, 1500, 0, "kaki"),
                     Cand("書き", 1, 2000, 0, "kakix"), Cand("", 1, 900, 0, "")};
  AdjustExactRewriter::Rewriter(&input, &params);
  EXPECT_EQ((std::vector<std::string>{"牡蠣", "", "柿", "書き"}), Words(params.mainList));
  EXPECT_EQ("かき", params.mainList[0].hiragana);
  EXPECT_EQ(0u, params.mainList[0].cost);
  EXPECT_EQ(1000u, params.mainList[2].cost);
  // An empty reading gives no hiragana and is never favoured, even against
  // an empty kana form.
  EXPECT_EQ("", params.mainList[1].hiragana);
  InputParams empty;
  CandidateParams one;
  one.mainList = {Cand("x", 1, 700, 0, "")};
  AdjustExactRewriter::Rewriter(&empty, &one);
  EXPECT_EQ(700u, one.mainList[0].cost);
}

// Long lists with many equal costs and readings that change now and then
// come out as sorting the records by cost leaves them, each candidate
// favoured by its own reading.
TEST_F(AdjustExactRewriterTest, OrdersLongListsWithTiesAsSortingTheRecords) {
  InputParams input;
  input.kana = "かき";
  for (unsigned seed : {1u, 7u, 40u}) {
    CandidateParams params;
    for (unsigned i = 0; i < 70; ++i) {
      // Five cost levels from 2000 to 2400 over 70 candidates give many ties. The lowest equals
      // the bonus, so the plain subtraction below cannot wrap.
      const unsigned cost = 2000 + ((i * seed + i / 3) % 5) * 100;
      // The reading changes in blocks: 0 to 3 are "kakix", 4 to 11 "kaki", 12 to 15 "kakix" again.
      // A kana kept too long from the previous reading would show up at these borders.
      const char* reading = (i / 4) % 3 == 0 ? "kakix" : "kaki";
      params.mainList.push_back(Cand("w" + std::to_string(i), 1, cost, 0, reading));
    }
    std::vector<CandidateWord> expected = params.mainList;
    for (CandidateWord& c : expected) {
      if (c.reading == "kaki") {
        c.hiragana = "かき";
        c.cost -= AdjustExactRewriter::kExactBonus;
      } else {
        // The letter without a kana stays in the converted text, so the hiragana is filled in but
        // differs from the typed kana and earns no bonus.
        c.hiragana = "かきx";
      }
    }
    // std::sort promises no order among equal costs. The expected list therefore starts in the
    // same order and with the same adjusted costs as the rewriter's list, so that ties can be
    // compared too.
    std::sort(expected.begin(), expected.end(), CandidateCompare());
    AdjustExactRewriter::Rewriter(&input, &params);
    EXPECT_EQ(Words(expected), Words(params.mainList)) << seed;
    ASSERT_EQ(expected.size(), params.mainList.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(expected[i].cost, params.mainList[i].cost) << i;
      EXPECT_EQ(expected[i].hiragana, params.mainList[i].hiragana) << i;
    }
  }
}

// Must include the bit that rewriter_property::kKeyCorrected tests, or the rewriter would take the
// candidates of Corrected for plain ones.
const unsigned kCorrected = 0x400000;

CandidateWord Corrected(const std::string& word, unsigned cost, unsigned short rid = 0) {
  CandidateWord c = Cand(word, 0x10002, cost, kCorrected | 0x1000);
  c.rid = rid;
  return c;
}

// property is open to the caller because the source of the first candidate matters: the manual
// case passes 0x80001.
CandidateWord Plain(const std::string& word, unsigned cost, unsigned short rid = 0,
                    unsigned property = 0x10002) {
  CandidateWord c = Cand(word, property, cost, 0x1000);
  c.rid = rid;
  return c;
}

// A first cost of 5000 sets the limit to 8000, which is exclusive: 7999 stays and 8000 goes. A
// first cost of 16000 would give 19000 but is capped, so 17000 goes as well. In the visited case
// the limit is 4000: B fails on cost, and C, at 1000, fails only because it is third. In the last
// ろ case no uncorrected word triggers the ending rule, so rid 390 is accepted, and the second
// corrected word goes because one is already kept.
TEST(AdjustCorrectorRewriterTest, KeepsAtMostOneCheapCorrectedWordNearTheTop) {
  struct Case {
    const char* name;
    std::vector<CandidateWord> list;
    std::vector<std::string> kept;
  } const cases[] = {
      {"first corrected stays, second goes",
       {Corrected("A", 5000), Corrected("B", 5100), Plain("c", 6000)},
       {"A", "c"}},
      {"second place, within the limit",
       {Plain("a", 5000), Corrected("B", 7999), Plain("c", 9000)},
       {"a", "B", "c"}},
      {"at the limit is removed",
       {Plain("a", 5000), Corrected("B", 8000)},
       {"a"}},
      {"third place is removed even when cheap",
       {Plain("a", 5000), Plain("b", 5000), Corrected("C", 100)},
       {"a", "b"}},
      {"removed ones count as visited",
       {Plain("a", 1000), Corrected("B", 9000), Corrected("C", 1000)},
       {"a"}},
      {"limit capped at 17000",
       {Plain("a", 16000), Corrected("B", 17000)},
       {"a"}},
      {"cost near the top of the range does not wrap the limit",
       {Plain("a", 0xFFFFFFF0u), Corrected("B", 16999)},
       {"a", "B"}},
      {"manual first: every corrected word goes",
       {Plain("m", 100, 0, 0x80001), Corrected("B", 200)},
       {"m"}},
      {"an uncorrected ろ word with rid 99: the corrected word must end in る",
       {Corrected("見ろ", 100), Plain("寝ろ", 200, 99)},
       {"寝ろ"}},
      {"... and an る word with another rid stays",
       {Corrected("見る", 100, 50), Plain("見ろ", 200, 99)},
       {"見る", "見ろ"}},
      {"... but not with rid 390 or 96",
       {Corrected("見る", 100, 390), Corrected("来る", 100, 96), Plain("見ろ", 200, 99)},
       {"見ろ"}},
      {"a corrected ろ word does not count for the rule",
       {Corrected("見る", 100, 390), Corrected("見ろ", 100, 99)},
       {"見る"}},
      {"no corrected word: nothing changes",
       {Plain("a", 1), Plain("b", 99999)},
       {"a", "b"}},
      {"empty list", {}, {}},
  };
  for (const Case& c : cases) {
    InputParams input;
    CandidateParams params;
    // A copy, since Rewriter moves candidates out of the list it is given while the table is
    // const.
    params.mainList = c.list;
    EXPECT_EQ(0, AdjustCorrectorRewriter::Rewriter(&input, &params)) << c.name;
    EXPECT_EQ(c.kept, Words(params.mainList)) << c.name;
  }
}

}  // namespace

// ConvertBunsetsu over dictionary and cost doubles: the given segment comes
// first, then the alternatives that keep its shape.
#include "ime/converter/segment_converter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ime/converter/converter_test_util.h"
#include "ime/converter/lattice.h"

namespace {

using converter_test::Entry;
using converter_test::MakeWord;
using converter_test::ScopedCostModel;

const unsigned short kNoun = 550;
const unsigned short kParticle = 119;  // in the suffix ranges
const unsigned short kVerb = 246;
const unsigned short kNumeral = 484;
const unsigned short kCounter = 510;   // in the suffix ranges
const unsigned short kAdjective = 300;
const unsigned short kAdjectiveEnd = 301;

struct GivenWord {
  std::string surface;
  std::string reading;
  unsigned short lid;
  unsigned short rid;
  int segment = 1;
};

// A path of the given words between new "BOS" and "EOS" words.
Lattice MakePath(const std::vector<GivenWord>& words) {
  // Keeps segmentIndexes parallel to words: 0 for "BOS", each word's own number, then the last
  // number plus one, so 川|が in segment 1 gives {0, 1, 1, 2}. The words carry cost 0, so costs seen
  // in the results come from converting the reading again.
  Lattice l;
  l.words.push_back(MakeWord("BOS", "BOS", 0, 0, 0));
  l.segmentIndexes.push_back(0);
  int last = 0;
  for (const GivenWord& g : words) {
    l.words.push_back(MakeWord(g.surface, g.reading, g.lid, g.rid, 0));
    l.segmentIndexes.push_back(g.segment);
    last = g.segment;
  }
  l.words.push_back(MakeWord("EOS", "EOS", 0, 0, 0));
  l.segmentIndexes.push_back(last + 1);
  l.wordCount = static_cast<uint32_t>(l.words.size());
  return l;
}

struct Listed {
  std::vector<std::string> surfaces;
  std::vector<Lattice> paths;
  std::vector<int> costs;
};

class ConvertBunsetsuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Inside the fixed segment every neighbouring pair must join.
    model_.segmenter.boundary = [](int, int) { return false; };
    // WordSplitMap is global and gains entries when an alternative is listed, so it is emptied on
    // both sides of a test to keep one test's words out of the next.
    WordSplitMap.clear();
  }
  void TearDown() override { WordSplitMap.clear(); }

  Listed Run(const std::vector<GivenWord>& given, unsigned s = 1) {
    Listed out;
    // The stale entries show that the lists are emptied rather than appended to; the size checks
    // then tie all three lists together.
    out.surfaces = {"stale"};
    out.costs = {-1};
    ConvertBunsetsu(MakePath(given), s, out.surfaces, out.paths, out.costs);
    EXPECT_EQ(out.surfaces.size(), out.paths.size());
    EXPECT_EQ(out.surfaces.size(), out.costs.size());
    return out;
  }

  ScopedCostModel model_;
};

struct FilterCase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<GivenWord> given;
  std::vector<std::string> expected;
  std::map<std::pair<unsigned short, unsigned short>, uint16_t> connections = {};
  std::function<bool(int, int)> merge = nullptr;
};

// The rows differ in which filter drops a candidate. In the first, 川|蛾 costs 8000, well inside the
// window that ends at 4200 + 11000, and goes because 蛾 differs from the tail が. 党|京|へ goes for
// having three words against two, and 書く|事 stays only because 事 is on the whitelist.
TEST_F(ConvertBunsetsuTest, KeepsOnlyCandidatesOfTheSegmentsShape) {
  const std::vector<Entry> kawa = {{"かわ", "川", kNoun, kNoun, 3000},
                                   {"かわ", "皮", kNoun, kNoun, 4500},
                                   {"が", "が", kParticle, kParticle, 1200},
                                   {"が", "蛾", kNoun, kNoun, 5000}};
  // 三|本 has two words against the one of ３本, so it is listed only as a free form. When 本 is a noun
  // that exemption is gone; with no alternative listed yet and an own cost of 0 there is no cost
  // window, and さんぼん gets in.
  const std::vector<Entry> sanbon_counter = {{"さん", "三", kNumeral, kNumeral, 3000},
                                             {"ぼん", "本", kCounter, kCounter, 3200}};
  const std::vector<Entry> sanbon_noun = {{"さん", "三", kNumeral, kNumeral, 3000},
                                          {"ぼん", "本", kNoun, kNoun, 3200}};
  const std::vector<Entry> taka = {{"たか", "高", kAdjective, kAdjective, 3000},
                                   {"たか", "鷹", kNoun, kNoun, 3500},
                                   {"い", "い", kAdjectiveEnd, kAdjectiveEnd, 1000},
                                   {"い", "胃", kNoun, kNoun, 3000}};
  const std::vector<GivenWord> taka_i = {{"高", "たか", kAdjective, kAdjective},
                                         {"い", "い", kAdjectiveEnd, kAdjectiveEnd}};
  // Under this rule 高|い is one basic word while 鷹|い is two, so only the given form remains. The
  // row that merges every pair puts the candidates level, and it would also push a functional tail
  // onto the end sentinel, so no tail is compared.
  const auto adjective_merge = [](int rid, int lid) {
    return rid == kAdjective && lid == kAdjectiveEnd;
  };
  const FilterCase cases[] = {
      {"own form first, its duplicate and the dearer particle dropped", kawa,
       {{"川", "かわ", kNoun, kNoun}, {"が", "が", kParticle, kParticle}},
       {"川が", "皮が"}},
      {"a split noun has more words",
       {{"とうきょう", "東京", kNoun, kNoun, 3000},
        {"とう", "党", kNoun, kNoun, 2000},
        {"きょう", "京", kNoun, kNoun, 2000},
        {"へ", "へ", kParticle, kParticle, 1600}},
       {{"東京", "とうきょう", kNoun, kNoun}, {"へ", "へ", kParticle, kParticle}},
       {"東京へ"}},
      {"a number with its counter is a free form", sanbon_counter,
       {{"３本", "さんぼん", kNoun, kNoun}},
       {"３本", "三本"}},
      {"a number with a noun is split, then the unknown word is listed", sanbon_noun,
       {{"３本", "さんぼん", kNoun, kNoun}},
       {"３本", "さんぼん"}},
      {"hiragana function words that connect well are a free form", kawa,
       {{"河が", "かわが", kNoun, kNoun}},
       {"河が", "川が", "皮が"}},
      {"hiragana function words that connect badly are split", kawa,
       {{"河が", "かわが", kNoun, kNoun}},
       {"河が", "かわが"},
       {{{kNoun, kParticle}, 9000}}},
      {"a whitelisted functional word may replace the tail",
       {{"かく", "書く", kVerb, kVerb, 3000},
        {"こと", "こと", kParticle, kParticle, 1500},
        {"こと", "事", kNoun, kNoun, 3000}},
       {{"書く", "かく", kVerb, kVerb}, {"こと", "こと", kParticle, kParticle}},
       {"書くこと", "書く事"}},
      {"more basic words than the segment", taka, taka_i, {"高い"}, {}, adjective_merge},
      {"as many basic words as the segment", taka, taka_i, {"高い", "鷹い", "高胃", "鷹胃"}, {},
       [](int, int) { return true; }},
      {"the second segment of a path", kawa,
       {{"今日", "きょう", kNoun, kNoun, 1},
        {"川", "かわ", kNoun, kNoun, 2},
        {"が", "が", kParticle, kParticle, 2}},
       {"川が", "皮が"}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    model_.dictionary.entries = c.entries;
    // Each row sets the connections and the merge rule again, so the 9000 of one row, above the
    // free form limit of 8000, does not reach the next.
    model_.connector.costs = c.connections;
    model_.segmenter.merge = c.merge;
    const unsigned segment = c.given.back().segment;
    Listed out = Run(c.given, static_cast<unsigned>(segment));
    EXPECT_EQ(out.surfaces, c.expected);
  }
}

TEST_F(ConvertBunsetsuTest, FirstEntryIsTheGivenSegmentWithItsOwnCost) {
  model_.dictionary.entries = {{"かわ", "川", kNoun, kNoun, 3000},
                               {"かわ", "皮", kNoun, kNoun, 4500},
                               {"が", "が", kParticle, kParticle, 1200}};
  Listed out = Run({{"川", "かわ", kNoun, kNoun}, {"が", "が", kParticle, kParticle}});
  // Asserted rather than expected because the lines below index both paths.
  ASSERT_EQ(out.surfaces.size(), 2u);
  // 3000 + 1200 for 川|が and 4500 + 1200 for 皮|が; the first is the cost of the candidate whose
  // words equal the given ones.
  EXPECT_EQ(out.costs, (std::vector<int>{4200, 5700}));
  // The given segment as a path of its own: "BOS", its words, "EOS".
  const Lattice& own = out.paths[0];
  ASSERT_EQ(own.words.size(), 4u);
  EXPECT_EQ(own.words[1]->surface, "川");
  EXPECT_EQ(own.segmentIndexes, (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(out.paths[1].GetWord(), "皮が");
  // The listed alternative's basic words are recorded.
  ASSERT_EQ(WordSplitMap.count("皮が"), 1u);
  EXPECT_EQ(WordSplitMap["皮が"].surfaceEnds, (std::vector<int>{1, 2}));
}

TEST_F(ConvertBunsetsuTest, CostWindowFollowsTheFirstListedCandidate) {
  // The given word is not in the dictionary: own cost 0, so only the first
  // listed candidate sets the window.
  model_.dictionary.entries = {{"あ", "唖", kNoun, kNoun, 20000},
                               {"あ", "吾", kNoun, kNoun, 30000},
                               {"あ", "娃", kNoun, kNoun, 31000}};
  Listed out = Run({{"阿", "あ", kNoun, kNoun}});
  // 唖 sets the reference at 20000, so the window ends at 31000: 吾 at 30000 stays and 娃, exactly on
  // the edge, goes.
  EXPECT_EQ(out.surfaces, (std::vector<std::string>{"阿", "唖", "吾"}));
  EXPECT_EQ(out.costs, (std::vector<int>{0, 20000, 30000}));
}

TEST_F(ConvertBunsetsuTest, CostWindowFollowsTheOwnCost) {
  model_.dictionary.entries = {{"あ", "阿", kNoun, kNoun, 10000},
                               {"あ", "唖", kNoun, kNoun, 20000},
                               {"あ", "吾", kNoun, kNoun, 21000}};
  Listed out = Run({{"阿", "あ", kNoun, kNoun}});
  // The own cost of 10000 puts the edge at 21000 and drops 吾. The reference from 唖 would have let
  // in anything below 31000, so this drop comes from the own cost alone.
  EXPECT_EQ(out.surfaces, (std::vector<std::string>{"阿", "唖"}));
  EXPECT_EQ(out.costs, (std::vector<int>{10000, 20000}));
}

TEST_F(ConvertBunsetsuTest, SameSurfaceCopiesTheNumberIdsIntoTheFirstEntry) {
  model_.dictionary.entries = {{"さん", "3", kNumeral, kNumeral, 3000},
                               {"ぼん", "本", kCounter, kCounter, 3200}};
  Listed out = Run({{"3本", "さんぼん", kNoun, kNoun}});
  // 3|本 spells the given word: not listed again, but its ids move over.
  EXPECT_EQ(out.surfaces, (std::vector<std::string>{"3本", "さんぼん"}));
  const Lattice& own = out.paths[0];
  ASSERT_EQ(own.words.size(), 3u);
  // The single given word takes the left id of the first candidate word and the right id of the
  // last.
  EXPECT_EQ(own.words[1]->lid, kNumeral);
  EXPECT_EQ(own.words[1]->rid, kCounter);
  EXPECT_EQ(own.rewrittenFlag & 1, 1);
  EXPECT_EQ(own.filterFlags, 0);
}

TEST_F(ConvertBunsetsuTest, SegmentThatDoesNotOccurListsOnlyItsEmptySelf) {
  model_.dictionary.entries = {{"かわ", "川", kNoun, kNoun, 3000}};
  // A path with one segment has no segment 5, so the reading is empty, nothing is converted and
  // candidates left by earlier tests are cleared. The given part still has its two sentinels,
  // which gets it past the early return.
  Listed out = Run({{"川", "かわ", kNoun, kNoun}}, 5);
  EXPECT_EQ(out.surfaces, (std::vector<std::string>{""}));
  EXPECT_EQ(out.costs, (std::vector<int>{0}));
}

}  // namespace

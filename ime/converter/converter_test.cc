/*
 * Checks the converter against a few made-up dictionary entries and costs, small enough to add up
 * each expected path cost by hand. The fixture's model_ installs the fake cost components; a test
 * fills in entries and costs and then converts, either through the free functions or through the
 * two IConvert forms. Many cases turn on IConvert's two searches: a first run that charges the
 * connections to BOS and EOS, and a rerun over the same lattice that drops them and adds a
 * one-gram cost. Convert leaves its lattice in shared state for ConvertReuseGraph, so those two
 * must be called in that order.
 */
#include "ime/converter/converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/converter_test_util.h"
#include "ime/converter/lattice_map.h"

namespace {

using converter_test::Entry;
using converter_test::MakeWord;
using converter_test::ScopedCostModel;

// BOS and EOS are part of the list, unlike the text from GetWord, which holds the words between
// them.
std::vector<std::string> Surfaces(const Lattice& l) {
  std::vector<std::string> out;
  for (const Word* w : l.words) out.push_back(w->surface);
  return out;
}

// The outputs of the string-list IConvert.
struct ListResult {
  // IConvert's return value, which is the size of surfaces after the call and not the number of
  // words added.
  int count = 0;
  std::vector<std::string> surfaces;
  unsigned cost = 0;
  std::vector<std::string> descriptions;
  std::vector<int> readingLengths;
  std::vector<int> ends;
  std::vector<int> ends2;
  bool contextFlag = false;
  std::vector<SubDictWord> subDictWords;
  unsigned short rid = 0;
};

// Passes a real object for each output, sub-dictionary words included. The history is a copy, as
// IConvert takes it by non-const pointer.
ListResult ConvertList(const std::string& reading, HistoryInfoString history = HistoryInfoString(),
                       std::vector<int> positions = {}, std::vector<int> flags = {},
                       bool single = false) {
  ListResult r;
  r.count = Converter::GetInstance()->IConvert(
      reading.c_str(), &history, &r.surfaces, &r.cost, &r.descriptions, &r.readingLengths,
      &r.ends, &r.ends2, &r.contextFlag, positions, flags, &r.subDictWords, &r.rid, single);
  return r;
}

// Owns the records that IConvert allocates. The destructor frees them even when a failed ASSERT
// leaves the test early.
struct Records {
  std::vector<ConverterParams*> list;
  ~Records() {
    for (ConverterParams* p : list) delete p;
  }
};

// model_ is a member, so each test starts with empty entries and cost tables and with the shell
// switches that the fake model sets to 0.
class ConverterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kanavoassist::KanavoAssistInitialize(); }

  // 蚊/木 (two segments) is cheapest with BOS and EOS costs; 柿 (one
  // segment) without them.
  void UseTwoWayReading() {
    model_.dictionary.entries = {
        {"か", "蚊", 146, 146, 100},
        {"き", "木", 147, 147, 100},
        {"かき", "柿", 148, 148, 1000},
    };
    // A key is (rid of the left word, lid of the right one), and 0 stands for BOS or EOS. With the
    // end costs 蚊木 is 30 + 100 + 100 + 20 = 250 and 柿 is 500 + 1000 = 1500. Without them and with
    // the one-gram value, 蚊木 is 5 + 100 + 100 = 205 and 柿 is 1000, so 蚊木 is the cheaper path in
    // both searches.
    model_.connector.costs[{0, 146}] = 30;
    model_.connector.costs[{147, 0}] = 20;
    model_.connector.costs[{0, 148}] = 500;
    model_.onegram.values[146] = 5;
  }

  ScopedCostModel model_;
};

TEST_F(ConverterTest, InstanceIsCreatedOnceAndFreed) {
  Converter* a = Converter::GetInstance();
  EXPECT_EQ(Converter::GetInstance(), a);
  Converter::FreeInstance();
  // Only non-null is checked: the new object may well get the address of the freed one, so
  // comparing it with a would prove nothing.
  EXPECT_NE(Converter::GetInstance(), nullptr);
}

TEST_F(ConverterTest, ExtractOrdersWordsAndNumbersSegments) {
  // Boundaries everywhere except 10 -> 20.
  model_.segmenter.boundary = [](int rid, int lid) { return !(rid == 10 && lid == 20); };
  Word* start = MakeWord("", "", 0, 0, 0);
  Word* bos = MakeWord("BOS", "BOS", 0, 0, 0);
  Word* a = MakeWord("a", "aa", 5, 10, 0);
  Word* b = MakeWord("b", "bb", 20, 30, 0);
  Word* c = MakeWord("c", "cc", 40, 50, 0);
  Word* eos = MakeWord("EOS", "EOS", 0, 0, 0);
  Word* end = MakeWord("", "", 0, 0, 0);
  // Paths come end node first, with an unnamed node outside BOS and EOS at either end. Extract
  // turns the order round and leaves those two out.
  const std::vector<Word*> path = {end, eos, c, b, a, bos, start};

  struct Case {
    const char* name;
    std::vector<int> ends;
    std::vector<int> flags;
    std::vector<int> segments;
  };
  // Each reading is two bytes, so a, b and c end at 2, 4 and 6. A constraint's end splits even
  // where the segmenter joins: {2} parts a from b. Flag 1 joins all words of its stretch, so {2,
  // 6} with {0, 1} puts b and c into segment 2. Flag 0, and the rest after the last constraint,
  // follow the segmenter.
  const std::vector<Case> cases = {
      {"segmenter only", {}, {}, {0, 1, 1, 2, 3}},
      {"one fixed segment over all", {6}, {1}, {0, 1, 1, 1, 2}},
      {"fixed first word", {2}, {1}, {0, 1, 2, 3, 4}},
      {"fixed segment joins b and c", {2, 6}, {0, 1}, {0, 1, 2, 2, 3}},
      {"free stretch keeps the segmenter's split", {4}, {0}, {0, 1, 1, 2, 3}},
  };
  for (const Case& t : cases) {
    Lattice l;
    Extract(path, 42.5, static_cast<int>(t.ends.size()), t.ends.data(), t.flags.data(), l, true);
    EXPECT_EQ(Surfaces(l), (std::vector<std::string>{"BOS", "a", "b", "c", "EOS"})) << t.name;
    EXPECT_EQ(l.segmentIndexes, t.segments) << t.name;
    EXPECT_EQ(l.cost, 42.5);
    EXPECT_EQ(l.wordCount, 5u);
    // The count comes from the segmenter alone and is the same for each set of constraints. BOS|a
    // is a boundary by the rule too but isn't counted.
    EXPECT_EQ(l.segmentCount, 2u) << t.name;  // boundaries b|c and c|EOS
  }
}

TEST_F(ConverterTest, ExtractExpandsCompoundsAndDropsContextWords) {
  Word* start = MakeWord("", "", 0, 0, 0);
  Word* bos = MakeWord("BOS", "BOS", 0, 0, 0);
  // An empty surface and reading mark a word that is there only for its context: Extract drops it
  // from the list and sets contextFlag.
  Word* context = MakeWord("", "", 0, 9, 0);
  Word* compound = MakeWord("食べた", "たべた", 10, 20, 0);
  // The length lists have one entry less than partCount, as the last part takes what is left. Six
  // of the nine bytes give 食べ with たべ, and the remaining three give た.
  compound->partCount = 2;
  compound->partIds = {10, 20};
  compound->partReadingLengths = {6};
  compound->partSurfaceLengths = {6};
  Word* eos = MakeWord("EOS", "EOS", 0, 0, 0);
  Word* end = MakeWord("", "", 0, 0, 0);
  // The parts carry ids 10 and 20, and with no boundary between those both land in segment 1.
  model_.segmenter.boundary = [](int rid, int lid) { return !(rid == 10 && lid == 20); };

  Lattice l;
  Extract({end, eos, compound, context, bos, start}, 1, 0, nullptr, nullptr, l, true);
  EXPECT_EQ(Surfaces(l), (std::vector<std::string>{"BOS", "食べ", "た", "EOS"}));
  EXPECT_EQ(l.segmentIndexes, (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(l.contextFlag, 1);
  EXPECT_EQ(l.wordCount, 4u);

  Lattice kept;
  Extract({end, eos, compound, bos, start}, 1, 0, nullptr, nullptr, kept, false);
  EXPECT_EQ(Surfaces(kept), (std::vector<std::string>{"BOS", "食べた", "EOS"}));
  EXPECT_EQ(kept.contextFlag, 0);
}

TEST_F(ConverterTest, ConvertFindsTheKBestSentences) {
  UseTwoWayReading();
  std::vector<Lattice> out;
  // With m at 0 the constraint arrays aren't used, so one dummy array serves for both.
  const int ends[] = {0};
  Convert("かき", HistoryInfoString(), 0, ends, ends, out, 512, 5, true, true, false);
  // k is 5, but the lattice has only two paths; asking for more than exist isn't an error.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].GetWord(), "蚊木");
  EXPECT_EQ(out[0].cost, 30 + 100 + 100 + 20);
  EXPECT_EQ(out[1].GetWord(), "柿");
  EXPECT_EQ(out[1].cost, 500 + 1000);

  // out still holds the two sentences from above, so an empty result shows that it is cleared even
  // when no path is asked for.
  Convert("かき", HistoryInfoString(), 0, ends, ends, out, 512, 0, true, true, false);
  EXPECT_TRUE(out.empty());
  // No entry covers く, so no path reaches the end and nothing comes back.
  Convert("かく", HistoryInfoString(), 0, ends, ends, out, 512, 5, true, true, false);
  EXPECT_TRUE(out.empty());

  // One fixed segment over the whole reading: every path is one segment.
  const int whole[] = {6};
  const int fixed[] = {1};
  Convert("かき", HistoryInfoString(), 1, whole, fixed, out, 512, 5, true, true, false);
  // 蚊/木 crosses a boundary inside the segment; the out-of-vocabulary word
  // covers it.
  ASSERT_EQ(out.size(), 2u);
  for (const Lattice& l : out) EXPECT_TRUE(IsSingleSegmentPath(l)) << l.GetWord();
}

TEST_F(ConverterTest, ConvertReuseGraphSearchesTheHeldLatticeWithoutEndCosts) {
  UseTwoWayReading();
  std::vector<Lattice> out;
  // Drops a lattice that may still be held, so that the next call finds none.
  ReleaseConverterGraph();
  ConvertReuseGraph(0, nullptr, nullptr, out, 5, true);
  EXPECT_TRUE(out.empty());  // nothing held

  Convert("かき", HistoryInfoString(), 0, nullptr, nullptr, out, 512, 5, true, true, false);
  ConvertReuseGraph(0, nullptr, nullptr, out, 5, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].GetWord(), "蚊木");
  EXPECT_EQ(out[0].cost, 5 + 100 + 100);  // the one-gram value of 蚊
  EXPECT_EQ(out[1].GetWord(), "柿");
  // Just the word's own cost: the 500 from BOS is gone, and id 148 has no one-gram value.
  EXPECT_EQ(out[1].cost, 1000);
}

TEST_F(ConverterTest, OneSegmentRerunReplacesTheResult) {
  UseTwoWayReading();
  // 蚊木 is cheaper even in the rerun, 205 against 1000, yet with enhancedMode at 0 the string-list
  // form takes the one-segment 柿.
  ListResult r = ConvertList("かき");
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.surfaces, (std::vector<std::string>{"柿"}));
  EXPECT_EQ(r.cost, 1000u);  // the rerun's cost, not adjusted
  EXPECT_EQ(r.ends, (std::vector<int>{0, -1}));
  EXPECT_EQ(r.ends2, (std::vector<int>{0, -1}));
  EXPECT_EQ(r.readingLengths, (std::vector<int>{2}));
  EXPECT_EQ(r.rid, 148);
  EXPECT_FALSE(r.contextFlag);
  // The lattice is released afterwards.
  EXPECT_EQ(GetConverterLatticeMap().size(), 0u);
}

TEST_F(ConverterTest, EnhancedModeKeepsTheRerunOrder) {
  UseTwoWayReading();
  // Entries and costs are those of the test above; this switch alone turns the result from 柿 to
  // 蚊/木.
  g_kanavo_shell_properties.enhancedMode = 1;
  ListResult r = ConvertList("かき");
  EXPECT_EQ(r.surfaces, (std::vector<std::string>{"蚊", "木"}));
  EXPECT_EQ(r.ends, (std::vector<int>{0, 1, -1}));
  // First-run cost minus both end connections plus the one-gram value.
  EXPECT_EQ(r.cost, 250u - 30u - 20u + 5u);
  EXPECT_EQ(r.rid, 147);
}

TEST_F(ConverterTest, SingleSegmentRequestTakesTheFirstOneSegmentPath) {
  UseTwoWayReading();
  // With this connection at 0 and no one-gram value for 148, 柿 costs 5000 with or without the end
  // costs, while 蚊木 stays at 250 and 205.
  model_.connector.costs[{0, 148}] = 0;
  model_.dictionary.entries[2].cost = 5000;  // 柿 loses the rerun too
  g_kanavo_shell_properties.enhancedMode = 1;
  ListResult best = ConvertList("かき");
  EXPECT_EQ(best.surfaces, (std::vector<std::string>{"蚊", "木"}));
  ListResult single = ConvertList("かき", HistoryInfoString(), {}, {}, true);
  EXPECT_EQ(single.surfaces, (std::vector<std::string>{"柿"}));
  EXPECT_EQ(single.cost, 5000u);

  // Removes 柿, the last entry. A request for one segment then yields nothing rather than falling
  // back to 蚊木.
  model_.dictionary.entries.pop_back();  // no one-segment path at all
  ListResult none = ConvertList("かき", HistoryInfoString(), {}, {}, true);
  EXPECT_EQ(none.count, 0);
  EXPECT_TRUE(none.surfaces.empty());
  EXPECT_TRUE(none.ends.empty());
}

// The committed 蚊 and the input き together match the entry かき, and only the uncommitted part 木 is
// returned. Its first-run cost is 100 + 20 = 120, well below 気 at 1000.
TEST_F(ConverterTest, HistoryContextPathKeepsTheFirstRunWithoutTheBosCost) {
  model_.dictionary.entries = {
      {"かき", "蚊木", 148, 148, 100},
      {"き", "気", 146, 146, 1000},
  };
  model_.connector.costs[{148, 0}] = 20;
  // Large enough to show up if it were added to the result or taken off it. The expected cost is
  // 120 - 20 + 7 = 107: only the EOS connection is removed, since this path starts from the
  // context and not from BOS.
  model_.connector.costs[{0, 148}] = 300;
  model_.onegram.values[148] = 7;
  HistoryInfoString history;
  history.readings = {"ka"};
  history.texts = {"蚊"};
  ListResult r = ConvertList("き", history);
  EXPECT_EQ(r.surfaces, (std::vector<std::string>{"木"}));
  EXPECT_TRUE(r.contextFlag);
  EXPECT_EQ(r.cost, 100u + 20u - 20u + 7u);
}

TEST_F(ConverterTest, SubDictionaryWordsNameTheirSegment) {
  // The trailing 7 is the subDictId. The other two entries keep the default -1 and aren't
  // reported.
  model_.dictionary.entries = {
      {"あ", "亜", 146, 146, 100}, {"い", "伊", 146, 146, 100},
      {"う", "宇", 146, 146, 100, {}, {}, {}, 7}};
  ListResult r = ConvertList("あいう");
  ASSERT_EQ(r.surfaces, (std::vector<std::string>{"亜", "伊", "宇"}));
  EXPECT_EQ(r.ends, (std::vector<int>{0, 1, 2, -1}));
  ASSERT_EQ(r.subDictWords.size(), 1u);
  EXPECT_EQ(r.subDictWords[0].surface, "宇");
  EXPECT_EQ(r.subDictWords[0].subDictId, 7);
  // The segment index counts from 0, so 宇 in the third segment has 2.
  EXPECT_EQ(r.subDictWords[0].value, 2);
}

TEST_F(ConverterTest, OutputsAreAppendedToWhatTheListsHold) {
  model_.dictionary.entries = {{"あ", "亜", 146, 146, 100}};
  ListResult r;
  r.surfaces = {"old"};
  r.descriptions = {"old"};
  HistoryInfoString history;
  r.count = Converter::GetInstance()->IConvert("あ", &history, &r.surfaces, &r.cost,
                                               &r.descriptions, &r.readingLengths, &r.ends,
                                               &r.ends2, &r.contextFlag, {}, {}, nullptr, &r.rid,
                                               false);
  // One old entry plus one new word: the return value counts both.
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.surfaces, (std::vector<std::string>{"old", "亜"}));
}

TEST_F(ConverterTest, MissingArgumentsAndBadConstraintsGiveNothing) {
  model_.dictionary.entries = {{"あ", "亜", 146, 146, 100}};
  HistoryInfoString history;
  std::vector<std::string> surfaces;
  std::vector<std::string> descriptions;
  std::vector<int> lengths, ends, ends2;
  unsigned cost = 0;
  bool context = false;
  unsigned short rid = 0;
  Converter* c = Converter::GetInstance();
  // Each refused call below spoils one thing only, so a wrong result points to a single check.
  EXPECT_EQ(c->IConvert(nullptr, &history, &surfaces, &cost, &descriptions, &lengths, &ends,
                        &ends2, &context, {}, {}, nullptr, &rid, false),
            0);
  EXPECT_EQ(c->IConvert("あ", nullptr, &surfaces, &cost, &descriptions, &lengths, &ends, &ends2,
                        &context, {}, {}, nullptr, &rid, false),
            0);
  EXPECT_EQ(c->IConvert("あ", &history, &surfaces, &cost, nullptr, &lengths, &ends, &ends2,
                        &context, {}, {}, nullptr, &rid, false),
            0);
  EXPECT_EQ(c->IConvert("", &history, &surfaces, &cost, &descriptions, &lengths, &ends, &ends2,
                        &context, {}, {}, nullptr, &rid, false),
            0);
  // 65 constraints, or fewer flags than positions, are refused.
  EXPECT_EQ(c->IConvert("あ", &history, &surfaces, &cost, &descriptions, &lengths, &ends, &ends2,
                        &context, std::vector<int>(65, 3), std::vector<int>(65, 0), nullptr,
                        &rid, false),
            0);
  EXPECT_EQ(c->IConvert("あ", &history, &surfaces, &cost, &descriptions, &lengths, &ends, &ends2,
                        &context, {3}, {}, nullptr, &rid, false),
            0);
  // Has to come before the accepted call further down, which does append to these lists.
  EXPECT_TRUE(surfaces.empty());
  EXPECT_TRUE(ends.empty());
  // 64 constraints still fit.
  EXPECT_EQ(c->IConvert("あ", &history, &surfaces, &cost, &descriptions, &lengths, &ends, &ends2,
                        &context, std::vector<int>(64, 3), std::vector<int>(64, 0), nullptr,
                        &rid, false),
            1);

  Records records;
  EXPECT_EQ(c->IConvert("あ", &history, nullptr, {}, {}, false, false), 0);
  EXPECT_EQ(c->IConvert("あ", &history, &records.list, std::vector<int>(65, 3),
                        std::vector<int>(65, 0), false, false),
            0);
}

TEST(PathCostTest, ConvertsWithinTheUnsignedRange) {
  // Converting a double outside the target's range to an unsigned integer is undefined in C++, so
  // a negative cost becomes 0 and 1e12 becomes the largest 32-bit value. Within the range the
  // fraction is cut off, not rounded.
  EXPECT_EQ(PathCostToUnsigned(-3.5), 0u);
  EXPECT_EQ(PathCostToUnsigned(12.9), 12u);
  EXPECT_EQ(PathCostToUnsigned(1e12), 4294967295u);
}

TEST_F(ConverterTest, RecordFormEmitsEveryPathOfASeveralSegmentFirstPath) {
  // Three words for か and two for き make six paths, costing 200, 210, 220, 230, 230 and 250. Five
  // records come back, so the dearest path is missing.
  model_.dictionary.entries = {
      {"か", "蚊", 146, 146, 100}, {"か", "課", 146, 146, 110}, {"き", "木", 147, 147, 100},
      {"き", "気", 147, 147, 120}, {"か", "化", 146, 146, 130}};
  HistoryInfoString history;
  Records records;
  EXPECT_EQ(Converter::GetInstance()->IConvert("かき", &history, &records.list, {}, {}, false,
                                               true),
            5);
  ASSERT_EQ(records.list.size(), 5u);
  const ConverterParams& first = *records.list[0];
  EXPECT_EQ(first.surfaces, (std::vector<std::string>{"蚊", "木"}));
  EXPECT_EQ(first.wordCount, 2u);
  EXPECT_EQ(first.segmentEnds, (std::vector<int>{0, 1, -1}));
  EXPECT_EQ(first.segmentEnds2, first.segmentEnds);
  EXPECT_EQ(first.readingLengths, (std::vector<int>{1, 1}));
  EXPECT_EQ(first.singleSegment, 0);
  // lid is that of the first word, 蚊, and rid that of the last, 木.
  EXPECT_EQ(first.lid, 146);
  EXPECT_EQ(first.rid, 147);
  EXPECT_EQ(first.cost, 200u);  // several segments: no adjustment
  // 0x1000 is the termProperty that the fake dictionary gives its words, and 146 is the id of 蚊.
  EXPECT_EQ(first.latticeProperty, 0x1000u + 146u);
  for (size_t i = 1; i < records.list.size(); ++i) {
    // Not strictly greater, because two of the paths tie at 230.
    EXPECT_GE(records.list[i]->cost, records.list[i - 1]->cost);
  }
}

TEST_F(ConverterTest, RecordFormWithAOneSegmentFirstPathEmitsOnlyOneSegmentPaths) {
  // First run: 柿 40 + 100 + 10 = 150, 牡蠣 40 + 150 + 10 = 200, 蚊木 500 + 10 + 10 = 520. Rerun: 蚊木
  // 20, 柿 103. The first run stands and begins with a one-segment path, so 蚊木 is left out of the
  // records.
  model_.dictionary.entries = {
      {"かき", "柿", 148, 148, 100}, {"かき", "牡蠣", 148, 148, 150},
      {"か", "蚊", 146, 146, 10},     {"き", "木", 147, 147, 10}};
  // 蚊/木 wins the search without end costs, so the first run stands.
  model_.connector.costs[{0, 146}] = 500;
  model_.connector.costs[{0, 148}] = 40;
  model_.connector.costs[{148, 0}] = 10;
  model_.onegram.values[148] = 3;
  HistoryInfoString history;
  Records with_onegram;
  ASSERT_EQ(Converter::GetInstance()->IConvert("かき", &history, &with_onegram.list, {}, {},
                                               false, true),
            2);
  EXPECT_EQ(with_onegram.list[0]->surfaces, (std::vector<std::string>{"柿"}));
  EXPECT_EQ(with_onegram.list[1]->surfaces, (std::vector<std::string>{"牡蠣"}));
  EXPECT_EQ(with_onegram.list[0]->singleSegment, 1);
  EXPECT_EQ(with_onegram.list[0]->cost, 150u - 40u - 10u + 3u);
  EXPECT_EQ(with_onegram.list[1]->cost, 200u - 40u - 10u + 3u);

  // Without one-gram scoring the first-run costs stay as they are, end connections included.
  Records plain;
  ASSERT_EQ(Converter::GetInstance()->IConvert("かき", &history, &plain.list, {}, {}, false,
                                               false),
            2);
  EXPECT_EQ(plain.list[0]->cost, 150u);
  EXPECT_EQ(plain.list[1]->cost, 200u);
}

TEST_F(ConverterTest, RecordFormRerunAddsTheEndCostsBackWithoutOneGramScoring) {
  UseTwoWayReading();
  // In the rerun 柿 now costs 150 against 205 for 蚊木. It replaces the first run, where 蚊木 led with
  // 250 against 650, and 蚊木 gets no record.
  model_.dictionary.entries[2].cost = 150;  // 柿 wins without end costs
  HistoryInfoString history;
  Records records;
  ASSERT_EQ(Converter::GetInstance()->IConvert("かき", &history, &records.list, {}, {}, false,
                                               false),
            1);
  EXPECT_EQ(records.list[0]->surfaces, (std::vector<std::string>{"柿"}));
  EXPECT_EQ(records.list[0]->cost, 150u + 500u + 0u);
  EXPECT_EQ(records.list[0]->singleSegment, 1);

  // A first run that stands emits every path of a several-segment first path.
  model_.dictionary.entries[2].cost = 1000;
  // 柿 at 1000 loses the rerun to 205, so both first-run paths come back, at 250 and 1500. The
  // string-list form picks 柿 with these same costs.
  Records kept;
  ASSERT_EQ(Converter::GetInstance()->IConvert("かき", &history, &kept.list, {}, {}, false, false),
            2);
  EXPECT_EQ(kept.list[0]->surfaces, (std::vector<std::string>{"蚊", "木"}));
  EXPECT_EQ(kept.list[0]->cost, 250u);
  EXPECT_EQ(kept.list[1]->surfaces, (std::vector<std::string>{"柿"}));
  EXPECT_EQ(kept.list[1]->singleSegment, 1);
}

TEST_F(ConverterTest, ReconvertReadingSplitsATextIntoWords) {
  // 今 also begins the text, but it would leave 日 as an unknown character at 32000, so 今日 wins.
  model_.dictionary.entries = {
      {"きょう", "今日", 146, 146, 100}, {"は", "は", 147, 147, 100}, {"きょ", "今", 146, 146, 500}};
  std::vector<Lattice> out;
  ReconvertReading("今日は雨", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Surfaces(out[0]), (std::vector<std::string>{"BOS", "今日", "は", "雨", "EOS"}));
  // Index 0 is BOS, so the first real word is at 1.
  EXPECT_EQ(out[0].words[1]->reading, "きょう");
  EXPECT_EQ(out[0].words[3]->cost, 32000);  // unknown character
}

}  // namespace

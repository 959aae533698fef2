/*
 * Checks the word graph that the converter builds for a reading, with a small invented dictionary
 * and cost tables held by the fixture's model. A test fills the model, builds the graph through
 * Build or BuildGraphForHistory, then reads it back from the shared lattice map, from a word's
 * backward edges or as the best path. Positions are UTF-8 byte offsets into the reading, so one
 * kana takes 3, and BOS sits at -1. Words fetched before a rebuild belong to the earlier graph and
 * have to be looked up again. Some tests skip the graph and call the helpers that cut, price or
 * correct single words.
 */
#include "ime/converter/graph_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/converter_test_util.h"
#include "ime/converter/key_corrector.h"
#include "ime/converter/lattice_map.h"

namespace {

using converter_test::Entry;
using converter_test::ScopedCostModel;

// Words that begin at the same byte offset are chained through nextBegin, and the copy keeps the
// chain's order. Offset -1 gives BOS and the context words made from the history.
std::vector<Word*> Begins(int pos) {
  std::vector<Word*> out;
  for (Word* w = GetConverterLatticeMap().BeginWords(pos); w != nullptr; w = w->nextBegin) {
    out.push_back(w);
  }
  return out;
}

// Returns the first match in chain order, so two entries with one surface at the same offset
// cannot be told apart. Null means the word is absent, which several tests expect.
Word* BeginWith(int pos, const std::string& surface) {
  for (Word* w : Begins(pos)) {
    if (w->surface == surface) return w;
  }
  return nullptr;
}

// Edges point backwards, so the sources are the words that may stand directly before w. With no
// sources, no path can reach w.
std::vector<Word*> EdgeSources(const Word* w) {
  std::vector<Word*> out;
  for (BackwardEdge* e = w->edges; e != nullptr; e = e->next) out.push_back(e->from);
  return out;
}

std::string BestSentence(double* cost = nullptr) {
  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  if (KShortestPath(1, paths, costs) != 1) return "<none>";
  std::string s;
  for (auto it = paths[0].rbegin(); it != paths[0].rend(); ++it) {
    const std::string& surface = (*it)->surface;
    if (surface.empty() || surface == "BOS" || surface == "EOS") continue;
    s += (s.empty() ? "" : "/") + surface;
  }
  if (cost != nullptr) *cost = costs[0];
  return s;
}

class GraphBuilderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kanavoassist::KanavoAssistInitialize(); }

  // ends holds the byte offsets where segments end, and flags has one entry for each: 1 for fixed,
  // 0 for free. The two must be equally long, because only ends.size() is passed on. The history
  // step runs first, here with nothing in it.
  void Build(const std::string& reading, std::vector<int> ends = {}, std::vector<int> flags = {},
             bool connectToEnds = true, bool sentencePenalties = false) {
    BuildGraphForHistory(reading, HistoryInfoString(), 512);
    BuildGraph(reading, static_cast<int>(ends.size()), ends.data(), flags.data(), 512,
               connectToEnds, sentencePenalties);
  }

  // gtest makes a new fixture object for each test, so each one starts from its own model and
  // fills in only what it needs.
  ScopedCostModel model_;
};

TEST_F(GraphBuilderTest, FrameLinksStartBosEosAndEnd) {
  model_.dictionary.entries = {{"か", "蚊", 10, 10, 100}};
  Build("か");
  NLP::Utility::Graph& graph = GetConverterGraph();
  ASSERT_NE(graph.start(), nullptr);
  ASSERT_NE(graph.end(), nullptr);
  Word* bos = BeginWith(-1, "BOS");
  // The reading か is 3 bytes long, so EOS begins at 3 and the end node one step further, at 4.
  Word* eos = BeginWith(3, "EOS");
  ASSERT_NE(bos, nullptr);
  ASSERT_NE(eos, nullptr);
  EXPECT_EQ(EdgeSources(bos), (std::vector<Word*>{graph.start()}));
  EXPECT_EQ(EdgeSources(graph.end()), (std::vector<Word*>{eos}));
  EXPECT_EQ(GetConverterLatticeMap().BeginWords(4), graph.end());
  EXPECT_EQ(BestSentence(), "蚊");
}

TEST_F(GraphBuilderTest, GapWithoutWordsHasNoPathUnlessASegmentIsFixed) {
  model_.dictionary.entries = {{"あ", "亜", 10, 10, 100}, {"う", "鵜", 10, 10, 100}};
  // No entry begins with い, so nothing leads from byte 3 to byte 6 and the path breaks there.
  Build("あいう");
  EXPECT_EQ(BestSentence(), "<none>");

  // One fixed segment over all 9 bytes brings in an out-of-vocabulary word spelled like the
  // reading. Its cost of 32000 lets it bridge the gap but lose to cheaper dictionary paths.
  Build("あいう", {9}, {1});
  double cost = 0;
  EXPECT_EQ(BestSentence(&cost), "あいう");
  EXPECT_EQ(cost, 32000);
  Word* oov = BeginWith(0, "あいう");
  ASSERT_NE(oov, nullptr);
  EXPECT_EQ(oov->lid, 0);
  EXPECT_EQ(oov->rid, 0);
  EXPECT_EQ(oov->reading, "あいう");
}

TEST_F(GraphBuilderTest, EdgeCostsFollowConnectToEnds) {
  model_.dictionary.entries = {{"か", "蚊", 10, 11, 100}, {"き", "木", 12, 13, 50}};
  model_.connector.costs[{0, 10}] = 7;   // BOS -> 蚊
  model_.connector.costs[{11, 12}] = 3;  // 蚊 -> 木
  model_.connector.costs[{13, 0}] = 5;   // 木 -> EOS
  double cost = 0;
  // With the ends connected, the BOS and EOS connections count: 7 + 100 + 3 + 50 + 5 = 165.
  Build("かき", {}, {}, true);
  EXPECT_EQ(BestSentence(&cost), "蚊/木");
  EXPECT_EQ(cost, 7 + 100 + 3 + 50 + 5);
  // The 7 and the 5 drop out, leaving 153, but the edges to BOS and EOS remain, so the path is
  // still found.
  Build("かき", {}, {}, false);
  EXPECT_EQ(BestSentence(&cost), "蚊/木");
  EXPECT_EQ(cost, 100 + 3 + 50);
}

// With penalties on, a word at offset 0 pays the one-gram value of its lid, and 2000 more if that
// lid is in a start range and the word does not cover the whole reading. A word that ends the
// reading with an unsuitable suffix rid pays 2000, except in enhancedMode. The first case gives
// 100 + 30 + 2000 = 2130. The last would reach 65000 + 30 + 2000 = 67030 and is held at 65535, the
// 16-bit maximum.
TEST_F(GraphBuilderTest, SentencePenaltiesAtTheStartAndTheEnd) {
  // lid 600 lies in the sentence-start ranges; rid 2 is an unsuitable suffix.
  model_.onegram.values[600] = 30;
  model_.onegram.values[1000] = 40;
  struct Case {
    const char* name;
    Entry entry;
    const char* reading;
    int pos;
    bool penalties;
    bool enhanced;
    unsigned short expected;
  };
  const std::vector<Case> cases = {
      {"start range at 0", {"か", "か", 600, 1000, 100}, "かか", 0, true, false, 100 + 30 + 2000},
      {"start range later", {"か", "か", 600, 1000, 100}, "かか", 3, true, false, 100},
      {"start range covering all", {"か", "か", 600, 1000, 100}, "か", 0, true, false, 100 + 30},
      {"other lid at 0", {"か", "か", 1000, 1000, 100}, "かか", 0, true, false, 100 + 40},
      {"no penalties", {"か", "か", 600, 1000, 100}, "かか", 0, false, false, 100},
      {"suffix at the end", {"か", "か", 1000, 2, 100}, "かか", 3, true, false, 100 + 2000},
      {"suffix at the end, enhanced", {"か", "か", 1000, 2, 100}, "かか", 3, true, true, 100},
      {"suffix not at the end", {"か", "か", 1000, 2, 100}, "かかき", 3, true, false, 100},
      {"saturates", {"か", "か", 600, 2, 65000}, "か", 0, true, false, 65535},
  };
  for (const Case& c : cases) {
    model_.dictionary.entries = {c.entry};
    // The setting is global, so it is written on each pass; otherwise the enhanced case would
    // carry over into the cases after it.
    g_kanavo_shell_properties.enhancedMode = c.enhanced ? 1 : 0;
    Build(c.reading, {}, {}, true, c.penalties);
    // In "かか" the same entry occurs at bytes 0 and 3, so the offset decides which of the two is
    // checked.
    Word* w = BeginWith(c.pos, "か");
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->cost, c.expected) << c.name;
  }
}

// Inside a fixed segment, two words are linked only if the segmenter sees no boundary between the
// left word's rid and the right word's lid. Links across the segment's own borders are not held to
// this, so 区 can follow 木 even though 30 -> 60 is a boundary.
TEST_F(GraphBuilderTest, FixedSegmentAdmitsOnlyJoinedWordsInside) {
  // Segment 0 "かき" is fixed, segment 1 "くけ" free up to its end.
  model_.dictionary.entries = {
      {"か", "蚊", 10, 10, 100}, {"か", "課", 20, 20, 100}, {"き", "木", 30, 30, 100},
      {"かき", "柿", 40, 40, 100}, {"きく", "菊", 50, 50, 100}, {"く", "区", 60, 60, 100},
      {"くけ", "区毛", 70, 70, 100}, {"け", "毛", 80, 80, 100},
  };
  // Only 蚊 -> 木 is no boundary.
  model_.segmenter.boundary = [](int rid, int lid) { return !(rid == 10 && lid == 30); };
  Build("かきくけ", {6, 12}, {1, 0});

  Word* ki = BeginWith(3, "木");
  ASSERT_NE(ki, nullptr);
  // 課 also ends at byte 3, but 20 -> 30 is a boundary, so it is not a source of 木.
  EXPECT_EQ(EdgeSources(ki), (std::vector<Word*>{BeginWith(0, "蚊")}));
  EXPECT_EQ(BeginWith(3, "菊"), nullptr);  // the key stops at the fixed segment's end
  Word* oov = BeginWith(0, "かき");
  ASSERT_NE(oov, nullptr);
  EXPECT_EQ(oov->cost, 32000);
  Word* ku = BeginWith(6, "区");
  ASSERT_NE(ku, nullptr);
  EXPECT_EQ(EdgeSources(ku).size(), 3u);  // 木, 柿 and the out-of-vocabulary word
  // Connections cost nothing here, so 柿/区毛 totals 200 against 300 for 蚊/木/区毛.
  EXPECT_EQ(BestSentence(), "柿/区毛");
}

TEST_F(GraphBuilderTest, FreeSegmentKeepsWordsFromCrossingItsEnd) {
  model_.dictionary.entries = {
      {"か", "蚊", 10, 10, 100}, {"かき", "柿", 40, 40, 10}, {"き", "木", 30, 30, 100}};
  // The only segment ends at byte 3 of a 6-byte reading, and the rest is still converted. 柿 would
  // win with 10 against 200, but it spans bytes 0 to 6 and so never enters the lattice.
  Build("かき", {3}, {0});
  EXPECT_EQ(BeginWith(0, "柿"), nullptr);
  EXPECT_EQ(BestSentence(), "蚊/木");

  // An unknown flag gives the segment's words no edges at all.
  Build("かき", {3}, {2});
  // The word itself is still in the lattice; only its edges are withheld, which is enough to break
  // the path.
  ASSERT_NE(BeginWith(0, "蚊"), nullptr);
  EXPECT_TRUE(EdgeSources(BeginWith(0, "蚊")).empty());
  EXPECT_EQ(BestSentence(), "<none>");
}

// The compound joins parts with ids 10 and 30, which this segmenter treats as a boundary, so it
// gets no edges inside the fixed segment. With a cost of 10 it would otherwise beat 垣 at 500.
TEST_F(GraphBuilderTest, CompoundAcrossABoundaryCannotSitInAFixedSegment) {
  model_.dictionary.entries = {
      {"かき", "柿木", 0, 0, 10, {10, 30}, {3}, {3}},
      {"かき", "垣", 40, 40, 500},
  };
  model_.segmenter.boundary = [](int rid, int lid) { return !(rid == 40 && lid == 0); };
  Build("かき", {6}, {1});
  Word* compound = BeginWith(0, "柿木");
  ASSERT_NE(compound, nullptr);
  EXPECT_TRUE(EdgeSources(compound).empty());
  EXPECT_EQ(BestSentence(), "垣");
}

// Dictionary words are matched against the history followed by the input, and the part that lies
// in the history is cut off.
TEST_F(GraphBuilderTest, HistoryWordsRunIntoTheReading) {
  // History "わたし" / "私"; the input "のほん".
  model_.dictionary.entries = {
      {"わたし", "私", 100, 100, 500},
      {"わたしの", "私の", 110, 120, 900},
      {"わたしのほん", "私の本", 130, 144, 1500},
      {"わた", "綿", 150, 150, 300},
      {"の", "の", 200, 200, 100},
      {"ほん", "本", 300, 300, 100},
  };
  HistoryInfoString history;
  history.readings = {"watashi"};
  history.texts = {"私"};
  history.posIds = {77};
  BuildGraphForHistory("のほん", history, 512);

  // BuildGraph is not called here, so the plain の entry at 100 is not in the lattice, and the cost
  // of 6900 shows that this word comes from 私の.
  Word* no = BeginWith(0, "の");  // from 私の, cut to its part in the reading
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(no->reading, "の");
  EXPECT_EQ(no->cost, 900 + 6000);  // shorter than the reading
  EXPECT_EQ(no->historyReadingPos, 0);
  // 私の本 without 私 leaves のほん, all 9 bytes of the input, so no 6000 is added.
  Word* book = BeginWith(0, "の本");
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->cost, 1500);  // covers the whole reading
  EXPECT_EQ(BeginWith(0, "綿"), nullptr);

  // 私 ends with the history: a context word with its rid.
  std::vector<Word*> context;
  // Context words share offset -1 with BOS, and the empty surface tells them apart.
  for (Word* w : Begins(-1)) {
    if (w->surface.empty()) context.push_back(w);
  }
  ASSERT_EQ(context.size(), 1u);
  EXPECT_EQ(context[0]->rid, 100);
  EXPECT_EQ(context[0]->cost, 6000);
  EXPECT_EQ(EdgeSources(context[0]), (std::vector<Word*>{BeginWith(-1, "BOS")}));

  // With enhancedMode the history id is the context and history words carry
  // no history positions.
  g_kanavo_shell_properties.enhancedMode = 1;
  BuildGraphForHistory("のほん", history, 512);
  // The list still holds words of the first graph.
  context.clear();
  for (Word* w : Begins(-1)) {
    if (w->surface.empty()) context.push_back(w);
  }
  ASSERT_EQ(context.size(), 1u);
  EXPECT_EQ(context[0]->rid, 77);
  EXPECT_EQ(context[0]->cost, 0);
  ASSERT_NE(BeginWith(0, "の"), nullptr);
  EXPECT_EQ(BeginWith(0, "の")->cost, 900);
  EXPECT_EQ(BeginWith(0, "の")->historyReadingPos, -1);
}

TEST_F(GraphBuilderTest, HistoryPiecesAreSearchedFromEachPieceStart) {
  // Two pieces: "きょう"/"今日" and "は"/"は"; no word ends inside the
  // first piece, so the search moves on to the second.
  model_.dictionary.entries = {
      {"はれ", "はれ", 10, 11, 700},
      {"れ", "れ", 20, 20, 100},
  };
  HistoryInfoString history;
  history.readings = {"kyou", "ha"};
  history.texts = {"今日", "は"};
  // はれ begins with the second piece, は, and cutting that piece off leaves れ for the input.
  BuildGraphForHistory("れ", history, 512);
  Word* re = BeginWith(0, "れ");
  ASSERT_NE(re, nullptr);
  // These are the offsets where the second piece starts. The first reading is given as romaji but
  // counts as きょう, 9 bytes, and 今日 takes 6.
  EXPECT_EQ(re->historyReadingPos, 9);
  EXPECT_EQ(re->historyTextPos, 6);
  // The cost is that of はれ, not the 100 of the れ entry. Nothing is added, because the remaining
  // part covers the whole input.
  EXPECT_EQ(re->cost, 700);
}

TEST_F(GraphBuilderTest, ExpandAndCutWordDropsHistoryPartsOfACompound) {
  model_.dictionary.entries = {{"わたし", "私", 10, 10, 500}};
  ContextInfo ctx;
  ctx.reading = "わたし";
  ctx.text = "私";
  // Builds a new word for each call, since ExpandAndCutWord edits its argument in place. The part
  // lengths leave out the last part: 9 and 3 of the 18 reading bytes leave 6 for ほん.
  auto compound = [] {
    Word* w = Word::NewWord();
    w->reading = "わたしのほん";
    w->surface = "私の本";
    w->partCount = 3;
    w->partIds = {10, 20, 30};
    w->partReadingLengths = {9, 3};
    w->partSurfaceLengths = {3, 3};
    w->cost = 3000;
    return w;
  };
  model_.connector.fallback = 40;

  Word* w = compound();
  // The history covers 9 reading bytes and 3 surface bytes, exactly the first part, so that part
  // goes and the lid becomes 20. The cost falls by 500, the dictionary cost of 私 with ids 10 and
  // 10. The fallback connection cost of 40 does not show in the result of 2500.
  ExpandAndCutWord(*w, ctx, 0, 0, 9, 3, 512);
  EXPECT_EQ(w->reading, "のほん");
  EXPECT_EQ(w->surface, "の本");
  EXPECT_EQ(w->partIds, (std::vector<uint16_t>{20, 30}));
  EXPECT_EQ(w->lid, 20);
  EXPECT_EQ(w->cost, 3000 - 500);

  // Reading and surface disagree about where the history ends.
  ctx.reading = "わた";
  Word* bad = compound();
  // Six reading bytes stop inside the 9-byte first part, while three surface bytes reach its end.
  // With no common cutting point, the word is emptied.
  ExpandAndCutWord(*bad, ctx, 0, 0, 6, 3, 512);
  EXPECT_TRUE(bad->reading.empty());
  EXPECT_TRUE(bad->surface.empty());

  // Outside the history nothing changes.
  Word* outside = compound();
  // The start offset 6 already lies at the end of the 6-byte history reading, so there is nothing
  // to cut.
  ExpandAndCutWord(*outside, ctx, 6, 0, 6, 3, 512);
  EXPECT_EQ(outside->reading, "わたしのほん");
}

// A match needs the same surface, reading, lid and rid. The entries at 500 and 300 qualify; the
// one at 100 has lid 11 and the one at 50 another surface. Without a match the result is 0.
TEST_F(GraphBuilderTest, ExactWordCostIsTheCheapestMatchingWord) {
  model_.dictionary.entries = {
      {"き", "木", 10, 10, 500}, {"き", "木", 10, 10, 300}, {"き", "木", 11, 10, 100},
      {"き", "気", 10, 10, 50}};
  Word probe("木", "き", 10, 10, 0, 0, 0);
  EXPECT_EQ(GetExactWordCost(probe, 512), 300);
  Word none("樹", "き", 10, 10, 0, 0, 0);
  EXPECT_EQ(GetExactWordCost(none, 512), 0);
}

// A corrected word carries the typed reading, so its byte length fits the input and not the
// dictionary entry. Part lengths shrink with it: きゅうか typed as きゅか takes the first part from 9
// bytes to 6. The penalty is 6000.
TEST_F(GraphBuilderTest, CorrectedWordsTakeTheTypedReadingAndAPenalty) {
  model_.dictionary.entries = {
      {"こんにちは", "今日は", 10, 10, 100},
      {"きゅうか", "休暇", 0, 0, 200, {20, 30}, {9}, {3}},
      {"かんじ", "漢字", 40, 40, 100},
  };
  struct Case {
    const char* typed;
    const char* surface;
    unsigned short cost;
    std::vector<uint16_t> partReadingLengths;
  };
  const std::vector<Case> cases = {
      {"こんいちは", "今日は", 100 + 6000, {}},
      {"きゅか", "休暇", 200 + 6000, {6}},
      {"かんんじ", "漢字", 100, {}},  // no penalty with a doubled n
  };
  for (const Case& c : cases) {
    KeyCorrector corrector(c.typed, KeyCorrector::ROMAN);
    ASSERT_TRUE(corrector.IsAvailable()) << c.typed;
    std::vector<Word*> out;
    InsertCorrectedWords(0, c.typed, &corrector, &model_.dictionary, 512, out);
    ASSERT_EQ(out.size(), 1u) << c.typed;
    EXPECT_EQ(out[0]->surface, c.surface);
    EXPECT_EQ(out[0]->reading, c.typed);
    EXPECT_EQ(out[0]->cost, c.cost) << c.typed;
    // An empty expected list means that the case does not check part lengths.
    if (!c.partReadingLengths.empty()) {
      EXPECT_EQ(out[0]->partReadingLengths, c.partReadingLengths) << c.typed;
    }
  }

  // Nothing to correct, no corrector: nothing added.
  KeyCorrector plain("かんじ", KeyCorrector::ROMAN);
  std::vector<Word*> out;
  InsertCorrectedWords(0, "かんじ", &plain, &model_.dictionary, 512, out);
  InsertCorrectedWords(0, "かんじ", nullptr, &model_.dictionary, 512, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(GraphBuilderTest, KeyCorrectionAddsCorrectedWordsToTheGraph) {
  model_.dictionary.entries = {{"こんにちは", "今日は", 10, 10, 100},
                               {"こ", "子", 20, 20, 3000}, {"ん", "ん", 20, 20, 3000},
                               {"い", "胃", 20, 20, 3000}, {"ちは", "千葉", 20, 20, 3000}};
  Build("こんいちは");
  // Without correction only the four single words fit, at 3000 each, 12000 in all.
  EXPECT_EQ(BestSentence(), "子/ん/胃/千葉");
  g_kanavo_shell_properties.keyCorrection = 1;
  Build("こんいちは");
  double cost = 0;
  // The corrected word costs 100 + 6000 = 6100, penalty included, and still beats 12000.
  EXPECT_EQ(BestSentence(&cost), "今日は");
  EXPECT_EQ(cost, 6100);
  // Kana input is never corrected.
  g_kanavo_shell_properties.inputMode = 1;
  Build("こんいちは");
  EXPECT_EQ(BestSentence(), "子/ん/胃/千葉");
}

}  // namespace

/*
 * Exercises Word and the pools behind it: block growth, recycling, trimming on reset, and how
 * Expand splits a compound that Recover puts together again. The pools live in process-wide
 * singletons, so the fixture finalizes them before and after a test; otherwise block counts and
 * reset counters would carry over into the next one. Tests allocate through Word's static
 * functions and inspect the same pools through Peek. Scribble dirties a word and ExpectInitialized
 * checks it after reuse, which separates reuse of memory from reuse of contents.
 */
#include "ime/base/word.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ime/base/factory.h"
#include "ime/base/singleton.h"
#include "ime/base/singleton_finalizer.h"
#include "ime/base/word_allocator.h"

namespace {

class WordPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { SingletonFinalizer::Finalize(); }
  void TearDown() override { SingletonFinalizer::Finalize(); }

  static const BlockPool<Word>& WordPool() {
    // SetUp has finalized the singleton, so the factory call comes first to have the allocator
    // exist before Peek is dereferenced.
    WordAllocatorFactory::GetWordAllocator();
    return Singleton<WordAllocator>::Peek()->pool();
  }
  static const BlockPool<BackwardEdge>& EdgePool() {
    EdgeAllocatorFactory::GetEdgeAllocator();
    return Singleton<EdgeAllocator>::Peek()->pool();
  }
  static void NewWords(size_t n) {
    // A failed ASSERT returns from this helper only; the calling test goes on, with the failure
    // recorded.
    for (size_t i = 0; i < n; ++i) ASSERT_NE(Word::NewWord(), nullptr);
  }
  static void NewEdges(size_t n) {
    for (size_t i = 0; i < n; ++i) ASSERT_NE(Word::NewEdge(), nullptr);
  }
  static void ResetWords() { WordAllocatorFactory::GetWordAllocator()->Reset(); }
  static void ResetEdges() { EdgeAllocatorFactory::GetEdgeAllocator()->Reset(); }
};

// Fills every field so that a later Initialize shows.
void Scribble(Word* w) {
  w->surface = "s";
  w->reading = "r";
  w->description = "d";
  w->lid = 5;
  w->rid = 6;
  w->predictive = 1;
  w->recordClass = 3;
  w->cost = 7;
  w->attribute = 8;
  w->termProperty = 9;
  w->subDictId = 10;
  w->partCount = 3;
  w->partSurfaceLengths = {1};
  w->partReadingLengths = {1};
  w->partIds = {5, 6};
  w->historyReadingPos = 11;
  w->historyTextPos = 12;
  w->done = 1;
  w->pathCosts = {1.5};
  w->pathLinks = {{w, 0}};
  // Only a non-null value is needed here; the pointer is compared and copied in these tests, not
  // followed.
  w->edges = reinterpret_cast<BackwardEdge*>(w);
  w->nextBegin = w;
  w->nextEnd = w;
}

// Unset is not zero everywhere: subDictId and the two history positions start at -1, and partCount
// at 1, since a plain word counts as one part.
void ExpectInitialized(const Word* w) {
  EXPECT_TRUE(w->surface.empty());
  EXPECT_TRUE(w->reading.empty());
  EXPECT_TRUE(w->description.empty());
  EXPECT_EQ(w->lid, 0);
  EXPECT_EQ(w->rid, 0);
  EXPECT_EQ(w->predictive, 0);
  EXPECT_EQ(w->recordClass, 0);
  EXPECT_EQ(w->cost, 0);
  EXPECT_EQ(w->attribute, 0u);
  EXPECT_EQ(w->termProperty, 0u);
  EXPECT_EQ(w->subDictId, -1);
  EXPECT_EQ(w->partCount, 1);
  EXPECT_TRUE(w->partSurfaceLengths.empty());
  EXPECT_TRUE(w->partReadingLengths.empty());
  EXPECT_TRUE(w->partIds.empty());
  EXPECT_EQ(w->historyReadingPos, -1);
  EXPECT_EQ(w->historyTextPos, -1);
  EXPECT_EQ(w->done, 0);
  EXPECT_TRUE(w->pathCosts.empty());
  EXPECT_TRUE(w->pathLinks.empty());
  EXPECT_EQ(w->edges, nullptr);
  EXPECT_EQ(w->nextBegin, nullptr);
  EXPECT_EQ(w->nextEnd, nullptr);
}

// The first word plus 127 more fill one block of 128, so the 129th must open a second block and be
// its first element. After the reset both blocks stay and allocation starts again at the very
// first word, whose scribbled fields must be gone.
TEST_F(WordPoolTest, BlockBoundaryAndReuseAfterReset) {
  Word* first = Word::NewWord();
  ASSERT_NE(first, nullptr);
  Scribble(first);
  NewWords(127);
  EXPECT_EQ(WordPool().block_count(), 1u);
  Word* next = Word::NewWord();  // the 129th
  EXPECT_EQ(WordPool().block_count(), 2u);
  EXPECT_EQ(next, WordPool().block(1));

  Word::ResetMemory();
  EXPECT_EQ(WordPool().block_count(), 2u);
  Word* again = Word::NewWord();
  EXPECT_EQ(again, first);
  ExpectInitialized(again);
}

// Recycled words are served before fresh ones, last in, first out: recycling {b, d} in that order
// gives back d and then b.
TEST_F(WordPoolTest, RecycledWordComesFirst) {
  Word* a = Word::NewWord();
  Word* b = Word::NewWord();
  Scribble(a);
  Word::Recycle(a);
  Word* c = Word::NewWord();
  EXPECT_EQ(c, a);
  ExpectInitialized(c);
  Word* d = Word::NewWord();
  EXPECT_NE(d, a);
  EXPECT_NE(d, b);

  std::vector<Word*> both = {b, d};
  Word::RecycleVector(both);
  EXPECT_EQ(Word::NewWord(), d);
  EXPECT_EQ(Word::NewWord(), b);
}

// Had the recycled b survived the reset, it would be handed out first; instead the order is that
// of a fresh pool, a and then b.
TEST_F(WordPoolTest, ResetForgetsRecycledWords) {
  Word* a = Word::NewWord();
  Word* b = Word::NewWord();
  Word::Recycle(b);
  Word::ResetMemory();
  EXPECT_EQ(Word::NewWord(), a);
  EXPECT_EQ(Word::NewWord(), b);
}

// With 40 blocks the pool is above the floor of 32, so idle resets count. The reset after full use
// does not count, the next 64 only reach the limit, and the 65th exceeds it and drops the oldest
// block, which moves block 1 to the front.
TEST_F(WordPoolTest, IdleResetsTrimTheFirstWordBlock) {
  NewWords(40 * 128);
  ResetWords();  // used every block: no idle reset
  ASSERT_EQ(WordPool().block_count(), 40u);
  const Word* second = WordPool().block(1);
  for (int i = 1; i <= 64; ++i) {
    NewWords(1);
    ResetWords();
  }
  EXPECT_EQ(WordPool().block_count(), 40u);
  NewWords(1);
  ResetWords();  // the 65th idle reset
  EXPECT_EQ(WordPool().block_count(), 39u);
  EXPECT_EQ(WordPool().block(0), second);
}

// The 60 idle resets before the second full use must be forgotten: carried over, they would trim
// during the following 64. The test makes 127 resets in total, so the separate trim after more
// than 128 resets cannot interfere.
TEST_F(WordPoolTest, FullRequestRestartsTheIdleCount) {
  NewWords(40 * 128);
  ResetWords();
  for (int i = 0; i < 60; ++i) ResetWords();
  NewWords(40 * 128);
  ResetWords();
  for (int i = 0; i < 64; ++i) ResetWords();
  EXPECT_EQ(WordPool().block_count(), 40u);
  ResetWords();
  EXPECT_EQ(WordPool().block_count(), 39u);
}

// Idle trimming needs more than 32 blocks, so exactly 32 stay. The 100 resets also keep below the
// 129 at which the total count would trim a block.
TEST_F(WordPoolTest, FewBlocksAreNotTrimmedWhenIdle) {
  NewWords(32 * 128);
  for (int i = 0; i < 100; ++i) ResetWords();
  EXPECT_EQ(WordPool().block_count(), 32u);
}

// Three blocks are too few for idle trimming, which leaves the total reset count as the only
// cause. It starts again after a trim, so the second block goes at reset 258, not at 130.
TEST_F(WordPoolTest, EveryHundredTwentyNinthResetTrimsAWordBlock) {
  NewWords(3 * 128);
  for (int i = 1; i <= 128; ++i) ResetWords();
  EXPECT_EQ(WordPool().block_count(), 3u);
  ResetWords();
  EXPECT_EQ(WordPool().block_count(), 2u);
  for (int i = 1; i <= 128; ++i) ResetWords();
  EXPECT_EQ(WordPool().block_count(), 2u);
  ResetWords();
  EXPECT_EQ(WordPool().block_count(), 1u);
}

// The cap drops blocks from the front: of 80 blocks the oldest 10 go, and the former block 10
// becomes block 0.
TEST_F(WordPoolTest, ResetKeepsTheNewestWordBlocks) {
  NewWords(80 * 128);
  const Word* eleventh = WordPool().block(10);
  ResetWords();
  EXPECT_EQ(WordPool().block_count(), 70u);
  EXPECT_EQ(WordPool().block(0), eleventh);
}

// Same cap for edges: 600 blocks less the 540 kept drops 60, so the former block 60 comes first.
TEST_F(WordPoolTest, ResetKeepsTheNewestEdgeBlocks) {
  NewEdges(600 * 1024);
  const BackwardEdge* kept = EdgePool().block(60);
  ResetEdges();
  EXPECT_EQ(EdgePool().block_count(), 540u);
  EXPECT_EQ(EdgePool().block(0), kept);
}

// 70 blocks are above the edge floor of 64. The first reset follows full use and is not idle, so
// 128 idle resets change nothing and one more trims. A reset with no edge taken since the last one
// counts as idle too.
TEST_F(WordPoolTest, EdgeBlocksTrimAfterIdleResetsOnly) {
  NewEdges(70 * 1024);
  ResetEdges();
  for (int i = 1; i <= 128; ++i) {
    NewEdges(1);
    ResetEdges();
  }
  EXPECT_EQ(EdgePool().block_count(), 70u);
  ResetEdges();  // the 129th idle reset
  EXPECT_EQ(EdgePool().block_count(), 69u);

  // Without enough blocks nothing is trimmed however often it resets.
  SingletonFinalizer::Finalize();
  // The pool is new after Finalize and has only 2 blocks, far below the floor of 64. 300 resets
  // are more than twice what would trim a word block by total count.
  NewEdges(2 * 1024);
  for (int i = 0; i < 300; ++i) ResetEdges();
  EXPECT_EQ(EdgePool().block_count(), 2u);
}

// Edges lie next to each other within a block. Two edges and 1022 more fill the 1024 of the first
// block, so a single further edge opens the second.
TEST_F(WordPoolTest, EdgesComeInOrderAndStartOverAfterReset) {
  BackwardEdge* first = Word::NewEdge();
  BackwardEdge* second = Word::NewEdge();
  EXPECT_EQ(second, first + 1);
  NewEdges(1022);
  EXPECT_EQ(EdgePool().block_count(), 1u);
  NewEdges(1);
  EXPECT_EQ(EdgePool().block_count(), 2u);
  Word::ResetMemory();
  EXPECT_EQ(Word::NewEdge(), first);
}

// 80 blocks are over the cap of 70 that an ordinary reset enforces, so a count of 80 shows that
// the cap is not applied here, although allocation still starts over at the first word.
TEST_F(WordPoolTest, ResetWithoutDeleteKeepsEveryBlock) {
  NewWords(80 * 128);
  const Word* first = WordPool().block(0);
  Word::ResetMemoryWithoutDelete();
  EXPECT_EQ(WordPool().block_count(), 80u);
  EXPECT_EQ(Word::NewWord(), first);
}

TEST(WordTest, ConstructorDefaults) {
  // The numeric arguments checked below all differ, so two of them stored in each other's field
  // would show.
  Word w("s", "r", 3, 4, 500, 0, 0x1000);
  EXPECT_EQ(w.surface, "s");
  EXPECT_EQ(w.reading, "r");
  EXPECT_TRUE(w.description.empty());
  EXPECT_EQ(w.lid, 3);
  EXPECT_EQ(w.rid, 4);
  EXPECT_EQ(w.cost, 500);
  EXPECT_EQ(w.termProperty, 0x1000u);
  EXPECT_EQ(w.subDictId, -1);
  EXPECT_EQ(w.partCount, 1);
  EXPECT_EQ(w.historyReadingPos, -1);
  EXPECT_EQ(w.historyTextPos, -1);
  EXPECT_EQ(w.done, 0);
  EXPECT_EQ(w.predictive, 0);
  EXPECT_EQ(w.recordClass, 0);
  EXPECT_EQ(w.edges, nullptr);
  EXPECT_EQ(w.nextBegin, nullptr);
}

// Reset is not Initialize: it sets partCount to 0 instead of 1 and leaves the description,
// subDictId, flags and search links as they were. A caller that wants a clean word cannot rely on
// Reset alone.
TEST(WordTest, ResetKeepsDescriptionFlagsAndSearchState) {
  Word w;
  Scribble(&w);
  w.Reset();
  EXPECT_TRUE(w.surface.empty());
  EXPECT_TRUE(w.reading.empty());
  EXPECT_EQ(w.partCount, 0);
  EXPECT_TRUE(w.partIds.empty());
  EXPECT_TRUE(w.partSurfaceLengths.empty());
  EXPECT_TRUE(w.partReadingLengths.empty());
  EXPECT_EQ(w.lid, 0);
  EXPECT_EQ(w.rid, 0);
  EXPECT_EQ(w.cost, 0);
  EXPECT_EQ(w.attribute, 0u);
  EXPECT_EQ(w.termProperty, 0u);
  EXPECT_EQ(w.historyReadingPos, -1);
  EXPECT_EQ(w.historyTextPos, -1);
  // Kept.
  EXPECT_EQ(w.description, "d");
  EXPECT_EQ(w.subDictId, 10);
  EXPECT_EQ(w.predictive, 1);
  EXPECT_EQ(w.recordClass, 3);
  EXPECT_EQ(w.done, 1);
  EXPECT_EQ(w.pathCosts.size(), 1u);
  EXPECT_EQ(w.nextBegin, &w);
}

// The copy is shallow for pointers: edges and nextEnd of the clone point to the same objects as
// the original's.
TEST_F(WordPoolTest, CloneCopiesEveryFieldIntoAPooledWord) {
  Word* w = Word::NewWord();
  Scribble(w);
  Word* c = w->Clone();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, w);
  EXPECT_EQ(c->surface, "s");
  EXPECT_EQ(c->description, "d");
  EXPECT_EQ(c->partIds, w->partIds);
  EXPECT_EQ(c->pathLinks, w->pathLinks);
  EXPECT_EQ(c->edges, w->edges);
  EXPECT_EQ(c->nextEnd, w->nextEnd);
  EXPECT_EQ(c->historyTextPos, 12);
}

// A compound of parts; lengths are of every part but the last.
Word MakeCompound(const std::string& surface, const std::string& reading,
                  std::vector<uint16_t> ids, std::vector<uint16_t> slens,
                  std::vector<uint16_t> rlens, uint16_t cost) {
  // The first part's id becomes lid and the last one's rid, so ids must not be empty.
  Word w(surface, reading, ids.front(), ids.back(), cost, 0, 0x1234);
  w.partCount = static_cast<uint16_t>(ids.size());
  w.partIds = ids;
  w.partSurfaceLengths = slens;
  w.partReadingLengths = rlens;
  w.historyReadingPos = 3;
  w.historyTextPos = 6;
  return w;
}

// What one word from Expand should hold; its lid and rid are checked as the first and last of ids.
struct ExpandedPart {
  std::string surface;
  std::string reading;
  std::vector<uint16_t> ids;
  uint16_t cost;
};

// Lengths count bytes, and each kanji or kana here takes 3 in UTF-8: reading lengths {6, 9} leave
// the last 3 bytes to the third part. The cost is divided evenly and rounded down, so 91 over
// three parts gives 30 each. A part with reading length 0 passes its id and its share on, which
// gives the next one ids {10, 20} and cost 60. A length of 9 on a two-byte string takes both bytes
// and leaves the next part empty.
TEST_F(WordPoolTest, ExpandSplitsACompound) {
  struct Case {
    const char* name;
    Word compound;
    std::vector<ExpandedPart> parts;
  };
  const Case cases[] = {
      {"three parts",
       MakeCompound("東京都", "とうきょうと", {10, 20, 30}, {3, 3}, {6, 9}, 90),
       {{"東", "とう", {10}, 30},
        {"京", "きょう", {20}, 30},
        {"都", "と", {30}, 30}}},
      {"part without reading joins the next",
       MakeCompound("ABC", "xyz", {10, 20, 30}, {1, 1}, {0, 2}, 91),
       {{"B", "xy", {10, 20}, 60}, {"C", "z", {30}, 30}}},
      {"simple word",
       MakeCompound("w", "r", {7}, {}, {}, 5),
       {{"w", "r", {7}, 5}}},
      {"lengths past the end take what is left",
       MakeCompound("ab", "cd", {1, 2}, {9}, {9}, 10),
       {{"ab", "cd", {1}, 5}, {"", "", {2}, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with one null entry shows that Expand replaces the vector's contents instead of
    // appending to them.
    std::vector<Word*> parts = {nullptr};
    c.compound.Expand(parts);
    ASSERT_EQ(parts.size(), c.parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      const Word* p = parts[i];
      EXPECT_EQ(p->surface, c.parts[i].surface) << i;
      EXPECT_EQ(p->reading, c.parts[i].reading) << i;
      EXPECT_EQ(p->partIds, c.parts[i].ids) << i;
      EXPECT_EQ(p->lid, c.parts[i].ids.front()) << i;
      EXPECT_EQ(p->rid, c.parts[i].ids.back()) << i;
      EXPECT_EQ(p->cost, c.parts[i].cost) << i;
      EXPECT_EQ(p->termProperty, 0x1234u) << i;
      EXPECT_EQ(p->historyReadingPos, 3) << i;
      EXPECT_EQ(p->historyTextPos, 6) << i;
    }
  }
}

TEST_F(WordPoolTest, ExpandOfWordWithoutPartsGivesNothing) {
  Word w("s", "r", 1, 1, 10, 0, 0);
  w.partCount = 0;
  std::vector<Word*> parts;
  w.Expand(parts);
  EXPECT_TRUE(parts.empty());
}

TEST_F(WordPoolTest, RecoverRebuildsTheCompound) {
  const Word compound =
      MakeCompound("東京都", "とうきょうと", {10, 20, 30}, {3, 3}, {6, 9}, 90);
  std::vector<Word*> parts;
  compound.Expand(parts);
  Word w;
  // Set beforehand so that the zeros expected after Recover prove it clears both fields. The parts
  // carry 0x1234 as termProperty, so that value is not taken over from them either.
  w.attribute = 5;
  w.termProperty = 6;
  w.Recover(parts, 77);
  EXPECT_EQ(w.surface, "東京都");
  EXPECT_EQ(w.reading, "とうきょうと");
  EXPECT_EQ(w.partCount, 3);
  EXPECT_EQ(w.partIds, (std::vector<uint16_t>{10, 20, 30}));
  EXPECT_EQ(w.lid, 10);
  EXPECT_EQ(w.rid, 30);
  EXPECT_EQ(w.cost, 77);
  EXPECT_EQ(w.attribute, 0u);
  EXPECT_EQ(w.termProperty, 0u);

  // Expanding it again gives the same parts.
  std::vector<Word*> again;
  // This works only if Recover also rebuilt the part lengths, since Expand cuts the strings by
  // them.
  w.Expand(again);
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again[i]->surface, parts[i]->surface);
    EXPECT_EQ(again[i]->reading, parts[i]->reading);
  }
}

// Two words come in but three ids must come out. The merged word's first id gets a reading length
// of 0 and its second the full 2, so another Expand would merge the same ids again.
TEST_F(WordPoolTest, RecoverOfAMergedPartWordKeepsItsIdsTogether) {
  const Word compound =
      MakeCompound("ABC", "xyz", {10, 20, 30}, {1, 1}, {0, 2}, 90);
  std::vector<Word*> parts;
  compound.Expand(parts);
  ASSERT_EQ(parts.size(), 2u);
  Word w;
  w.Recover(parts, 1);
  EXPECT_EQ(w.surface, "BC");
  EXPECT_EQ(w.partIds, (std::vector<uint16_t>{10, 20, 30}));
  EXPECT_EQ(w.partReadingLengths[0], 0);
  EXPECT_EQ(w.partReadingLengths[1], 2);
  EXPECT_EQ(w.partSurfaceLengths[1], 1);
}

}  // namespace

/*
 * Checks the operations on a finished conversion result: reading it out, cutting out a segment,
 * splitting compounds, joining the segments of numbers, and working out or rewriting its
 * properties. Make builds each input from a short table, with words and segmentIndexes running in
 * parallel and BOS and EOS as sentinels at both ends, so the first real word is at index 1. Most
 * tests are tables of cases that compare the resulting segment indexes or ids. GetBasicSegment
 * writes to the global WordSplitMap, which the fixture empties after each test.
 */
#include "ime/converter/lattice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/converter/converter_test_util.h"

namespace {

using converter_test::MakeWord;
using converter_test::ScopedCostModel;

// One row of a table. The surface and reading may differ in length, and segment is the index that
// the word gets in segmentIndexes. termProperty is last and defaults to 0, so most rows leave it
// out.
struct W {
  std::string surface;
  std::string reading;
  unsigned short lid;
  unsigned short rid;
  int segment;
  unsigned termProperty = 0;
};

// "BOS", the words, then "EOS" one segment after the last word.
Lattice Make(const std::vector<W>& words) {
  Lattice l;
  l.words.push_back(MakeWord("BOS", "BOS", 0, 0, 0));
  l.segmentIndexes.push_back(0);
  // Stays 0 without words, which puts EOS in segment 1.
  int last = 0;
  for (const W& w : words) {
    Word* word = MakeWord(w.surface, w.reading, w.lid, w.rid, 0);
    word->termProperty = w.termProperty;
    l.words.push_back(word);
    l.segmentIndexes.push_back(w.segment);
    last = w.segment;
  }
  l.words.push_back(MakeWord("EOS", "EOS", 0, 0, 0));
  l.segmentIndexes.push_back(last + 1);
  // The count includes both sentinels, so an empty sentence has 2.
  l.wordCount = static_cast<uint32_t>(l.words.size());
  return l;
}

std::vector<std::string> Surfaces(const Lattice& l) {
  std::vector<std::string> out;
  for (const Word* w : l.words) out.push_back(w->surface);
  return out;
}

class LatticeTest : public ::testing::Test {
 protected:
  // The map keeps the first split of a surface, so an entry left behind would hide what a later
  // test records.
  void TearDown() override { WordSplitMap.clear(); }
  ScopedCostModel model_;
};

TEST_F(LatticeTest, ReadsSentenceSegmentsAndDescription) {
  Lattice l = Make({{"今日", "きょう", 1, 1, 1}, {"は", "は", 2, 2, 1}, {"晴れ", "はれ", 3, 3, 2}});
  l.words[3]->description = "weather";
  EXPECT_EQ(l.GetWord(), "今日は晴れ");
  EXPECT_EQ(l.GetDescription(), "weather");
  EXPECT_EQ(l.GetBunsetsuWord(1), "今日は");
  EXPECT_EQ(l.GetBunsetsuReading(1), "きょうは");
  EXPECT_EQ(l.GetBunsetsuWord(2), "晴れ");
  EXPECT_EQ(l.GetBunsetsuWord(5), "");

  Lattice empty = Make({});
  EXPECT_EQ(empty.GetWord(), "");
  EXPECT_EQ(empty.GetDescription(), "");
}

// The cut gets sentinels of its own, and cost 99 and segment count 2 are not carried over.
TEST_F(LatticeTest, GetBunsetsuCutsOneSegmentBetweenNewSentinels) {
  Lattice l = Make({{"今日", "きょう", 1, 1, 1}, {"は", "は", 2, 2, 1}, {"晴れ", "はれ", 3, 3, 2}});
  l.cost = 99;
  l.segmentCount = 2;
  Lattice first = l.GetBunsetsu(1);
  EXPECT_EQ(Surfaces(first), (std::vector<std::string>{"BOS", "今日", "は", "EOS"}));
  EXPECT_EQ(first.segmentIndexes, (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(first.wordCount, 4u);
  EXPECT_EQ(first.cost, 0);
  EXPECT_EQ(first.segmentCount, 0u);
  EXPECT_NE(first.words[0], l.words[0]);

  Lattice none = l.GetBunsetsu(7);
  EXPECT_EQ(Surfaces(none), (std::vector<std::string>{"BOS", "EOS"}));
  // EOS is at 2 even though no word was cut; it follows neither the number asked for, 7, nor the
  // empty content.
  EXPECT_EQ(none.segmentIndexes, (std::vector<int>{0, 2}));
}

// Starts from three words and takes one off for each neighbouring pair that the segmenter merges:
// a and b give 3 - 1 = 2.
TEST_F(LatticeTest, MergedBasicNumberSubtractsMergedPairs) {
  Lattice l = Make({{"a", "a", 1, 1, 1}, {"b", "b", 2, 2, 1}, {"c", "c", 3, 3, 1}});
  EXPECT_EQ(l.GetMergedBasicNumber(), 3);
  model_.segmenter.merge = [](int rid, int lid) { return rid == 1 && lid == 2; };
  EXPECT_EQ(l.GetMergedBasicNumber(), 2);
  model_.segmenter.merge = [](int, int) { return true; };
  // Two pairs lie between the three words, so 3 - 2 = 1. A merge with a sentinel would have
  // brought it to 0.
  EXPECT_EQ(l.GetMergedBasicNumber(), 1);  // the pair with "EOS" is never asked
}

TEST_F(LatticeTest, ExpandCombinedWordSplitsCompoundsAndDropsPartlessWords) {
  Lattice l = Make({{"食べた", "たべた", 10, 20, 1}, {"x", "x", 0, 0, 2}, {"y", "y", 5, 5, 3}});
  Word* compound = l.words[1];
  compound->partCount = 2;
  compound->partIds = {10, 20};
  // Lengths are in bytes and given for every part but the last, which takes the rest: 6 of the 9
  // bytes are 食べ, leaving た. The part ids replace the compound's, so the first part's rid is 10,
  // not 20.
  compound->partReadingLengths = {6};
  compound->partSurfaceLengths = {6};
  l.words[2]->partCount = 0;  // a word without part data

  EXPECT_TRUE(l.ExpandCombinedWord());
  EXPECT_EQ(Surfaces(l), (std::vector<std::string>{"BOS", "食べ", "た", "y", "EOS"}));
  EXPECT_EQ(l.words[1]->rid, 10);
  EXPECT_EQ(l.words[2]->lid, 20);
  EXPECT_EQ(l.words[2]->reading, "た");

  // Nothing to split or drop gives false and leaves the list as it was.
  Lattice simple = Make({{"a", "a", 1, 1, 1}});
  EXPECT_FALSE(simple.ExpandCombinedWord());
  EXPECT_EQ(simple.words.size(), 3u);
}

// A number of up to three digits, a comma and a segment of exactly three digits become one
// segment. The digits may be spread over several words, as in 3, 4, 5, but the group must fill its
// segment to the end. Merging copies the first number's index and renumbers nothing after it, so
// EOS stays at 4 or 6 and the indexes may have gaps.
TEST_F(LatticeTest, RewriteSuujiMergesThreeDigitGroups) {
  struct Case {
    const char* name;
    std::vector<W> words;
    std::vector<int> expected;  // segment indexes, "BOS" to "EOS"
  };
  const std::vector<Case> cases = {
      {"group of three", {{"1", "1", 484, 484, 1}, {"，", "，", 0, 0, 2}, {"000", "000", 484, 484, 3}},
       {0, 1, 1, 1, 4}},
      {"ideographic comma and digit words",
       {{"12", "12", 484, 484, 1},
        {"、", "、", 0, 0, 2},
        {"3", "3", 484, 484, 3},
        {"4", "4", 484, 484, 3},
        {"5", "5", 484, 484, 3}},
       {0, 1, 1, 1, 1, 1, 4}},
      {"group of two", {{"1", "1", 484, 484, 1}, {"，", "，", 0, 0, 2}, {"00", "00", 484, 484, 3}},
       {0, 1, 2, 3, 4}},
      {"four leading digits",
       {{"1234", "1234", 484, 484, 1}, {"，", "，", 0, 0, 2}, {"000", "000", 484, 484, 3}},
       {0, 1, 2, 3, 4}},
      {"group does not end its segment",
       {{"1", "1", 484, 484, 1},
        {"，", "，", 0, 0, 2},
        {"000", "000", 484, 484, 3},
        {"円", "えん", 600, 600, 3}},
       {0, 1, 2, 3, 3, 4}},
      {"full stop is no group mark",
       {{"1", "1", 484, 484, 1}, {"．", "．", 0, 0, 2}, {"000", "000", 484, 484, 3}},
       {0, 1, 2, 3, 4}},
      {"two groups",
       {{"1", "1", 484, 484, 1},
        {"，", "，", 0, 0, 2},
        {"000", "000", 484, 484, 3},
        {"，", "，", 0, 0, 4},
        {"000", "000", 484, 484, 5}},
       {0, 1, 1, 1, 1, 1, 6}},
  };
  for (const Case& c : cases) {
    Lattice l = Make(c.words);
    l.RewriteSuuji();
    EXPECT_EQ(l.segmentIndexes, c.expected) << c.name;
  }
}

// Number, point and number join if each fills a segment of its own. Unlike in RewriteSuuji, the
// words after them move down to close the gap: 円 goes from 4 to 2. EOS keeps its index, here 5.
TEST_F(LatticeTest, RewriteDecimalJoinsNumberPointNumber) {
  struct Case {
    const char* name;
    std::vector<W> words;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"decimal", {{"3", "3", 484, 484, 1}, {"．", "．", 0, 0, 2}, {"14", "14", 484, 484, 3}},
       {0, 1, 1, 1, 4}},
      {"ideographic full stop, later segment",
       {{"3", "3", 484, 484, 1},
        {"。", "。", 0, 0, 2},
        {"5", "5", 484, 484, 3},
        {"円", "えん", 600, 600, 4}},
       {0, 1, 1, 1, 2, 5}},
      {"number shares its segment with a suffix",
       {{"3", "3", 484, 484, 1}, {"個", "こ", 600, 600, 1}, {"．", "．", 0, 0, 2},
        {"1", "1", 484, 484, 3}},
       {0, 1, 1, 2, 3, 4}},
      {"comma is no decimal point",
       {{"3", "3", 484, 484, 1}, {"，", "，", 0, 0, 2}, {"14", "14", 484, 484, 3}},
       {0, 1, 2, 3, 4}},
      {"nothing after the point",
       {{"3", "3", 484, 484, 1}, {"．", "．", 0, 0, 2}, {"円", "えん", 600, 600, 3}},
       {0, 1, 2, 3, 4}},
      {"point inside the next segment",
       {{"3", "3", 484, 484, 1}, {"．", "．", 0, 0, 2}, {"14", "14", 484, 484, 2}},
       {0, 1, 2, 2, 3}},
  };
  for (const Case& c : cases) {
    Lattice l = Make(c.words);
    l.RewriteDecimal();
    EXPECT_EQ(l.segmentIndexes, c.expected) << c.name;
  }
}

TEST_F(LatticeTest, VirtualContextNodeFilterDropsContextWordsAndNotesHistory) {
  Lattice plain = Make({{"a", "a", 1, 1, 1}});
  VirtualContextNodeFilter(plain);
  EXPECT_EQ(plain.contextFlag, 0);
  EXPECT_EQ(plain.words.size(), 3u);

  // A word with an empty surface is taken out along with its index, and wordCount drops to 3. The
  // flag records that it was there.
  Lattice context = Make({{"", "", 0, 5, 0}, {"a", "a", 1, 1, 1}});
  VirtualContextNodeFilter(context);
  EXPECT_EQ(context.contextFlag, 1);
  EXPECT_EQ(Surfaces(context), (std::vector<std::string>{"BOS", "a", "EOS"}));
  EXPECT_EQ(context.wordCount, 3u);

  // A word with history positions sets the same flag but stays in the sentence.
  Lattice history = Make({{"a", "a", 1, 1, 1}});
  history.words[1]->historyReadingPos = 3;
  history.words[1]->historyTextPos = 3;
  VirtualContextNodeFilter(history);
  EXPECT_EQ(history.contextFlag, 1);
  EXPECT_EQ(history.words.size(), 3u);
}

// As the case names have it, ids 482 to 484 are numbers, 600 is a suffix and the word with ids 700
// and 480 is a connector. A connector may come between number and suffix, but not after a suffix.
TEST_F(LatticeTest, FreeNumberFormatNeedsLeadingNumbersAndThenSuffixes) {
  struct Case {
    const char* name;
    std::vector<W> words;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"number only", {{"3", "3", 484, 484, 1}}, true},
      {"number and suffix", {{"3", "3", 482, 483, 1}, {"個", "こ", 600, 600, 1}}, true},
      {"number, connector, suffix",
       {{"3", "3", 484, 484, 1}, {"・", "・", 700, 480, 1}, {"個", "こ", 600, 600, 1}},
       true},
      {"connector after a suffix",
       {{"3", "3", 484, 484, 1}, {"個", "こ", 600, 600, 1}, {"・", "・", 700, 480, 1}},
       false},
      {"non-suffix after number", {{"3", "3", 484, 484, 1}, {"山", "やま", 1900, 1900, 1}}, false},
      {"no leading number", {{"個", "こ", 600, 600, 1}}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    Lattice l = Make(c.words);
    EXPECT_EQ(IsFreeNumberFormat(l), c.expected) << c.name;
  }
}

// The result is the combined term property plus the first word's lid. Zeros are passed over,
// 0x1000 gives way to 0x14000 or 0x15000, and once 0x14000 or 0x2000 is reached a later 0x15000
// changes nothing. A free number format adds 44 in place of its lid 484.
TEST_F(LatticeTest, LatticePropCombinesTermPropertiesAndAddsTheFirstLid) {
  struct Case {
    const char* name;
    std::vector<W> words;
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {"first non-zero", {{"a", "a", 7, 7, 1, 0}, {"b", "b", 8, 8, 1, 0x2000}}, 0x2000 + 7},
      {"0x14000 sticks",
       {{"a", "a", 7, 7, 1, 0x1000}, {"b", "b", 8, 8, 1, 0x14000}, {"c", "c", 8, 8, 1, 0x15000}},
       0x14000 + 7},
      {"0x1000 then 0x15000", {{"a", "a", 7, 7, 1, 0x1000}, {"b", "b", 8, 8, 1, 0x15000}},
       0x15000 + 7},
      {"0x2000 ignores 0x15000", {{"a", "a", 7, 7, 1, 0x2000}, {"b", "b", 8, 8, 1, 0x15000}},
       0x2000 + 7},
      {"free number format", {{"3", "3", 484, 484, 1, 0x1000}}, 0x1000 + 44},
      {"no words", {}, 0},
  };
  for (const Case& c : cases) {
    Lattice l = Make(c.words);
    EXPECT_EQ(GetLatticeProp(l), c.expected) << c.name;
  }
}

// The run 3, 個 spells the target's one word 3個, which takes the lid of the run's first word, 482,
// and the rid of its last, 610. The new ids go into a clone, so other holders of the old Word see
// no change. 5 already has the ids of its run and stays the same object.
TEST_F(LatticeTest, RewriteLatticePropCopiesIdsOfTheSpellingRun) {
  Lattice fine = Make({{"3", "3", 482, 483, 1}, {"個", "こ", 600, 610, 1}, {"5", "5", 484, 484, 2}});
  Lattice target = Make({{"3個", "3こ", 1, 1, 1}, {"5", "5", 484, 484, 2}});
  Word* unchanged = target.words[2];
  Word* original = target.words[1];
  ASSERT_TRUE(RewriteLatticeProp(fine, target));
  EXPECT_EQ(target.rewrittenFlag & 1, 1);
  EXPECT_NE(target.words[1], original);  // a clone carries the new ids
  EXPECT_EQ(target.words[1]->lid, 482);
  EXPECT_EQ(target.words[1]->rid, 610);
  EXPECT_EQ(original->lid, 1);
  EXPECT_EQ(target.words[2], unchanged);
}

// Refusal is all or nothing. In "fine words run out" the first target word could be spelled, yet
// it too must keep its Word and its lid of 1.
TEST_F(LatticeTest, RewriteLatticePropRefusesRunsItCannotSpell) {
  struct Case {
    const char* name;
    std::vector<W> fine;
    std::vector<W> target;
  };
  const std::vector<Case> cases = {
      {"no run spells the word", {{"3", "3", 484, 484, 1}}, {{"4", "4", 1, 1, 1}}},
      {"no number in the run", {{"個", "こ", 600, 600, 1}}, {{"個", "こ", 1, 1, 1}}},
      {"number after a suffix",
       {{"個", "こ", 600, 600, 1}, {"3", "3", 484, 484, 1}},
       {{"個3", "こ3", 1, 1, 1}}},
      {"number after a connector",
       {{"3", "3", 484, 484, 1}, {"・", "・", 700, 480, 1}, {"4", "4", 484, 484, 1}},
       {{"3・4", "3・4", 1, 1, 1}}},
      {"fine words run out",
       {{"3", "3", 484, 484, 1}},
       {{"3", "3", 1, 1, 1}, {"4", "4", 1, 1, 2}}},
      {"other word in the run", {{"3", "3", 484, 484, 1}, {"山", "やま", 1900, 1900, 1}},
       {{"3山", "3やま", 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    Lattice fine = Make(c.fine);
    Lattice target = Make(c.target);
    // Compared by pointer, so even a clone with equal content would count as a change.
    const std::vector<Word*> before = target.words;
    EXPECT_FALSE(RewriteLatticeProp(fine, target)) << c.name;
    EXPECT_EQ(target.words, before) << c.name;
    EXPECT_EQ(target.rewrittenFlag, 0) << c.name;
    EXPECT_EQ(target.words[1]->lid, 1) << c.name;
  }
}

TEST_F(LatticeTest, BasicSegmentRecordsWordEndsPerSegmentOnce) {
  // rid 2 is an unsuitable suffix: no end is recorded after it unless it is
  // the last word.
  Lattice l = Make({{"書き", "かき", 1, 2, 1}, {"ます", "ます", 1, 1, 1}, {"本", "ほん", 1, 573, 2},
                    {"屋", "や", 1, 573, 2}, {"行く", "いく", 1, 2, 3}});
  GetBasicSegment(l);
  // Asked with count first, because operator[] would add an empty entry for a missing surface.
  ASSERT_EQ(WordSplitMap.count("書きます"), 1u);
  // Ends are counted in characters from the start of the segment, not in bytes: かき and ます make 4.
  // The end at 2 is missing because 書き has rid 2.
  EXPECT_EQ(WordSplitMap["書きます"].readingEnds, (std::vector<int>{4}));
  EXPECT_EQ(WordSplitMap["書きます"].surfaceEnds, (std::vector<int>{4}));
  EXPECT_EQ(WordSplitMap["本屋"].readingEnds, (std::vector<int>{3}));  // 573 inside: skipped
  EXPECT_EQ(WordSplitMap["本屋"].surfaceEnds, (std::vector<int>{2}));
  EXPECT_EQ(WordSplitMap["行く"].readingEnds, (std::vector<int>{2}));  // last word records

  // A second split of the same surface leaves the first.
  Lattice two = Make({{"書", "か", 1, 1, 1}, {"きます", "きます", 1, 1, 1}});
  // This split has a word end after 書, which the stored one lacks; the stored list stays at 4
  // alone.
  GetBasicSegment(two);
  EXPECT_EQ(WordSplitMap["書きます"].readingEnds, (std::vector<int>{4}));
}

// Words match whole: neither the shorter 下さ nor the longer 過ぎる counts, and the kana spelling ください
// is not taken for 下さい.
TEST(FunctionalFilterWhiteListTest, KnowsTheFunctionalWords) {
  for (const char* w : {"下さい", "出来る", "こと", "過ぎ", "為", "ない"}) {
    EXPECT_TRUE(FunctionalFilterWhiteList(w)) << w;
  }
  for (const char* w : {"", "下さ", "ください", "過ぎる", "時間"}) {
    EXPECT_FALSE(FunctionalFilterWhiteList(w)) << w;
  }
}

}  // namespace

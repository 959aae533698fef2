/*
 * Checks the candidate list functions on small hand-made lists. Most tests are tables of cases:
 * each row builds a fresh list, makes one call and compares the return value, the word order and
 * the fields that show which record survived. Readings such as "old" and "new", and different rid
 * values, tell the listed record from the incoming one. The cost sort is checked against the
 * standard sorts run on a copy of the same records.
 */
#include "ime/kernel/candidate_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The word comes first here, while the constructor takes the reading first. The defaults leave the
// property words, the description and the rid empty or zero, so a test names only what it checks.
CandidateWord Cand(const std::string& word, unsigned property = 0, unsigned termProperty = 0,
                   const std::string& description = "", const std::string& reading = "r",
                   unsigned short rid = 0) {
  return CandidateWord(reading, word, property, termProperty, description, "", rid, 0);
}

// Candidates w0 .. w(n-1).
std::vector<CandidateWord> NumberedList(int n) {
  std::vector<CandidateWord> list;
  for (int i = 0; i < n; ++i) list.push_back(Cand("w" + std::to_string(i)));
  return list;
}

std::vector<std::string> Words(const std::vector<CandidateWord>& list) {
  std::vector<std::string> out;
  for (const CandidateWord& c : list) out.push_back(c.word);
  return out;
}

// Gives -1 for a missing word, which matches no expected index, so a lost record fails the test.
int IndexOf(const std::vector<CandidateWord>& list, const std::string& word) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].word == word) return static_cast<int>(i);
  }
  return -1;
}

TEST(UniqueInsertTest, NewWordGoesToPositionClampedToEnd) {
  struct Case {
    // The list has six records, so 6 is already the end and the two larger positions are clamped
    // to it. The mode plays no part for a word that is not listed.
    unsigned position;
    int index;
  } cases[] = {{0, 0}, {3, 3}, {6, 6}, {7, 6}, {UINT32_MAX, 6}};
  for (const Case& c : cases) {
    std::vector<CandidateWord> list = NumberedList(6);
    EXPECT_EQ(1, unique_insert(list, c.position, Cand("new"), MoveToPosition, TakeNew));
    ASSERT_EQ(7u, list.size());
    EXPECT_EQ(c.index, IndexOf(list, "new")) << "position " << c.position;
  }
}

// A listed word at index 5 of a list of 12, re-inserted under each moving mode.
TEST(UniqueInsertTest, MovingModesAgainstPositionsBeforeAtAndPastTheEnd) {
  // Position 5 is the record's own place and still returns 1, because only a record lying before
  // the position counts as 0. Position 8 separates the modes: 2 ends at index 8, 3 does not move,
  // and 4 ends at 7. In the last row mode 4 lowers 6 to 5, so the record is put back where it was
  // and the result is 0.
  struct Case {
    OverwriteMode mode;
    unsigned position;
    int result;
    int index;
  } cases[] = {
      {MoveToPosition, 2, 1, 2},
      {MoveToPosition, 5, 1, 5},
      {MoveToPosition, 8, 0, 8},
      {MoveToPosition, 100, 0, 11},
      {MoveToPosition, UINT32_MAX, 0, 11},
      {MoveForwardOnly, 2, 1, 2},
      {MoveForwardOnly, 5, 1, 5},
      {MoveForwardOnly, 8, 0, 5},
      {MoveForwardOnly, UINT32_MAX, 0, 5},
      {MoveToPositionAdjusted, 2, 1, 2},
      {MoveToPositionAdjusted, 5, 1, 5},
      {MoveToPositionAdjusted, 8, 0, 7},
      {MoveToPositionAdjusted, 100, 0, 11},
      {MoveToPositionAdjusted, 6, 0, 5},
  };
  for (const Case& c : cases) {
    std::vector<CandidateWord> list = NumberedList(12);
    EXPECT_EQ(c.result, unique_insert(list, c.position, Cand("w5"), c.mode, TakeNew))
        << "mode " << c.mode << " position " << c.position;
    ASSERT_EQ(12u, list.size());
    EXPECT_EQ(c.index, IndexOf(list, "w5")) << "mode " << c.mode << " position " << c.position;
    // The others keep their order.
    std::vector<std::string> others;
    for (const std::string& w : Words(list)) {
      if (w != "w5") others.push_back(w);
    }
    std::vector<std::string> want = Words(NumberedList(12));
    // Takes w5 out of the untouched list, which leaves the order the other eleven records must
    // still have.
    want.erase(want.begin() + 5);
    EXPECT_EQ(want, others);
  }
}

TEST(UniqueInsertTest, KeepExistingOnlyFillsAnEmptyDescription) {
  // Only "a" lacks a description, so only "a" takes one. Position 0 has no effect in this mode,
  // and the reading and both property words stay those of the listed record.
  std::vector<CandidateWord> list = {Cand("a", 1, 2, "", "old"), Cand("b", 1, 2, "kept")};
  EXPECT_EQ(0, unique_insert(list, 0, Cand("a", 9, 9, "new", "nr"), KeepExisting, TakeNew));
  EXPECT_EQ(0, unique_insert(list, 0, Cand("b", 9, 9, "new"), KeepExisting, TakeNew));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), Words(list));
  EXPECT_EQ("new", list[0].description);
  EXPECT_EQ("old", list[0].reading);
  EXPECT_EQ(1u, list[0].property);
  EXPECT_EQ(2u, list[0].termProperty);
  EXPECT_EQ("kept", list[1].description);
}

TEST(UniqueInsertTest, ReplaceInPlaceByPropertyMode) {
  // The incoming record has the learned source 0x20000 but none of bits 12, 14 and 15. Merging
  // therefore gives 0x20001: the source from the incoming side and type 1 from the listed one. The
  // rid is 7 in all rows, because the new record brings it and the merge copies it.
  const CandidateWord listed = Cand("x", 0x70001, 0x9000, "listed", "old", 3);
  const CandidateWord incoming = Cand("x", 0x20002, 0x1000, "", "new", 7);
  struct Case {
    PropertyKeepMode keep;
    std::string reading;
    unsigned property;
    unsigned termProperty;
    unsigned short rid;
  } cases[] = {
      {TakeNew, "new", 0x20002, 0x1000, 7},
      {KeepOldProperties, "new", 0x70001, 0x9000, 7},
      {MergeProperties, "old", 0x20001, 0x9000, 7},
  };
  for (const Case& c : cases) {
    std::vector<CandidateWord> list = {Cand("a"), listed, Cand("b")};
    EXPECT_EQ(0, unique_insert(list, 0, incoming, ReplaceInPlace, c.keep));
    ASSERT_EQ((std::vector<std::string>{"a", "x", "b"}), Words(list)) << c.keep;
    EXPECT_EQ(c.reading, list[1].reading) << c.keep;
    EXPECT_EQ(c.property, list[1].property) << c.keep;
    EXPECT_EQ(c.termProperty, list[1].termProperty) << c.keep;
    EXPECT_EQ(c.rid, list[1].rid) << c.keep;
    // The incoming description is empty, so the listed one survives whichever record is kept.
    EXPECT_EQ("listed", list[1].description) << c.keep;
  }
}

TEST(UniqueInsertTest, MovedRecordByPropertyMode) {
  // Here the listed side has the learned source, so keeping the old property and merging both give
  // 0x20001. The reading tells them apart: KeepOldProperties takes the new record, MergeProperties
  // the old one.
  struct Case {
    PropertyKeepMode keep;
    std::string reading;
    unsigned property;
    unsigned termProperty;
    std::string description;
  } cases[] = {
      {TakeNew, "new", 0x70002, 0x1000, "incoming"},
      {KeepOldProperties, "new", 0x20001, 0x9000, "incoming"},
      {MergeProperties, "old", 0x20001, 0x9000, "incoming"},
  };
  for (const Case& c : cases) {
    std::vector<CandidateWord> list = {Cand("a"), Cand("b"), Cand("x", 0x20001, 0x9000, "", "old")};
    // The record lies at index 2, behind position 0, so the move counts as 1.
    EXPECT_EQ(1, unique_insert(list, 0, Cand("x", 0x70002, 0x1000, "incoming", "new", 5),
                               MoveToPosition, c.keep));
    ASSERT_EQ((std::vector<std::string>{"x", "a", "b"}), Words(list)) << c.keep;
    EXPECT_EQ(c.reading, list[0].reading) << c.keep;
    EXPECT_EQ(c.property, list[0].property) << c.keep;
    EXPECT_EQ(c.termProperty, list[0].termProperty) << c.keep;
    EXPECT_EQ(c.description, list[0].description) << c.keep;
    EXPECT_EQ(5, list[0].rid) << c.keep;
  }
}

TEST(UniqueInsertTest, MoveForwardOnlyThatDoesNotMoveStillMerges) {
  std::vector<CandidateWord> list = {Cand("x", 0x70001), Cand("a"), Cand("b")};
  // The record at 0 lies before position 2, so it stays and the result is 0. Bit 14 in 0x4000
  // brings type 3 and the incoming source is the learned one, which turns 0x70001 into 0x20003;
  // bit 14 itself is not kept.
  EXPECT_EQ(0, unique_insert(list, 2, Cand("x", 0x20003 | 0x4000, 0, "d", "r", 9), MoveForwardOnly,
                             MergeProperties));
  EXPECT_EQ((std::vector<std::string>{"x", "a", "b"}), Words(list));
  EXPECT_EQ(0x20003u, list[0].property);
  EXPECT_EQ(9, list[0].rid);
  EXPECT_EQ("d", list[0].description);
}

TEST(UniqueInsertTest, UnknownModeChangesNothing) {
  std::vector<CandidateWord> list = {Cand("a"), Cand("x", 1, 2, "")};
  // The value 7 reaches the default branch of the switch, which returns before even the empty
  // description is filled. The mode is looked at only for a listed word, so the new word below
  // goes in as usual.
  EXPECT_EQ(0,
            unique_insert(list, 0, Cand("x", 5, 6, "d"), static_cast<OverwriteMode>(7), TakeNew));
  EXPECT_EQ((std::vector<std::string>{"a", "x"}), Words(list));
  EXPECT_EQ(1u, list[1].property);
  EXPECT_EQ("", list[1].description);
  // A new word is still added.
  EXPECT_EQ(1, unique_insert(list, 0, Cand("y"), static_cast<OverwriteMode>(7), TakeNew));
  EXPECT_EQ(0, IndexOf(list, "y"));
}

TEST(MergeRuleTest, Bits) {
  // Each row merges an incoming property into a kept one. Where neither side has the learned
  // source, as with 0x10001 and 0x70002, the kept source stays. The rid goes from 1 to 4 in each
  // row, whatever the property bits are.
  struct Case {
    unsigned kept;
    unsigned incoming;
    unsigned want;
  } cases[] = {
      // The learned source survives from either side.
      {0x70001, 0x20002, 0x20001},
      {0x20001, 0x70002, 0x20001},
      {0x10001, 0x70002, 0x10001},
      // Bits 12, 14 or 15 of the incoming property bring its type.
      {0x10001, 0x1003, 0x10003},
      {0x10001, 0x4004, 0x10004},
      {0x10001, 0x8005, 0x10005},
      {0x10001, 0x2006, 0x10001},
      // Bits 20-23 are the kept record's; 8-15 and 24-31 are cleared.
      {0xf10001, 0x10002, 0xf10001},
      {0x10001, 0xf00002, 0x10001},
      {0x0a01ff01, 0x10002, 0x10001},
  };
  for (const Case& c : cases) {
    CandidateWord kept = Cand("k", c.kept, 0, "", "r", 1);
    MergeCandidateProperty(&kept, Cand("k", c.incoming, 0, "", "r", 4));
    EXPECT_EQ(c.want, kept.property) << std::hex << c.kept << " " << c.incoming;
    EXPECT_EQ(4, kept.rid);
  }
}

TEST(UniquePushBackTest, DuplicatesAndNewWords) {
  std::vector<CandidateWord> list = {Cand("a"), Cand("b", 0, 0, ""), Cand("c")};
  // "b" lies before the end position, so this mode leaves it alone, and property 5 and the
  // description are dropped with the unused replacement.
  EXPECT_EQ(0, unique_push_back(list, Cand("b", 5, 0, "d"), MoveForwardOnly));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Words(list));
  EXPECT_EQ(0u, list[1].property);

  // Moving to the end replaces the record with the new one, so property 5 arrives, yet the result
  // is 0 because no word was added.
  EXPECT_EQ(0, unique_push_back(list, Cand("a", 5), MoveToPosition));
  EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), Words(list));
  EXPECT_EQ(5u, list[2].property);

  EXPECT_EQ(0, unique_push_back(list, Cand("b", 0, 0, "desc"), KeepExisting));
  EXPECT_EQ("desc", list[0].description);

  // A new word is appended even under MoveForwardOnly, and this is the case that returns 1.
  EXPECT_EQ(1, unique_push_back(list, Cand("d"), MoveForwardOnly));
  EXPECT_EQ((std::vector<std::string>{"b", "c", "a", "d"}), Words(list));
}

TEST(UniquePushBackKanaTest, ListedWordOfClass10000BecomesC000) {
  // The first record has the one term property that gets changed, and the second has another,
  // which must stay. The half-width word is a different string from the full-width one, so it is
  // appended as new.
  std::vector<CandidateWord> list = {Cand("カナ", 2, 0x10000, "", "old"), Cand("かな", 2, 0x9000)};
  unique_push_back_kana(list, Cand("カナ", 7, 0xc000, "d", "new"));
  unique_push_back_kana(list, Cand("かな", 7, 0xc000, "d", "new"));
  unique_push_back_kana(list, Cand("ｶﾅ", 7, 0xc000));
  ASSERT_EQ((std::vector<std::string>{"カナ", "かな", "ｶﾅ"}), Words(list));
  EXPECT_EQ(0xc000u, list[0].termProperty);
  EXPECT_EQ(2u, list[0].property);
  EXPECT_EQ("old", list[0].reading);
  // Unlike the other adding functions, this one does not fill an empty description from the
  // incoming record.
  EXPECT_EQ("", list[0].description);
  EXPECT_EQ(0x9000u, list[1].termProperty);
  EXPECT_EQ(7u, list[2].property);
}

// Words are numbered by their starting index, so c1 is the record that had the second cost,
// wherever it lies later.
std::vector<CandidateWord> CostList(const std::vector<unsigned>& costs) {
  std::vector<CandidateWord> list;
  for (size_t i = 0; i < costs.size(); ++i) {
    list.push_back(Cand("c" + std::to_string(i)));
    list.back().cost = costs[i];
  }
  return list;
}

TEST(UniqueSortcostPushBackTest, NewCandidateGoesBeforeFirstHigherNonZeroCost) {
  // The cases cover the search for the place: zeros are stepped over, 4 goes behind both equal 4s,
  // and an empty list takes the word at 0. The list need not be sorted: with {9, 0, 1} the first
  // record already costs more than 5, so the new one goes to index 0.
  struct Case {
    std::vector<unsigned> costs;
    unsigned cost;
    int index;
  } cases[] = {
      {{0, 3, 7}, 5, 2}, {{0, 0}, 5, 2},    {{0, 3, 7}, 0, 1}, {{}, 9, 0},
      {{4, 4}, 4, 2},    {{9, 0, 1}, 5, 0}, {{1, 0, 9}, 5, 2},
  };
  for (const Case& c : cases) {
    std::vector<CandidateWord> list = CostList(c.costs);
    CandidateWord n = Cand("new");
    n.cost = c.cost;
    EXPECT_EQ(1, unique_sortcost_push_back(list, n, MoveToPosition));
    EXPECT_EQ(c.index, IndexOf(list, "new")) << "cost " << c.cost;
  }
}

TEST(UniqueSortcostPushBackTest, ListedSentenceByMode) {
  // Listed record c1: cost 30, learned source, no description.
  auto make = [] {
    std::vector<CandidateWord> list = CostList({10, 30, 50});
    list[1].property = 0x20001;
    list[1].termProperty = 0x111;
    list[1].rid = 1;
    return list;
  };
  // Bit 15 in 0x8000 makes the merge take type 2 from this record, while the learned source comes
  // from the listed one, hence the 0x20002 expected below.
  CandidateWord dup = Cand("c1", 0x10002 | 0x8000, 0x222, "d", "r", 8);
  dup.cost = 20;

  std::vector<CandidateWord> list = make();
  EXPECT_EQ(0, unique_sortcost_push_back(list, dup, KeepExisting));
  EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c2"}), Words(list));
  EXPECT_EQ("d", list[1].description);
  EXPECT_EQ(0x20001u, list[1].property);
  EXPECT_EQ(30u, list[1].cost);

  list = make();
  // In this function ReplaceInPlace keeps the listed record and merges into it, so the cost stays
  // 30 and the term property 0x111; only the type, the rid and the empty description change.
  EXPECT_EQ(0, unique_sortcost_push_back(list, dup, ReplaceInPlace));
  EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c2"}), Words(list));
  EXPECT_EQ(0x20002u, list[1].property);
  EXPECT_EQ(0x111u, list[1].termProperty);
  EXPECT_EQ(8, list[1].rid);
  EXPECT_EQ(30u, list[1].cost);

  list = make();
  // The record moves to the end although its cost of 20 is lower than the 50 before it. It takes
  // the lower cost, and its property words come from the merged listed record.
  EXPECT_EQ(0, unique_sortcost_push_back(list, dup, MoveToPosition));
  ASSERT_EQ((std::vector<std::string>{"c0", "c2", "c1"}), Words(list));
  EXPECT_EQ(0x20002u, list[2].property);
  EXPECT_EQ(0x111u, list[2].termProperty);
  EXPECT_EQ(20u, list[2].cost);
  EXPECT_EQ("d", list[2].description);
  EXPECT_EQ(8, list[2].rid);

  // A dearer duplicate keeps the lower cost.
  list = make();
  // With 90 against 30 the listed cost wins, so the lower value is kept from either side.
  dup.cost = 90;
  EXPECT_EQ(0, unique_sortcost_push_back(list, dup, MoveToPosition));
  EXPECT_EQ(30u, list[2].cost);

  list = make();
  // This mode falls to the default branch, so even the empty description is not filled.
  EXPECT_EQ(0, unique_sortcost_push_back(list, dup, MoveForwardOnly));
  EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c2"}), Words(list));
  EXPECT_EQ("", list[1].description);
}

TEST(MergeCandidatesListTest, AppendsSideListsSkippingListedWords) {
  CandidateParams params;
  params.mainList = {Cand("日"), Cand("火")};
  // "日" is already in the main list, so it is not counted, but its description fills the empty one
  // there.
  params.singleKanjiList = {Cand("日", 0, 0, "d"), Cand("水"), Cand("木")};
  // "水" is skipped because the single kanji list, merged first, has just added it.
  params.personPlaceList = {Cand("水"), Cand("田中")};
  // Old counts are set beforehand to show that the merge starts from zero and does not add to
  // them.
  params.singleKanjiMerged = 77;
  params.personPlaceMerged = 77;
  MergeCandidatesList(&params);
  EXPECT_EQ((std::vector<std::string>{"日", "火", "水", "木", "田中"}), Words(params.mainList));
  EXPECT_EQ(2u, params.singleKanjiMerged);
  EXPECT_EQ(1u, params.personPlaceMerged);
  EXPECT_EQ("d", params.mainList[0].description);

  CandidateParams empty;
  // Even with nothing to merge, the count must be reset.
  empty.singleKanjiMerged = 5;
  MergeCandidatesList(&empty);
  EXPECT_EQ(0u, empty.singleKanjiMerged);
  EXPECT_TRUE(empty.mainList.empty());
}

struct Ranked {
  unsigned detailClass;
  std::string word;
};

std::vector<CandidateWord> ClassList(const std::vector<Ranked>& items) {
  std::vector<CandidateWord> list;
  // Part-of-speech bits and the correction bit do not change the class.
  for (const Ranked& r : items) list.push_back(Cand(r.word, 0, r.detailClass | 0x400123));
  return list;
}

TEST(RankCandidateListTest, ChoosesTableByClassesPresent) {
  // The first case has classes from both groups, 0x4000 and 0x2000, and table A must win: the
  // priorities in input order are 20, 10, 9, 14, 30, 25 and 999. Class 0x99000 has no row and so
  // comes last. In the final case 0xe000 and 0xf000 share priority 60, and 0x9000 appears twice;
  // each tie keeps its input order.
  struct Case {
    const char* name;
    std::vector<Ranked> input;
    std::vector<std::string> want;
  } cases[] = {
      {"table A",
       {{0x4000, "a"},
        {0x2000, "b"},
        {0x14000, "c"},
        {0xc000, "d"},
        {0x8000, "e"},
        {0x10000, "f"},
        {0x99000, "g"}},
       {"c", "b", "d", "a", "f", "e", "g"}},
      {"table B",
       {{0x8000, "a"}, {0xc000, "b"}, {0x4000, "c"}, {0x14000, "d"}, {0xd000, "e"}, {0x15000, "f"}},
       {"d", "f", "c", "e", "b", "a"}},
      {"table C",
       {{0x8000, "a"},
        {0xc000, "b"},
        {0xd000, "c"},
        {0x14000, "d"},
        {0, "e"},
        {0x9000, "f"},
        {0xb000, "g"},
        {0x12000, "h"},
        {0xa000, "i"},
        {0x11000, "j"}},
       {"d", "a", "c", "b", "e", "j", "i", "f", "g", "h"}},
      {"equal priorities keep their order",
       {{0x9000, "x1"}, {0, "y"}, {0x9000, "x2"}, {0xe000, "z"}, {0xf000, "x3"}},
       {"y", "x1", "x2", "z", "x3"}},
  };
  for (const Case& c : cases) {
    std::vector<CandidateWord> list = ClassList(c.input);
    RankCandidateList(list.begin(), list.end());
    EXPECT_EQ(c.want, Words(list)) << c.name;
  }
}

TEST(RankCandidateListTest, OnlyTheRangeIsScannedAndSorted) {
  // "outside" has class 0x2000, which would select table A if it were scanned; there 0xc000 (14)
  // would come before 0x8000 (30), the opposite of the result expected here.
  std::vector<CandidateWord> list =
      ClassList({{0x2000, "outside"}, {0xc000, "kana"}, {0x8000, "word"}, {0x9000, "last"}});
  RankCandidateList(list.begin() + 1, list.begin() + 3);
  // Table C inside the range: 0x8000 (20) before 0xc000 (22).
  EXPECT_EQ((std::vector<std::string>{"outside", "word", "kana", "last"}), Words(list));
}

TEST(RankSideListsTest, SortByCodePointsAndByReversedCodePoints) {
  // "あ" is a prefix of "あい" and so comes before it. The last word lies above U+FFFF, so it must
  // sort as one large code point behind the others.
  std::vector<CandidateWord> kanji = {Cand("亜"), Cand("あい"), Cand("a"), Cand("あ"), Cand("𠀋")};
  RankSingleKanjiCandidateList(kanji);
  EXPECT_EQ((std::vector<std::string>{"a", "あ", "あい", "亜", "𠀋"}), Words(kanji));

  std::vector<CandidateWord> names = {Cand("山田"), Cand("田中"), Cand("中"), Cand("中山")};
  RankPersonPlaceCandidateList(names);
  // Reversed: 中, 中田, 山中, 田山.
  EXPECT_EQ((std::vector<std::string>{"中", "田中", "中山", "山田"}), Words(names));
}

TEST(CutPredictRowCandidateTest, KeepsTheFirstN) {
  // The rows cover a list of exactly n, one record too many, a list shorter than n, which must not
  // grow, a cut to nothing and an empty list.
  struct Case {
    int size;
    unsigned n;
    size_t want;
  } cases[] = {{100, 100, 100}, {101, 100, 100}, {3, 100, 3}, {5, 0, 0}, {0, 4, 0}};
  for (const Case& c : cases) {
    CandidateParams params;
    params.mainList = NumberedList(c.size);
    CutPredictRowCandidate(&params, c.n);
    ASSERT_EQ(c.want, params.mainList.size()) << c.size << " " << c.n;
    if (c.want > 0) {
      // The last record left must be number n - 1, which shows that the cut takes records from the
      // back.
      EXPECT_EQ("w" + std::to_string(c.want - 1), params.mainList.back().word);
    }
  }
}

// Lists with many equal costs come out as sorting the records does, cut to
// the limit, every record whole.
TEST(SortCandidatesByCostTest, OrdersAsTheStandardSortsAndCuts) {
  struct Case {
    bool stable;
    size_t size, limit;
  } const cases[] = {
      {true, 0, 20}, {true, 1, 20}, {true, 40, 20}, {true, 70, 100},
      {false, 0, 100}, {false, 5, 100}, {false, 70, 100}, {false, 70, 10},
  };
  for (const Case& c : cases) {
    std::vector<CandidateWord> list;
    for (size_t i = 0; i < c.size; ++i) {
      CandidateWord w = Cand("w" + std::to_string(i), 0, 0, "d" + std::to_string(i));
      // The formula gives only the six costs 0 to 500, so longer lists are full of ties: records 0
      // and 5 both cost 0, and records 1 and 6 both cost 100.
      w.cost = static_cast<uint32_t>(((i * 7 + i / 5) % 6) * 100);
      list.push_back(w);
    }
    std::vector<CandidateWord> expected = list;
    auto byCost = [](const CandidateWord& a, const CandidateWord& b) { return a.cost < b.cost; };
    if (c.stable) {
      std::stable_sort(expected.begin(), expected.end(), byCost);
    } else {
      // For the order that is not stable, ties are expected exactly where std::sort leaves them
      // when it sorts the records themselves, so the order of comparisons matters too.
      std::sort(expected.begin(), expected.end(), byCost);
    }
    if (expected.size() > c.limit) expected.resize(c.limit);
    SortCandidatesByCost(list, c.stable, c.limit);
    const std::string label = (c.stable ? "stable " : "sort ") + std::to_string(c.size);
    EXPECT_EQ(Words(expected), Words(list)) << label;
    for (size_t i = 0; i < std::min(expected.size(), list.size()); ++i) {
      // Each description carries the same number as its word, so a record whose fields were split
      // while being moved would show up here.
      EXPECT_EQ(expected[i].description, list[i].description) << label << " " << i;
      EXPECT_EQ(expected[i].cost, list[i].cost) << label << " " << i;
    }
  }
}

}  // namespace

/*
 * Pins down the small record types passed around the engine: candidate_info, CustomTerm,
 * CandidateWord, the parameter records and the history strings. The tests check what constructors
 * store and what a new record holds, and how records are ordered, matched and copied.
 * GetDetailProp, which picks bit fields out of a property number, is tested alongside them. The
 * tests share no state, and many walk a table of cases whose name or input is printed on failure.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ime/base/candidate_info.h"
#include "ime/base/candidate_params.h"
#include "ime/base/converter_params.h"

namespace {

// The four list pointers form two pairs, the segment ends and the next words. A pair is copied
// only when both of its pointers are given; with one of them null, both lists stay empty. The
// other pair is not affected.
TEST(CandidateInfoTest, ListsAreCopiedOnlyInPairs) {
  std::vector<int> rends = {2, 4};
  std::vector<int> vends = {1, 3};
  std::vector<std::string> nreadings = {"a"};
  std::vector<std::string> nvalues = {"A"};
  struct Case {
    const char* name;
    std::vector<int>* rends;
    std::vector<int>* vends;
    std::vector<std::string>* nreadings;
    std::vector<std::string>* nvalues;
    bool ends;
    bool next;
  };
  const Case cases[] = {
      {"all", &rends, &vends, &nreadings, &nvalues, true, true},
      {"none", nullptr, nullptr, nullptr, nullptr, false, false},
      {"reading ends only", &rends, nullptr, &nreadings, &nvalues, false, true},
      {"value ends only", nullptr, &vends, &nreadings, &nvalues, false, true},
      {"next readings only", &rends, &vends, &nreadings, nullptr, true, false},
      {"next values only", &rends, &vends, nullptr, &nvalues, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    candidate_info full("よみ", "読み", 3, 1234567890123ull, 0x20001, 11, 12,
                        "extra", c.rends, c.vends, c.nreadings, c.nvalues);
    // The shorter constructor takes no ids and no extra text, so its fifth argument, 7, is the
    // property. It must treat the list pairs just as the full one does.
    candidate_info shortform("よみ", "読み", 3, 99, 7, c.rends, c.vends,
                             c.nreadings, c.nvalues);
    for (const candidate_info* info : {&full, &shortform}) {
      EXPECT_EQ(info->readingEnds.empty(), !c.ends);
      EXPECT_EQ(info->valueEnds.empty(), !c.ends);
      EXPECT_EQ(info->nextReadings.empty(), !c.next);
      EXPECT_EQ(info->nextValues.empty(), !c.next);
      EXPECT_EQ(info->deleted, 0);
    }
    // The emptiness checks above would also pass with the two lists swapped; comparing the
    // contents rules that out.
    if (c.ends) {
      EXPECT_EQ(full.readingEnds, rends);
      EXPECT_EQ(full.valueEnds, vends);
    }
  }
}

TEST(CandidateInfoTest, ConstructorsStoreTheirValues) {
  candidate_info full("よみ", "読み", 3, 1234567890123ull, 0x20001, 11, 12,
                      "extra", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(full.reading, "よみ");
  EXPECT_EQ(full.value, "読み");
  EXPECT_EQ(full.count, 3u);
  // The time stamp is larger than 32 bits can hold, so a narrower field would fail here.
  EXPECT_EQ(full.timeStamp, 1234567890123ull);
  EXPECT_EQ(full.property, 0x20001u);
  EXPECT_EQ(full.rid, 11);
  EXPECT_EQ(full.lid, 12);
  EXPECT_EQ(full.extra, "extra");

  candidate_info shortform("a", "b", 1, 2, 3, nullptr, nullptr, nullptr,
                           nullptr);
  // Fields that the shorter constructor has no argument for must still start at 0 or empty.
  EXPECT_EQ(shortform.rid, 0);
  EXPECT_EQ(shortform.lid, 0);
  EXPECT_TRUE(shortform.extra.empty());
  EXPECT_EQ(shortform.property, 3u);
}

TEST(CandidateInfoTest, ClearKeepsTheDeletedFlag) {
  std::vector<int> ends = {1};
  std::vector<std::string> next = {"x"};
  candidate_info info("a", "b", 5, 6, 7, 8, 9, "e", &ends, &ends, &next,
                      &next);
  // Set by hand, since the constructors leave it 0. Code that reuses a cleared record has to reset
  // this flag itself.
  info.deleted = 1;
  info.Clear();
  EXPECT_TRUE(info.reading.empty());
  EXPECT_TRUE(info.value.empty());
  EXPECT_TRUE(info.extra.empty());
  EXPECT_TRUE(info.readingEnds.empty());
  EXPECT_TRUE(info.valueEnds.empty());
  EXPECT_TRUE(info.nextReadings.empty());
  EXPECT_TRUE(info.nextValues.empty());
  EXPECT_EQ(info.count, 0u);
  EXPECT_EQ(info.timeStamp, 0u);
  EXPECT_EQ(info.property, 0u);
  EXPECT_EQ(info.rid, 0);
  EXPECT_EQ(info.lid, 0);
  EXPECT_EQ(info.deleted, 1);
}

TEST(CandidateInfoTest, SortAndMatchFunctors) {
  std::vector<candidate_info> entries;
  // The entries go in unsorted, and count falls as timeStamp rises: v0 has count 10 and time 100,
  // v3 has count 7 and time 103. Sorting by the wrong field in the same direction would put the
  // other end first.
  for (unsigned i : {2u, 0u, 3u, 1u}) {
    entries.emplace_back("r", "v" + std::to_string(i), 10 - i, 100 + i, 0,
                         nullptr, nullptr, nullptr, nullptr);
  }
  std::sort(entries.begin(), entries.end(), candidate_info_timestamp_greater());
  EXPECT_EQ(entries.front().value, "v3");
  std::sort(entries.begin(), entries.end(), candidate_info_timestamp_less());
  EXPECT_EQ(entries.front().value, "v0");
  std::sort(entries.begin(), entries.end(), candidate_info_freq_greater());
  EXPECT_EQ(entries.front().count, 10u);
  auto it = std::find_if(entries.begin(), entries.end(),
                         candidate_info_value_equal("v2"));
  ASSERT_NE(it, entries.end());
  EXPECT_EQ(it->timeStamp, 102u);
  // The functor compares whole values: "v" begins each of the four but equals none, so the search
  // runs to the end.
  EXPECT_EQ(std::find_if(entries.begin(), entries.end(),
                         candidate_info_value_equal("v")),
            entries.end());
}

// Each pair is compared both ways round, so the equal terms must give false twice, as std::sort
// and ordered containers require of a less-than.
TEST(CustomTermTest, OrdersByReadingThenWord) {
  struct Case {
    const char* a_reading;
    const char* a_word;
    const char* b_reading;
    const char* b_word;
    bool a_less;
    bool b_less;
  };
  // In the last row 0x7f must come before 0xe3. As signed bytes 0xe3 would be -29 and sort first,
  // putting kana ahead of ASCII.
  const Case cases[] = {
      {"ab", "z", "b", "a", true, false},     // reading decides
      {"a", "z", "ab", "a", true, false},     // shorter first on a prefix
      {"x", "a", "x", "b", true, false},      // equal readings: by word
      {"x", "w", "x", "w", false, false},     // equal terms
      {"\x7f", "", "\xe3\x81\x82", "", true, false},  // bytes are unsigned
  };
  for (const Case& c : cases) {
    CustomTerm a;
    a.reading = c.a_reading;
    a.word = c.a_word;
    CustomTerm b;
    b.reading = c.b_reading;
    b.word = c.b_word;
    EXPECT_EQ(a < b, c.a_less) << c.a_reading << "/" << c.a_word;
    EXPECT_EQ(b < a, c.b_less) << c.a_reading << "/" << c.a_word;
  }
}

TEST(GetDetailPropTest, ReturnsEachFieldInPlace) {
  struct Case {
    int kind;
    int expected;
  };
  // With all bits set, each result shows exactly the bits its kind selects. They are not shifted
  // down: kind 1 gives 0xf0000, not 0xf. Kinds without a field, such as 4, give -1.
  const int value = static_cast<int>(0xffffffffu);
  const Case cases[] = {
      {0, 0xff},     {1, 0xf0000}, {2, 0x300000}, {3, 0x400000},
      {5, 0x800000}, {4, -1},      {6, -1},       {-1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetDetailProp(value, c.kind), c.expected) << c.kind;
  }
  // Fields do not leak into each other.
  EXPECT_EQ(GetDetailProp(0x20001, 0), 1);
  // 0x20001 has bit 17 and bit 0 set, so kind 1 sees only the first and kind 0 only the second.
  EXPECT_EQ(GetDetailProp(0x20001, 1), 0x20000);
  EXPECT_EQ(GetDetailProp(0x20001, 2), 0);
  // The set bits here, 8 to 15 and 24 to 27, lie outside both fields, so the results are 0.
  EXPECT_EQ(GetDetailProp(0x0f00ff00, 0), 0);
  EXPECT_EQ(GetDetailProp(0x0f00ff00, 1), 0);
}

TEST(CandidateWordTest, FullConstructorTakesWordSecondAndHiraganaSixth) {
  // Three of the arguments are plain text and easy to swap: the first becomes reading, the second
  // word and the sixth hiragana. cost has no argument and starts at 0.
  CandidateWord c("kanji", "漢字", 0x10001, 0x1000, "desc", "かんじ", 7, 8);
  EXPECT_EQ(c.reading, "kanji");
  EXPECT_EQ(c.word, "漢字");
  EXPECT_EQ(c.hiragana, "かんじ");
  EXPECT_EQ(c.property, 0x10001u);
  EXPECT_EQ(c.termProperty, 0x1000u);
  EXPECT_EQ(c.description, "desc");
  EXPECT_EQ(c.rid, 7);
  EXPECT_EQ(c.lid, 8);
  EXPECT_EQ(c.cost, 0u);
  EXPECT_TRUE(c.subDictWords.empty());

  CandidateWord empty;
  EXPECT_EQ(empty.cost, 0u);
  EXPECT_EQ(empty.property, 0u);
  EXPECT_TRUE(empty.word.empty());
}

// a and b differ in every field but the word and are equal; a and c agree in every field but the
// word and are not.
TEST(CandidateWordTest, EqualityComparesTheWordAlone) {
  CandidateWord a("a", "語", 1, 2, "x", "あ", 3, 4);
  CandidateWord b("b", "語", 9, 9, "y", "い", 5, 6);
  b.cost = 100;
  CandidateWord c("a", "語り", 1, 2, "x", "あ", 3, 4);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE(a == c);
  std::vector<CandidateWord> list = {c, b};
  // std::find uses the same equality, so it passes over c and stops at b, index 1. Searching a
  // list this way finds a word whatever its reading or cost.
  EXPECT_EQ(std::find(list.begin(), list.end(), a), list.begin() + 1);
}

TEST(RecordsTest, NewRecordsStartZeroed) {
  std::unique_ptr<ConverterParams> p(new ConverterParams());
  EXPECT_EQ(p->singleSegment, 0);
  EXPECT_EQ(p->wordCount, 0u);
  EXPECT_EQ(p->numberFormat, 0u);
  EXPECT_EQ(p->cost, 0u);
  EXPECT_EQ(p->contextFlag, 0);
  EXPECT_TRUE(p->surfaces.empty());
  EXPECT_TRUE(p->segmentEnds.empty());
  EXPECT_EQ(p->rid, 0);
  EXPECT_EQ(p->lid, 0);
  EXPECT_EQ(p->latticeProperty, 0u);

  // Here the numbers start at -1, unlike the zeros of the other records, so 0 stays distinct from
  // an unset id or value.
  SubDictWord none;
  EXPECT_TRUE(none.surface.empty());
  EXPECT_EQ(none.subDictId, -1);
  EXPECT_EQ(none.value, -1);

  CandidateParams params;
  EXPECT_EQ(params.segmentCount, 0u);
  EXPECT_EQ(params.singleKanjiMerged, 0u);
  EXPECT_EQ(params.personPlaceMerged, 0u);
  EXPECT_TRUE(params.mainList.empty());

  InputParams input;
  EXPECT_EQ(input.contextId, 0);
  EXPECT_EQ(input.mode, 0u);
  EXPECT_TRUE(input.typedPerKana.empty());
}

// The three lists are filled in parallel, one entry per segment: 今日 has the reading きょう and the id
// 100. A copy has to carry all three to keep them in step.
TEST(RecordsTest, HistoryCopiesAllLists) {
  HistoryInfoString h;
  h.readings = {"きょう", "は"};
  h.texts = {"今日", "は"};
  h.posIds = {100, 200};
  HistoryInfoString copy(h);
  EXPECT_EQ(copy.readings, h.readings);
  EXPECT_EQ(copy.texts, h.texts);
  EXPECT_EQ(copy.posIds, h.posIds);
}

}  // namespace

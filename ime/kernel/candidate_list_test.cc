/*
 * Checks GetOutputResult and FreeCandidateList through the finished record. Most cases fill a
 * CandidateParams, pass it to Output and compare the record's fields, with the strings read back
 * by Words. Output hands the record to a smart pointer whose deleter calls FreeCandidateList, so
 * these tests exercise the release as well. The last tests cover null arguments and hand-built
 * records with parts left null.
 */
#include "ime/kernel/candidate_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kanavoshell::CandidateInfo;
using kanavoshell::CandidateList;
using kanavoshell::GetOutputResult;

const unsigned kSync = 0x800000;

// The parameters are reordered here: CandidateWord takes the reading first and the word second.
CandidateWord Cand(const std::string& word, unsigned property = 0, const std::string& reading = "r",
                   const std::string& description = "") {
  return CandidateWord(reading, word, property, 0, description, "", 0, 0);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A list from GetOutputResult, freed by FreeCandidateList.
struct ListDeleter {
  // The expectation sits in the deleter, so a failed release is reported by whichever test owned
  // the list.
  void operator()(CandidateList* list) const { EXPECT_EQ(0, FreeCandidateList(list)); }
};
using OwnedList = std::unique_ptr<CandidateList, ListDeleter>;

OwnedList Output(CandidateParams* params) {
  // The parentheses zero every field, so a field that GetOutputResult leaves alone reads as 0 or
  // null.
  OwnedList list(new CandidateList());
  EXPECT_EQ(0, GetOutputResult(params, list.get()));
  return list;
}

std::vector<std::string> Words(const CandidateList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.candidateCount; ++i) out.push_back(list.candidates[i].word);
  return out;
}

TEST(GetOutputResultTest, EmptyRequestGivesEmptyArrayAndNoSegments) {
  CandidateParams params;
  OwnedList list = Output(&params);
  EXPECT_EQ(0, list->ret);
  EXPECT_EQ(0, list->candidateCount);
  // A request without candidates still gets an allocated array of length zero, unlike the segment
  // arrays, which become null.
  EXPECT_NE(nullptr, list->candidates);
  EXPECT_EQ(0, list->segmentCount);
  EXPECT_EQ(nullptr, list->typedEnds);
  EXPECT_EQ(nullptr, list->kanaEnds);
  EXPECT_EQ(nullptr, list->convertedEnds);
  EXPECT_EQ(0, list->mainCount);
}

TEST(GetOutputResultTest, OverLongCandidatesAreDroppedByCharacters) {
  const std::string ascii80 = Repeat("a", 80);
  const std::string ascii81 = Repeat("a", 81);
  const std::string kana80 = Repeat("あ", 80);  // 240 bytes
  const std::string kana81 = Repeat("あ", 81);
  // The pairs sit around the limit of 80 characters for the word, the reading and the description
  // in turn. The 80-kana rows are far over 80 bytes and must stay, which shows that bytes alone do
  // not decide.
  struct Case {
    CandidateWord candidate;
    bool kept;
  } cases[] = {
      {Cand(ascii80), true},
      {Cand(ascii81 + "w"), false},
      {Cand(kana80 + "w1"), false},
      {Cand(kana80), true},
      {Cand(kana81), false},
      {Cand("r80", 0, kana80), true},
      {Cand("r81", 0, kana81), false},
      {Cand("d80", 0, "r", kana80), true},
      {Cand("d81", 0, "r", ascii81), false},
  };
  CandidateParams params;
  std::vector<std::string> want;
  for (const Case& c : cases) {
    params.mainList.push_back(c.candidate);
    // Kept words are collected in input order, so the comparison below also checks that trimming
    // preserves the order.
    if (c.kept) want.push_back(c.candidate.word);
  }
  OwnedList list = Output(&params);
  EXPECT_EQ(want, Words(*list));
  EXPECT_EQ(static_cast<int>(want.size()), list->mainCount);
}

TEST(GetOutputResultTest, SyncBit) {
  // The rows cover the three ways to earn the bit: brackets, number properties and one-byte
  // punctuation. "！" and "。" are punctuation but three bytes long, and "!!" is two bytes, so none
  // of them qualifies. The last row shows that a number property is still recognised with a higher
  // flag bit set.
  struct Case {
    std::string word;
    unsigned property;
    bool sync;
  } cases[] = {
      {"!", 1, true},
      {".", 1, true},
      {"「", 1, true},
      {"）", 1, true},
      {"(", 1, true},
      {"！", 1, false},
      {"。", 1, false},
      {"a", 1, false},
      {"!!", 1, false},
      {"五", 215, true},
      {"5", 209, true},
      {"Ⅻ", 221, true},
      {"3.5", 223, false},
      {"x", 0x10000 | 222, false},
      {"x2", 0x20000 | 210, true},
  };
  CandidateParams params;
  for (const Case& c : cases) params.mainList.push_back(Cand(c.word, c.property));
  OwnedList list = Output(&params);
  // Fatal on a mismatch, because the loop pairs candidates with cases by index and would read past
  // the end of cases.
  ASSERT_EQ(static_cast<int>(sizeof(cases) / sizeof(cases[0])), list->candidateCount);
  for (int i = 0; i < list->candidateCount; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.sync, (list->candidates[i].property & kSync) != 0) << c.word;
    // Masks the sync bit out to show that marking leaves the other property bits unchanged.
    EXPECT_EQ(c.property, list->candidates[i].property & ~kSync) << c.word;
  }
}

// "日" and "「" are already in the main list, so the single-kanji list adds only "火". That in turn
// blocks the "火" of the third list, which adds "田中" and "(". The counts are therefore 2, 1 and 2,
// five in all.
TEST(GetOutputResultTest, SideListsFollowTheMainListWithoutDuplicates) {
  CandidateParams params;
  params.mainList = {Cand("日"), Cand("「")};
  params.singleKanjiList = {Cand("日"), Cand("火"), Cand("「")};
  params.personPlaceList = {Cand("火"), Cand("田中"), Cand("(")};
  OwnedList list = Output(&params);
  EXPECT_EQ((std::vector<std::string>{"日", "「", "火", "田中", "("}), Words(*list));
  EXPECT_EQ(2, list->mainCount);
  EXPECT_EQ(1, list->singleKanjiCount);
  EXPECT_EQ(2, list->personPlaceCount);
  EXPECT_EQ(5, list->candidateCount);
  // Only main-list candidates are marked.
  EXPECT_NE(0u, list->candidates[1].property & kSync);
  // "(" would get the bit in the main list, but it arrives from a side list, after the marking has
  // run.
  EXPECT_EQ(0u, list->candidates[4].property & kSync);
}

TEST(GetOutputResultTest, CopiesEveryField) {
  CandidateParams params;
  // rid and lid get different values, so a swap between the two would show.
  CandidateWord c("kyou", "今日", 0x10001, 0x1234, "きょう", "きょう", 11, 22);
  c.cost = 4321;
  params.mainList.push_back(c);
  // Empty strings must come out as empty C strings, not as null pointers.
  params.mainList.push_back(Cand("empty", 0, "", ""));
  OwnedList list = Output(&params);
  ASSERT_EQ(2, list->candidateCount);
  const CandidateInfo& info = list->candidates[0];
  EXPECT_STREQ("今日", info.word);
  EXPECT_STREQ("kyou", info.reading);
  EXPECT_STREQ("きょう", info.description);
  EXPECT_EQ(11, info.rid);
  EXPECT_EQ(22, info.lid);
  EXPECT_EQ(0x10001u, info.property);
  EXPECT_EQ(4321u, info.cost);
  EXPECT_STREQ("", list->candidates[1].reading);
  EXPECT_STREQ("", list->candidates[1].description);
}

// In the third case the count is 5 and the lists hold 3, 2 and 3 ends, so two segments come out.
// With no lists at all, a count of 3 drops to 0 and the arrays are null.
TEST(GetOutputResultTest, SegmentArrays) {
  struct Case {
    const char* name;
    uint32_t segmentCount;
    std::vector<int16_t> typed, kana, converted;
    std::vector<int16_t> want;  // the first `want.size()` of each list
  } cases[] = {
      {"two segments", 2, {4, 12}, {2, 6}, {1, 4}, {0, 1}},
      {"count below the lists", 1, {4, 12}, {2, 6}, {1, 4}, {0}},
      // A count larger than a list is lowered to what every list holds.
      {"count above a list", 5, {4, 12, 13}, {2, 6}, {1, 4, 5}, {0, 1}},
      {"no lists", 3, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    CandidateParams params;
    params.segmentCount = c.segmentCount;
    params.typedEnds = c.typed;
    params.kanaEnds = c.kana;
    params.convertedEnds = c.converted;
    OwnedList list = Output(&params);
    // Fatal on a mismatch, since the loops below index the arrays by the expected size.
    ASSERT_EQ(static_cast<int>(c.want.size()), list->segmentCount) << c.name;
    if (c.want.empty()) {
      EXPECT_EQ(nullptr, list->typedEnds) << c.name;
      continue;
    }
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(c.typed[i], list->typedEnds[i]) << c.name;
      EXPECT_EQ(c.kana[i], list->kanaEnds[i]) << c.name;
      EXPECT_EQ(c.converted[i], list->convertedEnds[i]) << c.name;
    }
  }
}

TEST(GetOutputResultTest, NullArguments) {
  CandidateParams params;
  // This record can live on the stack because the calls return before allocating anything. It must
  // not reach FreeCandidateList, which deletes the record itself.
  CandidateList list{};
  EXPECT_EQ(-1, GetOutputResult(nullptr, &list));
  EXPECT_EQ(-1, GetOutputResult(&params, nullptr));
}

TEST(FreeCandidateListTest, NullAndPartlyFilledLists) {
  EXPECT_EQ(-1, FreeCandidateList(nullptr));

  // Null strings and null segment arrays.
  CandidateList* list = new CandidateList();
  list->candidateCount = 2;
  // The trailing parentheses null every string pointer; without them the release would delete
  // indeterminate addresses.
  list->candidates = new CandidateInfo[2]();
  // Allocated as an array because FreeCandidateList uses delete[] on strings.
  list->candidates[1].word = new char[2]{'a', '\0'};
  EXPECT_EQ(0, FreeCandidateList(list));

  // Each string is its own block, freed on its own (the leak check sees a
  // string left behind).
  list = new CandidateList();
  list->candidateCount = 2;
  list->candidates = new CandidateInfo[2]();
  list->candidates[0].reading = new char[2]{'r', '\0'};
  list->candidates[0].description = new char[2]{'d', '\0'};
  list->candidates[1].word = new char[2]{'w', '\0'};
  list->candidates[1].description = new char[2]{'d', '\0'};
  EXPECT_EQ(0, FreeCandidateList(list));

  // A list returned early: no candidate array at all.
  list = new CandidateList();
  // candidates is null here, so the release skips the string loop and goes on to the segment
  // arrays and the record.
  list->ret = -1;
  EXPECT_EQ(0, FreeCandidateList(list));
}

}  // namespace

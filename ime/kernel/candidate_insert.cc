/*
 * Keeps candidate lists free of repeated words and puts them in order. An add first looks for an
 * equal record: a new word gets room and is inserted, while a listed one is completed, replaced,
 * merged or moved as the mode says. The sorts by code points and by cost work on small keys paired
 * with indexes, and only then move the whole records into place. Ranking by class sorts the
 * records directly, with priorities that depend on which classes the range holds.
 */
#include "ime/kernel/candidate_insert.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "ime/base/code_converter.h"

namespace {

const uint32_t kTypeMask = 0xff;
const uint32_t kSourceMask = 0xf0000;
const uint32_t kLearnedSource = 0x20000;
const uint32_t kKeptBitsMask = 0x300000 | 0x400000 | 0x800000;
const uint32_t kTypeOverrideMask = 0xd000;
const uint32_t kDetailClassMask = 0xff000;

std::vector<CandidateWord>::iterator Find(std::vector<CandidateWord>& list,
                                          const CandidateWord& candidate) {
  return std::find(list.begin(), list.end(), candidate);
}

void FillEmptyDescription(CandidateWord* to, const CandidateWord& from) {
  if (to->description.empty()) to->description = from.description;
}

// The record that replaces a listed one under TakeNew or KeepOldProperties.
CandidateWord Replacement(const CandidateWord& listed, const CandidateWord& candidate,
                          PropertyKeepMode keep) {
  // The result is a separate copy, so the caller can assign it over the listed record, or erase
  // that record, without losing what was taken from it.
  CandidateWord r = candidate;
  FillEmptyDescription(&r, listed);
  if (keep == KeepOldProperties) {
    r.property = listed.property;
    r.termProperty = listed.termProperty;
  }
  return r;
}

// Rank tables: A when a class 0x1000-0x3000 is present, B when a class
// 0x4000-0x7000 is, else C.
enum RankTable { kTableA = 0, kTableB = 1, kTableC = 2 };

// A lower number ranks earlier. The table can turn a pair round: 0xc000 is 14 against 30 for
// 0x8000 in table A, but 22 against 20 in table C. A class without a row gets 999 and so sorts
// last.
int Priority(uint32_t detailClass, RankTable table) {
  struct Row {
    uint32_t detailClass;
    int priority[3];
  };
  // A 999 in a row marks a column that cannot meet that class: a class 0x1000-0x3000 forces table
  // A, and a class 0x4000-0x7000 rules out table C.
  static const Row kRows[] = {
      {0x14000, {9, 17, 17}},   {0x1000, {10, 999, 999}}, {0x2000, {10, 999, 999}},
      {0x3000, {10, 999, 999}}, {0x15000, {11, 18, 18}},  {0xd000, {13, 22, 21}},
      {0xc000, {14, 23, 22}},   {0x4000, {20, 20, 999}},  {0x5000, {20, 20, 999}},
      {0x6000, {20, 20, 999}},  {0x7000, {20, 20, 999}},  {0x8000, {30, 30, 20}},
      {0x10000, {25, 25, 25}},  {0x0, {30, 30, 30}},      {0x11000, {34, 34, 34}},
      {0xa000, {39, 39, 39}},   {0x9000, {40, 40, 40}},   {0xb000, {50, 50, 50}},
      {0xe000, {60, 60, 60}},   {0xf000, {60, 60, 60}},   {0x12000, {60, 60, 60}},
  };
  for (const Row& row : kRows) {
    if (row.detailClass == detailClass) return row.priority[table];
  }
  return 999;
}

// Puts the record at order[i] to place i for every i, moving each record
// once along the cycles of the order; the order is used up.
void ApplyOrder(std::vector<CandidateWord>& list, std::vector<size_t>& order) {
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    // With order {2, 0, 1}, record 0 is held, record 2 goes to place 0 and record 1 to place 2;
    // then the source is 0 again, the start of the cycle, and the held record goes to place 1.
    CandidateWord held = std::move(list[i]);
    size_t j = i;
    for (;;) {
      const size_t from = order[j];
      // Marks the place as settled, so the outer loop skips it when it gets there and no cycle is
      // run twice.
      order[j] = j;
      if (from == i) {
        list[j] = std::move(held);
        break;
      }
      list[j] = std::move(list[from]);
      j = from;
    }
  }
}

// Each key is built once per record, not at each comparison. Keys compare element by element and a
// prefix comes first. Only the keys are compared, so records with equal keys have no promised
// order.
template <typename KeyOf>
void SortByCodePoints(std::vector<CandidateWord>& list, KeyOf keyOf) {
  std::vector<std::pair<std::vector<unsigned int>, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(keyOf(list[i].word), i);
  std::sort(
      keys.begin(), keys.end(),
      [](const std::pair<std::vector<unsigned int>, size_t>& a,
         const std::pair<std::vector<unsigned int>, size_t>& b) { return a.first < b.first; });
  std::vector<size_t> order;
  order.reserve(keys.size());
  for (const auto& key : keys) order.push_back(key.second);
  ApplyOrder(list, order);
}

std::vector<unsigned int> CodePoints(const std::string& word) {
  std::vector<unsigned int> out;
  CodeConverter::UTF8ToUCS4List(word, out);
  return out;
}

}  // namespace

void MergeCandidateProperty(CandidateWord* kept, const CandidateWord& incoming) {
  const uint32_t k = kept->property;
  const uint32_t n = incoming.property;
  // The type byte is taken whole from one side. Incoming 0x1003 has bit 12 and brings type 3;
  // incoming 0x2006 has only bit 13, which is outside the mask, so the kept type stays.
  const uint32_t type = (n & kTypeOverrideMask) != 0 ? (n & kTypeMask) : (k & kTypeMask);
  const uint32_t source =
      ((k & kSourceMask) == kLearnedSource || (n & kSourceMask) == kLearnedSource)
          ? kLearnedSource
          : (k & kSourceMask);
  kept->property = type | source | (k & kKeptBitsMask);
  kept->rid = incoming.rid;
}

namespace {

// Room for one more candidate; a list starts with room for four (a block
// small enough for the allocator's quick bins) and doubles. A candidate that is one of the list's own is left
// to the vector, which keeps it valid while it grows.
void MakeRoom(std::vector<CandidateWord>& list, const CandidateWord& candidate) {
  if (list.size() != list.capacity()) return;
  // std::less orders pointers even when they belong to different objects, which the built-in <
  // does not promise; the candidate usually lies outside the list's storage.
  const std::less<const CandidateWord*> before;
  const CandidateWord* const first = list.data();
  if (!before(&candidate, first) && before(&candidate, first + list.size())) return;
  list.reserve(std::max<size_t>(4, 2 * list.capacity()));
}

}  // namespace

namespace {

// unique_insert for a word already listed at `it`.
int UpdateListed(std::vector<CandidateWord>& list, std::vector<CandidateWord>::iterator it,
                 unsigned position, const CandidateWord& candidate, OverwriteMode mode,
                 PropertyKeepMode keep) {
  const size_t f = static_cast<size_t>(it - list.begin());
  CandidateWord& listed = *it;

  switch (mode) {
    case KeepExisting:
      FillEmptyDescription(&listed, candidate);
      return 0;
    case ReplaceInPlace:
      if (keep == MergeProperties) {
        FillEmptyDescription(&listed, candidate);
        MergeCandidateProperty(&listed, candidate);
      } else {
        // The right side is complete before the assignment starts, so the old description and
        // properties are read before they are overwritten.
        listed = Replacement(listed, candidate, keep);
      }
      return 0;
    case MoveToPosition:
    case MoveForwardOnly:
    case MoveToPositionAdjusted:
      break;
    default:
      return 0;
  }

  CandidateWord r = Replacement(listed, candidate, keep);
  if (keep == MergeProperties) {
    // The merge is done on the listed record itself and then copied to r. That is why
    // MoveForwardOnly still updates the record when it returns below without moving it.
    MergeCandidateProperty(&listed, r);
    FillEmptyDescription(&listed, r);
    r = listed;
  }
  int result;
  size_t target = position;
  // For a record at 5 and position 8, MoveToPosition ends at index 8, behind the old neighbour at
  // 8, because the erase shifts the rest down. MoveToPositionAdjusted lowers the target to 7 and
  // lands just in front of that neighbour.
  if (f < target) {
    // Without MergeProperties the prepared record is dropped here, and the listed one stays as it
    // was, description included.
    if (mode == MoveForwardOnly) return 0;
    result = 0;
    if (mode == MoveToPositionAdjusted) --target;
  } else {
    result = 1;
  }
  list.erase(list.begin() + f);
  // Clamped after the erase, when the list is one shorter, so a large position means the end.
  target = std::min(target, list.size());
  list.insert(list.begin() + target, std::move(r));
  return result;
}

// A new word is copied or moved in, as the caller passed it.
template <typename Candidate>
int Insert(std::vector<CandidateWord>& list, unsigned position, Candidate&& candidate,
           OverwriteMode mode, PropertyKeepMode keep) {
  auto it = Find(list, candidate);
  if (it != list.end()) return UpdateListed(list, it, position, candidate, mode, keep);
  // Kept as an index because MakeRoom may reallocate, which would leave an iterator dangling.
  const size_t at = std::min<size_t>(position, list.size());
  MakeRoom(list, candidate);
  list.insert(list.begin() + at, std::forward<Candidate>(candidate));
  return 1;
}

}  // namespace

int unique_insert(std::vector<CandidateWord>& list, unsigned position,
                  const CandidateWord& candidate, OverwriteMode mode, PropertyKeepMode keep) {
  return Insert(list, position, candidate, mode, keep);
}

int unique_insert(std::vector<CandidateWord>& list, unsigned position, CandidateWord&& candidate,
                  OverwriteMode mode, PropertyKeepMode keep) {
  return Insert(list, position, std::move(candidate), mode, keep);
}

int unique_push_back(std::vector<CandidateWord>& list, const CandidateWord& candidate,
                     OverwriteMode mode) {
  // A listed word always lies before this position, so the result is 1 only for an added word, and
  // MoveForwardOnly leaves a listed one alone.
  return Insert(list, UINT_MAX, candidate, mode, TakeNew);
}

int unique_push_back(std::vector<CandidateWord>& list, CandidateWord&& candidate,
                     OverwriteMode mode) {
  return Insert(list, UINT_MAX, std::move(candidate), mode, TakeNew);
}

void unique_push_back_kana(std::vector<CandidateWord>& list, const CandidateWord& candidate) {
  auto it = Find(list, candidate);
  if (it == list.end()) {
    MakeRoom(list, candidate);
    list.push_back(candidate);
  } else if (it->termProperty == 0x10000) {
    // The whole term property is compared, so a record with further bits beside 0x10000 is left as
    // it is.
    it->termProperty = 0xc000;
  }
}

int unique_sortcost_push_back(std::vector<CandidateWord>& list, const CandidateWord& candidate,
                              OverwriteMode mode) {
  auto it = Find(list, candidate);
  if (it == list.end()) {
    MakeRoom(list, candidate);
    // Searched after MakeRoom, since growth invalidates iterators. Zero costs are passed over and
    // equal costs stay in front: 5 into {0, 3, 7} goes to index 2, and 0 goes to index 1.
    auto at = std::find_if(list.begin(), list.end(), [&](const CandidateWord& w) {
      return w.cost != 0 && w.cost > candidate.cost;
    });
    list.insert(at, candidate);
    return 1;
  }
  CandidateWord& listed = *it;
  switch (mode) {
    case KeepExisting:
      FillEmptyDescription(&listed, candidate);
      return 0;
    case ReplaceInPlace:
      FillEmptyDescription(&listed, candidate);
      MergeCandidateProperty(&listed, candidate);
      return 0;
    case MoveToPosition: {
      // The moved record is the candidate with the merged property, the listed term property and
      // the lower of the two costs. It goes to the end, not to a place found by cost.
      CandidateWord r = candidate;
      FillEmptyDescription(&r, listed);
      MergeCandidateProperty(&listed, r);
      FillEmptyDescription(&listed, r);
      r.property = listed.property;
      r.termProperty = listed.termProperty;
      r.cost = std::min(r.cost, listed.cost);
      list.erase(it);
      list.push_back(std::move(r));
      return 0;
    }
    default:
      return 0;
  }
}

void MergeCandidatesList(CandidateParams* params) {
  if (params == nullptr) return;
  params->singleKanjiMerged = 0;
  params->personPlaceMerged = 0;
  // With KeepExisting each call returns 1 only for an added word, so the sum is the count. Words
  // appended here also block equal ones from the second side list.
  for (const CandidateWord& c : params->singleKanjiList) {
    params->singleKanjiMerged += unique_push_back(params->mainList, c, KeepExisting);
  }
  for (const CandidateWord& c : params->personPlaceList) {
    params->personPlaceMerged += unique_push_back(params->mainList, c, KeepExisting);
  }
}

void RankCandidateList(std::vector<CandidateWord>::iterator first,
                       std::vector<CandidateWord>::iterator last) {
  bool flagA = false;
  bool flagB = false;
  for (auto it = first; it != last && !(flagA && flagB); ++it) {
    const uint32_t c = it->termProperty & kDetailClassMask;
    if (c == 0x1000 || c == 0x2000 || c == 0x3000) flagA = true;
    if (c == 0x4000 || c == 0x5000 || c == 0x6000 || c == 0x7000) flagB = true;
  }
  // Table A wins when both groups are present.
  const RankTable table = flagA ? kTableA : (flagB ? kTableB : kTableC);
  std::stable_sort(first, last, [table](const CandidateWord& a, const CandidateWord& b) {
    return Priority(a.termProperty & kDetailClassMask, table) <
           Priority(b.termProperty & kDetailClassMask, table);
  });
}

void RankSingleKanjiCandidateList(std::vector<CandidateWord>& list) {
  SortByCodePoints(list, CodePoints);
}

void RankPersonPlaceCandidateList(std::vector<CandidateWord>& list) {
  SortByCodePoints(list, [](const std::string& word) {
    // Reversing makes the last character count first, so words with the same ending come together.
    std::vector<unsigned int> points = CodePoints(word);
    std::reverse(points.begin(), points.end());
    return points;
  });
}

void SortCandidatesByCost(std::vector<CandidateWord>& list, bool stable, size_t limit) {
  // The sort runs over (cost, index) pairs: by both for the stable order;
  // by cost alone it takes the same steps as sorting the records would.
  std::vector<std::pair<uint32_t, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(list[i].cost, i);
  if (stable) {
    // Pairs compare by cost and then by index, so equal costs keep their old order.
    std::sort(keys.begin(), keys.end());
  } else {
    std::sort(keys.begin(), keys.end(),
              [](const std::pair<uint32_t, size_t>& a, const std::pair<uint32_t, size_t>& b) {
                return a.first < b.first;
              });
  }
  std::vector<size_t> order;
  order.reserve(keys.size());
  for (const auto& key : keys) order.push_back(key.second);
  ApplyOrder(list, order);
  if (list.size() > limit) list.resize(limit);
}

void CutPredictRowCandidate(CandidateParams* params, unsigned n) {
  if (params == nullptr) return;
  // The check matters because resize would pad a shorter list with default records.
  if (params->mainList.size() > n) params->mainList.resize(n);
}

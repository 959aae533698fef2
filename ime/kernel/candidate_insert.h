// Adding candidates to a request's lists without duplicates (two candidates
// are the same when their words are equal), merging their properties,
// ranking the segment candidates and the side lists, and cutting a list.
#ifndef IME_KERNEL_CANDIDATE_INSERT_H_
#define IME_KERNEL_CANDIDATE_INSERT_H_

#include <vector>

#include "ime/base/candidate_params.h"

// What happens when the word is already listed. Callers pass the numbers.
enum OverwriteMode : unsigned {
  KeepExisting = 0,            // stays; takes the new description if empty
  ReplaceInPlace = 1,          // the new record replaces it at its place
  MoveToPosition = 2,          // taken out, the result put at the position
  MoveForwardOnly = 3,         // as 2, only when it lies at or after it
  MoveToPositionAdjusted = 4,  // as 2, position lowered when it lay before
};

// Which record and which property bits survive.
enum PropertyKeepMode : unsigned {
  TakeNew = 0,            // the new record (old description if it has none)
  KeepOldProperties = 1,  // the new record with the old property words
  MergeProperties = 2,    // the old record, property merged from the new one
};

// The merge rule: kept takes incoming's type when incoming has any of bits
// 12, 14, 15; the learned source survives from either; kept keeps bits
// 20-23 and loses bits 8-15 and 24-31; kept takes incoming's rid.
void MergeCandidateProperty(CandidateWord* kept, const CandidateWord& incoming);

// 1 when the candidate was added, or when a listed record at or after the
// position was moved to it; else 0.
int unique_insert(std::vector<CandidateWord>& list, unsigned position,
                  const CandidateWord& candidate, OverwriteMode mode, PropertyKeepMode keep);
// The same, moving a new word in.
int unique_insert(std::vector<CandidateWord>& list, unsigned position, CandidateWord&& candidate,
                  OverwriteMode mode, PropertyKeepMode keep);
// unique_insert at the end with TakeNew.
int unique_push_back(std::vector<CandidateWord>& list, const CandidateWord& candidate,
                     OverwriteMode mode);
int unique_push_back(std::vector<CandidateWord>& list, CandidateWord&& candidate,
                     OverwriteMode mode);
// Appends a new word; a listed word of term property 0x10000 becomes 0xc000.
void unique_push_back_kana(std::vector<CandidateWord>& list, const CandidateWord& candidate);
// Inserts a new word before the first record of a higher non-zero cost;
// 1 when added, else 0.
int unique_sortcost_push_back(std::vector<CandidateWord>& list, const CandidateWord& candidate,
                              OverwriteMode mode);

// Appends the side lists behind the main list, counting what was added.
void MergeCandidatesList(CandidateParams* params);

// Stable sort of a range by the priority of each detail class.
void RankCandidateList(std::vector<CandidateWord>::iterator first,
                       std::vector<CandidateWord>::iterator last);
// By code points of the word, and by the reversed code points.
void RankSingleKanjiCandidateList(std::vector<CandidateWord>& list);
void RankPersonPlaceCandidateList(std::vector<CandidateWord>& list);

// Orders the list by cost, cheaper first, as std::stable_sort would
// (stable) or as std::sort would (equal costs then lie as std::sort leaves
// them), and keeps the first `limit`.
void SortCandidatesByCost(std::vector<CandidateWord>& list, bool stable,
                          size_t limit = static_cast<size_t>(-1));

// Drops the main-list candidates from index n on.
void CutPredictRowCandidate(CandidateParams* params, unsigned n);

#endif  // IME_KERNEL_CANDIDATE_INSERT_H_

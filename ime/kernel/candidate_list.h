// The result list that every query returns: a flat record of C strings and
// 16-bit segment arrays that the caller reads and hands back to
// FreeCandidateList.
#ifndef IME_KERNEL_CANDIDATE_LIST_H_
#define IME_KERNEL_CANDIDATE_LIST_H_

#include <cstdint>

#include "ime/base/candidate_params.h"
#include "ime/base/export.h"

namespace kanavoshell {

struct CandidateInfo {
  char* word;     // NUL-terminated UTF-8, allocated with new[]
  char* reading;  // romaji form
  char* description;
  uint16_t rid;
  uint16_t lid;
  uint32_t property;  // with the sync bit
  uint32_t cost;
};

// Allocate with `new CandidateList()` so that every field starts at 0.
struct CandidateList {
  int32_t ret;
  int32_t segmentCount;
  int16_t* typedEnds;  // segmentCount values, or null
  int16_t* kanaEnds;
  int16_t* convertedEnds;
  int32_t candidateCount;
  CandidateInfo* candidates;  // candidateCount records, or null
  int32_t mainCount;
  int32_t singleKanjiCount;
  int32_t personPlaceCount;
};

// Longest word, reading or description, in characters, that is output.
const unsigned int kMaxOutputLength = 80;

// Erases the main-list candidates with a word, reading or description
// longer than kMaxOutputLength characters. Returns 0.
int CutOverLengthCandidates(CandidateParams* params);
// Sets the sync bit (0x800000) on brackets, learned number formats and
// one-byte punctuation words of the main list. Returns 0.
int SetSyncProperty(CandidateParams* params);

// Trims, marks and merges params, then fills list: the candidates in their
// final order and the segment arrays. A segment count larger than an end
// list is lowered to what the lists hold. 0, or -1 for a null argument.
int GetOutputResult(CandidateParams* params, CandidateList* list);

}  // namespace kanavoshell

// Frees every string, the candidate array, the segment arrays and the
// record. -1 for a null list, else 0.
extern "C" KESTU_EXPORT int FreeCandidateList(kanavoshell::CandidateList* list);

#endif  // IME_KERNEL_CANDIDATE_LIST_H_

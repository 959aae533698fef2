/*
 * Turns the candidates gathered for a request into a flat record of C strings and arrays, and
 * frees such records. GetOutputResult works on params in place: it trims and marks the main list,
 * then merges the side lists into it, and that order decides which candidates can get the sync
 * bit. Strings and segment ends are then copied into separate blocks, so the record does not
 * depend on params afterwards. FreeCandidateList releases the same blocks, using candidateCount to
 * find the strings.
 */
#include "ime/kernel/candidate_list.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/util.h"
#include "ime/kernel/candidate_insert.h"
#include "ime/kernel/number_form.h"

namespace kanavoshell {

namespace {

const uint32_t kSyncBit = 0x800000;

// The limit is in characters: 80 three-byte kana are 240 bytes, so the count is taken, gives 80
// and the text passes.
bool TooLong(const std::string& s) {
  // Characters never outnumber bytes: short texts need no count.
  return s.size() > kMaxOutputLength && CodeConverter::GetUTF8StrLength(s) > kMaxOutputLength;
}

// A full-width mark such as ！ takes three bytes in UTF-8 and fails the size test.
bool IsOneBytePunctuation(const std::string& word) {
  return word.size() == 1 && std::iswpunct(static_cast<unsigned char>(word[0])) != 0;
}

char* CopyString(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
  return out;
}

// count must not exceed ends.size(); GetOutputResult lowers it to the shortest list first.
int16_t* CopyEnds(const std::vector<int16_t>& ends, size_t count) {
  int16_t* out = new int16_t[count];
  std::copy(ends.begin(), ends.begin() + count, out);
  return out;
}

}  // namespace

int CutOverLengthCandidates(CandidateParams* params) {
  if (params == nullptr) return 0;
  std::vector<CandidateWord>& list = params->mainList;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const CandidateWord& c) {
                              return TooLong(c.word) || TooLong(c.reading) ||
                                     TooLong(c.description);
                            }),
             list.end());
  return 0;
}

int SetSyncProperty(CandidateParams* params) {
  if (params == nullptr) return 0;
  for (CandidateWord& c : params->mainList) {
    if (Util::IsBracket(c.word) || NumberCandidate::IsNumberLearnFeature(c.property) ||
        IsOneBytePunctuation(c.word)) {
      c.property |= kSyncBit;
    }
  }
  return 0;
}

int GetOutputResult(CandidateParams* params, CandidateList* list) {
  if (params == nullptr || list == nullptr) return -1;
  CutOverLengthCandidates(params);
  SetSyncProperty(params);
  // Taken after the trim and before the merge, because the merge adds to this same vector.
  list->mainCount = static_cast<int32_t>(params->mainList.size());
  MergeCandidatesList(params);
  list->singleKanjiCount = static_cast<int32_t>(params->singleKanjiMerged);
  list->personPlaceCount = static_cast<int32_t>(params->personPlaceMerged);

  const std::vector<CandidateWord>& all = params->mainList;
  list->candidateCount = static_cast<int32_t>(all.size());
  // With no candidates this is still a non-null, zero-length array that delete[] must release.
  list->candidates = new CandidateInfo[all.size()];
  for (size_t i = 0; i < all.size(); ++i) {
    CandidateInfo& info = list->candidates[i];
    info.word = CopyString(all[i].word);
    info.reading = CopyString(all[i].reading);
    info.description = CopyString(all[i].description);
    info.rid = all[i].rid;
    info.lid = all[i].lid;
    info.property = all[i].property;
    info.cost = all[i].cost;
  }

  size_t segments = params->segmentCount;
  // A segment needs an entry in all three lists: a count of 5 with lists of 3, 2 and 3 ends gives
  // 2.
  segments = std::min(
      {segments, params->typedEnds.size(), params->kanaEnds.size(), params->convertedEnds.size()});
  if (segments < 1) {
    list->segmentCount = 0;
    list->typedEnds = nullptr;
    list->kanaEnds = nullptr;
    list->convertedEnds = nullptr;
  } else {
    list->segmentCount = static_cast<int32_t>(segments);
    list->typedEnds = CopyEnds(params->typedEnds, segments);
    list->kanaEnds = CopyEnds(params->kanaEnds, segments);
    list->convertedEnds = CopyEnds(params->convertedEnds, segments);
  }
  list->ret = 0;
  return 0;
}

}  // namespace kanavoshell

extern "C" int FreeCandidateList(kanavoshell::CandidateList* list) {
  if (list == nullptr) return -1;
  if (list->candidates != nullptr) {
    // candidateCount must match the array. Strings may be null, since delete[] ignores null.
    for (int32_t i = 0; i < list->candidateCount; ++i) {
      kanavoshell::CandidateInfo& info = list->candidates[i];
      delete[] info.word;
      delete[] info.reading;
      delete[] info.description;
    }
    delete[] list->candidates;
  }
  delete[] list->typedEnds;
  delete[] list->kanaEnds;
  delete[] list->convertedEnds;
  delete list;
  return 0;
}

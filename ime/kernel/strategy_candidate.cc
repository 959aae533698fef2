/*
 * Turns strategy dictionary words of one detail class into candidates and merges them into the
 * main list, some at a requested position and the rest at the end. One function takes the words
 * found under the lookup reading; the other takes longer predicted words and offers just the part
 * that follows the preceding text. Both rely on unique_insert returning 1 to know that a place was
 * used. The positioned flag belongs to the caller: the first function clears it after a successful
 * insertion, so a later call given the same flag only appends.
 */
#include "ime/kernel/strategy_candidate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/converter/converter.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/strategy_dictionary.h"

namespace {

const char kFaceReading[] = "かお";  // かお: every face class word is positioned

const unsigned kPredictLimit = 200;
const unsigned kPredictKeys = 200;

// Decides whether the caller's count is ignored. Class 0xc000 qualifies under every reading, the
// other three under かお alone.
bool PositionsAll(const InputParams& input, unsigned detailClass) {
  if (detailClass == 0xc000) return true;
  return (detailClass == 0x16000 || detailClass == 0x12000 || detailClass == 0x9000) &&
         input.lookupReading == kFaceReading;
}

}  // namespace

int GetStrategyCandidateProxy(InputParams* input, CandidateParams* params, unsigned detailClass,
                              unsigned position, unsigned count, unsigned property,
                              bool& positioned, OverwriteMode mode) {
  std::vector<std::string> surfaces;
  std::vector<unsigned> termProperties;
  std::vector<unsigned> filter = {detailClass};
  std::vector<std::string> descriptions;
  std::vector<unsigned char> recordClasses;
  Converter* converter = Converter::GetInstance();
  if (converter == nullptr) return 0;
  converter->StrategyCand(input->lookupReading.c_str(), &surfaces, &termProperties, &filter,
                          &descriptions, nullptr, &recordClasses, nullptr, nullptr);

  std::vector<CandidateWord> results;
  results.reserve(surfaces.size());
  for (size_t i = 0; i < surfaces.size(); ++i) {
    // The three vectors are read by the same index, so the converter has to fill them with one
    // entry per word.
    results.emplace_back(input->romaji, surfaces[i], property, termProperties[i], descriptions[i],
                         "", 0, 0);
  }
  if (PositionsAll(*input, detailClass)) count = static_cast<unsigned>(results.size());

  // The loop below clears positioned, yet the append step still needs to know what it was on
  // entry.
  const bool positionedOnEntry = positioned;
  unsigned inserted = 0;
  if (positioned && count > 0) {
    for (size_t i = 0; i < results.size() && inserted < count; ++i) {
      // A refused word uses up neither count nor position. With ☆ already at index 0, position 1
      // and count 2, ★ goes to 1 and ✩ to 2.
      if (unique_insert(params->mainList, position, results[i], mode, TakeNew) == 1) {
        positioned = false;
        ++inserted;
        ++position;
      }
    }
  }
  size_t from = 0;
  if (positionedOnEntry && count > 0 && inserted == 0) from = count;
  for (size_t i = from; i < results.size(); ++i) {
    // The words just inserted pass through here again. KeepExisting, whatever mode is, leaves them
    // where they were placed.
    unique_push_back(params->mainList, results[i], KeepExisting);
  }
  return 0;
}

int GetInputedPredictionStrategyCandidateProxy(InputParams* input, CandidateParams* params,
                                               unsigned detailClass, unsigned position,
                                               unsigned count, unsigned property,
                                               bool& positioned, OverwriteMode mode) {
  StrategyDictionary* dict = StrategyDictionary::GetInstance();
  if (dict == nullptr) return 0;
  std::vector<Word*> words;
  dict->LookupPredictive(input->lookupReading, words, kPredictLimit, kPredictKeys);
  // The size is taken before the filters below, so it is an upper bound and no word of this class
  // runs out of places.
  if (detailClass == 0x1000) count = static_cast<unsigned>(words.size());

  const std::string& reading = input->lookupReading;
  const std::string& preceding = input->precedingText;
  unsigned placed = 0;
  for (const Word* w : words) {
    if (w == nullptr) continue;
    if (DictionaryUtility::TermDictDetailProp(w->termProperty) != detailClass) continue;
    if (w->surface.size() <= preceding.size() ||
        !DictionaryUtility::StartsWith(w->surface, preceding)) {
      continue;
    }
    const size_t pieces =
        std::min(w->partReadingLengths.size(), w->partSurfaceLengths.size());
    bool found = false;
    // Reading and preceding text must end at the same piece boundary, in bytes. For reading きょう
    // (9) and preceding 今日 (6), a word きょうは/今日は needs an entry with 9 and 6; the candidate is then
    // は with reading は.
    for (size_t p = 0; p < pieces && !found; ++p) {
      found = w->partReadingLengths[p] == reading.size() &&
              w->partSurfaceLengths[p] == preceding.size();
    }
    // substr throws when its start lies past the end, so a shorter reading is dropped first.
    if (!found || w->reading.size() < reading.size()) continue;
    const CandidateWord c(w->reading.substr(reading.size()), w->surface.substr(preceding.size()),
                          property, w->termProperty, w->description, "", 0, 0);
    if (positioned && placed < count) {
      if (unique_insert(params->mainList, position, c, mode, TakeNew) == 1) {
        ++placed;
        ++position;
      }
    } else {
      unique_push_back(params->mainList, c, mode);
    }
  }
  return 0;
}

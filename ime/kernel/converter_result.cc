/*
 * Runs a request's reading through the converter and turns the word-level answer into a sentence
 * candidate and segment ends. The segment functions express each boundary in three parallel lists
 * of cumulative ends: typed characters, kana and converted characters. BunsetsuSeiri derives them
 * from a converter result, while the other functions set one whole segment or use learned ends.
 * SetHistoryProxy cuts earlier text at checked ends into the context pieces that a conversion
 * takes as its history. ClearCache drops the cached state behind conversions, in a fixed order.
 */
#include "ime/kernel/converter_result.h"

#include <algorithm>
#include <cstdint>

#include "ime/base/code_converter.h"
#include "ime/base/word.h"
#include "ime/converter/converter.h"
#include "ime/converter/lattice_map.h"
#include "ime/dict/system_dictionary.h"
#include "ime/kernel/candidate_insert.h"

namespace {

const unsigned kConverterSource = 0x10000;
const int kMaxSegmentEnd = 127;

// Sum of typedPerKana[from, from + count), stopping at the end of the list.
int TypedSum(const std::vector<int16_t>& typedPerKana, size_t from, size_t count) {
  int sum = 0;
  for (size_t i = from; i < typedPerKana.size() && i < from + count; ++i) sum += typedPerKana[i];
  return sum;
}

// Guards the cast: a negative int turned straight into size_t would become a huge length.
size_t NonNegative(int value) { return value > 0 ? static_cast<size_t>(value) : 0; }

// assign replaces whatever the lists held, so all three end up with exactly one entry, matching
// segmentCount.
void SetSingleSegment(CandidateParams* params, int typedEnd, int kanaEnd, int convertedEnd) {
  params->segmentCount = 1;
  params->typedEnds.assign(1, static_cast<int16_t>(typedEnd));
  params->kanaEnds.assign(1, static_cast<int16_t>(kanaEnd));
  params->convertedEnds.assign(1, static_cast<int16_t>(convertedEnd));
}

bool IsSentenceEnd(const std::string& text) {
  static const char* const kEnds[] = {".", "!", "?", "。", "！", "？"};
  for (const char* end : kEnds) {
    if (text == end) return true;
  }
  return false;
}

// The count is capped at the list size, so asking for too many empties the list instead of running
// past its end.
void DropOldest(std::vector<std::string>* pieces, size_t count) {
  pieces->erase(pieces->begin(), pieces->begin() + std::min(count, pieces->size()));
}

}  // namespace

// Positions are byte offsets into the reading, each paired with the kind at the same index. For 12
// bytes, a split at 6 gives positions {6, 12} with kinds {1, 0}, and a split at 12 gives {12} with
// {1}. Without a split, wholeAsOne gives {12} with {1}, and otherwise both lists stay empty, which
// leaves the conversion unconstrained.
void BuildConversionConstraints(size_t readingBytes, int split, bool wholeAsOne,
                                std::vector<int>* positions, std::vector<int>* kinds) {
  positions->clear();
  kinds->clear();
  const int length = static_cast<int>(readingBytes);
  if (split > 0) {
    positions->push_back(split);
    kinds->push_back(1);
    if (length > split) {
      positions->push_back(length);
      kinds->push_back(0);
    }
  }
  // An explicit split takes precedence over wholeAsOne.
  if (wholeAsOne && split == 0) {
    positions->push_back(length);
    kinds->push_back(1);
  }
}

int GetConverterResult(InputParams* input, HistoryInfoString& history, ConverterParams* result,
                       int split) {
  if (input == nullptr || result == nullptr) return 0;
  const std::string& reading = input->conversionReading;
  std::vector<int> positions;
  std::vector<int> kinds;
  BuildConversionConstraints(reading.size(), split, result->singleSegment != 0, &positions, &kinds);
  // The converter works on a bool, so the flag goes through a local and is written back. Without a
  // converter it keeps its value, normalised to 0 or 1.
  bool contextFlag = result->contextFlag != 0;
  int count = 0;
  if (Converter* converter = Converter::GetInstance()) {
    count = converter->IConvert(
        reading.c_str(), &history, &result->surfaces, &result->cost, &result->descriptions,
        &result->readingLengths, &result->segmentEnds, &result->segmentEnds2, &contextFlag,
        positions, kinds, nullptr, &result->rid, result->singleSegment != 0);
  }
  result->contextFlag = contextFlag ? 1 : 0;
  result->wordCount = count > 0 ? static_cast<uint32_t>(count) : 0;
  // With no converter or no words found, the reading itself becomes the single word, so the caller
  // still has something to show. The end lists say that segment 0 ends at word 0, and -1 closes
  // them. The word lists are appended to, so the reading is word 0 only if they arrive empty.
  if (result->wordCount == 0) {
    result->surfaces.push_back(reading);
    result->descriptions.push_back("");
    result->readingLengths.push_back(static_cast<int>(CodeConverter::GetUTF8StrLength(reading)));
    result->segmentEnds = {0, -1};
    result->segmentEnds2 = {0, -1};
    result->wordCount = 1;
  }
  return 0;
}

// Unlike the single-result form, this one adds no fallback word: without a converter, results
// stays as it was. The return value is 0 either way, so callers must look at results to see
// whether anything was found.
int GetConverterResult(InputParams* input, HistoryInfoString& history,
                       std::vector<ConverterParams*>* results, bool wholeAsOne, int split,
                       bool oneGramCost) {
  if (input == nullptr || results == nullptr) return 0;
  const std::string& reading = input->conversionReading;
  std::vector<int> positions;
  std::vector<int> kinds;
  BuildConversionConstraints(reading.size(), split, wholeAsOne, &positions, &kinds);
  if (Converter* converter = Converter::GetInstance()) {
    converter->IConvert(reading.c_str(), &history, results, positions, kinds, wholeAsOne,
                        oneGramCost);
  }
  return 0;
}

int GetSentenceCandidate(InputParams* input, ConverterParams* result, CandidateParams* params,
                         unsigned property) {
  if (input == nullptr || result == nullptr || params == nullptr) return 0;
  if (result->wordCount == 0) return 0;
  // wordCount is a separate field, so it is capped by the number of surfaces before indexing.
  const size_t words = std::min<size_t>(result->wordCount, result->surfaces.size());
  std::string sentence;
  for (size_t i = 0; i < words; ++i) sentence += result->surfaces[i];
  std::string description;
  // A description belongs to one word; a sentence joined from several gets none.
  if (result->wordCount == 1 && !result->descriptions.empty()) {
    description = result->descriptions[0];
  }
  if (sentence.empty()) return 0;
  CandidateWord candidate(input->romajiCopy, sentence, property | kConverterSource,
                          result->latticeProperty, description, "", result->rid, result->lid);
  // The constructor call above passes no cost, so it is set before the candidate goes to the
  // insert.
  candidate.cost = result->cost;
  unique_sortcost_push_back(params->mainList, candidate, MoveToPosition);
  return 0;
}

// Adds up word lengths and records the running totals at each segment's last word. With reading
// lengths {2, 1, 3} and typedPerKana {1, 2, 2, 1, 2, 2}, the words have 3, 2 and 5 typed
// characters. Segment ends {1, 2, -1} then give typed ends {5, 10} and kana ends {3, 6}.
int BunsetsuSeiri(InputParams* input, ConverterParams* result, CandidateParams* params) {
  if (input == nullptr || result == nullptr || params == nullptr) return 0;
  // Returns before the clearing below, so a result without words leaves the segments already in
  // params untouched.
  if (result->wordCount == 0) return 0;
  params->typedEnds.clear();
  params->kanaEnds.clear();
  params->convertedEnds.clear();

  // Words that every per-word list describes.
  const size_t words =
      std::min<size_t>({result->wordCount, result->readingLengths.size(), result->surfaces.size()});

  result->typedLengths.clear();
  result->typedLengths.reserve(words);
  params->typedEnds.reserve(result->segmentEnds.size());
  params->kanaEnds.reserve(result->segmentEnds.size());
  params->convertedEnds.reserve(result->segmentEnds.size());
  // Index of the current word's first kana in typedPerKana; it advances by each word's reading
  // length.
  size_t kana = 0;
  for (size_t i = 0; i < words; ++i) {
    const size_t length = NonNegative(result->readingLengths[i]);
    result->typedLengths.push_back(TypedSum(input->typedPerKana, kana, length));
    kana += length;
  }

  int typedEnd = 0;
  int kanaEnd = 0;
  int convertedEnd = 0;
  uint32_t segments = 0;
  // Each entry is the index of a segment's last word, inclusive. A negative entry closes the list,
  // as does its end.
  for (size_t s = 0; words > 0 && s < result->segmentEnds.size() && result->segmentEnds[s] >= 0;
       ++s) {
    // A segment whose word range is empty repeats the previous ends.
    const size_t first = s == 0 ? 0 : NonNegative(result->segmentEnds[s - 1]) + 1;
    // Capped at words, so an entry beyond the word lists cannot index past them; the segment
    // itself is still recorded.
    const size_t end = std::min(static_cast<size_t>(result->segmentEnds[s]) + 1, words);
    for (size_t w = first; w < end; ++w) {
      typedEnd += result->typedLengths[w];
      kanaEnd += static_cast<int>(NonNegative(result->readingLengths[w]));
      convertedEnd += static_cast<int>(CodeConverter::GetUTF8StrLength(result->surfaces[w]));
    }
    params->typedEnds.push_back(static_cast<int16_t>(typedEnd));
    params->kanaEnds.push_back(static_cast<int16_t>(kanaEnd));
    params->convertedEnds.push_back(static_cast<int16_t>(convertedEnd));
    ++segments;
  }
  params->segmentCount = segments;
  return 0;
}

// The converted end comes from the first candidate, so call this once the head of the main list is
// settled. With an empty main list that end is 0.
int ResetSegmentBaseOnFirstCandidate(InputParams* input, CandidateParams* params) {
  if (input == nullptr || params == nullptr) return 0;
  const unsigned converted =
      params->mainList.empty() ? 0 : CodeConverter::GetUTF8StrLength(params->mainList[0].word);
  SetSingleSegment(params, static_cast<int>(CodeConverter::GetUTF8StrLength(input->romaji)),
                   static_cast<int>(CodeConverter::GetUTF8StrLength(input->lookupReading)),
                   static_cast<int>(converted));
  return 0;
}

int BunsetsuSeiriWithWholeSentence(CandidateParams* params, unsigned typedEnd, unsigned kanaEnd,
                                   unsigned convertedEnd) {
  if (params == nullptr) return 0;
  SetSingleSegment(params, static_cast<int>(typedEnd), static_cast<int>(kanaEnd),
                   static_cast<int>(convertedEnd));
  return 0;
}

// Learned ends are already cumulative, so each typed end is summed from the first kana. With
// typedPerKana {1, 2, 2}, reading ends {2, 3} become typed ends {3, 5}. The segment count comes
// from valueEnds, so both lists need the same length, which is one of the things CheckUserSegment
// tests.
int BunsetsuSeiriWithLearnResult(InputParams* input, CandidateParams* params,
                                 std::vector<int>& readingEnds, std::vector<int>& valueEnds) {
  if (input == nullptr || params == nullptr) return 0;
  params->segmentCount = static_cast<uint32_t>(valueEnds.size());
  params->kanaEnds.assign(readingEnds.begin(), readingEnds.end());
  params->convertedEnds.assign(valueEnds.begin(), valueEnds.end());
  params->typedEnds.clear();
  for (int end : readingEnds) {
    params->typedEnds.push_back(
        static_cast<int16_t>(TypedSum(input->typedPerKana, 0, NonNegative(end))));
  }
  return 0;
}

// Returns 1 for usable ends and 0 otherwise; two empty lists count as usable. For a reading of 6
// characters and a text of 4, {2, 6} with {1, 4} passes, while {2, 5} fails because the last end
// must reach the full length.
int CheckUserSegment(std::vector<int>& readingEnds, std::vector<int>& textEnds,
                     unsigned readingLength, unsigned textLength) {
  if (readingEnds.empty() && textEnds.empty()) return 1;
  if (readingEnds.size() != textEnds.size()) return 0;
  // back() needs a non-empty list, which the two checks above guarantee.
  if (readingEnds.back() != static_cast<int>(readingLength) ||
      textEnds.back() != static_cast<int>(textLength)) {
    return 0;
  }
  for (const std::vector<int>* ends : {&readingEnds, &textEnds}) {
    int previous = 0;
    for (int end : *ends) {
      // Ends must rise strictly, so no segment is empty: {2, 2, 6} fails at the second 2.
      if (end < 1 || end > kMaxSegmentEnd || end <= previous) return 0;
      previous = end;
    }
  }
  return 1;
}

int SetHistoryProxy(const std::string& reading, const std::string& text,
                    std::vector<int>& readingEnds, std::vector<int>& textEnds,
                    HistoryInfoString& history) {
  // The check runs before history is touched, so a rejected call returns -1 and leaves it
  // unchanged. Empty end lists pass: nothing is added, but the trimming below still applies.
  if (CheckUserSegment(readingEnds, textEnds, CodeConverter::GetUTF8StrLength(reading),
                       CodeConverter::GetUTF8StrLength(text)) == 0) {
    return -1;
  }
  int readingStart = 0;
  int textStart = 0;
  for (size_t s = 0; s < readingEnds.size(); ++s) {
    // Ends are cumulative while SubString is given a start and a length, hence the subtraction.
    // Ends {2, 6} cut pieces of 2 and 4 characters.
    history.readings.push_back(
        CodeConverter::SubString(reading, static_cast<unsigned>(readingStart),
                                 static_cast<unsigned>(readingEnds[s] - readingStart)));
    history.texts.push_back(CodeConverter::SubString(
        text, static_cast<unsigned>(textStart), static_cast<unsigned>(textEnds[s] - textStart)));
    readingStart = readingEnds[s];
    textStart = textEnds[s];
  }
  // Only the newest pieces are kept: with four texts, the oldest one goes.
  const size_t kMaxPieces = 3;
  if (history.texts.size() > kMaxPieces)
    DropOldest(&history.texts, history.texts.size() - kMaxPieces);
  if (history.readings.size() > kMaxPieces) {
    DropOldest(&history.readings, history.readings.size() - kMaxPieces);
  }
  // Searches from the newest piece back, so the latest sentence end decides, and drops it with
  // everything older. Texts {"今日", "。", "田中"} leave only "田中"; if the newest piece is itself a
  // sentence end, no text is left. Readings lose the same number, which keeps equally long lists
  // paired.
  for (size_t i = history.texts.size(); i-- > 0;) {
    if (IsSentenceEnd(history.texts[i])) {
      DropOldest(&history.texts, i + 1);
      DropOldest(&history.readings, i + 1);
      break;
    }
  }
  return 0;
}

int ClearCache() {
  // Without a system dictionary only this step is skipped; the graph and the word memory are still
  // reset.
  if (SystemDictionary* dictionary = SystemDictionary::GetInstance()) dictionary->ClearCache();
  // The converter's graph holds pooled words: drop it before the pools go.
  ReleaseConverterGraph();
  Word::ResetMemory();
  return 0;
}

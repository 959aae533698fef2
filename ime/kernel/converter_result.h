// Conversion results into sentence candidates: the converter calls of a
// request, the segment bookkeeping that the caller shows, the committed
// history rule and the per-request cache reset.
#ifndef IME_KERNEL_CONVERTER_RESULT_H_
#define IME_KERNEL_CONVERTER_RESULT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "ime/base/candidate_params.h"
#include "ime/base/converter_params.h"

// The boundary constraints handed to the converter: positions are byte
// offsets into the conversion reading of readingBytes bytes, kind 1 a fixed
// boundary. Both lists are replaced.
void BuildConversionConstraints(size_t readingBytes, int split, bool wholeAsOne,
                                std::vector<int>* positions, std::vector<int>* kinds);

// One conversion of input->conversionReading into *result; when nothing is
// found the result is the reading as one unconverted word. Returns 0.
int GetConverterResult(InputParams* input, HistoryInfoString& history, ConverterParams* result,
                       int split);
// Several conversions appended to *results as new records that the caller
// deletes. Returns 0.
int GetConverterResult(InputParams* input, HistoryInfoString& history,
                       std::vector<ConverterParams*>* results, bool wholeAsOne, int split,
                       bool oneGramCost);

// Adds the result's sentence to the main list in cost order. Returns 0.
int GetSentenceCandidate(InputParams* input, ConverterParams* result, CandidateParams* params,
                         unsigned property);

// Segment end positions (typed, kana, converted) from a result; fills the
// result's typed length per word. Counts that disagree with the lists they
// describe give a short result. Returns 0.
int BunsetsuSeiri(InputParams* input, ConverterParams* result, CandidateParams* params);
// One segment: the romaji, the lookup reading and the first candidate.
int ResetSegmentBaseOnFirstCandidate(InputParams* input, CandidateParams* params);
int BunsetsuSeiriWithWholeSentence(CandidateParams* params, unsigned typedEnd, unsigned kanaEnd,
                                   unsigned convertedEnd);
// Segments from learned reading and value ends.
int BunsetsuSeiriWithLearnResult(InputParams* input, CandidateParams* params,
                                 std::vector<int>& readingEnds, std::vector<int>& valueEnds);

// 1 when both lists are empty, or have one size, end at the two lengths,
// lie in 1..127 and strictly increase; else 0.
int CheckUserSegment(std::vector<int>& readingEnds, std::vector<int>& textEnds,
                     unsigned readingLength, unsigned textLength);
// Appends the committed segments to history, keeps the newest three pieces
// and drops everything up to the newest sentence end. 0, or -1 for invalid
// segment ends.
int SetHistoryProxy(const std::string& reading, const std::string& text,
                    std::vector<int>& readingEnds, std::vector<int>& textEnds,
                    HistoryInfoString& history);

// Clears the system dictionary's strategy cache, then the word and edge
// pools; no Word* survives it. Returns 0.
int ClearCache();

#endif  // IME_KERNEL_CONVERTER_RESULT_H_

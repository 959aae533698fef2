// The request sequences behind the exported queries. Each returns a new
// list that the caller frees with FreeCandidateList.
#ifndef IME_SHELL_KANAVO_SHELL_QUERIES_H_
#define IME_SHELL_KANAVO_SHELL_QUERIES_H_

#include <string>
#include <vector>

#include "ime/base/candidate_params.h"
#include "ime/base/converter_params.h"
#include "ime/kernel/candidate_list.h"

namespace kanavoshell {

// romaji is not part of the prediction request's record.
CandidateList* InnerGetPredictCandidateList(const std::string& romaji, const std::string& kana,
                                            const std::string& precedingText,
                                            unsigned short contextId);
CandidateList* InnerGetConvertedCandidateList(const std::string& input, const std::string& romaji,
                                              const std::string& kana,
                                              const short* typedPerKana);
CandidateList* InnerGetBunsetsuCandidateList(const std::string& input, const std::string& romaji,
                                             const std::string& kana, const short* typedPerKana,
                                             const std::string& given);
CandidateList* InnerGetChangeBunsetsuCandidateList(const std::string& input,
                                                   const std::string& romaji,
                                                   const std::string& kana,
                                                   const short* typedPerKana,
                                                   unsigned typedPosition);
CandidateList* InnerGetImmediateCandidateList(const std::string& input, const std::string& romaji,
                                              const std::string& kana, const short* typedPerKana,
                                              const std::string& previousReading,
                                              const std::string& previousText,
                                              unsigned short previousId);

// The record of a prediction request: the committed word's kana as the
// lookup reading, its text and context id; every other field empty, mode 0.
InputParams PredictionInput(const std::string& kana, const std::string& precedingText,
                            unsigned short contextId);

// The immediate request's pass over the converter's results: marks with 44
// the term property of every main-list candidate that equals the sentence
// of a result of part-of-speech id 44, and returns the results that become
// sentence candidates, in order: those within 500 of the lowest cost (2500
// when the first result is one segment), and when the first result is one
// segment of an id in 1-408, also every result of such an id.
std::vector<ConverterParams*> ChooseImmediateResults(const std::vector<ConverterParams*>& results,
                                                    CandidateParams* params);

// The split byte offset for a typed position: the byte length of the first
// k kana of reading, k the smallest count whose typed counts add up to the
// position; 0 when none does.
int SplitForTypedPosition(const std::string& reading, const short* typedPerKana,
                          size_t kanaCount, unsigned typedPosition);

}  // namespace kanavoshell

#endif  // IME_SHELL_KANAVO_SHELL_QUERIES_H_

// What the user taught the engine: learned entries and custom terms, newest
// first, above the dictionary candidates of the segment, immediate,
// next-word prediction and English keyboard lists.
#ifndef IME_REWRITER_LEARN_REWRITER_H_
#define IME_REWRITER_LEARN_REWRITER_H_

#include <string>
#include <vector>

#include "ime/base/candidate_info.h"
#include "ime/base/candidate_params.h"

// The segment-request numbers of a request mode: 0, or -5 (nothing set)
// for a mode other than conversion and segment candidates.
int SetParamsByMode(InputParams* input, unsigned& exactNum, unsigned& position, short& segments,
                    bool& whole);

class TovariLearnDictRewriter {
 public:
  TovariLearnDictRewriter() {}
  ~TovariLearnDictRewriter() {}
  bool CheckEnable() { return true; }

  static const unsigned kPredictionNumber = 4;
  static const unsigned kMaxNextWords = 6;
  static const unsigned kEnglishPredictNumber = 30;

  // Segment request: 0, or -5 from SetParamsByMode.
  static int Rewriter(InputParams* input, CandidateParams* params);
  // The length of the main list after the work, or 0 when nothing was
  // found.
  static int GetLearnedCandidate(InputParams* input, CandidateParams* params, unsigned exactNum,
                                 unsigned position, bool whole);
  // Immediate request. Returns 0.
  static int PredictRewriter(InputParams* input, CandidateParams* params);
  // The number of candidates added.
  static int GetLearnedPredictionCandidate(InputParams* input, CandidateParams* params,
                                           unsigned number, unsigned position);
  // Next-word prediction: the learned followers of the committed word
  // first. 0, or -1 without the learned dictionary.
  static int InputedPredictRewriter(InputParams* input, CandidateParams* params);
  // English keyboard request: the number of candidates added.
  static int GetEnglishLearnedCandidate(InputParams* input, CandidateParams* params);
  // Custom terms of key as entries, appended to out.
  static void GetCustomExact(const std::string& key, bool japanese,
                             std::vector<candidate_info>& out);
  static void GetCustomPredictive(const std::string& key, bool japanese,
                                  std::vector<candidate_info>& out);
  // The segments of a learned entry: its reading ends as kana ends, its
  // value ends as converted ends, typed ends from the typed counts of the
  // lookup reading. Returns 0.
  static int BunsetsuSeiriWithLearnResult(InputParams* input, CandidateParams* params,
                                          std::vector<int>& readingEnds,
                                          std::vector<int>& valueEnds);
  // Gives target the segmentation of source: segmentCount and one segment
  // per kana end of source (its typed, kana and converted ends), replacing
  // the target's segments. A typed or converted end that source lacks for
  // a kana end becomes 0. No request calls it.
  static void FilLearnSegment(CandidateParams* source, CandidateParams* target);
};

#endif  // IME_REWRITER_LEARN_REWRITER_H_

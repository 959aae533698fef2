// The input in Latin letters: English words for Japanese requests and the
// English keyboard, case forms of the typed text, and the letters and
// digits behind twelve-key kana.
#ifndef IME_REWRITER_ENGLISH_REWRITER_H_
#define IME_REWRITER_ENGLISH_REWRITER_H_

#include "ime/base/candidate_params.h"

// English words of the typed input, placed near the top.
class EnglishRewriter {
 public:
  EnglishRewriter() {}
  ~EnglishRewriter() {}
  bool CheckEnable() { return true; }

  // Where the word goes when the input is not a kana and letter mix.
  static constexpr unsigned kPlainPosition = 4;

  static int Rewriter(InputParams* input, CandidateParams* params);
};

// The English keyboard request.
class EnglishModeRewriter {
 public:
  EnglishModeRewriter() {}
  ~EnglishModeRewriter() {}
  bool CheckEnable() { return true; }

  static constexpr unsigned kMaxPrefixWords = 128;

  // The dictionary's completions of romaji, in its order.
  static int GetEngWordPrefixCandidate(InputParams* input, CandidateParams* params);
  // Lower, capitalised and upper case of the typed text.
  static int GetDynamicCandidateForTovari(InputParams* input, CandidateParams* params);
  // The typed text on top.
  static int GetEnglishFirstCandidate(InputParams* input, CandidateParams* params);
  // The eight width and case forms of the typed text.
  static int GetDynamicCandidate(InputParams* input, CandidateParams* params);
  // Every completion of romaji, most frequent (second number) first.
  static int GetEnglishPrefixCandidate(InputParams* input, CandidateParams* params);
};

// Letters of the twelve-key pad behind kana input.
class TovariAlphabetRewriter {
 public:
  TovariAlphabetRewriter() {}
  ~TovariAlphabetRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

// Digits of the twelve-key pad behind kana input.
class TovariNumberRewriter {
 public:
  TovariNumberRewriter() {}
  ~TovariNumberRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_ENGLISH_REWRITER_H_

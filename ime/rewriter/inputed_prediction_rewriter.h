// Next-word prediction after a committed word: the system dictionary's
// predicted next words, counters after a number, and plain follow-ups when
// nothing else was found.
#ifndef IME_REWRITER_INPUTED_PREDICTION_REWRITER_H_
#define IME_REWRITER_INPUTED_PREDICTION_REWRITER_H_

#include <cstdint>

#include "ime/base/candidate_params.h"

class SysDictInputedPredictionRewriter {
 public:
  SysDictInputedPredictionRewriter() {}
  ~SysDictInputedPredictionRewriter() {}
  bool CheckEnable() { return true; }

  static const unsigned kMaxCandidates = 20;

  // 0, or -1 without a converter.
  static int Rewriter(InputParams* input, CandidateParams* params);
};

// One counter: offered after a number n with minimum <= n <= maximum (a
// negative bound is no bound).
struct NumberCounter {
  int32_t minimum;
  int32_t maximum;
  char reading[10];
  char hiragana[10];
  char word[12];
};

class NumberInputedPredictionRewriter {
 public:
  NumberInputedPredictionRewriter() {}
  ~NumberInputedPredictionRewriter() {}
  bool CheckEnable() { return true; }

  static const NumberCounter kCounters[];
  static const unsigned kCounterCount;

  static int Rewriter(InputParams* input, CandidateParams* params);
};

// A follow-up word: reading and word, the table ends with a null entry.
struct DefaultFollowUp {
  const char* reading;
  const char* word;
};

class DefaultInputedPredictionRewriter {
 public:
  DefaultInputedPredictionRewriter() {}
  ~DefaultInputedPredictionRewriter() {}
  bool CheckEnable() { return true; }

  // After a text of Latin letters, and after any other text.
  static const DefaultFollowUp kAfterAlphabet[];
  static const DefaultFollowUp kAfterOther[];

  static int Rewriter(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_INPUTED_PREDICTION_REWRITER_H_

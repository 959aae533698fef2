// Rewriters that only place the strategy dictionary's words of one detail
// class.
#ifndef IME_REWRITER_STRATEGY_REWRITER_H_
#define IME_REWRITER_STRATEGY_REWRITER_H_

#include "ime/base/candidate_params.h"

// Stateless classes with static entry points that take the request and the candidate lists and add
// words in place. Each Rewriter applies a fixed rule for class, position, count and treatment of
// listed words, and returns the code of the placement call. The order of calls matters, because
// every insertion shifts the entries behind it and so changes what the next rewriter finds at its
// position.
class KaomojiRewriter {
 public:
  KaomojiRewriter() {}
  ~KaomojiRewriter() {}
  bool CheckEnable() { return true; }

  // Special kaomoji, kaomoji and emoji with one shared positioned flag.
  static int Rewriter(InputParams* input, CandidateParams* params);
  // The three steps can be called separately. The caller owns the flag: start it as true and pass
  // the same variable on to keep a later step from claiming the same place.
  static int InsertSpecialKaomojiCand(InputParams* input, CandidateParams* params,
                                      unsigned property, bool& positioned);
  static int InsertKaomojiCand(InputParams* input, CandidateParams* params, unsigned property,
                               bool& positioned);
  static int InsertEmojiCand(InputParams* input, CandidateParams* params, unsigned property,
                             bool& positioned);
};

class KigouRewriter {
 public:
  KigouRewriter() {}
  ~KigouRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
  // Same words as Rewriter, but two from position 4 instead of four from position 5.
  static int RewriterForTovari(InputParams* input, CandidateParams* params);
};

class CommonKigouRewriter {
 public:
  CommonKigouRewriter() {}
  ~CommonKigouRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

class LogWordRewriter {
 public:
  LogWordRewriter() {}
  ~LogWordRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

class StationRewriter {
 public:
  StationRewriter() {}
  ~StationRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

class NumberExtensionRewriter {
 public:
  NumberExtensionRewriter() {}
  ~NumberExtensionRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

class StrategyDictInputedPredictionRewriter {
 public:
  StrategyDictInputedPredictionRewriter() {}
  ~StrategyDictInputedPredictionRewriter() {}
  bool CheckEnable() { return true; }

  // Places all continuations from position 0, ahead of what is already listed.
  static int Rewriter(InputParams* input, CandidateParams* params);
};

class InputedPredictionKaomojiRewriter {
 public:
  InputedPredictionKaomojiRewriter() {}
  ~InputedPredictionKaomojiRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_STRATEGY_REWRITER_H_

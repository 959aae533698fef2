// Rewriters of the immediate request that change candidates already listed.
#ifndef IME_REWRITER_ADJUST_REWRITER_H_
#define IME_REWRITER_ADJUST_REWRITER_H_

#include "ime/base/candidate_params.h"

// Orders candidates by cost, cheaper first.
struct CandidateCompare {
  bool operator()(const CandidateWord& a, const CandidateWord& b) const {
    return a.cost < b.cost;
  }
};

// Favours the candidates read exactly as typed, then sorts by cost.
class AdjustExactRewriter {
 public:
  AdjustExactRewriter() {}
  ~AdjustExactRewriter() {}
  bool CheckEnable() { return true; }

  // Cost bonus of a candidate whose hiragana is the kana form.
  static constexpr unsigned kExactBonus = 2000;

  static int Rewriter(InputParams* input, CandidateParams* params);
};

// Drops key-corrected candidates but at most one cheap one near the top.
class AdjustCorrectorRewriter {
 public:
  AdjustCorrectorRewriter() {}
  ~AdjustCorrectorRewriter() {}
  bool CheckEnable() { return true; }

  static constexpr unsigned kCostWindow = 3000;
  static constexpr unsigned kCostCeiling = 17000;

  static int Rewriter(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_ADJUST_REWRITER_H_

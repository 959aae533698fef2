// The manual dictionary's rules applied to finished lists: deletions,
// placements at a fixed place, and the sentence that replaces a whole-input
// conversion.
#ifndef IME_REWRITER_MANUAL_REWRITER_H_
#define IME_REWRITER_MANUAL_REWRITER_H_

#include "ime/base/candidate_params.h"

class ManualRewriter {
 public:
  ManualRewriter() {}
  ~ManualRewriter() {}
  bool CheckEnable() { return true; }

  // Whole-input conversion: the first sentence rule becomes the only
  // candidate, segmented by its pieces. 1 when it replaced the list or no
  // rule exists, 0 when the first candidate is protected or nothing could
  // be done.
  static int SetSentenceCandidate(InputParams* input, CandidateParams* params);
  // Removes the words of the deletion rules; 1 when a rule exists.
  static int DelImmediateCandidate(InputParams* input, CandidateParams* params);
  // Places the words of the immediate rules; 1 when a rule exists.
  static int SetImmediateCandidate(InputParams* input, CandidateParams* params);
  // As DelImmediateCandidate, sparing the first candidate.
  static int DelBunsetsuCandidate(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_MANUAL_REWRITER_H_

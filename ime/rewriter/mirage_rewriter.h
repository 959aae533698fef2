// Date and time expressions of the time/date keywords, from position 5.
#ifndef IME_REWRITER_MIRAGE_REWRITER_H_
#define IME_REWRITER_MIRAGE_REWRITER_H_

#include "ime/base/candidate_params.h"

class MirageRewriter {
 public:
  MirageRewriter() {}
  ~MirageRewriter() {}
  bool CheckEnable() { return true; }

  static const unsigned kPosition = 5;

  // 0, or -1 without the time/date dictionary.
  static int Rewriter(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_MIRAGE_REWRITER_H_

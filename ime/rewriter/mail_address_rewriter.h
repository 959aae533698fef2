// The typed romaji itself when it looks like the start of a mail address.
#ifndef IME_REWRITER_MAIL_ADDRESS_REWRITER_H_
#define IME_REWRITER_MAIL_ADDRESS_REWRITER_H_

#include "ime/base/candidate_params.h"

class MailAddressRewriter {
 public:
  MailAddressRewriter() {}
  ~MailAddressRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_MAIL_ADDRESS_REWRITER_H_

// The plain kana forms of a request's reading as candidates.
#ifndef IME_KERNEL_KANA_CANDIDATE_H_
#define IME_KERNEL_KANA_CANDIDATE_H_

#include "ime/base/candidate_params.h"

// Term property of the kana-form candidates.
const unsigned kKanaFormTermProperty = 0xc000;

// The hiragana and full-width katakana forms of the lookup reading, and the
// half-width katakana form when enhancedMode is set. 0, or the code of the
// first kana conversion that failed (nothing after it is added).
int GetKanaCandidate(InputParams* input, CandidateParams* params, unsigned property);
// The lookup reading itself. Returns 0.
int GetHiraganaCandidate(InputParams* input, CandidateParams* params, unsigned property);
// The katakana form of the lookup reading; the conversion's result.
int GetKatakanaCandidate(InputParams* input, CandidateParams* params, unsigned property,
                         bool halfWidth);

#endif  // IME_KERNEL_KANA_CANDIDATE_H_

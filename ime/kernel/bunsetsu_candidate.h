// Candidate producers of one segment, the exact English word of a whole
// input, and the caller's given string.
#ifndef IME_KERNEL_BUNSETSU_CANDIDATE_H_
#define IME_KERNEL_BUNSETSU_CANDIDATE_H_

#include <string>

#include "ime/base/candidate_params.h"

// The lists of one segment: system, extended and (romaji input of letters)
// English candidates, then each list ranked. Returns 0.
int GetBunsetsuCandidate(InputParams* input, CandidateParams* params);
// The conversions of the lookup reading as one segment. Returns 0.
int GetBunsetsuSystemCandidate(InputParams* input, CandidateParams* params);
// The dictionary set's words of the lookup reading, into the list of their
// kind; a word already in the main list only lends its description.
// Returns 0.
int GetBunsetsuExtendCandidate(InputParams* input, CandidateParams* params);
// The eight width and case spellings of the romaji form. Returns 0.
int GetPureEnglishCandidate(InputParams* input, CandidateParams* params, unsigned property);
int GetFullLowerCaseEnglishCandidate(InputParams* input, CandidateParams* params,
                                     unsigned property);
// Replaces the main list by the exact English word of the typed input when
// the lookup reading mixes kana and letters: 1 then, else 0.
int RewriteEnglishCandidate(InputParams* input, CandidateParams* params);
// Puts given first (a listed equal word moves there). Returns 0.
int PushGivenCandidate(InputParams* input, CandidateParams* params, const std::string& given);

#endif  // IME_KERNEL_BUNSETSU_CANDIDATE_H_

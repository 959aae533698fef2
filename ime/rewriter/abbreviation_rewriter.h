// The user's abbreviations: custom-dictionary terms of the abbreviation
// class filed under exactly the lookup reading, placed above everything.
#ifndef IME_REWRITER_ABBREVIATION_REWRITER_H_
#define IME_REWRITER_ABBREVIATION_REWRITER_H_

#include <string>
#include <vector>

#include "ime/base/candidate_params.h"

class AbbreviationRewriter {
 public:
  AbbreviationRewriter() {}
  ~AbbreviationRewriter() {}
  bool CheckEnable() { return true; }

  static const unsigned kLimit = 200;

  // 1 when abbreviations were added (the list is then one whole-input
  // segment), else 0.
  static int Rewriter(InputParams* input, CandidateParams* params);
  // The abbreviations of reading: words, term properties, descriptions.
  static void AbbreviationCand(const std::string& reading, std::vector<std::string>& words,
                               std::vector<unsigned>& termProperties,
                               std::vector<std::string>& descriptions);
};

#endif  // IME_REWRITER_ABBREVIATION_REWRITER_H_

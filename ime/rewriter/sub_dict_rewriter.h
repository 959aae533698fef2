// Words of the sub-dictionaries that the caller installed.
#ifndef IME_REWRITER_SUB_DICT_REWRITER_H_
#define IME_REWRITER_SUB_DICT_REWRITER_H_

#include <string>
#include <vector>

#include "ime/base/candidate_params.h"
#include "ime/base/converter_params.h"

class SubDictRewriter {
 public:
  SubDictRewriter() {}
  ~SubDictRewriter() {}
  bool CheckEnable() { return true; }

  static const unsigned kTovariLimit = 5;
  // Words of the immediate list that go to kTovariPosition; the rest are
  // appended.
  static const unsigned kTovariPlaced = 2;
  static const unsigned kTovariPosition = 4;

  // Immediate request: the first two words from position 4, the rest
  // appended.
  static int RewriterForTovari(InputParams* input, CandidateParams* params);
  // Every word appended with its description and sub-dictionary word.
  static int Rewriter(InputParams* input, CandidateParams* params);
  // Words under key (predictive, or exact in enhanced mode), most
  // frequent first; the five lists are replaced.
  static void SubDictCandPredictive(const std::string& key, std::vector<std::string>& readings,
                                    std::vector<std::string>& words,
                                    std::vector<unsigned>& termProperties,
                                    std::vector<std::string>& descriptions,
                                    std::vector<SubDictWord>& subDictWords, unsigned limit);
};

#endif  // IME_REWRITER_SUB_DICT_REWRITER_H_

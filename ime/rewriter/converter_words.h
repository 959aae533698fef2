// The parallel lists that the converter's candidate entries fill, held
// together, and the candidate made of one entry.
#ifndef IME_REWRITER_CONVERTER_WORDS_H_
#define IME_REWRITER_CONVERTER_WORDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "ime/base/candidate_params.h"
#include "ime/base/converter_params.h"

struct ConverterWords {
  std::vector<std::string> readings;
  std::vector<std::string> surfaces;
  std::vector<unsigned> termProperties;
  std::vector<unsigned> costs;
  std::vector<std::string> descriptions;
  std::vector<SubDictWord> subDictWords;
  std::vector<unsigned char> recordClasses;
  std::vector<unsigned short> rids;
  std::vector<unsigned short> lids;

  size_t size() const { return surfaces.size(); }

  // Entry i as a candidate with the given reading and property: its word,
  // term property, description, right and left ids and cost, each 0 or
  // empty where its list holds no entry i.
  CandidateWord Candidate(size_t i, const std::string& reading, unsigned property) const;
  // The same, moving the word and the description out of their lists.
  CandidateWord TakeCandidate(size_t i, const std::string& reading, unsigned property);
};

#endif  // IME_REWRITER_CONVERTER_WORDS_H_

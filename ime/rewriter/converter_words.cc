#include "ime/rewriter/converter_words.h"

namespace {

template <typename T>
T At(const std::vector<T>& list, size_t i) {
  return i < list.size() ? list[i] : T();
}

}  // namespace

CandidateWord ConverterWords::Candidate(size_t i, const std::string& reading,
                                        unsigned property) const {
  CandidateWord c(reading, At(surfaces, i), property, At(termProperties, i), At(descriptions, i),
                  "", At(rids, i), At(lids, i));
  c.cost = At(costs, i);
  return c;
}

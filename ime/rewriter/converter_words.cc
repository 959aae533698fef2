/*
 * Makes a candidate from the entries at one index of the parallel lists, by copying or by moving
 * the strings, with defaults where a list is too short.
 */
#include "ime/rewriter/converter_words.h"

#include <utility>

namespace {

template <typename T>
const T& At(const std::vector<T>& list, size_t i) {
  // Static, so the returned reference stays valid after the call; each T has its own.
  static const T kNone{};
  return i < list.size() ? list[i] : kNone;
}

}  // namespace

CandidateWord ConverterWords::Candidate(size_t i, const std::string& reading,
                                        unsigned property) const {
  CandidateWord c(reading, At(surfaces, i), property, At(termProperties, i), At(descriptions, i),
                  "", At(rids, i), At(lids, i));
  c.cost = At(costs, i);
  return c;
}

CandidateWord ConverterWords::TakeCandidate(size_t i, const std::string& reading,
                                            unsigned property) {
  CandidateWord c;
  c.reading = reading;
  // Moving needs the list element itself, as At returns a const reference. The list keeps its
  // length, so size() and the other indexes still hold, but this entry's word must not be read
  // again.
  if (i < surfaces.size()) c.word = std::move(surfaces[i]);
  c.property = property;
  c.termProperty = At(termProperties, i);
  if (i < descriptions.size()) c.description = std::move(descriptions[i]);
  c.rid = At(rids, i);
  c.lid = At(lids, i);
  c.cost = At(costs, i);
  return c;
}

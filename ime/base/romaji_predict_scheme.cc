/*
 * Copies a static table into a multimap once, in the constructor, and answers lookups with
 * iterators into that map, which stay valid while the object lives.
 */
#include "ime/base/romaji_predict_scheme.h"

#include "ime/base/kana_tables.h"

namespace kanavoscheme {

namespace {
const int kMaxPredictValues = 7;
}  // namespace

RomajiPredictScheme::RomajiPredictScheme() {
  // A null key ends the table; a row ends at a null value or after seven values.
  for (const char* const(*row)[8] = kRomajiPredictTable; (*row)[0] != nullptr; ++row) {
    for (int i = 1; i <= kMaxPredictValues && (*row)[i] != nullptr; ++i) {
      map_.emplace((*row)[0], (*row)[i]);  // placed after the entries of the same key
    }
  }
}

RomajiPredictScheme::~RomajiPredictScheme() {}

void RomajiPredictScheme::MatchPredict(const std::string& prefix,
                                       PredictMap::const_iterator& begin,
                                       PredictMap::const_iterator& end) const {
  auto range = map_.equal_range(prefix);
  begin = range.first;
  end = range.second;
}

}  // namespace kanavoscheme

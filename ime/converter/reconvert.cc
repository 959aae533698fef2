/*
 * Splits text through ReconvertReading and copies the inner words of the first path out of the
 * graph, which is released on return.
 */
#include "ime/converter/reconvert.h"

#include <string>

#include "ime/converter/converter.h"
#include "ime/converter/lattice.h"
#include "ime/converter/lattice_map.h"

namespace {

struct GraphRelease {
  ~GraphRelease() { ReleaseConverterGraph(); }
};

// A copy of w that points into no graph: no edges, path links or lattice
// links.
Word DetachedCopy(const Word& w) {
  Word copy(w);
  copy.done = 0;
  copy.pathCosts.clear();
  copy.pathLinks.clear();
  copy.edges = nullptr;
  copy.nextBegin = nullptr;
  copy.nextEnd = nullptr;
  return copy;
}

}  // namespace

int InnerReconvert(const char* text, std::vector<Word>* words, std::vector<int>* segmentEnds) {
  if (text == nullptr || words == nullptr || segmentEnds == nullptr) return 0;
  // Declared before paths and so destroyed after it: the lattices go first, then the graph their
  // words belong to.
  GraphRelease release;
  std::vector<Lattice> paths;
  ReconvertReading(text, paths);
  if (paths.empty()) return 0;
  const Lattice& best = paths[0];
  const size_t n = best.words.size();
  if (n < 2 || best.segmentIndexes.size() != n) return 0;
  // The path's first and last entries are skipped, so i - 1 is the index among the words copied by
  // this call. For 私は学生 the segment changes after i = 2, which records 1.
  for (size_t i = 1; i + 1 < n; ++i) {
    words->push_back(DetachedCopy(*best.words[i]));
    if (best.segmentIndexes[i + 1] != best.segmentIndexes[i]) {
      segmentEnds->push_back(static_cast<int>(i - 1));
    }
  }
  segmentEnds->push_back(-1);
  return static_cast<int>(paths.size());
}

int Converter::Reconvert(const char* text, std::vector<Word>* words,
                         std::vector<int>* segmentEnds) {
  return InnerReconvert(text, words, segmentEnds);
}

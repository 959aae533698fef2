/*
 * Converts the reading of one segment again as a single fixed segment and keeps the results that
 * resemble the segment as it stands. ConvertBunsetsu lists the given segment first, measures its
 * word count, basic word count and functional tail, then sets a bit in filterFlags for every test
 * a candidate fails; one without bits is listed. Free forms are excused from the shape tests but
 * not from the duplicate and cost tests. The path must not be an element of the output list, which
 * is cleared before the path is read.
 */
#include "ime/converter/segment_converter.h"

#include <limits>

#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/base/util.h"
#include "ime/converter/connector.h"
#include "ime/converter/converter.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/segmenter.h"

namespace {

const double kCostWindow = 11000.0;
const unsigned kFreeFormConnectionLimit = 8000;

// The path cost as a candidate cost.
int CandidateCost(double cost) {
  // The small addend lets a sum that rounding left just under a whole number truncate to it:
  // 4199.9999999 gives 4200. The clamps come before the cast, which is undefined for a double
  // outside int, and the negated test also sends NaN to the minimum.
  const double c = cost + 0.000001;
  if (!(c > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (c >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(c);
}

size_t RealWordCount(const Lattice& l) { return l.words.size() < 2 ? 0 : l.words.size() - 2; }

bool IsHiraganaOnly(const std::string& text) {
  std::vector<unsigned int> chars;
  CodeConverter::UTF8ToUCS4List(text, chars);
  for (unsigned int c : chars) {
    const Util::DescriptionScript script = Util::GetWCharScript(c);
    if (script != Util::SMALL_HIRAGANA && script != Util::HIRAGANA) return false;
  }
  return true;
}

unsigned Connection(unsigned short rid, unsigned short lid) {
  ConnectorInterface* connector = ConnectorFactory::GetConnector();
  // Without a connector the cost is above kFreeFormConnectionLimit, so function words cannot make
  // a free form.
  return connector == nullptr ? 65535 : connector->GetConnectionCost(rid, lid);
}

bool BasicWordMerge(unsigned short rid, unsigned short lid) {
  SegmenterInterface* segmenter = SegmenterFactory::GetSegmenter();
  return segmenter != nullptr && segmenter->IsBasicWordMerge(rid, lid);
}

// A number form, or a content word followed by hiragana function words
// that connect well.
bool IsFreeForm(Lattice& c) {
  if (IsFreeNumberFormat(c)) return true;
  const std::vector<Word*>& w = c.words;
  if (RealWordCount(c) < 2) return false;
  const size_t last = w.size() - 2;
  if (!IsSuffixId(w[2]->lid)) return false;
  for (size_t i = 2; i <= last; ++i) {
    if (!IsHiraganaOnly(w[i]->surface)) return false;
  }
  for (size_t i = 1; i < last; ++i) {
    if (Connection(w[i]->rid, w[i + 1]->lid) > kFreeFormConnectionLimit) return false;
  }
  return true;
}

// Index in b of the first word of its functional tail; 0 when it has none.
size_t FunctionalTail(const Lattice& b) {
  const std::vector<Word*>& w = b.words;
  if (RealWordCount(b) < 2) return 0;
  const size_t eos = w.size() - 1;
  size_t t = 0;
  for (size_t i = 2; i < eos; ++i) {
    if (IsSuffixId(w[i]->lid)) {
      t = i;
      break;
    }
  }
  if (t == 0) return 0;
  // A suffix that merges into the word before it belongs to that basic word, so the tail starts
  // one later. With two real words eos is 3: t = 2 stays 2 without a merge but becomes 3 with one,
  // which means no tail.
  if (BasicWordMerge(w[t - 1]->rid, w[t]->lid)) ++t;
  return t == eos ? 0 : t;
}

// True when the last n real words of c end like those of b, words on the
// functional whitelist aside.
bool SameTail(const Lattice& c, const Lattice& b, size_t n) {
  const size_t ce = c.words.size() - 1;
  const size_t be = b.words.size() - 1;
  for (size_t k = 1; k <= n; ++k) {
    // Counts back from the end sentinel, so n must not exceed the real words of c; the caller
    // tests that first.
    const Word* cw = c.words[ce - k];
    const Word* bw = b.words[be - k];
    if (cw->surface != bw->surface && !FunctionalFilterWhiteList(cw->surface)) return false;
  }
  return true;
}

}  // namespace

void ConvertBunsetsu(const Lattice& path, unsigned s, std::vector<std::string>& surfaces,
                     std::vector<Lattice>& paths, std::vector<int>& costs) {
  surfaces.clear();
  paths.clear();
  costs.clear();

  const std::string reading = path.GetBunsetsuReading(s);
  const std::string surface = path.GetBunsetsuWord(s);
  Lattice given = path.GetBunsetsu(s);
  if (given.words.size() < 2) return;
  const size_t m = RealWordCount(given);

  // Kept for its storage (up to 256 paths): one request runs at a time.
  static std::vector<Lattice> candidates;
  if (reading.empty()) {
    // The static list still holds the previous request's candidates, so it must be emptied when
    // Convert is not called.
    candidates.clear();
  } else {
    const int end = static_cast<int>(reading.size());
    const int fixed = 1;
    Convert(reading, HistoryInfoString(), 1, &end, &fixed, candidates, 512, 256, false, true,
            true);
  }

  // Stays 0 when no candidate has the same words, and 0 later switches off the window around the
  // own cost.
  int own_cost = 0;
  for (const Lattice& c : candidates) {
    if (c.words.size() != given.words.size()) continue;
    bool equal = true;
    for (size_t i = 1; equal && i <= m; ++i) equal = WordEqual(c.words[i], given.words[i]);
    if (equal) {
      own_cost = CandidateCost(c.cost);
      break;
    }
  }

  surfaces.push_back(surface);
  paths.push_back(given);
  costs.push_back(own_cost);
  std::vector<bool> rewritten(1, false);

  const size_t tail = FunctionalTail(given);
  const size_t tail_length = tail == 0 ? 0 : given.words.size() - 1 - tail;
  const int basic_words = given.GetMergedBasicNumber();
  const double first_cost = own_cost;
  bool reference_set = false;
  double reference = 0.0;

  for (Lattice& c : candidates) {
    c.filterFlags = 0;
    if (c.words.size() < 2) continue;
    const std::string word = c.GetWord();
    for (size_t i = 0; i < surfaces.size(); ++i) {
      if (surfaces[i] != word || paths[i].filterFlags != 0) continue;
      // Same-surface candidates are tried in turn until one rewrite succeeds; after that the
      // listed entry is left alone.
      if (!rewritten[i]) rewritten[i] = RewriteLatticeProp(c, paths[i]);
      c.filterFlags |= kBunsetsuDuplicate;
      break;
    }

    const bool free_form = IsFreeForm(c);
    const size_t words = RealWordCount(c);
    if (!free_form) {
      if (c.GetMergedBasicNumber() > basic_words) c.filterFlags |= kBunsetsuMoreBasicWords;
      if (words > m) c.filterFlags |= kBunsetsuMoreWords;
    }
    // Either window alone drops a candidate, and its edge counts as outside: a reference of 20000
    // drops 31000 but keeps 30000.
    if ((reference_set && reference + kCostWindow <= c.cost) ||
        (first_cost != 0 && first_cost + kCostWindow <= c.cost)) {
      c.filterFlags |= kBunsetsuTooExpensive;
    }
    if (!free_form && tail != 0 && words > 1) {
      if (words < tail_length || !SameTail(c, given, tail_length)) {
        c.filterFlags |= kBunsetsuOtherTail;
      }
    }

    if (c.filterFlags == 0) {
      surfaces.push_back(word);
      paths.push_back(c);
      costs.push_back(CandidateCost(c.cost));
      rewritten.push_back(false);
      GetBasicSegment(c);
      // The first listed alternative fixes the reference; later ones do not move it.
      if (!reference_set) {
        reference_set = true;
        reference = CandidateCost(c.cost);
      }
    }
  }
}

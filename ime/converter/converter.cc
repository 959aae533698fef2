/*
 * Turns a reading into candidate surfaces by building a word graph, searching it for the cheapest
 * paths and copying the words of chosen paths to the caller. Both inner conversions search with
 * the history first; if some path forms one segment, they may search again with costs for free
 * ends and adopt that result only when its best path is one segment. Extract turns each raw path
 * into a lattice whose segment indexes drive the later choices and outputs. The graph, the word
 * map and the static lattices are shared between calls, so conversions must not overlap, and
 * results are copied out before the graph is released on return.
 */
#include "ime/converter/converter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/connector.h"
#include "ime/converter/graph_builder.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segmenter.h"

Converter* Converter::instance_ = nullptr;

namespace {

// Without a connector every join costs 65535, whereas a missing one-gram table below contributes
// 0.
uint32_t Connection(unsigned short rid, unsigned short lid) {
  ConnectorInterface* connector = ConnectorFactory::GetConnector();
  return connector == nullptr ? 65535 : connector->GetConnectionCost(rid, lid);
}

uint32_t OneGram(unsigned short id) {
  OneGramInterface* onegram = OneGramFactory::GetOneGramClass();
  return onegram == nullptr ? 0 : onegram->GetOneGramValue(id);
}

// Cost arithmetic on unsigned 32 bits that stops at 0 and at the maximum.
unsigned AddCost(unsigned cost, uint64_t add) {
  // The sum is taken in 64 bits so the overflow can be seen: 4294967290 + 10 yields 4294967295
  // instead of wrapping to 4.
  const uint64_t sum = static_cast<uint64_t>(cost) + add;
  return sum > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                    : static_cast<unsigned>(sum);
}

// Taking 300 from 100 gives 0, so the order of adjustments matters: once clamped, a later AddCost
// starts from 0 and not from -200.
unsigned SubtractCost(unsigned cost, uint64_t minus) {
  return minus >= cost ? 0u : static_cast<unsigned>(cost - minus);
}

// Constraint lists copied into fixed arrays; false when they do not fit.
struct Constraints {
  int count = 0;
  int ends[kMaxConstraints] = {};
  int flags[kMaxConstraints] = {};
};

// Each position needs a flag; surplus flags are ignored. On false, out is untouched and both
// callers return 0. Positions must ascend, because Extract walks them with a cursor that only
// moves forward.
bool CopyConstraints(const std::vector<int>& positions, const std::vector<int>& flags,
                     Constraints* out) {
  if (positions.size() > kMaxConstraints || flags.size() < positions.size()) {
    return false;
  }
  std::copy(positions.begin(), positions.end(), out->ends);
  std::copy(flags.begin(), flags.begin() + static_cast<long>(positions.size()), out->flags);
  out->count = static_cast<int>(positions.size());
  return true;
}

// Surface and reading must both equal the text, so an entry matching in just one of them is passed
// over. Used to find the BOS and EOS markers.
Word* FindWordAt(int begin, const char* surface) {
  for (Word* w = GetConverterLatticeMap().BeginWords(begin); w != nullptr; w = w->nextBegin) {
    if (w->surface == surface && w->reading == surface) return w;
  }
  return nullptr;
}

// Index 0 holds the start marker, so the first real word is at index 1, and more than two entries
// are needed for one to exist between the markers.
bool FirstWordLidIsContent(const Lattice& l) {
  return l.words.size() > 2 && l.words[1]->lid >= 1 && l.words[1]->lid <= 408;
}

// Releases the converter's graph when a whole-input conversion ends.
struct GraphRelease {
  // Runs on every exit after its declaration, early returns included, so anything the caller needs
  // must be copied out of the words before then.
  ~GraphRelease() { ReleaseConverterGraph(); }
};

}  // namespace

Converter* Converter::GetInstance() {
  if (instance_ == nullptr) {
    instance_ = new Converter();
  }
  return instance_;
}

// Pointers handed out by GetInstance dangle after this. A repeated call is harmless, and the next
// GetInstance builds a new object.
void Converter::FreeInstance() {
  delete instance_;
  instance_ = nullptr;
}

void Converter::PrefetchData() {
  ConnectorInterface* connector = ConnectorFactory::GetConnector();
  if (connector != nullptr) connector->PrefetchData();
}

int Converter::IConvert(const char* reading, HistoryInfoString* history,
                        std::vector<std::string>* surfaces, unsigned* cost,
                        std::vector<std::string>* descriptions, std::vector<int>* readingLengths,
                        std::vector<int>* segmentEnds, std::vector<int>* segmentEnds2,
                        bool* contextFlag, std::vector<int> positions, std::vector<int> flags,
                        std::vector<SubDictWord>* subDictWords, unsigned short* rid,
                        bool singleSegment) {
  return InnerConvert(reading, history, surfaces, cost, descriptions, readingLengths, segmentEnds,
                      segmentEnds2, contextFlag, positions, flags, subDictWords, rid,
                      singleSegment);
}

int Converter::IConvert(const char* reading, HistoryInfoString* history,
                        std::vector<ConverterParams*>* results, std::vector<int> positions,
                        std::vector<int> flags, bool singleSegment, bool oneGramCost) {
  return InnerConvertList(reading, history, results, positions, flags, singleSegment,
                          oneGramCost);
}

bool LatticeCompare(const Lattice& a, const Lattice& b) { return a.cost < b.cost; }

// The start marker has index 0 and the first word index 1, so a difference of 2 means that every
// word shares segment 1 and the end marker is in 2. Indexes 0,1,1,2 pass; 0,1,2,3 do not.
bool IsSingleSegmentPath(const Lattice& lattice) {
  if (lattice.segmentIndexes.size() < 2) return false;
  return lattice.segmentIndexes.back() - lattice.segmentIndexes.front() == 2;
}

unsigned PathCostToUnsigned(double cost) {
  // Written as a negation so that NaN also becomes 0, along with zero and negative costs. The
  // range checks come before the cast because converting an out-of-range double is undefined; 12.9
  // becomes 12.
  if (!(cost > 0)) return 0;
  if (cost >= static_cast<double>(std::numeric_limits<unsigned>::max())) {
    return std::numeric_limits<unsigned>::max();
  }
  return static_cast<unsigned>(cost);
}

// Turns one search path into a lattice: ordered words, boundary count, then a segment index for
// each word. The indexes come last since expanding compounds changes the word list they must run
// parallel to.
void Extract(const std::vector<Word*>& path, double cost, int m, const int* segmentEnds,
             const int* segmentFlags, Lattice& lattice, bool expandCompounds) {
  lattice.Reset();
  lattice.cost = cost;
  // The path arrives end first, so it is reversed, and its two outermost nodes are dropped. With
  // fewer than two nodes the iterators would cross, so words stays empty.
  if (path.size() >= 2) {
    lattice.words.assign(path.rbegin() + 1, path.rend() - 1);
  }
  // Graph building leaves the surfaces to be restored for the paths found.
  for (Word* w : lattice.words) w->ResolveSurface();
  VirtualContextNodeFilter(lattice);
  lattice.wordCount = static_cast<uint32_t>(lattice.words.size());

  SegmenterInterface* segmenter = SegmenterFactory::GetSegmenter();
  // A join is judged by the left word's rid and the right word's lid. With no segmenter, every
  // join is a boundary.
  auto boundary = [segmenter](const Word* left, const Word* right) {
    return segmenter == nullptr || segmenter->IsBoundary(left->rid, right->lid);
  };
  uint32_t boundaries = 0;
  // Starts at 1 to leave out the join after the start marker, but includes the one before the end
  // marker. One segment closed by a boundary there therefore counts as 1, the value InnerConvert
  // tests for. Counted before compounds are expanded, and constraints play no part.
  for (size_t i = 1; i + 1 < lattice.words.size(); ++i) {
    if (boundary(lattice.words[i], lattice.words[i + 1])) ++boundaries;
  }
  lattice.segmentCount = boundaries;

  if (expandCompounds) {
    lattice.ExpandCombinedWord();
    lattice.wordCount = static_cast<uint32_t>(lattice.words.size());
  }

  // Incomplete constraint arguments count as no constraints, leaving all splits to the segmenter.
  if (m < 0 || segmentEnds == nullptr || segmentFlags == nullptr) m = 0;
  auto flag = [&](int c) { return c >= 0 && c < m ? segmentFlags[c] : 0; };
  const size_t n = lattice.words.size();
  int index = 0;
  long long consumed = 0;
  int c = 0;
  lattice.segmentIndexes.clear();
  lattice.segmentIndexes.reserve(n);
  // Each word gets the current index, then the join after it is decided. Constraint ends are byte
  // offsets into the reading. With ends {6}, flags {1} and three 3-byte words, the join at 3 is
  // held together, the one at 6 is forced to split, and the one at 9 is left to the segmenter; the
  // indexes are 0,1,1,2 for the markers and words up to there.
  for (size_t i = 0; i < n; ++i) {
    lattice.segmentIndexes.push_back(index);
    // The markers' own readings are not part of the input, so they must not advance the offset.
    if (i != 0 && i + 1 != n) consumed += static_cast<long long>(lattice.words[i]->reading.size());
    while (c < m && segmentEnds[c] <= consumed) ++c;
    // The cursor c has moved past every end already reached, so the constraint that may end
    // exactly here is c - 1, while c is the one still open.
    const bool previous_ended_here = c > 0 && segmentEnds[c - 1] == consumed;
    bool next_segment;
    // Splits the start marker from the first word, so that words begin at index 1.
    if (consumed == 0 && c == 0) {
      next_segment = true;
    } else if (previous_ended_here && c < m && flag(c) == 1) {
      // A flagged constraint starts here, so its segment must not merge with what came before.
      next_segment = true;
    } else if (c < m && segmentEnds[c] > consumed && flag(c) == 1) {
      // Inside a flagged constraint no split is allowed, whatever the segmenter says.
      next_segment = false;
    } else if (previous_ended_here && flag(c - 1) == 1) {
      // A flagged constraint has just ended, which forces a split even if the next one is
      // unflagged or there is none.
      next_segment = true;
    } else {
      next_segment = i + 1 < n && boundary(lattice.words[i], lattice.words[i + 1]);
    }
    if (next_segment) ++index;
  }
}

void ExtractLattices(std::vector<std::vector<Word*>>& paths, std::vector<double>& costs,
                     std::vector<Lattice>& out, int m, const int* segmentEnds,
                     const int* segmentFlags, bool expandCompounds) {
  // One lattice per path; the lattices already in out are reused.
  out.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    // A path without a matching cost gets 0.0.
    Extract(paths[i], i < costs.size() ? costs[i] : 0.0, m, segmentEnds, segmentFlags, out[i],
            expandCompounds);
  }
}

void SearchAndExtract(int k, std::vector<Lattice>& out, int m, const int* segmentEnds,
                      const int* segmentFlags, bool expandCompounds) {
  // Kept for their storage: one search runs at a time.
  static std::vector<std::vector<Word*>> paths;
  static std::vector<double> costs;
  // A negative k asks for no paths, where a plain cast would ask for billions.
  KShortestPathInto(k < 0 ? 0u : static_cast<unsigned>(k), paths, costs);
  ExtractLattices(paths, costs, out, m, segmentEnds, segmentFlags, expandCompounds);
}

// One full pass. The history enters the graph before the reading, and limit is passed to both
// builders; k goes to the search.
void Convert(const std::string& reading, const HistoryInfoString& history, int m,
             const int* segmentEnds, const int* segmentFlags, std::vector<Lattice>& out, int limit,
             int k, bool connectToEnds, bool expandCompounds, bool sentencePenalties) {
  BuildGraphForHistory(reading, history, limit);
  BuildGraph(reading, m, segmentEnds, segmentFlags, limit, connectToEnds, sentencePenalties);
  SearchAndExtract(k, out, m, segmentEnds, segmentFlags, expandCompounds);
}

// Repeats the search on the graph left by Convert, with the costs at both ends changed, which
// saves building it again. It alters word costs in place, so a second call on the same graph would
// add the suffix penalty twice. Lattices extracted earlier keep their own copied cost. out stays
// empty if the graph or either marker is missing.
void ConvertReuseGraph(int m, const int* segmentEnds, const int* segmentFlags,
                       std::vector<Lattice>& out, int k, bool expandCompounds) {
  out.clear();
  LatticeMap& map = GetConverterLatticeMap();
  NLP::Utility::Graph& graph = GetConverterGraph();
  Word* start = graph.start();
  // The lattice of a previous Convert, still held.
  if (start == nullptr || graph.end() == nullptr || map.size() < 5) return;
  // The map has five more slots than the reading has bytes: size 11 means a 6-byte reading, with
  // EOS at position 6.
  const int n = static_cast<int>(map.size()) - 5;
  Word* bos = FindWordAt(-1, "BOS");
  Word* eos = FindWordAt(n, "EOS");
  if (bos == nullptr || eos == nullptr) return;

  ClearGraph(map);
  graph.SetStartPoint(start);
  for (Word* w = map.BeginWords(0); w != nullptr; w = w->nextBegin) {
    AddOneGram(w);
    const bool whole = static_cast<int>(w->reading.size()) == n && w->partCount <= 1;
    // A suffix is penalised at the start of the input unless it is a single-part word covering the
    // whole reading.
    if (!whole && IsSuffixId(w->lid)) w->cost = SaturatedCostAdd(w->cost, kSentencePenalty);
    // Old incoming edges are dropped, and only words outside the history are linked again, from
    // BOS at cost 0. History words get no edge here, so no path enters through them.
    w->edges = nullptr;
    if (w->historyReadingPos == -1 && w->historyTextPos == -1) AddEdge(bos, w, 0);
  }
  // Makes the end free too, so a path is no longer charged for its connection to EOS.
  for (BackwardEdge* e = eos->edges; e != nullptr; e = e->next) e->cost = 0;

  SearchAndExtract(k, out, m, segmentEnds, segmentFlags, expandCompounds);
}

// Takes only the single best path and applies no constraints. The lattice points at words of the
// graph, which is not released here.
void ReconvertReading(const std::string& text, std::vector<Lattice>& out) {
  BuildReconvertGraph(text, 512);
  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  KShortestPath(1, paths, costs);
  ExtractLattices(paths, costs, out, 0, nullptr, nullptr, true);
}

// Appends the words of one chosen path to the parallel output lists. Returns 0 for bad arguments,
// an empty reading or no usable path; otherwise the size of surfaces, which includes anything the
// caller already had in it.
int InnerConvert(const char* reading, HistoryInfoString* history,
                 std::vector<std::string>* surfaces, unsigned* cost,
                 std::vector<std::string>* descriptions, std::vector<int>* readingLengths,
                 std::vector<int>* segmentEnds, std::vector<int>* segmentEnds2, bool* contextFlag,
                 std::vector<int> positions, std::vector<int> flags,
                 std::vector<SubDictWord>* subDictWords, unsigned short* rid, bool singleSegment) {
  if (reading == nullptr || history == nullptr || surfaces == nullptr || cost == nullptr ||
      descriptions == nullptr || readingLengths == nullptr || segmentEnds == nullptr ||
      segmentEnds2 == nullptr || contextFlag == nullptr || rid == nullptr) {
    return 0;
  }
  Constraints constraints;
  if (!CopyConstraints(positions, flags, &constraints) || reading[0] == '\0') return 0;
  GraphRelease release;
  const std::string key(reading);

  // Kept for their storage: one conversion runs at a time.
  static std::vector<Lattice> paths;
  static std::vector<Lattice> rerun;
  Convert(key, *history, constraints.count, constraints.ends, constraints.flags, paths, 512, 5,
          true, true, false);
  if (paths.empty()) return 0;

  bool replaced = false;
  const bool any_single = std::any_of(paths.begin(), paths.end(), IsSingleSegmentPath);
  // A rerun is worthwhile only if a one-segment path exists, and is skipped when the best path is
  // already one segment with its context flag set.
  if (!(IsSingleSegmentPath(paths[0]) && paths[0].contextFlag) && any_single) {
    // Without history the first lattice, costed afresh, is the rerun's.
    const bool no_history =
        history->readings.empty() && history->texts.empty() && history->posIds.empty();
    // With no history the existing graph can be recosted. If there is history, or recosting fails,
    // the graph is built anew with an empty history and unconnected ends.
    if (no_history && RecostGraphForFreeEnds(key)) {
      SearchAndExtract(5, rerun, constraints.count, constraints.ends, constraints.flags, true);
    } else {
      Convert(key, HistoryInfoString(), constraints.count, constraints.ends, constraints.flags,
              rerun, 512, 5, false, true, true);
    }
    if (!g_kanavo_shell_properties.enhancedMode) {
      for (Lattice& l : rerun) {
        // Favours one-segment results: a two-segment path at 4000 becomes 6000 and falls behind a
        // one-segment path at 5500. The stable sort keeps the search order among ties.
        if (l.segmentCount != 1) l.cost += 2000.0;
      }
      std::stable_sort(rerun.begin(), rerun.end(), LatticeCompare);
    }
    if (!rerun.empty() && IsSingleSegmentPath(rerun[0])) {
      paths.swap(rerun);
      replaced = true;
    }
  }

  Lattice* chosen = nullptr;
  if (!singleSegment) {
    paths[0].RewriteDecimal();
    paths[0].RewriteSuuji();
    chosen = &paths[0];
  } else {
    // Paths are in order of preference, so the first with one segment wins. Rewriting comes before
    // the test, so the test sees the rewritten lattice.
    for (Lattice& l : paths) {
      l.RewriteDecimal();
      l.RewriteSuuji();
      if (IsSingleSegmentPath(l)) {
        chosen = &l;
        break;
      }
    }
    if (chosen == nullptr) return 0;
  }
  // The loop below reads segmentIndexes[i + 1] alongside words, so the lengths must agree, and
  // there must be a word between the markers.
  if (chosen->words.size() < 3 || chosen->segmentIndexes.size() != chosen->words.size()) return 0;

  ClearWordSplitMap();
  GetBasicSegment(*chosen);
  const std::vector<Word*>& words = chosen->words;
  const std::vector<int>& segments = chosen->segmentIndexes;
  const size_t n = words.size();
  surfaces->reserve(surfaces->size() + n - 2);
  descriptions->reserve(descriptions->size() + n - 2);
  readingLengths->reserve(readingLengths->size() + n - 2);
  segmentEnds->reserve(segmentEnds->size() + n - 1);
  segmentEnds2->reserve(segmentEnds2->size() + n - 1);
  for (size_t i = 1; i + 1 < n; ++i) {
    const Word* w = words[i];
    surfaces->push_back(w->surface);
    descriptions->push_back(w->description);
    readingLengths->push_back(static_cast<int>(CodeConverter::GetUTF8StrLength(w->reading)));
    if (subDictWords != nullptr && w->subDictId != -1) {
      SubDictWord sub;
      sub.surface = w->surface;
      sub.subDictId = w->subDictId;
      // Read before this word can close its segment, so it is the zero-based number of the word's
      // own segment when the list arrived empty.
      sub.value = static_cast<int32_t>(segmentEnds->size());
      subDictWords->push_back(sub);
    }
    // Stores the zero-based position of a segment's last word. Indexes 0,1,1,2,3 hold three words
    // and give 1, 2, then the closing -1.
    if (segments[i + 1] != segments[i]) {
      segmentEnds->push_back(static_cast<int>(i - 1));
      segmentEnds2->push_back(static_cast<int>(i - 1));
    }
  }
  segmentEnds->push_back(-1);
  segmentEnds2->push_back(-1);

  unsigned c = PathCostToUnsigned(chosen->cost);
  *rid = words[n - 2]->rid;
  // A first-pass cost includes the end connections, so they are swapped for the first word's
  // one-gram cost to match a rerun's. For example, 5000 with connections 300 and 200 and one-gram
  // 1000 becomes 5500. With the context flag set, no start connection is taken off.
  if (!replaced) {
    const Word* first = words[1];
    const Word* last = words[n - 2];
    if (!chosen->contextFlag) c = SubtractCost(c, Connection(0, first->lid));
    c = SubtractCost(c, Connection(last->rid, 0));
    c = AddCost(c, OneGram(first->lid));
  }
  *cost = c;
  *contextFlag = chosen->contextFlag != 0;
  return static_cast<int>(surfaces->size());
}

// Returns whole candidates instead of one path. Each ConverterParams is allocated here and handed
// over as a raw pointer, so the caller must free it. The result counts entries already in results.
int InnerConvertList(const char* reading, HistoryInfoString* history,
                     std::vector<ConverterParams*>* results, std::vector<int> positions,
                     std::vector<int> flags, bool singleSegment, bool oneGramCost) {
  if (reading == nullptr || history == nullptr || results == nullptr) return 0;
  Constraints constraints;
  if (!CopyConstraints(positions, flags, &constraints) || reading[0] == '\0') return 0;
  GraphRelease release;
  const std::string key(reading);

  // Kept for their storage: one conversion runs at a time.
  static std::vector<Lattice> paths;
  static std::vector<Lattice> rerun;
  Convert(key, *history, constraints.count, constraints.ends, constraints.flags, paths, 512, 5,
          true, true, false);
  if (paths.empty()) return 0;

  bool replaced = false;
  const bool any_single = std::any_of(paths.begin(), paths.end(), IsSingleSegmentPath);
  if (!(IsSingleSegmentPath(paths[0]) && paths[0].contextFlag) && any_single) {
    // Searches wider, 20 paths instead of 5, when the best path's first word has a lid from 1 to
    // 408.
    ConvertReuseGraph(constraints.count, constraints.ends, constraints.flags, rerun,
                      FirstWordLidIsContent(paths[0]) ? 20 : 5, true);
    if (!rerun.empty() && IsSingleSegmentPath(rerun[0])) {
      paths.swap(rerun);
      replaced = true;
    }
  }

  std::vector<Lattice*> emitted;
  bool first_single = false;
  if (!singleSegment) {
    paths[0].RewriteDecimal();
    paths[0].RewriteSuuji();
    first_single = IsSingleSegmentPath(paths[0]);
    for (Lattice& l : paths) {
      // If the best path is one segment, longer splits are left out; otherwise every path is
      // emitted.
      if (!first_single || IsSingleSegmentPath(l)) emitted.push_back(&l);
    }
  } else {
    // Like the string-list form: the first one-segment path only.
    first_single = IsSingleSegmentPath(paths[0]);
    for (Lattice& l : paths) {
      l.RewriteDecimal();
      l.RewriteSuuji();
      if (IsSingleSegmentPath(l)) {
        emitted.push_back(&l);
        break;
      }
    }
  }

  for (Lattice* l : emitted) {
    const std::vector<Word*>& words = l->words;
    const size_t n = words.size();
    if (n < 3 || l->segmentIndexes.size() != n) continue;
    ConverterParams* params = new ConverterParams();
    params->surfaces.reserve(n - 2);
    params->descriptions.reserve(n - 2);
    params->readingLengths.reserve(n - 2);
    params->segmentEnds.reserve(n - 1);
    params->segmentEnds2.reserve(n - 1);
    for (size_t i = 1; i + 1 < n; ++i) {
      const Word* w = words[i];
      params->surfaces.push_back(w->surface);
      params->descriptions.push_back(w->description);
      params->readingLengths.push_back(static_cast<int>(CodeConverter::GetUTF8StrLength(w->reading)));
      if (l->segmentIndexes[i + 1] != l->segmentIndexes[i]) {
        params->segmentEnds.push_back(static_cast<int>(i - 1));
        params->segmentEnds2.push_back(static_cast<int>(i - 1));
      }
    }
    const Word* first = words[1];
    const Word* last = words[n - 2];
    unsigned c = PathCostToUnsigned(l->cost);
    // Converts between two cost forms: with end connections, or with free ends plus one-gram. A
    // rerun is in the second form and is turned back when oneGramCost is false. A first-pass cost
    // is in the first form and is converted when oneGramCost is true and the best path is one
    // segment. Otherwise the cost stays as found.
    if (replaced && !oneGramCost) {
      c = AddCost(c, Connection(0, first->lid));
      c = AddCost(c, Connection(last->rid, 0));
      c = SubtractCost(c, OneGram(first->lid));
    } else if (!replaced && first_single && oneGramCost) {
      if (!l->contextFlag) c = SubtractCost(c, Connection(0, first->lid));
      c = SubtractCost(c, Connection(last->rid, 0));
      c = AddCost(c, OneGram(first->lid));
    }
    params->cost = c;
    params->rid = last->rid;
    params->lid = first->lid;
    params->segmentEnds.push_back(-1);
    params->segmentEnds2.push_back(-1);
    params->wordCount = static_cast<uint32_t>(params->surfaces.size());
    params->singleSegment = IsSingleSegmentPath(*l) ? 1 : 0;
    params->latticeProperty = GetLatticeProp(*l);
    results->push_back(params);
  }
  return static_cast<int>(results->size());
}

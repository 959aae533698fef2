/*
 * Predicts what may follow a committed text and writes the candidates to parallel lists, where one
 * index describes one candidate. The text is first turned into contexts, by converting it as
 * history unless the caller gives an id, and the best paths of a prediction graph built on them
 * are listed. Dictionary words that begin with the committed reading and text then add their
 * remaining part. Both graph steps work on the converter's one current graph, so the history graph
 * is released before the prediction graph is built.
 */
#include "ime/converter/inputed_prefix.h"

#include <algorithm>

#include "ime/base/code_converter.h"
#include "ime/base/converter_params.h"
#include "ime/base/factory.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/converter.h"
#include "ime/converter/graph_builder.h"
#include "ime/converter/lattice.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/onegram.h"
#include "ime/converter/word_lists.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/system_dictionary.h"

namespace {

const int kHistoryLookupLimit = 10;
const unsigned kHistoryPaths = 2;
// A history conversion gives a context only if it costs less than the best one plus this. A best
// cost of 3150 sets the limit at 5650, so 5250 enters and 5750 does not.
const double kContextWindow = 2500.0;
const double kMaxWindow = 65535.0;
const unsigned kPredictionPaths = 10;
const unsigned kContinuationLimit = 5;
const unsigned kContinuationKeys = 200;

// Releases the converter's graph on every way out of a scope. Declare it before any lattices taken
// from that graph: locals are destroyed in reverse order, so the lattices go first.
struct GraphRelease {
  ~GraphRelease() { ReleaseConverterGraph(); }
};

// MakePredictionContexts files these right ids under context 0, so several of them can share one
// entry.
bool IsNeutralId(unsigned short id) { return id >= 573 && id <= 579; }

// The context map holds 16-bit costs, and a bare cast would wrap: 65536 would become 0, the
// cheapest cost there is.
unsigned short ToCost16(unsigned cost) { return cost > 65535 ? 65535 : static_cast<unsigned short>(cost); }

// The k best paths of the converter's current graph, compounds expanded.
std::vector<Lattice> SearchPaths(unsigned k) {
  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  KShortestPath(k, paths, costs);
  std::vector<Lattice> lattices;
  ExtractLattices(paths, costs, lattices, 0, nullptr, nullptr, true);
  return lattices;
}

// A path has a frame node at each end, so it takes three entries to hold a real word. That also
// makes words[1] the first real word and words[size - 2] the last, which the id lookups below rely
// on.
bool HasRealWords(const Lattice& l) { return l.words.size() >= 3; }

void AppendPredictions(const std::map<unsigned short, unsigned short>& contexts,
                       std::vector<std::string>* readings, std::vector<std::string>* surfaces,
                       std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                       std::vector<std::string>* descriptions, std::vector<unsigned short>* rids,
                       std::vector<unsigned short>* lids) {
  BuildGraphForPrediction(contexts);
  std::vector<Lattice> lattices = SearchPaths(kPredictionPaths);
  for (Lattice& l : lattices) {
    if (!HasRealWords(l)) continue;
    const std::string surface = l.GetWord();
    // Paths come cheapest first, so the entry kept for a surface is its cheapest one.
    if (std::find(surfaces->begin(), surfaces->end(), surface) != surfaces->end()) continue;
    std::string reading;
    // The bounds leave out the frame nodes at both ends.
    for (size_t i = 1; i + 1 < l.words.size(); ++i) reading += l.words[i]->reading;
    readings->push_back(reading);
    surfaces->push_back(surface);
    costs->push_back(PathCostToUnsigned(l.cost));
    descriptions->push_back(l.GetDescription());
    termProperties->push_back(GetLatticeProp(l));
    if (rids != nullptr) rids->push_back(l.words[l.words.size() - 2]->rid);
    if (lids != nullptr) lids->push_back(l.words[1]->lid);
  }
}

void AppendContinuations(const std::string& reading, const std::string& text,
                         unsigned short contextId, std::vector<std::string>* readings,
                         std::vector<std::string>* surfaces,
                         std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                         std::vector<std::string>* descriptions,
                         std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  const unsigned chars = CodeConverter::GetUTF8StrLength(reading);
  // The length is in characters, not bytes. ほん has two, so it is looked up in the kernel
  // dictionary normally and in the main one under enhancedMode.
  const bool kernel = g_kanavo_shell_properties.enhancedMode ? chars == 1 : chars <= 2;
  SystemDictionary* dict =
      kernel ? SystemDictionary::GetKernelInstance() : SystemDictionary::GetInstance();
  if (dict == nullptr) return;
  std::vector<Word*> words;
  dict->LookupPredictive(reading, words, kContinuationLimit, kContinuationKeys);
  OneGramInterface* onegram = OneGramFactory::GetOneGramClass();
  const size_t r = reading.size();
  for (const Word* w : words) {
    if (w == nullptr || w->partCount == 0) continue;
    // The surface has to go beyond the text: for 日本, 日本語 passes and 日本 itself does not. An empty
    // text lets through every word with a surface.
    if (!DictionaryUtility::StartsWith(w->surface, text) || w->surface.size() <= text.size()) {
      continue;
    }
    // A predictive lookup only finds readings that start with the key.
    if (w->reading.size() < r) continue;
    unsigned cost;
    if (contextId != 0) {
      const unsigned length = static_cast<unsigned>(w->reading.size());
      // With a given context, the word is charged only for the bytes not yet entered, and no
      // one-gram value is added. The division comes first and drops its remainder: for 3200 with 3
      // of 12 bytes left, 3200 / 12 = 266, and 266 * 3 = 798, not 800.
      cost = length == 0 ? 0 : (w->cost / length) * (length - static_cast<unsigned>(r));
    } else {
      // Without a context id the whole word cost counts, plus the one-gram value of its lid, as in
      // 3200 + 150 = 3350. If there is no table, nothing is added.
      const unsigned extra = onegram == nullptr ? 0 : onegram->GetOneGramValue(w->lid);
      cost = SaturatedCostAdd(w->cost, extra);
    }
    // Reading and surface lose the committed part, so にほんご/日本語 after にほん/日本 is listed as ご/語. The
    // ids and the description stay those of the whole word.
    readings->push_back(w->reading.substr(r));
    surfaces->push_back(w->surface.substr(text.size()));
    costs->push_back(cost);
    descriptions->push_back(w->description);
    termProperties->push_back(w->termProperty);
    if (rids != nullptr) rids->push_back(w->rid);
    if (lids != nullptr) lids->push_back(w->lid);
  }
}

}  // namespace

std::map<unsigned short, unsigned short> MakePredictionContexts(const std::string& reading,
                                                                const std::string& text,
                                                                unsigned short contextId) {
  std::map<unsigned short, unsigned short> contexts;
  // A given id needs no conversion, and its offset of 0 leaves the prediction costs as they are.
  if (contextId != 0) {
    contexts[contextId] = 0;
    return contexts;
  }
  if (reading.empty() || text.empty()) return contexts;
  HistoryInfoString history;
  history.readings.push_back(reading);
  history.texts.push_back(text);
  GraphRelease release;
  BuildGraphForPredictionHistory(history, kHistoryLookupLimit);
  const std::vector<Lattice> lattices = SearchPaths(kHistoryPaths);
  // The limit stays at 65535 when there is no path, or when the best cost plus 2500 would reach
  // it.
  double window = kMaxWindow;
  if (!lattices.empty() && lattices[0].cost + kContextWindow < kMaxWindow) {
    window = lattices[0].cost + kContextWindow;
  }
  for (const Lattice& l : lattices) {
    if (!HasRealWords(l)) continue;
    // The right id of the last real word is the side that the next word connects to.
    unsigned short id = l.words[l.words.size() - 2]->rid;
    if (IsNeutralId(id)) id = 0;
    // The first path to reach an id keeps it, and since paths come cheapest first, it holds the
    // lowest cost.
    if (l.cost < window && contexts.find(id) == contexts.end()) {
      contexts[id] = ToCost16(PathCostToUnsigned(l.cost));
    }
  }
  return contexts;
}

void InnerSystemCandInputedPrefix(const std::string& reading, const std::string& text,
                                  unsigned short contextId, std::vector<std::string>* readings,
                                  std::vector<std::string>* surfaces,
                                  std::vector<unsigned>* termProperties,
                                  std::vector<unsigned>* costs,
                                  std::vector<std::string>* descriptions,
                                  std::vector<unsigned short>* rids,
                                  std::vector<unsigned short>* lids) {
  if (!AllGiven(readings, surfaces, termProperties, costs, descriptions)) return;
  // The cost and id lists are appended to.
  ClearGiven(readings, surfaces, termProperties, descriptions);

  const std::map<unsigned short, unsigned short> contexts =
      MakePredictionContexts(reading, text, contextId);
  // With no contexts, as for an empty text and id 0, only the prediction graph is skipped; the
  // continuations are still looked up.
  if (!contexts.empty()) {
    GraphRelease release;
    AppendPredictions(contexts, readings, surfaces, termProperties, costs, descriptions, rids,
                      lids);
  }
  AppendContinuations(reading, text, contextId, readings, surfaces, termProperties, costs,
                      descriptions, rids, lids);
}

void Converter::SystemCandInputedPrefix(const std::string& reading, const std::string& text,
                                        unsigned short contextId,
                                        std::vector<std::string>* readings,
                                        std::vector<std::string>* surfaces,
                                        std::vector<unsigned>* termProperties,
                                        std::vector<unsigned>* costs,
                                        std::vector<std::string>* descriptions,
                                        std::vector<unsigned short>* rids,
                                        std::vector<unsigned short>* lids) {
  InnerSystemCandInputedPrefix(reading, text, contextId, readings, surfaces, termProperties, costs,
                               descriptions, rids, lids);
}

/*
 * Produces system dictionary candidates for a reading in three ways: by converting it and keeping
 * single-segment results, by exact lookup, and by predictive lookup. The predictive path gathers
 * words from several lookups, brings their costs to one scale with Score, and only then sorts and
 * cuts them to the limit. Words are handled as pointers and changed in place, so each must be
 * scored once, before costs are compared. Settings come from g_kanavo_shell_properties, and the
 * converter's graph is shared state that has to be released after each conversion.
 */
#include "ime/converter/system_cand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/converter.h"
#include "ime/converter/graph_builder.h"
#include "ime/converter/key_corrector.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segment_converter.h"
#include "ime/converter/word_lists.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/system_dictionary.h"

namespace {

const double kLengthWeight = 500.0;
const unsigned kPredictWordLimit = 200;
const unsigned kMainKeyLimit = 200;
const unsigned kKernelKeyLimit = 1000;
// Added to words found through a fuzzy reading, so that they rank behind equally good words of the
// typed one.
const unsigned short kFuzzyPenalty = 1000;
const long long kLengthMismatchPenalty = 4000;
// How far a corrected word may cost more than the best word found without keystroke correction.
const long long kCorrectedMargin = 2000;
// Keystroke correction is tried only when the best cost so far is at least this high.
const long long kCorrectedThreshold = 12000;
const double kCorrectionRatio = 0.75;
const unsigned kExactLimit = 512;
// Starting value for the search for the lowest cost. If it is still there afterwards, no word was
// cheaper, and the margin for corrected words does not apply.
const long long kNoCost = 32767;

// Releases the graph on every way out of a scope, early returns included. Declare it before the
// paths and lattices of that scope, so that it is destroyed after them.
struct GraphRelease {
  ~GraphRelease() { ReleaseConverterGraph(); }
};

// Without a connector each link costs 65535, which drives a connection score to the top of the
// 16-bit range.
uint32_t Connection(unsigned short rid, unsigned short lid) {
  ConnectorInterface* connector = ConnectorFactory::GetConnector();
  return connector == nullptr ? 65535 : connector->GetConnectionCost(rid, lid);
}

// Without a table the term is 0, and a word is ranked by its own cost and length bonus.
uint32_t OneGram(unsigned short id) {
  OneGramInterface* onegram = OneGramFactory::GetOneGramClass();
  return onegram == nullptr ? 0 : onegram->GetOneGramValue(id);
}

// A score as a 16-bit word cost: truncated, at least 0, at most 65535.
unsigned short ToWordCost(double cost) {
  // Written as a negation so that NaN gives 0 as well; converting NaN to an integer would be
  // undefined.
  if (!(cost > 0)) return 0;
  if (cost >= 65535.0) return 65535;
  return static_cast<unsigned short>(cost);
}

unsigned short ToWordCost(long long cost) {
  return cost <= 0 ? 0 : cost >= 65535 ? 65535 : static_cast<unsigned short>(cost);
}

// The context ids for which words are scored by connection cost. With any other id, 0 included,
// the one-gram score is used.
bool IsAcceptedContext(unsigned short id) {
  switch (id) {
    case 456: case 457: case 462: case 469: case 470: case 471: case 472:
      return true;
    default:
      return false;
  }
}

// The bonus of a word whose reading runs past a key of keyLength bytes.
double LengthBonus(const Word& w, size_t keyLength) {
  // Sizes are made signed before the subtraction, since a reading shorter than the key would wrap
  // around otherwise. With one hiragana more than the key, 3 bytes, e is 3 / 2 = 1 and the bonus
  // is 500 * ln 2, about 347; with two more, e is 3 and the bonus about 693.
  long long e = (static_cast<long long>(w.reading.size()) - static_cast<long long>(keyLength)) / 2;
  if (e < 0) e = 0;
  return kLengthWeight * std::log(1.0 + static_cast<double>(e));
}

// Chosen once per request and passed to every scoring step, so that all costs are comparable.
// context counts only when oneGram is false.
struct Scoring {
  bool oneGram = true;
  unsigned short context = 0;
};

// Scores w in place against a key of keyLength bytes.
void Score(Word* w, size_t keyLength, const Scoring& scoring) {
  const double bonus = LengthBonus(*w, keyLength);
  if (scoring.oneGram) {
    // The sum is held in 16 bits before the bonus comes off. Word cost 3000 plus one-gram value
    // 500, less a bonus of 346.6, gives 3153.
    const unsigned short base = SaturatedCostAdd(w->cost, OneGram(w->lid));
    w->cost = ToWordCost(static_cast<double>(base) - bonus);
  } else {
    // Links the context to the word and the word to id 0. This sum stays a double, so it is
    // limited to 16 bits only after the bonus.
    const double sum = static_cast<double>(Connection(scoring.context, w->lid)) +
                       static_cast<double>(Connection(w->rid, 0)) + w->cost;
    w->cost = ToWordCost(sum - bonus);
  }
}

// Predictive lookup of key: the kernel dictionary for the shortest keys,
// else the main one.
void LookupPredictiveByLength(const std::string& key, std::vector<Word*>& out) {
  const unsigned chars = CodeConverter::GetUTF8StrLength(key);
  // In enhanced mode only a single character counts as short; otherwise up to two do.
  const bool short_key =
      g_kanavo_shell_properties.enhancedMode ? chars == 1 : chars <= 2;
  SystemDictionary* dict =
      short_key ? SystemDictionary::GetKernelInstance() : SystemDictionary::GetInstance();
  if (dict == nullptr) return;
  dict->LookupPredictive(key, out, kPredictWordLimit, short_key ? kKernelKeyLimit : kMainKeyLimit);
}

// Asks the main dictionary whatever the length of the key, and lets the caller set the word limit.
void LookupMainPredictive(const std::string& key, unsigned limit, std::vector<Word*>& out) {
  SystemDictionary* dict = SystemDictionary::GetInstance();
  if (dict != nullptr) dict->LookupPredictive(key, out, limit, kMainKeyLimit);
}

// The right id that ends the best conversion of the committed history; 0
// when there is none or it is unusable.
unsigned short HistoryContextId(const HistoryInfoString& history) {
  GraphRelease release;
  BuildGraphForPredictionHistory(history, 100);
  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  if (KShortestPath(1, paths, costs) <= 0) return 0;
  std::vector<Lattice> lattices;
  ExtractLattices(paths, costs, lattices, 0, nullptr, nullptr, true);
  // A path has an entry at each end that is no word of the text, so fewer than three entries means
  // there is no word.
  if (lattices.empty() || lattices[0].words.size() < 3) return 0;
  const Lattice& best = lattices[0];
  // The entry before the end marker is the last real word.
  const unsigned short rid = best.words[best.words.size() - 2]->rid;
  // Ids 573 to 579 are reported as 0, the same as having no context.
  return rid >= 573 && rid <= 579 ? 0 : rid;
}

// The last committed piece, its reading as hiragana like the history graph
// reads it.
void LastHistoryPiece(const HistoryInfoString& history, std::string* reading, std::string* text) {
  const ContextInfo ctx = MakeContextInfo(history);
  // readingPieces holds lengths, so the last piece is cut from the end of the joined reading. The
  // min below keeps the start position from going below zero. The caller must make sure that texts
  // is not empty, because back() is used on it.
  const size_t piece = ctx.readingPieces.empty() ? 0 : ctx.readingPieces.back();
  *reading = ctx.reading.substr(ctx.reading.size() - std::min(piece, ctx.reading.size()));
  *text = history.texts.back();
}

// Words of the history's last piece followed by reading, cut down to their
// part after the history.
void CollectContinuations(const std::string& reading, const HistoryInfoString& history,
                          const Scoring& scoring, std::vector<Word*>& collected) {
  std::string last_reading, last_text;
  LastHistoryPiece(history, &last_reading, &last_text);
  if (last_reading.empty() || last_text.empty()) return;
  const std::string key = last_reading + reading;
  std::vector<Word*> found;
  // The joined key decides which dictionary is asked: a one-character reading after a longer piece
  // is no longer a short key.
  LookupPredictiveByLength(key, found);
  for (Word* w : found) {
    // The word must begin with the history in both reading and surface, and its surface must go on
    // after it, or the cut below would leave nothing to offer.
    if (!DictionaryUtility::StartsWith(w->reading, last_reading) ||
        !DictionaryUtility::StartsWith(w->surface, last_text) ||
        w->surface.size() == last_text.size()) {
      continue;
    }
    if (scoring.oneGram) {
      Score(w, key.size(), scoring);
    } else {
      // There is no link from the context to the word here, because the word starts with the last
      // history piece instead of following it.
      const double sum = static_cast<double>(Connection(w->rid, 0)) + w->cost;
      w->cost = ToWordCost(sum - LengthBonus(*w, key.size()));
    }
    // Taken before the erase, since the share below needs the full length. It can't be 0, as the
    // reading starts with the non-empty last_reading.
    const size_t bytes = w->reading.size();
    // Keeps the part of the cost that belongs to the remaining reading. For cost 3000, a reading
    // of 15 bytes and a history piece of 6, that is 3000 * 9 / 15 = 1800.
    w->cost = static_cast<unsigned short>(static_cast<unsigned long long>(w->cost) *
                                          (bytes - last_reading.size()) / bytes);
    // The word itself is shortened, so the lists later receive only what follows the history.
    w->reading.erase(0, last_reading.size());
    w->surface.erase(0, last_text.size());
    collected.push_back(w);
  }
}

// Adds words for readings the keystrokes may have meant. It compares with the costs already in
// collected, so those must be final when it is called.
void CollectCorrectedKeystrokes(const std::string& reading, const std::string& keystrokes,
                                KeyCorrector::InputMode mode, const Scoring& scoring,
                                std::vector<Word*>& collected) {
  long long m = kNoCost;
  for (const Word* w : collected) m = std::min<long long>(m, w->cost);
  // A cheap enough word makes corrections needless. With nothing collected m is 32767, so they are
  // tried.
  if (m < kCorrectedThreshold) return;
  std::vector<std::string> readings;
  std::vector<int> corrections;
  if (!KeyCorrector::GetCorrectWords(reading, keystrokes, mode, static_cast<int>(m), readings,
                                     corrections)) {
    return;
  }
  long long best = m;
  for (size_t i = 0; i < readings.size() && i < corrections.size(); ++i) {
    const std::string& r = readings[i];
    const long long c = corrections[i];
    // best falls as corrected words are accepted, which makes the test stricter for later
    // readings. At a best of 16000 a correction may cost up to 12000; once a word of 14000 is in,
    // only up to 10500.
    if (static_cast<double>(c) > kCorrectionRatio * static_cast<double>(best)) continue;
    std::vector<Word*> found;
    LookupMainPredictive(r, 3, found);
    for (Word* w : found) {
      Score(w, r.size(), scoring);
      long long cost = static_cast<long long>(w->cost) + c;
      // The lookup is predictive, so it can return words longer than the corrected reading; they
      // pay extra.
      if (w->reading.size() != r.size()) cost += kLengthMismatchPenalty;
      // The margin is measured from m, not from the falling best. With m at 14000, words above
      // 16000 are dropped.
      if (m != kNoCost && cost > m + kCorrectedMargin) continue;
      w->cost = ToWordCost(cost);
      // Marks the word so that users of the term properties can tell it came from a correction.
      w->termProperty |= kKeyCorrectedProperty;
      collected.push_back(w);
      best = std::min(best, cost);
    }
  }
}

// Compares costs alone; words of equal cost keep their lookup order under the stable sort.
bool WordSortCompare(const Word* a, const Word* b) { return a->cost < b->cost; }

// Appends without clearing, so that it can run once for the typed and once for the corrected
// reading. Each run is sorted by itself, and corrected words therefore follow even when they are
// cheaper.
void AppendExact(const std::string& key, std::vector<std::string>* surfaces,
                 std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                 std::vector<std::string>* descriptions, std::vector<unsigned short>* rids,
                 std::vector<unsigned short>* lids) {
  SystemDictionary* dict = SystemDictionary::GetInstance();
  if (dict == nullptr) return;
  std::vector<Word*> words;
  dict->LookupSystemExact(key, words, kExactLimit);
  std::stable_sort(words.begin(), words.end(), WordSortCompare);
  // The slots are positional; readings, sub-dictionary words and record classes are not delivered
  // here.
  const WordLists lists{nullptr, surfaces, termProperties, costs, descriptions,
                        nullptr, nullptr,  rids,           lids};
  for (const Word* w : words) lists.Append(*w);
}

KeyCorrector::InputMode CurrentInputMode() {
  return g_kanavo_shell_properties.inputMode == KeyCorrector::KANA ? KeyCorrector::KANA
                                                                   : KeyCorrector::ROMAN;
}

}  // namespace

void InnerSystemCand(const char* reading, std::vector<std::string>* surfaces,
                     std::vector<unsigned>* termProperties, std::vector<std::string>* descriptions,
                     std::vector<SubDictWord>* subDictWords, std::vector<unsigned short>* rids,
                     std::vector<unsigned short>* lids) {
  if (!AllGiven(reading, surfaces, termProperties, descriptions)) return;
  // subDictWords is left out on purpose of the call: new entries go after those it already has.
  ClearGiven(surfaces, termProperties, descriptions, rids, lids);
  if (reading[0] == '\0') return;
  GraphRelease release;

  std::vector<Lattice> paths;
  Convert(reading, HistoryInfoString(), 0, nullptr, nullptr, paths, 512, 10, false, true, true);
  // Takes the first path that covers the reading with one segment; without one the lists stay
  // empty.
  const auto single = std::find_if(paths.begin(), paths.end(), IsSingleSegmentPath);
  if (single == paths.end()) return;

  std::vector<std::string> candidates;
  std::vector<Lattice> lattices;
  std::vector<int> costs;
  ConvertBunsetsu(*single, 1, candidates, lattices, costs);
  for (Lattice& l : lattices) {
    // Skips filtered lattices and those with nothing between their two end entries.
    if (l.filterFlags != 0 || l.words.size() < 3) continue;
    const std::string word = l.GetWord();
    // The first lattice with a given surface wins. The list was cleared above, so only results of
    // this call are compared.
    if (std::find(surfaces->begin(), surfaces->end(), word) != surfaces->end()) continue;
    surfaces->push_back(word);
    descriptions->push_back(l.GetDescription());
    termProperties->push_back(GetLatticeProp(l));
    if (subDictWords != nullptr) {
      // Pushed even when no sub-dictionary word is found, which keeps one entry per candidate.
      SubDictWord sub;
      // Leaves out the two end entries. The first word from a sub-dictionary stands for the whole
      // candidate.
      for (size_t i = 1; i + 1 < l.words.size(); ++i) {
        if (l.words[i]->subDictId != -1) {
          sub = SubDictWordOf(*l.words[i]);
          break;
        }
      }
      subDictWords->push_back(sub);
    }
    // A candidate may consist of several words. Its right id is that of the last one and its left
    // id that of the first, as if it were a single word.
    if (rids != nullptr) rids->push_back(l.words[l.words.size() - 2]->rid);
    if (lids != nullptr) lids->push_back(l.words[1]->lid);
  }
}

void InnerSystemCandExact(const char* reading, std::vector<std::string>* surfaces,
                          std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                          std::vector<std::string>* descriptions,
                          std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  if (!AllGiven(reading, surfaces, termProperties, costs, descriptions)) return;
  ClearGiven(surfaces, termProperties, costs, descriptions, rids, lids);
  const std::string key(reading);
  AppendExact(key, surfaces, termProperties, costs, descriptions, rids, lids);
  // The lists already hold the words of the typed reading, and these are kept whether or not a
  // correction follows.
  if (!g_kanavo_shell_properties.keyCorrection) return;
  KeyCorrector corrector(key, CurrentInputMode());
  if (corrector.IsAvailable()) {
    AppendExact(corrector.corrected_key(), surfaces, termProperties, costs, descriptions, rids,
                lids);
  }
}

// Collects words from the plain lookup, the history, the corrected reading, fuzzy readings and
// corrected keystrokes, in that order, then picks the cheapest. history is also an output: it may
// be emptied.
void InnerSystemCandPrefix(const char* reading, const char* keystrokes,
                           HistoryInfoString* history, std::vector<std::string>* romajiReadings,
                           std::vector<std::string>* surfaces,
                           std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                           std::vector<std::string>* descriptions,
                           std::vector<SubDictWord>* subDictWords, bool& oneGramScored,
                           unsigned limit, std::vector<unsigned short>* rids,
                           std::vector<unsigned short>* lids) {
  // On this return oneGramScored keeps the value the caller gave it.
  if (!AllGiven(reading, history, romajiReadings, surfaces, termProperties, costs,
                descriptions)) {
    return;
  }
  ClearGiven(romajiReadings, surfaces, termProperties, costs, descriptions, rids, lids);

  const std::string key(reading);
  const bool enhanced = g_kanavo_shell_properties.enhancedMode != 0;
  const bool corrections = g_kanavo_shell_properties.keyCorrection != 0;
  const KeyCorrector::InputMode mode = CurrentInputMode();
  const bool has_history = !history->readings.empty() && !history->texts.empty();

  std::vector<Word*> collected;
  if (!key.empty()) LookupPredictiveByLength(key, collected);

  Scoring scoring;
  if (enhanced) {
    // The last id stored in the history is preferred; only when it is 0 or absent is the history
    // converted to find one.
    unsigned short ctx = history->posIds.empty() ? 0 : history->posIds.back();
    if (ctx == 0 && has_history) ctx = HistoryContextId(*history);
    if (IsAcceptedContext(ctx)) {
      scoring.oneGram = false;
      scoring.context = ctx;
    }
  }
  // Tells the caller which of the two scales the returned costs are on.
  oneGramScored = scoring.oneGram;
  // Must run before anything else is collected, because the later steps score their own words and
  // a second pass would add the terms twice.
  for (Word* w : collected) Score(w, key.size(), scoring);

  if (enhanced && has_history && !key.empty()) {
    CollectContinuations(key, *history, scoring, collected);
  }
  // Without an accepted context the caller's history is emptied. This has to wait until the
  // continuations above have used it.
  if (enhanced && scoring.oneGram) {
    history->readings.clear();
    history->texts.clear();
    history->posIds.clear();
  }

  if (corrections && !key.empty()) {
    KeyCorrector corrector(key, mode);
    if (corrector.IsAvailable()) {
      std::vector<Word*> found;
      LookupMainPredictive(corrector.corrected_key(), kPredictWordLimit, found);
      for (Word* w : found) {
        // The length bonus is measured from the corrected key, as that is what the words were
        // looked up by.
        Score(w, corrector.corrected_key().size(), scoring);
        collected.push_back(w);
      }
    }
  }

  if (corrections && enhanced && !key.empty()) {
    std::vector<std::string> fuzzy;
    if (KeyCorrector::GetFuzzyWords(key, mode, fuzzy)) {
      for (const std::string& f : fuzzy) {
        std::vector<Word*> found;
        LookupPredictiveByLength(f, found);
        for (Word* w : found) {
          // The penalty is added after scoring, so the length bonus can't hide it before the cost
          // is limited at 0.
          Score(w, f.size(), scoring);
          w->cost = SaturatedCostAdd(w->cost, kFuzzyPenalty);
          collected.push_back(w);
        }
      }
    }
  }

  const unsigned chars = CodeConverter::GetUTF8StrLength(key);
  // Comes last because it needs the lowest cost of everything collected so far. Readings outside
  // three to nine characters are left alone.
  if (corrections && enhanced && g_kanavo_shell_properties.switch9 && keystrokes != nullptr &&
      chars >= 3 && chars <= 9) {
    CollectCorrectedKeystrokes(key, keystrokes, mode, scoring, collected);
  }

  std::vector<Word*> chosen;
  // A single result needs no sort: min_element returns the first of the cheapest words, the same
  // one the stable sort would put in front. A limit of 0 chooses none.
  if (limit == 1) {
    const auto best = std::min_element(collected.begin(), collected.end(), WordSortCompare);
    if (best != collected.end()) chosen.push_back(*best);
  } else if (limit > 0) {
    std::stable_sort(collected.begin(), collected.end(), WordSortCompare);
    // The smaller of limit and size keeps the end of the range inside collected.
    chosen.assign(collected.begin(),
                  collected.begin() + static_cast<std::ptrdiff_t>(
                                          std::min<size_t>(limit, collected.size())));
  }
  const WordLists lists{romajiReadings, surfaces, termProperties, costs, descriptions,
                        subDictWords,   nullptr,  rids,           lids};
  for (const Word* w : chosen) lists.Append(*w);
}

void Converter::SystemCand(const char* reading, std::vector<std::string>* surfaces,
                           std::vector<unsigned>* termProperties,
                           std::vector<std::string>* descriptions,
                           std::vector<SubDictWord>* subDictWords,
                           std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  // The results are copied into the caller's lists here, so surfaces and descriptions outlast the
  // reset of the word memory below.
  InnerSystemCand(reading, surfaces, termProperties, descriptions, subDictWords, rids, lids);
  // Nothing may keep a pooled word past the reset: the strategy cache and
  // the converter's graph go first.
  if (SystemDictionary* dict = SystemDictionary::GetInstance()) dict->ClearCache();
  if (SystemDictionary* dict = SystemDictionary::GetKernelInstance()) dict->ClearCache();
  ReleaseConverterGraph();
  Word::ResetMemory();
}

void Converter::SystemCandExact(const char* reading, std::vector<std::string>* surfaces,
                                std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                                std::vector<std::string>* descriptions,
                                std::vector<unsigned short>* rids,
                                std::vector<unsigned short>* lids) {
  // Unlike SystemCand, this leaves the caches and the word memory as they are.
  InnerSystemCandExact(reading, surfaces, termProperties, costs, descriptions, rids, lids);
}

void Converter::SystemCandPrefix(const char* reading, const char* keystrokes,
                                 HistoryInfoString* history,
                                 std::vector<std::string>* romajiReadings,
                                 std::vector<std::string>* surfaces,
                                 std::vector<unsigned>* termProperties,
                                 std::vector<unsigned>* costs,
                                 std::vector<std::string>* descriptions,
                                 std::vector<SubDictWord>* subDictWords, bool& oneGramScored,
                                 unsigned limit, std::vector<unsigned short>* rids,
                                 std::vector<unsigned short>* lids) {
  InnerSystemCandPrefix(reading, keystrokes, history, romajiReadings, surfaces, termProperties,
                        costs, descriptions, subDictWords, oneGramScored, limit, rids, lids);
}

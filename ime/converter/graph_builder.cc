/*
 * Builds the word lattices that a conversion searches, in the one map and one graph shared through
 * GetConverterLatticeMap and GetConverterGraph, so a new build replaces the last. For a
 * conversion, BuildGraphForHistory must run first: it lays the frame and places the words drawn
 * from the history. BuildGraph then walks the reading from left to right, links words to those
 * ending where they begin, and closes with "EOS". RecostGraphForFreeEnds can rework that result
 * without new lookups. The prediction and reconversion builders each set up and close a lattice of
 * their own. Positions in a reading or text are byte offsets, not character counts.
 */
#include "ime/converter/graph_builder.h"

#include <algorithm>
#include <optional>
#include <queue>
#include <set>

#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/connector.h"
#include "ime/converter/key_corrector.h"
#include "ime/converter/lattice.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/pos_matcher.h"
#include "ime/dict/dict_file.h"
#include "ime/dict/dictionary_interface.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/system_dictionary.h"

namespace {

// The reading is set as well as the surface because RecostGraphForFreeEnds recognizes "BOS" and
// "EOS" by their readings. Null when no word could be had, which callers must check.
Word* NewFrameWord(const char* text) {
  Word* w = Word::NewWord();
  if (w != nullptr) {
    w->surface = text;
    w->reading = text;
  }
  return w;
}

// Carries just a right id and a cost, with no text. Placed at (-1, 0), it ends at 0 like "BOS", so
// BuildGraph links the words at position 0 to it as well.
Word* NewContextWord(unsigned short rid, unsigned short cost) {
  Word* w = Word::NewWord();
  if (w != nullptr) {
    w->rid = rid;
    w->cost = cost;
  }
  return w;
}

Word* NewOutOfVocabularyWord(const std::string& text, unsigned short cost) {
  Word* w = Word::NewWord();
  if (w != nullptr) {
    w->surface = text;
    w->reading = text;
    w->cost = cost;
  }
  return w;
}

// Start node and "BOS" of a fresh lattice over n bytes; returns "BOS".
Word* StartLattice(size_t n) {
  LatticeMap& map = GetConverterLatticeMap();
  NLP::Utility::Graph& graph = GetConverterGraph();
  graph.Initialize();
  map.Clear();
  map.Initialize(static_cast<unsigned>(n));
  Word* start = NewFrameWord("");
  Word* bos = NewFrameWord("BOS");
  if (start == nullptr || bos == nullptr) {
    return nullptr;
  }
  // The frame sits outside the reading: start at (-2, -1), "BOS" at (-1, 0), so the words of the
  // reading can use their byte offsets from 0 unchanged.
  map.Insert(-2, -1, start);
  graph.SetStartPoint(start);
  map.Insert(-1, 0, bos);
  AddEdge(start, bos, 0);
  return bos;
}

// "EOS" at (n, n + 1) with edges of the given cost from the words ending at
// n, then the end node.
void FinishLattice(int n, unsigned short eosEdgeCost) {
  LatticeMap& map = GetConverterLatticeMap();
  Word* eos = NewFrameWord("EOS");
  Word* end = NewFrameWord("");
  if (eos == nullptr || end == nullptr) {
    return;
  }
  map.Insert(n, n + 1, eos);
  // Links "EOS" to the words already in the map that end at n, so this must run after the last
  // word of the reading is inserted.
  AddEdge(n, eos, false, false, eosEdgeCost);
  map.Insert(n + 1, n + 2, end);
  AddEdge(eos, end, 0);
  GetConverterGraph().SetEndPoint(end);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return DictionaryUtility::StartsWith(s, prefix);
}

// Never more than the bytes left, and at least 1 while pos is inside s, so loops stepping by it
// always advance. With 2 bytes left of a 3-byte character it gives 2. Callers keep pos below
// s.size().
size_t CharLength(const std::string& s, size_t pos) {
  const int len = CodeConverter::GetUTF8CharLength(s.c_str() + pos);
  return len <= 0 ? 1 : std::min<size_t>(static_cast<size_t>(len), s.size() - pos);
}

bool Enhanced() { return g_kanavo_shell_properties.enhancedMode != 0; }

// The end of the history piece holding pos (pos itself at or past the end).
size_t PieceEnd(const std::vector<size_t>& pieces, size_t pos, size_t total) {
  // Adds up piece lengths until the sum passes pos. With pieces {6, 3}, pos 0 gives 6 and pos 6
  // gives 9. Past the last piece the result is at least pos + 1, so it always exceeds pos and the
  // history loops come to an end.
  size_t sum = 0;
  for (size_t len : pieces) {
    sum += len;
    if (sum > pos) return sum;
  }
  return std::max(pos + 1, total);
}

// Pops the next queued history position, or moves to the next piece.
void FindNextPos(std::priority_queue<ContextNode, std::vector<ContextNode>, ContextNodeCmp>& queue,
                 const ContextInfo& ctx, int& readPos, int& textPos) {
  if (!queue.empty()) {
    // Both offsets must be read before pop, which removes the node that top refers to.
    readPos = queue.top().readingPos;
    textPos = queue.top().textPos;
    queue.pop();
    return;
  }
  // The reading and the text move on separately, each to the end of its own piece, since a piece's
  // reading and text differ in byte length.
  readPos = static_cast<int>(PieceEnd(ctx.readingPieces, readPos, ctx.reading.size()));
  textPos = static_cast<int>(PieceEnd(ctx.textPieces, textPos, ctx.text.size()));
}

std::string Rest(const std::string& s, int pos) {
  // The range check comes first because substr throws for an offset beyond the end; a negative or
  // exhausted position gives an empty string instead.
  return pos >= 0 && static_cast<size_t>(pos) < s.size() ? s.substr(pos) : std::string();
}

uint16_t ConnectionCost(unsigned short rid, unsigned short lid) {
  ConnectorInterface* connector = ConnectorFactory::GetConnector();
  // Without a connector the largest 16-bit value is returned. In ExpandAndCutWord, where this is
  // subtracted, it brings the word's cost down to 0.
  return connector == nullptr ? 65535 : connector->GetConnectionCost(rid, lid);
}

unsigned short SubtractCost(unsigned short cost, unsigned long long minus) {
  // Clamps at 0 rather than wrapping: 5000 minus 3600 is 1400, while 3000 minus 3600 is 0. The
  // wide type of minus lets callers add several costs before the comparison.
  return minus >= cost ? 0 : static_cast<unsigned short>(cost - minus);
}

// The extra cost of a first word by its left id (sentence-start rule).
bool NeedsStartPenalty(const Word& w, size_t readingLength) {
  // A word of at most one part that spans the whole reading is exempt, so a suffix entered by
  // itself is not penalized for standing first.
  if (w.reading.size() == readingLength && w.partCount <= 1) return false;
  return IsSuffixId(w.lid);
}

// The costs that sentencePenalties adds to a word at (pos, end) of a reading
// of n bytes: the one-gram cost and the start rule at the start, the end
// rule at the end.
void AddSentencePenalties(Word* w, int pos, int end, int n) {
  // Costs are added to the word in place, so a second pass over the same word would count them
  // twice. A word of several parts spanning the whole reading can meet both rules, which outside
  // enhanced mode adds 2000 + 2000 = 4000 on top of the one-gram cost.
  if (pos == 0) {
    AddOneGram(w);
    if (NeedsStartPenalty(*w, static_cast<size_t>(n))) {
      w->cost = SaturatedCostAdd(w->cost, kSentencePenalty);
    }
  }
  if (!Enhanced() && end == n && POSMatcher::IsUnSuitableSuffix(w->rid)) {
    w->cost = SaturatedCostAdd(w->cost, kSentencePenalty);
  }
}

}  // namespace

ContextInfo MakeContextInfo(const HistoryInfoString& history) {
  ContextInfo ctx;
  for (const std::string& piece : history.readings) {
    // Lengths are taken after the conversion to hiragana, so readingPieces adds up to the size of
    // ctx.reading, not to that of the pieces as given.
    const std::string hira = DictionaryUtility::RomaToHira(piece);
    ctx.reading += hira;
    ctx.readingPieces.push_back(hira.size());
  }
  for (const std::string& piece : history.texts) {
    ctx.text += piece;
    ctx.textPieces.push_back(piece.size());
  }
  // The id of the latest piece, being nearest to the new input, serves as context; 0 means there
  // is none.
  ctx.contextId = history.posIds.empty() ? 0 : history.posIds.back();
  return ctx;
}

// Looks the word's reading up and compares the results with w. The looked-up words belong to this
// call and are recycled before it returns.
unsigned short GetExactWordCost(Word& w, int limit) {
  DictionaryInterface* dict = DictionaryFactory::GetDictionary();
  if (dict == nullptr || limit <= 0) return 0;
  std::vector<Word*> found;
  dict->LookupExact(w.reading, found, static_cast<unsigned>(limit));
  // Needed because best starts at 0: without it no cost could compare lower, and the first match
  // would never be taken.
  bool any = false;
  unsigned short best = 0;
  for (Word* f : found) {
    if (f->lid == w.lid && f->rid == w.rid && f->surface == w.surface &&
        (!any || f->cost < best)) {
      best = f->cost;
      any = true;
    }
  }
  Word::RecycleVector(found);
  return any ? best : 0;
}

// Works in place and may leave w with an empty reading, which BuildGraphForHistory takes as the
// sign to drop it. A start outside the history leaves w as it is.
void ExpandAndCutWord(Word& w, const ContextInfo& ctx, int readPos, int textPos,
                      int historyReadingLength, int historyTextLength, int limit) {
  if (readPos < 0 || textPos < 0 || readPos >= historyReadingLength ||
      textPos >= historyTextLength) {
    return;
  }
  std::string readRest = Rest(ctx.reading, readPos);
  std::string textRest = Rest(ctx.text, textPos);
  if (w.partCount == 1) {
    // With one part there is no inner boundary to price, so the history's bytes are cut off the
    // front and the cost stays. A 12-byte reading over 6 remaining history bytes keeps its last 6.
    w.reading.erase(0, std::min(readRest.size(), w.reading.size()));
    w.surface.erase(0, std::min(textRest.size(), w.surface.size()));
    return;
  }
  if (w.partCount == 0) {
    return;
  }
  std::vector<Word*> parts;
  w.Expand(parts);
  unsigned short cost = w.cost;
  size_t first_kept = 0;
  const Word* removed = nullptr;
  for (size_t i = 0; i < parts.size() && !readRest.empty(); ++i) {
    Word* p = parts[i];
    const bool reading_inside = p->reading.size() <= readRest.size();
    const bool surface_inside = p->surface.size() <= textRest.size();
    if (reading_inside && surface_inside) {
      // A part wholly inside the history takes its own cost away, plus the connection from the
      // part removed before it. The connection from the last removed part to the first one kept is
      // not subtracted, so the remaining word still pays for following the history.
      unsigned long long lower = GetExactWordCost(*p, limit);
      if (removed != nullptr) lower += ConnectionCost(removed->rid, p->lid);
      cost = SubtractCost(cost, lower);
      readRest.erase(0, p->reading.size());
      textRest.erase(0, p->surface.size());
      removed = p;
      first_kept = i + 1;
    } else if (!reading_inside && !surface_inside) {
      // This part straddles the end of the history: its front is trimmed, and clearing readRest
      // ends the loop so that later parts stay whole.
      p->reading.erase(0, readRest.size());
      p->surface.erase(0, textRest.size());
      readRest.clear();
      textRest.clear();
    } else {
      // The part lies inside the history by reading but not by surface, or the reverse, so no
      // single cut fits both and the word is given up.
      w.Reset();
      Word::RecycleVector(parts);
      return;
    }
  }
  std::vector<Word*> kept(parts.begin() + static_cast<long>(first_kept), parts.end());
  // Must come before the parts are recycled, since kept holds pointers to the same words.
  w.Recover(kept, cost);
  Word::RecycleVector(parts);
}

// Looks words up from positions within the history, over a key of history plus new reading, to
// find those that run across the boundary. They are cut to what lies after the history and placed
// at 0. Positions are visited in ascending order, from the queue or else by piece.
void BuildGraphForHistory(const std::string& reading, const HistoryInfoString& history,
                          int limit) {
  Word* bos = StartLattice(reading.size());
  if (bos == nullptr) return;
  LatticeMap& map = GetConverterLatticeMap();
  const ContextInfo ctx = MakeContextInfo(history);
  // In enhanced mode the last history id becomes the context word, in place of the ids of words
  // found below. It is added before the early returns, so it serves even when the history has no
  // text.
  const bool enhanced_context = Enhanced() && ctx.contextId != 0;
  if (enhanced_context) {
    Word* context = NewContextWord(ctx.contextId, 0);
    if (context != nullptr) {
      map.Insert(-1, 0, context);
      AddEdge(bos, context, 0);
    }
  }
  if (ctx.reading.empty() || ctx.text.empty()) return;
  DictionaryInterface* dict = DictionaryFactory::GetDictionary();
  if (dict == nullptr || limit <= 0) return;

  const std::string key = ctx.reading + reading;
  const int history_reading_length = static_cast<int>(ctx.reading.size());
  const int history_text_length = static_cast<int>(ctx.text.size());
  std::set<int> queued;
  std::set<unsigned short> context_rids;
  std::priority_queue<ContextNode, std::vector<ContextNode>, ContextNodeCmp> queue;
  int read_pos = 0;
  int text_pos = 0;
  while (read_pos < history_reading_length) {
    const std::string read_rest = Rest(ctx.reading, read_pos);
    const std::string text_rest = Rest(ctx.text, text_pos);
    std::vector<Word*> found;
    dict->LookupPrefix(key.substr(read_pos), found, static_cast<unsigned>(limit));
    std::vector<Word*> kept;
    for (Word* w : found) {
      if (w->reading.empty()) {
        Word::Recycle(w);
        continue;
      }
      if (w->surface.size() < text_rest.size() && StartsWith(text_rest, w->surface)) {
        // Ends inside the history: look up again from its end.
        const int next = read_pos + static_cast<int>(w->reading.size());
        // Each reading position is queued once; if two words end there with different text
        // positions, the first one found decides.
        if (queued.insert(next).second) {
          queue.push({next, text_pos + static_cast<int>(w->surface.size())});
        }
        Word::Recycle(w);
        continue;
      }
      if (!read_rest.empty() && !text_rest.empty() && StartsWith(w->surface, text_rest) &&
          StartsWith(w->reading, read_rest)) {
        // The marks record where in the history the word began. They bring on the history penalty
        // below and keep RecostGraphForFreeEnds from accepting this lattice.
        if (!enhanced_context) {
          w->historyReadingPos = read_pos;
          w->historyTextPos = text_pos;
        }
        // Both reading and surface must reach past the history. With 6 reading bytes and 3 text
        // bytes left, a word of 12 and 6 is kept and, if it has one part, cut to 6 and 3.
        if (w->reading.size() > read_rest.size() && w->surface.size() > text_rest.size()) {
          kept.push_back(w);
          continue;
        }
        // A word ending exactly where the history ends adds nothing to the new reading, but its
        // right id shows how the history may connect. One context word per id is enough, at a cost
        // of 6000.
        if (w->reading.size() == read_rest.size() && w->surface.size() == text_rest.size() &&
            !enhanced_context && context_rids.insert(w->rid).second) {
          Word* context = NewContextWord(w->rid, kHistoryPenalty);
          if (context != nullptr) {
            map.Insert(-1, 0, context);
            AddEdge(bos, context, 0);
          }
        }
      }
      Word::Recycle(w);
    }
    for (Word* w : kept) {
      ExpandAndCutWord(*w, ctx, read_pos, text_pos, history_reading_length, history_text_length,
                       limit);
      if (w->reading.empty()) {
        Word::Recycle(w);
        continue;
      }
      // Compared after the cut: a marked word that covers just part of the new reading pays 6000,
      // while one that covers it whole does not.
      if (w->historyReadingPos != -1 && w->reading.size() < reading.size()) {
        w->cost = SaturatedCostAdd(w->cost, kHistoryPenalty);
      }
      if (!Enhanced() && w->reading.size() == reading.size() &&
          POSMatcher::IsUnSuitableSuffix(w->rid)) {
        w->cost = SaturatedCostAdd(w->cost, kSentencePenalty);
      }
      // Placed at 0 with what is left of its reading, so BuildGraph links the words that follow it
      // like those after an ordinary first word.
      map.Insert(0, static_cast<int>(w->reading.size()), w);
      AddEdge(bos, w, 0);
    }
    FindNextPos(queue, ctx, read_pos, text_pos);
  }
}

// Looks up the corrected spelling, then maps each word's length back to typed bytes so that it
// fits the lattice of the typed reading. Words passed to out belong to the caller; rejected ones
// are recycled here.
void InsertCorrectedWords(unsigned pos, const std::string& reading, const KeyCorrector* corrector,
                          DictionaryInterface* dict, int limit, std::vector<Word*>& out) {
  if (corrector == nullptr || dict == nullptr || limit <= 0 || pos >= reading.size()) return;
  unsigned length = 0;
  const char* corrected = corrector->GetCorrectedPrefix(pos, &length);
  if (corrected == nullptr || length == 0) return;
  const std::string corrected_key(corrected, length);
  // Kept for its buffer: the graph builders run one at a time.
  static std::vector<Word*> found;
  // Drops pointers only: the words of the previous call were either recycled or handed over
  // through out.
  found.clear();
  dict->LookupPrefix(corrected_key, found, static_cast<unsigned>(limit));
  for (Word* w : found) {
    // The number of typed bytes that the word covers, which can differ from the length of its
    // corrected reading. Without a valid, nonzero span inside the reading the word has no place in
    // the lattice.
    const unsigned typed = corrector->GetOriginalOffset(pos, static_cast<unsigned>(w->reading.size()));
    if (KeyCorrector::IsInvalidPosition(typed) || typed == 0 || pos + typed > reading.size()) {
      Word::Recycle(w);
      continue;
    }
    // The typed bytes already spell this word, so correction changed nothing here, and keeping it
    // would duplicate the plain lookup's result with a penalty added.
    if (reading.compare(pos, typed, w->reading) == 0) {
      Word::Recycle(w);
      continue;
    }
    // Its surface may come from its reading, which changes below.
    w->ResolveSurface();
    bool ok = true;
    if (w->partCount > 1) {
      // Part boundaries move from corrected to typed offsets.
      unsigned corrected_offset = 0;
      unsigned previous = 0;
      std::vector<uint16_t> lengths;
      for (uint16_t part_length : w->partReadingLengths) {
        if (part_length == 0) {
          lengths.push_back(0);
          continue;
        }
        corrected_offset += part_length;
        unsigned mapped = corrector->GetOriginalOffset(pos, corrected_offset);
        // A boundary may fall where the corrected text has no typed counterpart, so the offset one
        // character further is tried. corrected_offset itself is not moved, so the later
        // boundaries still add up from the true part lengths.
        if (KeyCorrector::IsInvalidPosition(mapped) && corrected_offset < corrected_key.size()) {
          mapped = corrector->GetOriginalOffset(
              pos, static_cast<unsigned>(corrected_offset +
                                         CharLength(corrected_key, corrected_offset)));
        }
        // Boundaries must rise strictly and stay inside the typed span, or a part would be left
        // without typed bytes. With typed 9, boundaries at 3 and 6 give lengths 3 and 3; a
        // boundary at 9 rejects the word.
        if (KeyCorrector::IsInvalidPosition(mapped) || mapped <= previous || mapped >= typed) {
          ok = false;
          break;
        }
        lengths.push_back(static_cast<uint16_t>(mapped - previous));
        previous = mapped;
      }
      if (ok) w->partReadingLengths = lengths;
    }
    if (!ok) {
      Word::Recycle(w);
      continue;
    }
    // The reading is replaced before the penalty is computed, because the penalty is taken from
    // the typed reading.
    w->reading.assign(reading, pos, typed);
    w->cost = SaturatedCostAdd(
        w->cost, static_cast<unsigned>(KeyCorrector::GetCorrectedCostPenalty(w->reading)));
    out.push_back(w);
  }
}

// The largest lookup key whose buffer BuildGraph keeps for the next call.
constexpr size_t kKeptKeyCapacity = 4096;

// Expects the frame from BuildGraphForHistory to be in place, as it creates neither the start node
// nor "BOS". Without a dictionary or with limit at 0 or below it still adds the fixed segments'
// own words and "EOS".
void BuildGraph(const std::string& reading, int m, const int* segmentEnds,
                const int* segmentFlags, int limit, bool connectToEnds, bool sentencePenalties) {
  LatticeMap& map = GetConverterLatticeMap();
  map.Invalidate();
  DictionaryInterface* dict = DictionaryFactory::GetDictionary();
  // Missing arrays or a negative count mean no constraints rather than an error.
  if (m < 0 || segmentEnds == nullptr || segmentFlags == nullptr) m = 0;
  const int n = static_cast<int>(reading.size());
  const unsigned short end_cost = connectToEnds ? 65535 : 0;
  const bool key_correction = g_kanavo_shell_properties.keyCorrection != 0;
  std::optional<KeyCorrector> corrector;
  if (key_correction) {
    corrector.emplace(reading, g_kanavo_shell_properties.inputMode == KeyCorrector::KANA
                                   ? KeyCorrector::KANA
                                   : KeyCorrector::ROMAN);
  }
  // Only the words of the paths that the search finds are shown.
  DeferredSurfaces deferred;
  // Kept for their buffers: the graph builders run one at a time.
  static std::string key;
  static std::vector<Word*> words;
  static std::vector<Word*> corrected;
  int s = 0;
  // Going left to right matters: words have nonempty readings, so any word ending at pos was
  // inserted at an earlier step and is there to be linked from.
  for (int pos = 0; pos < n; pos += static_cast<int>(CharLength(reading, pos))) {
    while (s < m && pos >= segmentEnds[s]) ++s;
    const bool constrained = s < m;
    const int segment_start = s == 0 ? 0 : segmentEnds[s - 1];
    const int flag = constrained ? segmentFlags[s] : 0;

    // The lookup key stops at the constraint. A free segment (flag 0) extends through the free
    // ones after it: with ends {3, 6, 9} and flags {0, 0, 1}, position 0 gets a key up to 6, and
    // position 6 one up to 9. Past the last segment the key runs to the end.
    int key_end = n;
    if (constrained) {
      int t = s;
      if (flag == 0) {
        while (t + 1 < m && segmentFlags[t + 1] == 0) ++t;
      }
      key_end = std::min(n, segmentEnds[t]);
    }
    key.assign(reading, static_cast<size_t>(pos), static_cast<size_t>(std::max(0, key_end - pos)));

    words.clear();
    if (dict != nullptr && limit > 0 && !key.empty()) {
      dict->LookupPrefix(key, words, static_cast<unsigned>(limit));
      if (corrector && corrector->IsAvailable()) {
        corrected.clear();
        InsertCorrectedWords(static_cast<unsigned>(pos), reading, &*corrector, dict, limit,
                             corrected);
        for (Word* w : corrected) {
          // A corrected word may not run past the key's constraint.
          if (w->reading.size() <= key.size()) {
            words.push_back(w);
          } else {
            Word::Recycle(w);
          }
        }
      }
    }
    if (constrained && flag == 1 && pos == segment_start) {
      const int seg_end = std::min(n, segmentEnds[s]);
      // Gives a fixed segment a word spanning exactly its bytes even when the dictionary has none.
      // At 32000 it is a costly choice beside cheaper dictionary words.
      Word* oov = NewOutOfVocabularyWord(reading.substr(pos, std::max(0, seg_end - pos)),
                                         kOutOfVocabularyCost);
      if (oov != nullptr && !oov->reading.empty()) words.push_back(oov);
    }

    for (Word* w : words) {
      if (w->reading.empty()) {
        Word::Recycle(w);
        continue;
      }
      const int end = pos + static_cast<int>(w->reading.size());
      if (sentencePenalties) AddSentencePenalties(w, pos, end, n);
      map.Insert(pos, end, w);

      bool bos_edge = false;
      bool all_edges = false;
      bool joined_edges = false;
      // In a fixed segment, a word at the segment's start links to the words ending there, while
      // one further inside is linked with the joined flag set. Outside fixed segments, words link
      // to whatever ends at their position.
      if (constrained && flag == 1) {
        if (w->partCount != 1 && !w->IsSingleBunsetsu()) {
          // A compound across a boundary cannot fill part of a fixed segment.
        } else if (pos == 0) {
          bos_edge = true;
        } else if (pos == segment_start) {
          all_edges = true;
        } else {
          joined_edges = true;
        }
      } else if (!constrained || flag == 0) {
        bos_edge = pos == 0;
        all_edges = pos != 0;
      }
      // At position 0 the predecessors are "BOS" and any context words. Their edges take end_cost,
      // so clearing connectToEnds makes them free.
      if (bos_edge) AddEdge(0, w, false, false, end_cost);
      if (all_edges) AddEdge(pos, w, false, false, 65535);
      if (joined_edges) AddEdge(pos, w, true, false, 65535);
    }
  }
  FinishLattice(n, end_cost);
  // A very long reading does not keep its copy's memory.
  if (key.capacity() > kKeptKeyCapacity) std::string().swap(key);
}

bool RecostGraphForFreeEnds(const std::string& reading) {
  LatticeMap& map = GetConverterLatticeMap();
  NLP::Utility::Graph& graph = GetConverterGraph();
  const int n = static_cast<int>(reading.size());
  Word* start = graph.start();
  // Positions -2 through n + 2 make n + 5 slots, so another size means that the lattice was built
  // for a reading of another length. The checks down to the history marks change nothing, which
  // lets a caller fall back to a full rebuild.
  if (start == nullptr || graph.end() == nullptr || map.size() != reading.size() + 5) {
    return false;
  }
  // Only "BOS" may end at 0: no history word or context word.
  Word* bos = map.EndWords(0);
  Word* eos = map.BeginWords(n);
  if (bos == nullptr || bos->nextEnd != nullptr || bos->reading != "BOS" || eos == nullptr ||
      eos->nextBegin != nullptr || eos->reading != "EOS") {
    return false;
  }
  for (const Word* w = map.BeginWords(0); w != nullptr; w = w->nextBegin) {
    if (w->historyReadingPos != -1 || w->historyTextPos != -1) return false;
  }
  // Clears the previous search state; start was fetched beforehand so that it can be set again.
  ClearGraph(map);
  graph.SetStartPoint(start);
  for (int pos = 0; pos < n; ++pos) {
    for (Word* w = map.BeginWords(pos); w != nullptr; w = w->nextBegin) {
      // Uses the same helper as BuildGraph, so both routes give a word the same cost. The lattice
      // must have been built without these penalties, or they would be added twice.
      AddSentencePenalties(w, pos, pos + static_cast<int>(w->reading.size()), n);
      // Its edges from "BOS".
      if (pos == 0) {
        // "BOS" was checked to be the only word ending at 0, so each edge into a word at 0 comes
        // from it.
        for (BackwardEdge* e = w->edges; e != nullptr; e = e->next) e->cost = 0;
      }
    }
  }
  for (BackwardEdge* e = eos->edges; e != nullptr; e = e->next) e->cost = 0;
  return true;
}

// Covers the history alone, with no new reading. Words must agree with the committed text as well
// as the reading, so its paths are ways of splitting what was really entered.
void BuildGraphForPredictionHistory(const HistoryInfoString& history, int limit) {
  const ContextInfo ctx = MakeContextInfo(history);
  Word* bos = StartLattice(ctx.reading.size());
  if (bos == nullptr) return;
  LatticeMap& map = GetConverterLatticeMap();
  DictionaryInterface* composite = DictionaryFactory::GetDictionary();
  const int history_reading_length = static_cast<int>(ctx.reading.size());
  std::set<int> queued;
  std::priority_queue<ContextNode, std::vector<ContextNode>, ContextNodeCmp> queue;
  int read_pos = 0;
  int text_pos = 0;
  while (read_pos < history_reading_length && limit > 0) {
    const std::string read_rest = Rest(ctx.reading, read_pos);
    const std::string text_rest = Rest(ctx.text, text_pos);
    if (read_rest.empty() || text_rest.empty()) break;
    // Counts characters, not bytes: two hiragana take 6 bytes but count as 2, and so use the
    // kernel dictionary instead of the composite one.
    const unsigned chars = CodeConverter::GetUTF8StrLength(read_rest);
    DictionaryInterface* dict = (chars < 3 || (Enhanced() && chars == 1))
                                    ? SystemDictionary::GetKernelInstance()
                                    : composite;
    std::vector<Word*> found;
    if (dict != nullptr) dict->LookupPrefix(read_rest, found, static_cast<unsigned>(limit));
    for (Word* w : found) {
      const bool shorter =
          w->reading.size() < read_rest.size() && w->surface.size() < text_rest.size();
      const bool exact =
          w->reading.size() == read_rest.size() && w->surface.size() == text_rest.size();
      // Reading and surface must both stop short of the end or both reach it. A word that used up
      // one and left some of the other would have no position to go on from.
      if (w->partCount == 0 || w->reading.empty() || !StartsWith(text_rest, w->surface) ||
          !(shorter || exact)) {
        Word::Recycle(w);
        continue;
      }
      const int end = read_pos + static_cast<int>(w->reading.size());
      if (queued.insert(end).second) {
        queue.push({end, text_pos + static_cast<int>(w->surface.size())});
      }
      map.Insert(read_pos, end, w);
      if (read_pos != 0) AddEdge(read_pos, w, false, false, 65535);
      AddOneGram(w);
      // Words at later positions get an edge from "BOS" too, so a path may skip the older history
      // and begin partway through.
      AddEdge(bos, w, 0);
    }
    FindNextPos(queue, ctx, read_pos, text_pos);
  }
  FinishLattice(history_reading_length, 0);
}

// Context words take the place of "BOS" at (-1, 0), and each candidate fills the single step (0,
// 1) whatever the length of its reading. With no contexts the candidates have no incoming edges.
void BuildGraphForPrediction(const std::map<unsigned short, unsigned short>& contexts) {
  LatticeMap& map = GetConverterLatticeMap();
  NLP::Utility::Graph& graph = GetConverterGraph();
  graph.Initialize();
  map.Clear();
  map.Initialize(1);
  Word* start = NewFrameWord("");
  if (start == nullptr) return;
  map.Insert(-2, -1, start);
  graph.SetStartPoint(start);
  std::vector<Word*> context_words;
  for (const auto& [rid, cost] : contexts) {
    Word* c = NewFrameWord("CONTEXT");
    if (c == nullptr) continue;
    c->rid = rid;
    c->cost = cost;
    map.Insert(-1, 0, c);
    AddEdge(start, c, 0);
    context_words.push_back(c);
  }
  auto in_573_579 = [](unsigned short id) { return id >= 573 && id <= 579; };
  std::vector<Word*> words;
  PredictDictionary* predict = PredictDictionary::GetInstance();
  if (predict != nullptr) predict->LookupPredictive("", words, 20000, 200);
  for (Word* w : words) {
    map.Insert(0, 1, w);
    for (Word* c : context_words) {
      // A context and a candidate that both have ids from 573 to 579 are left unlinked; the pair
      // is still allowed when just one of them is in that range.
      if (in_573_579(c->rid) && in_573_579(w->lid)) continue;
      AddEdge(c, w, 65535);
    }
  }
  Word* eos = NewFrameWord("EOS");
  Word* end = NewFrameWord("");
  if (eos == nullptr || end == nullptr) return;
  map.Insert(1, 2, eos);
  for (Word* w : words) {
    // Nothing but "EOS" follows a candidate here, so one whose right id is extensible gets no
    // complete path.
    if (!POSMatcher::IsExtensible(w->rid)) AddEdge(w, eos, 0);
  }
  map.Insert(2, 3, end);
  AddEdge(eos, end, 0);
  graph.SetEndPoint(end);
}

// Positions count bytes of the surface text, unlike the reading offsets of BuildGraph. The
// reconversion cache is filled before the reverse lookups and unloaded at the end, even if the
// lattice could not be started.
void BuildReconvertGraph(const std::string& text, int limit) {
  SystemDictionary* system = SystemDictionary::GetInstance();
  if (system != nullptr) system->CacheReconvertDict(text);
  if (StartLattice(text.size()) != nullptr) {
    LatticeMap& map = GetConverterLatticeMap();
    DictionaryInterface* dict = DictionaryFactory::GetDictionary();
    const int n = static_cast<int>(text.size());
    for (int pos = 0; pos < n; pos += static_cast<int>(CharLength(text, pos))) {
      std::vector<Word*> words;
      if (dict != nullptr && limit > 0) {
        dict->LookupReverse(text.substr(pos), words, static_cast<unsigned>(limit));
      }
      if (words.empty()) {
        // When the lookup yields nothing, a word of one whole character fills the position, so
        // unknown text can still be crossed one character at a time.
        Word* oov = NewOutOfVocabularyWord(text.substr(pos, CharLength(text, pos)),
                                           kOutOfVocabularyCost);
        if (oov != nullptr) words.push_back(oov);
      }
      for (Word* w : words) {
        if (w->surface.empty() || pos + w->surface.size() > text.size()) {
          Word::Recycle(w);
          continue;
        }
        // A word without parts is treated as a single part with neutral ids of 0 and a cost of
        // 32000 - 1 = 31999, in place of what it carried.
        if (w->partCount == 0) {
          w->lid = 0;
          w->rid = 0;
          w->cost = kOutOfVocabularyCost - 1;
          w->partCount = 1;
        }
        map.Insert(pos, pos + static_cast<int>(w->surface.size()), w);
        AddEdge(pos, w, false, false, 65535);
      }
    }
    FinishLattice(n, 65535);
  }
  if (system != nullptr) system->UnloadReconvertCache();
}

// Fills the converter's lattice map and graph with the words of one
// conversion: the frame (start node, "BOS", "EOS", end node), the committed
// history as left context, the words of the reading with their penalties,
// key-corrected and out-of-vocabulary words, and the segment constraints.
#ifndef IME_CONVERTER_GRAPH_BUILDER_H_
#define IME_CONVERTER_GRAPH_BUILDER_H_

#include <map>
#include <string>
#include <vector>

#include "ime/base/converter_params.h"
#include "ime/base/word.h"

class DictionaryInterface;
class KeyCorrector;

// Costs of words that no dictionary gave and of history context.
const unsigned short kOutOfVocabularyCost = 32000;
const unsigned short kSentencePenalty = 2000;
const unsigned short kHistoryPenalty = 6000;

// The committed history as one reading (hiragana) and one text.
struct ContextInfo {
  std::string reading;
  std::string text;
  unsigned short contextId = 0;
  // Byte lengths of the pieces, in order.
  std::vector<size_t> readingPieces;
  std::vector<size_t> textPieces;
};

ContextInfo MakeContextInfo(const HistoryInfoString& history);

// A history position waiting to be looked up from.
struct ContextNode {
  int readingPos;
  int textPos;
};

// Orders a max-heap so that the smallest reading position (then text
// position) comes out first.
struct ContextNodeCmp {
  bool operator()(const ContextNode& a, const ContextNode& b) const {
    if (a.readingPos != b.readingPos) return a.readingPos > b.readingPos;
    return a.textPos > b.textPos;
  }
};

// Starts a conversion lattice: frame, context word and history words.
void BuildGraphForHistory(const std::string& reading, const HistoryInfoString& history,
                          int limit);
// Adds the words of the reading, "EOS" and the end node. m constraint
// segments end at segmentEnds (bytes, ascending); flag 1 fixes a segment.
void BuildGraph(const std::string& reading, int m, const int* segmentEnds,
                const int* segmentFlags, int limit, bool connectToEnds, bool sentencePenalties);
// The one-step lattice of next-word prediction from (rid, cost) contexts.
void BuildGraphForPrediction(const std::map<unsigned short, unsigned short>& contexts);
// A lattice over the committed history itself.
void BuildGraphForPredictionHistory(const HistoryInfoString& history, int limit);
// A lattice of the dictionary words spelling a surface text.
void BuildReconvertGraph(const std::string& text, int limit);

// Turns the lattice that BuildGraphForHistory (without history) and
// BuildGraph(reading, ..., connectToEnds set, sentencePenalties clear) left
// into the one that they build with connectToEnds clear and
// sentencePenalties set: the same words and edges, the sentence penalties
// added, the edges from "BOS" and into "EOS" free, the search state
// cleared. False, with nothing changed, when the lattice is not of that
// kind.
bool RecostGraphForFreeEnds(const std::string& reading);

// Appends to out the words found under the corrected reading from typed
// position pos, re-keyed to the typed reading and penalized.
void InsertCorrectedWords(unsigned pos, const std::string& reading, const KeyCorrector* corrector,
                          DictionaryInterface* dict, int limit, std::vector<Word*>& out);
// Lowest cost of the exact-lookup words equal to w in ids and surface; 0
// when none.
unsigned short GetExactWordCost(Word& w, int limit);
// Cuts a word that starts at (readPos, textPos) of the history down to its
// part after the history.
void ExpandAndCutWord(Word& w, const ContextInfo& ctx, int readPos, int textPos,
                      int historyReadingLength, int historyTextLength, int limit);

#endif  // IME_CONVERTER_GRAPH_BUILDER_H_

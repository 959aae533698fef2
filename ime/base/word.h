// The record that every dictionary lookup returns and that the converter
// turns into lattice nodes. Words and edges come from block pools; after a
// request Word::ResetMemory releases them all at once and every Word*
// handed out since the last reset becomes invalid.
#ifndef IME_BASE_WORD_H_
#define IME_BASE_WORD_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Word;

// One incoming edge of a node.
struct BackwardEdge {
  Word* from;             // preceding node
  double cost;            // connection cost
  uint32_t nextPathIndex; // which of from's paths this edge offers next
  BackwardEdge* next;
};

class Word {
 public:
  // Empty strings and zero numbers: the state of a word in a fresh block.
  Word();
  Word(const std::string& surface, const std::string& reading,
       unsigned short lid, unsigned short rid, unsigned short cost,
       unsigned attribute, unsigned termProperty);
  Word(const Word&) = default;
  Word& operator=(const Word&) = default;

  // Run on every word that a pool hands out.
  void Initialize();
  // Drops the word's text, ids and parts; a reset word has an empty reading.
  void Reset();

  // A word from the word allocator; null when there is none.
  static Word* NewWord();
  static void Recycle(Word* word);
  static void RecycleVector(std::vector<Word*>& words);
  // An edge from the edge allocator; null when there is none.
  static BackwardEdge* NewEdge();
  // Resets the word pool, then the edge pool.
  static void ResetMemory();
  static void ResetMemoryWithoutDelete();

  // A new pooled word assigned from this one (null when none can be had).
  Word* Clone() const;
  // True for a simple word, and for a compound none of whose neighbouring
  // parts lie across a segment boundary of SegmenterFactory's segmenter
  // (defined with the segmenter, ime/converter/segmenter.cc).
  bool IsSingleBunsetsu() const;
  // Splits a compound into pooled words, one per part (parts after a part
  // without reading continue that part's word).
  void Expand(std::vector<Word*>& parts) const;
  // Rebuilds this word from part words: the inverse of Expand.
  void Recover(const std::vector<Word*>& parts, const unsigned short& cost);

  std::string surface;
  std::string reading;
  std::string description;
  uint16_t lid;
  uint16_t rid;
  uint8_t predictive;   // may be offered by predictive lookups
  uint8_t recordClass;  // 0..3, from the dictionary record
  uint16_t cost;
  uint32_t attribute;
  uint32_t termProperty;  // bits 0-11 part of speech, 12-19 detail class
  int32_t subDictId;      // -1 when from no sub-dictionary
  uint16_t partCount;
  // For each part but the last, the byte length of its piece.
  std::vector<uint16_t> partSurfaceLengths;
  std::vector<uint16_t> partReadingLengths;
  std::vector<uint16_t> partIds;  // lid is the first, rid the last
  int32_t historyReadingPos;      // -1 = not a history word
  int32_t historyTextPos;
  uint8_t done;  // no further path can reach this node
  std::vector<double> pathCosts;
  std::vector<std::pair<Word*, int>> pathLinks;
  BackwardEdge* edges;  // incoming edges, newest first
  Word* nextBegin;
  Word* nextEnd;
};

#endif  // IME_BASE_WORD_H_

// One path of the k-best search as a conversion result: the words from
// "BOS" to "EOS", the path cost and a segment (bunsetsu) number per word,
// with the operations that read and reshape it.
#ifndef IME_CONVERTER_LATTICE_H_
#define IME_CONVERTER_LATTICE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ime/base/export.h"
#include "ime/base/word.h"

class Lattice {
 public:
  Lattice() = default;

  // Surfaces of the real words joined.
  std::string GetWord() const;
  // First non-empty description of a real word.
  std::string GetDescription() const;
  std::string GetBunsetsuWord(unsigned s) const;
  std::string GetBunsetsuReading(unsigned s) const;
  // Real words minus the neighbouring pairs that form one basic word.
  int GetMergedBasicNumber();
  // Segment s between a new "BOS" and a new "EOS" word.
  Lattice GetBunsetsu(unsigned s) const;
  // Replaces every compound by its parts; true when any was replaced.
  bool ExpandCombinedWord();
  // Merge "number separator number" segments into one.
  void RewriteDecimal();
  void RewriteSuuji();
  // Every field as in a new lattice; the lists keep their storage.
  void Reset();

  double cost = 0.0;
  uint32_t wordCount = 0;
  std::vector<Word*> words;
  std::vector<int> segmentIndexes;
  uint32_t segmentCount = 0;
  uint8_t filterFlags = 0;
  uint8_t rewrittenFlag = 0;
  uint8_t contextFlag = 0;  // the path ran through committed-history words

 private:
  // Index range [first, last] of the real words; false when there are none.
  bool RealWords(size_t* first, size_t* last) const;
  // The merge of a number, a separator at sep and the number after it.
  void MergeAroundSeparator(size_t sep);
};

// Where the basic words of one converted segment end, in characters.
struct WordSplitNode {
  std::vector<int> readingEnds;
  std::vector<int> surfaceEnds;
};

// Segment surface -> its basic-word ends.
KESTU_EXPORT extern std::map<std::string, WordSplitNode> WordSplitMap;
// Empties WordSplitMap, keeping some of its entries' storage for the next
// entries GetBasicSegment records.
void ClearWordSplitMap();

// Sets the context flag when a word comes from the committed history and
// drops the empty context words.
void VirtualContextNodeFilter(Lattice& lattice);
bool IsFreeNumberFormat(Lattice& lattice);
unsigned GetLatticeProp(Lattice& lattice);
// Copies the ids of fine's number runs onto target's words.
bool RewriteLatticeProp(Lattice& fine, Lattice& target);
void GetBasicSegment(Lattice& lattice);
bool FunctionalFilterWhiteList(const std::string& text);

// The sentence-start penalty ranges, also the suffix ranges.
bool IsSuffixId(unsigned short id);

#endif  // IME_CONVERTER_LATTICE_H_

// Records that cross from the converter to the candidate pipeline: one
// conversion result, the committed history and the sub-dictionary word
// behind a word.
#ifndef IME_BASE_CONVERTER_PARAMS_H_
#define IME_BASE_CONVERTER_PARAMS_H_

#include <cstdint>
#include <string>
#include <vector>

struct SubDictWord {
  std::string surface;    // empty when from no sub-dictionary
  int32_t subDictId = -1;  // id byte of the sub-dictionary file
  int32_t value = -1;      // segment index; -1 when from no sub-dictionary
};

// One conversion result. Every number starts at 0 and every list empty,
// which is the zero-filled state its creators expect.
struct ConverterParams {
  uint8_t singleSegment = 0;
  uint32_t wordCount = 0;
  uint32_t numberFormat = 0;
  uint32_t cost = 0;
  uint8_t contextFlag = 0;
  std::vector<std::string> surfaces;
  std::vector<std::string> descriptions;
  std::vector<int32_t> segmentEnds;   // last word of each segment, then -1
  std::vector<int32_t> segmentEnds2;  // copy of segmentEnds
  std::vector<SubDictWord> subDictWords;
  std::vector<int32_t> readingLengths;
  std::vector<int32_t> typedLengths;
  uint16_t rid = 0;
  uint16_t lid = 0;
  uint32_t latticeProperty = 0;
};

// The committed text before the input, as parallel lists; the last id is the
// left context of the next conversion.
struct HistoryInfoString {
  std::vector<std::string> readings;
  std::vector<std::string> texts;
  std::vector<uint16_t> posIds;
};

#endif  // IME_BASE_CONVERTER_PARAMS_H_

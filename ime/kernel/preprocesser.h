// Fills a request's InputParams from the strings the query received: the
// typed counts per kana, the lookup reading (a trailing unconverted n read as
// ん) and, for immediate requests, the conversion copies without a trailing
// incomplete romaji syllable.
#ifndef IME_KERNEL_PREPROCESSER_H_
#define IME_KERNEL_PREPROCESSER_H_

#include <cstddef>
#include <string>

#include "ime/base/candidate_params.h"

class Preprocesser {
 public:
  // counts holds countsSize typed counts, one per kana character; a shorter
  // array (or null) gives typedPerKana only the counts it holds.
  static int PreprocessNormal(InputParams* params, const std::string& input,
                              const std::string& romaji, const std::string& kana,
                              const short* counts, size_t countsSize);
  static int PreprocessImmediate(InputParams* params, const std::string& input,
                                 const std::string& romaji, const std::string& kana,
                                 const short* counts, size_t countsSize);
  static int PreprocessEnglish(InputParams* params, const std::string& text);
  static int PreprocessPredict(InputParams* params, const std::string& romaji,
                               const std::string& kana, const std::string& text);
  // Sets lookupReading to kana with a last n or Ｎ before any trailing
  // punctuation read as ん; a URL romaji or another last letter changes
  // nothing.
  static int PreprocessPostfix(InputParams* params);
};

#endif  // IME_KERNEL_PREPROCESSER_H_

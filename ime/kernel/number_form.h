// Written forms of a number (digits of both widths, grouped, with units,
// kanji, formal, Roman, circled, decimals), each tagged with its format code.
#ifndef IME_KERNEL_NUMBER_FORM_H_
#define IME_KERNEL_NUMBER_FORM_H_

#include <string>
#include <vector>

// Number format codes; 209-221 are the learnable ones.
enum NumberFormat : unsigned int {
  kNumberFullWidth = 209,        // １２３４５
  kNumberAscii = 210,            // 12345
  kNumberFullWidthGrouped = 211, // １２，３４５
  kNumberAsciiGrouped = 212,     // 12,345
  kNumberFullWidthUnits = 213,   // １万２３４５
  kNumberAsciiUnits = 214,       // 1万2345
  kNumberKanjiDigits = 215,      // 一二三四五
  kNumberKanji = 216,            // 一万二千三百四十五
  kNumberFormalDigits = 217,     // 壱弐参四五
  kNumberFormal = 218,           // 壱萬弐千参百四拾五
  kNumberRomanUpper = 219,       // Ⅻ
  kNumberRomanLower = 220,       // ⅻ
  kNumberCircled = 221,          // ⑫
  kNumberFullWidthDecimal = 222, // ３．５
  kNumberAsciiDecimal = 223,     // 3.5
};

// The request-level number operations are static members of this class too.
class NumberCandidate {
 public:
  // Replaces *words and *codes with the forms of `number` (ASCII digits with
  // "," or "." separators) and their codes, ordered by code; a text reached
  // by two codes keeps the smaller one. Returns -1, changing nothing, when
  // either output is null; else 0.
  static int GetNumericCand(const std::string& number, std::vector<std::string>* words,
                            std::vector<unsigned int>* codes);
};

#endif  // IME_KERNEL_NUMBER_FORM_H_

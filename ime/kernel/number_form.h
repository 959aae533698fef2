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

struct CandidateParams;
struct ConverterParams;
struct InputParams;

// Number forms and the request-level number operations (number_candidate.cc).
class NumberCandidate {
 public:
  // Replaces *words and *codes with the forms of `number` (ASCII digits with
  // "," or "." separators) and their codes, ordered by code; a text reached
  // by two codes keeps the smaller one. Returns -1, changing nothing, when
  // either output is null; else 0.
  static int GetNumericCand(const std::string& number, std::vector<std::string>* words,
                            std::vector<unsigned int>* codes);

  // The type byte of property is a learnable format (209-221).
  static bool IsNumberLearnFeature(unsigned int property);
  // The learned format := the type byte of property, or 209 when that is
  // not learnable.
  static void SetNumberLearnFeature(unsigned int property);
  static unsigned int GetNumberLearnFeature() { return learn_feature; }
  static unsigned int GetDefaultNumberFormat() { return kNumberFullWidth; }
  // The format to show for `learned` among the codes that GetNumericCand
  // gave: learned itself, else its nearest relative, else 209.
  static unsigned int GetActualLearnType(std::vector<unsigned int>& codes, unsigned int learned);
  // out := the form of number (a number text) in the format of property's
  // type byte; empty when that is no learnable format or has no form.
  static void GetSpecifyNumericCand(const std::string& number, unsigned int property,
                                    std::string& out);

  // Siblings in every number form for the candidates that begin with the
  // typed number. 1 when a form was made, else 0.
  static int ExtendArabicNumber(InputParams* input, CandidateParams* params);
  // Siblings for the candidates written with a kanji numeral. 1 when a
  // form was made, else 0.
  static int ExtendKanjiNumber(InputParams* input, CandidateParams* params);
  // Writes the number at the head of the first segment in the learned
  // format and sets result->numberFormat (0 when nothing was rewritten).
  // 1 when rewritten, else 0.
  static int RewriteNumberCandidate(InputParams* input, ConverterParams* result);

  // The leading run of number characters of s in ASCII; empty when s does
  // not begin with one or a comma run fails IsCommaGrouped.
  static std::string GetNumberText(const std::string& s);
  // Groups of three digits each after a comma, one to four digits before.
  static bool IsCommaGrouped(const std::string& number);
  // The value of the kanji numeral at the head of word as decimal digits
  // and its length in characters; false when there is none or it is
  // invalid.
  static bool ParseKanjiNumber(const std::string& word, std::string* number,
                               unsigned int* length);

 private:
  static unsigned int learn_feature;
};

#endif  // IME_KERNEL_NUMBER_FORM_H_

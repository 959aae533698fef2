// Character classes, string tests, width and case transforms and small
// helpers over UTF-8 text, plus the user files' line scrambler. Stateless;
// undecodable bytes count as code point 0 and are dropped from transforms.
#ifndef IME_BASE_UTIL_H_
#define IME_BASE_UTIL_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ime/base/user_file.h"

class Util {
 public:
  // The numbers are tested directly by callers.
  enum DescriptionScript {
    KATAKANA = 0,
    HALF_KATAKANA = 1,
    SMALL_KATAKANA = 2,
    SMALL_HIRAGANA = 3,
    HIRAGANA = 4,
    FULL_ALPHABET = 5,
    ALPHABET = 6,
    FULL_NUMBER = 7,
    NUMBER = 8,
    KANJI = 9,
    OTHER_WIDE_CHARSET = 10,  // character-set level 4 or more
    OTHER = 11,               // level 3 or less, and U+30FB
    UNKNOWN_SCRIPT = 12,      // never returned
    FULL_PUNCTUATION = 13,
    PUNCTUATION = 14,
  };

  // Single code points.
  static DescriptionScript GetWCharScript(unsigned int c);
  static bool IsSmallKatakana(unsigned int c);
  static bool IsSmallHiragana(unsigned int c);
  // 0 ASCII, 1 JIS X 0201 kana, 2 JIS X 0208, 3 JIS X 0212, 4 JIS X 0213,
  // 5 code page 932 extensions, 6 anything else.
  static int GetCharacterSet(unsigned int c);
  // 0 for single-column forms, 1 otherwise.
  static int GetFormat(unsigned int c);
  static bool IsVowel(unsigned int c);
  static bool IsRomaji(unsigned int c);
  static bool IsKana(unsigned int c);
  static bool IsNumber(unsigned int c);
  static bool IsKanji(unsigned int c);
  static bool IsPunctuation(unsigned int c);
  static bool IsNumberDelimiter(unsigned int c);
  // The delimiter in the asked width, or 0 when c is none.
  static unsigned int GetDelimiter(unsigned int c, bool toHalf);

  // Whole strings.
  static bool IsNumber(const std::string& s);
  static int GetCharacterSet(const std::string& s);
  static bool IsAlphabet(const std::string& s);
  static bool IsKatakanaWord(const std::string& s);
  static bool HasAlphabet(const std::string& s);
  static bool HasNumber(const std::string& s);
  static bool IsJisExist(const std::string& s);
  static bool HasPunctuation(const std::string& s);
  static bool HasPunctuationExceptLong(const std::string& s);
  static bool IsKanaEnglishMixed(const std::string& s);
  static bool IsNumOrSymbol(const std::string& s);
  static bool IsMailAddress(const std::string& s);
  static bool IsUrl(const std::string& s);
  static bool IsLearnFilterPun(const std::string& s);
  static bool IsBlackPoint(const std::string& s);
  static bool IsOpenBracket(const std::string& s);
  static bool IsCloseBracket(const std::string& s);
  static bool IsBracket(const std::string& s);
  static void GetOpenBracket(const std::string& close, std::string& out);
  static void GetCloseBracket(const std::string& open, std::string& out);

  // Width and case transforms.
  static std::string UpperString(const std::string& s);
  static std::string LowerString(const std::string& s);
  static std::string HalfString(const std::string& s);
  static std::string HalfNumber(const std::string& s);
  static std::string WideNumber(const std::string& s);
  static std::string WideString(const std::string& s);
  static std::string HalfLowerString(const std::string& s);
  static std::string HalfUpperString(const std::string& s);
  static std::string WideLowerString(const std::string& s);
  static std::string WideUpperString(const std::string& s);
  static std::string FullSmallRomajiToHalfSmallRomaji(const std::string& s);
  static std::string HalfSmallRomajiToFullSmallRomaji(const std::string& s);
  static std::string FullUpperToHalfLower(const std::string& s);
  static std::string CapitalizerString(const std::string& s);
  static std::string WideCapitalizeString(const std::string& s);
  static std::string HalfCapitalizerString(const std::string& s);

  typedef std::string (*StringTransform)(const std::string&);
  static constexpr int kWidthCaseTransformCount = 8;
  // HalfString, HalfLowerString, HalfUpperString, HalfCapitalizerString,
  // WideString, WideLowerString, WideUpperString, WideCapitalizeString.
  static const StringTransform kWidthCaseTransforms[kWidthCaseTransformCount];

  // "1234567" -> "1,234,567" (bytes; digits expected).
  static std::string FormatNumber(const std::string& digits);
  // Appends the trimmed pieces of text between delimiters; an empty
  // delimiter appends the whole text trimmed as one piece.
  static void SplitStr(const std::string& text, std::vector<std::string>& out,
                       const std::string& delimiter);
  // Calendar time in seconds.
  static int64_t GetTime();

  // Line scrambler of the user files. The counter is the number of lines
  // already written to or read from the file.
  static unsigned int hash_32(const void* data, int len);
  // 0, or -1 when a byte cannot be written or the text cannot be read back
  // with a reader buffer of readerBufferSize (too long, or holds a line
  // feed); a refused text writes nothing.
  static int UserWriteLine(const char* text, unsigned int& counter, FILE* f,
                           unsigned int readerBufferSize = kLearnLogLineBufferSize);
  // 1 line read (line feed kept), 2 end of file, 3 end of file inside a
  // line, 4 no room (buffer emptied).
  static unsigned int UserReadLine(char* buf, unsigned int size, unsigned int& counter, FILE* f);
};

#endif  // IME_BASE_UTIL_H_

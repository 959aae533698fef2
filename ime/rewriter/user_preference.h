// The user's punctuation, bracket and middle-dot styles and the number
// connectors, applied to the one-character words of a conversion result.
#ifndef IME_REWRITER_USER_PREFERENCE_H_
#define IME_REWRITER_USER_PREFERENCE_H_

#include <string>
#include <vector>

#include "ime/base/converter_params.h"
#include "ime/base/kanavo_shell_properties.h"

class UserPreferencer {
 public:
  // Symbol style, then punctuation style, then (with keyCorrection) the
  // number connectors, on the first wordCount surfaces. Returns 0.
  static int GetUserPreferenceStyle(ConverterParams* result, KanavoShellProperties* properties);

  // Styles 0-3; another style changes nothing. Only words of exactly one
  // character among the first count are changed. Return 0.
  static int ModifyPunctuationStyle(std::vector<std::string>& words, unsigned count, int style);
  static int ModifySymbolStyle(std::vector<std::string>& words, unsigned count, int style);
  // "。" after a digit becomes "．", "、" between digits "，", "ー" after a
  // digit or Latin letter "－"; each test looks at the words as given.
  static int ModifyNumberConnector(std::vector<std::string>& words, unsigned count);

  // The same rules on the characters of one string.
  static int ModifyPunctuationStyle(std::string& text, int style);
  static int ModifySymbolStyle(std::string& text, int style);
  static int ModifyNumberConnector(std::string& text);
  // Every "－" after the first character becomes "ー" again unless a digit
  // or a Latin letter stands before it.
  static int ModifySpecialCase(std::string& text);
};

#endif  // IME_REWRITER_USER_PREFERENCE_H_

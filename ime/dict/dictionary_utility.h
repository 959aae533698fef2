// Small helpers shared by the dictionaries.
#ifndef IME_DICT_DICTIONARY_UTILITY_H_
#define IME_DICT_DICTIONARY_UTILITY_H_

#include <string>

class DictionaryUtility {
 public:
  // The part-of-speech id and the detail class of a term property.
  static unsigned TermPartOfSpeechProp(unsigned p) { return p & 0xfff; }
  static unsigned TermDictDetailProp(unsigned p) { return p & 0xff000; }

  // The kanavoassist conversions (the schemes must be initialized).
  static std::string HiraToKata(const std::string& s);
  static std::string KataToHira(const std::string& s);
  // The uniform romaji form.
  static std::string HiraToRoma(const std::string& s);
  // Every character counts as one typed key.
  static std::string RomaToHira(const std::string& s);

  // Byte-wise prefix test; false when prefix is longer than s.
  static bool StartsWith(const std::string& s, const std::string& prefix);

  // Whole-string wide/multibyte conversion in the "zh_CN.gb18030" locale,
  // switched for the calling thread only. A failed conversion, or a missing
  // locale, gives an empty string.
  static std::string wcstombs_string(const std::wstring& s);
  static std::wstring mbstowcs_string(const std::string& s);
};

class Common_Dict {
 public:
  // name (or "(EMPTY NAME)") followed by the ctime text of the build time
  // (or "(EMPTY BUILD TIME)"), every backslash replaced by a slash. A time
  // that ctime cannot show adds nothing.
  static std::string create_memory_mapping_name(const char* name, const long* buildTime);
};

#endif  // IME_DICT_DICTIONARY_UTILITY_H_

/*
 * Converts text between kana, romaji, wide and multibyte forms for the dictionaries, and builds a
 * printable name for a mapping. The kana functions pass their work to kanavoassist and drop the
 * key counts it also returns. The wide and multibyte functions switch the calling thread to a
 * shared locale object, measure the result with a first call, convert with a second, and switch
 * back on return.
 */
#include "ime/dict/dictionary_utility.h"

#include <locale.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"

namespace {

const char kMultibyteLocale[] = "zh_CN.gb18030";

// The locale object, made once; (locale_t)0 when the locale is missing.
locale_t MultibyteLocale() {
  // Made on first use and kept for the life of the process. A failed attempt is kept as well, so
  // the locale is not looked for again.
  static locale_t loc = newlocale(LC_CTYPE_MASK, kMultibyteLocale, (locale_t)0);
  return loc;
}

// Switches the calling thread's locale for the life of the object.
class ThreadLocale {
 public:
  // uselocale returns the locale that was in force, which is never zero after a successful switch.
  // A zero old_ therefore means that nothing was switched and nothing needs restoring.
  explicit ThreadLocale(locale_t loc) : old_(loc ? uselocale(loc) : (locale_t)0) {}
  ~ThreadLocale() {
    if (old_) uselocale(old_);
  }
  bool ok() const { return old_ != (locale_t)0; }

 private:
  locale_t old_;
};

}  // namespace

std::string DictionaryUtility::HiraToKata(const std::string& s) {
  std::string out;
  std::vector<uint32_t> counts;
  kanavoassist::ConvHiraganaToKatakana(s, out, counts, false);
  return out;
}

std::string DictionaryUtility::KataToHira(const std::string& s) {
  std::string out;
  std::vector<uint32_t> counts;
  kanavoassist::ConvKatakanaToHiragana(s, out, counts, false);
  return out;
}

std::string DictionaryUtility::HiraToRoma(const std::string& s) {
  std::string out;
  kanavoassist::ConvHiraganaToUniRomaji(s, out);
  return out;
}

std::string DictionaryUtility::RomaToHira(const std::string& s) {
  std::string out;
  std::vector<uint32_t> counts;
  // On failure the partial output is dropped.
  if (kanavoassist::ConvRomajiToHiragana(s, out, counts) != 0) return std::string();
  return out;
}

bool DictionaryUtility::StartsWith(const std::string& s, const std::string& prefix) {
  // The length test comes first: かい has 6 bytes and かいしゃ 12, so the longer prefix is refused
  // without a comparison.
  return prefix.size() <= s.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string DictionaryUtility::wcstombs_string(const std::wstring& s) {
  // Must stay alive across both conversion calls; its destructor restores the locale on every
  // return path.
  ThreadLocale switched(MultibyteLocale());
  if (!switched.ok()) return std::string();
  // With no buffer the call only measures. The count leaves out the terminator, hence the extra
  // element below. The text is passed by c_str(), so an embedded null ends it.
  size_t count = kanavocodec::wcstombs_r(nullptr, s.c_str(), 0);
  if (count == static_cast<size_t>(-1)) return std::string();
  std::vector<char> buffer(count + 1, '\0');
  size_t done = kanavocodec::wcstombs_r(buffer.data(), s.c_str(),
                                        static_cast<unsigned int>(count + 1));
  if (done == static_cast<size_t>(-1)) return std::string();
  return std::string(buffer.data(), done < count ? done : count);
}

std::wstring DictionaryUtility::mbstowcs_string(const std::string& s) {
  ThreadLocale switched(MultibyteLocale());
  if (!switched.ok()) return std::wstring();
  size_t count = kanavocodec::mbstowcs_r(nullptr, s.c_str(), 0);
  if (count == static_cast<size_t>(-1)) return std::wstring();
  std::vector<wchar_t> buffer(count + 1, L'\0');
  size_t done = kanavocodec::mbstowcs_r(buffer.data(), s.c_str(),
                                        static_cast<unsigned int>(count + 1));
  if (done == static_cast<size_t>(-1)) return std::wstring();
  return std::wstring(buffer.data(), done < count ? done : count);
}

std::string Common_Dict::create_memory_mapping_name(const char* name, const long* buildTime) {
  std::string result = name != nullptr ? name : "(EMPTY NAME)";
  if (buildTime == nullptr) {
    result += "(EMPTY BUILD TIME)";
  } else {
    time_t t = static_cast<time_t>(*buildTime);
    char text[64];
    // The text ends in a newline, which stays in the name. ctime_r gives null for a year it cannot
    // show.
    if (ctime_r(&t, text) != nullptr) result += text;
  }
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

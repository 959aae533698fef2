/*
 * Defines the table that pairs each rewriter with its property word and term property source, and
 * builds the shortened key for a second lookup. The key function first counts letters in place and
 * decodes the string into a list only when the count permits a retry.
 */
#include "ime/rewriter/rewriter_property.h"

#include <iterator>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/util.h"

namespace rewriter_property {

// Rows go by writer and property: kKaomoji and kKigou each serve two writers, while
// DictExactRewriter has two rows for its two properties. The unit test compares rows by index, so
// a new row needs its counterpart at the same place there.
const RewriterPropertyRow kTable[] = {
    {"KaomojiRewriter", kKaomoji, TermPropertyFrom::kDictionary},
    {"InputedPredictionKaomojiRewriter", kKaomoji, TermPropertyFrom::kDictionary},
    {"KigouRewriter", kKigou, TermPropertyFrom::kDictionary},
    {"CommonKigouRewriter", kKigou, TermPropertyFrom::kDictionary},
    {"LogWordRewriter", kLogWord, TermPropertyFrom::kDictionary},
    {"StationRewriter", kStation, TermPropertyFrom::kDictionary},
    {"NumberExtensionRewriter", kNumberExtension, TermPropertyFrom::kDictionary},
    {"StrategyDictInputedPredictionRewriter", kStrategyInputedPrediction,
     TermPropertyFrom::kDictionary},
    {"KanaEngRewriter", kKanaEng, TermPropertyFrom::kDictionary},
    {"EnglishRewriter", kEnglish, TermPropertyFrom::kZero},
    {"SuffixExtensionRewriter", kSuffixExtension, TermPropertyFrom::kSource},
    {"SysDictRewriter", kSysDict, TermPropertyFrom::kDictionary},
    {"DictExactRewriter", kDictExact, TermPropertyFrom::kDictionary},
    {"DictExactRewriter (extended)", kDictExactExtended, TermPropertyFrom::kDictionary},
    {"FullNameRewriter", kFullName, TermPropertyFrom::kDictionary},
    {"TovariAlphabetRewriter", kTovariAlphabet, TermPropertyFrom::kZero},
    {"TovariNumberRewriter", kTovariNumber, TermPropertyFrom::kKanaForm},
    {"SubDictRewriter", kSubDict, TermPropertyFrom::kDictionary},
    {"MirageRewriter", kMirage, TermPropertyFrom::kZero},
    {"ManualRewriter", kManual, TermPropertyFrom::kZero},
    {"AbbreviationRewriter", kAbbreviation, TermPropertyFrom::kZero},
    {"MailAddressRewriter", kMailAddress, TermPropertyFrom::kZero},
    {"EnglishModeRewriter", kEnglishMode, TermPropertyFrom::kZero},
};

// The header declares kTable without a bound, so users need this count to walk it.
const unsigned kTableSize = static_cast<unsigned>(std::size(kTable));

}  // namespace rewriter_property

bool ShortenedRetryKey(const std::string& kana, std::string* shortened) {
  // Most keys have no letters to remove: counted before anything is built.
  size_t letters = 0;
  for (const char *p = kana.data(), *end = p + kana.size(), *first = p; p < end;) {
    unsigned int len = 0;
    const unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    // The first code point is exempt: "s" counts no letters and "sh" counts one.
    if (p != first && Util::IsRomaji(c)) ++letters;
    p += len;
  }
  // Returning here leaves *shortened untouched.
  if (letters < 1 || letters > 3) return false;
  std::vector<unsigned int> chars;
  CodeConverter::UTF8ToUCS4List(kana, chars);
  if (chars.empty()) return false;
  std::vector<unsigned int> kept = {chars[0]};
  for (size_t i = 1; i < chars.size(); ++i) {
    if (!Util::IsRomaji(chars[i])) kept.push_back(chars[i]);
  }
  // For がっこうsh, six code points less four kept gives two removed, which is within the range.
  const size_t removed = chars.size() - kept.size();
  if (removed < 1 || removed > 3) return false;
  // The conversion appends, so any old content of the caller's string has to go first.
  shortened->clear();
  CodeConverter::UCS4ListToUTF8Append(kept, shortened);
  return true;
}

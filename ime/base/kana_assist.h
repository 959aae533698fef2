// Conversions between typed romaji, JIS kana keyboard input, hiragana, the
// uniform romaji form, katakana of both widths and the twelve-key digits and
// letters. Every conversion needs KanavoAssistInitialize to have run. Each
// function clears its output string before writing it unless noted.
#ifndef IME_BASE_KANA_ASSIST_H_
#define IME_BASE_KANA_ASSIST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ime/base/export.h"

namespace kanavoassist {

// Result of a failed scheme conversion.
const int kSchemeConversionFailed = -5;

// Creates the scheme objects: 0, or -1 when one cannot be made.
int KanavoAssistInitialize();
// Deletes the scheme objects that exist; always 0.
int KanavoAssistFinalize();

// Greedy longest-match conversion (up to four characters); characters
// without a row are copied.
int ConvRomajiToHiragana(const std::string& romaji, std::string& out);
// The typing conversion. counts holds one entry per input character on
// entry (a vector of another size is first reset to one 1 per character)
// and one entry per output character on return: the number of input
// entries behind it. Full-width capitals match as ASCII small letters, and
// an "n" that cannot yet be read as a syllable stays a letter. -5, with out
// and counts untouched, when normalising the capitals changes the number of
// characters (undecodable bytes or NUL characters in romaji).
int ConvRomajiToHiragana(const std::string& romaji, std::string& out,
                         std::vector<uint32_t>& counts);

int ConvJisToHiragana(const std::string& jis, std::string& out);
// As the typing conversion above, without normalisation or the "n" rule.
int ConvJisToHiragana(const std::string& jis, std::string& out, std::vector<uint32_t>& counts);

// Greedy conversion of kana to the uniform romaji (up to three characters).
int ConvHiraganaToUniRomaji(const std::string& kana, std::string& out);
// Appends (without clearing) one or more entries per converted piece; the
// entries sum to the byte length of out.
int ConvHiraganaToUniRomaji(const std::string& kana, std::string& out,
                            std::vector<uint32_t>& counts);

// One character at a time; counts is cleared, then gets the output length
// in characters of each input character.
int ConvHiraganaToKatakana(const std::string& hiragana, std::string& out,
                           std::vector<uint32_t>& counts, bool half);
int ConvKatakanaToHiragana(const std::string& katakana, std::string& out,
                           std::vector<uint32_t>& counts, bool half);

// Twelve-key kana to digits or letters: 0, or -5 when a character has no
// value (out then holds the conversion of the characters before it).
int ConvHiraganaToNumber(const std::string& kana, std::string& out, bool half);
int ConvHiraganaToAlphabet(const std::string& kana, std::string& out, bool half);

// Converts each segment (a length in characters) on its own and gives the
// length of each result. A negative length counts as 0; lengths past the
// end of the text take what is left.
int ConvRomajiSegToHiraganaSeg(const std::string& romaji, const std::vector<int8_t>& segments,
                               std::string& out, std::vector<int8_t>& outSegments);
int ConvJisSegToHiraganaSeg(const std::string& jis, const std::vector<int8_t>& segments,
                            std::string& out, std::vector<int8_t>& outSegments);

// The hiragana that the romaji prefix (one consonant letter) may begin, in
// table order; empty when the prefix has no row. Always 0.
KESTU_EXPORT int ConvRomajiPrefixToHiraganas(const std::string& prefix,
                                             std::vector<std::string>& out);

}  // namespace kanavoassist

#endif  // IME_BASE_KANA_ASSIST_H_

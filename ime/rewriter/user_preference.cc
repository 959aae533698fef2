/*
 * Rewrites punctuation, brackets, middle dots and number connectors by mapping code points, either
 * in a list of words or in one string. A style number from 0 to 3 indexes four-entry tables, and
 * both forms of a mark are recognized, so a style can be applied to text that already carries
 * another one. The word overloads touch only words of one character, while the string overloads
 * look at every character; both go through the same mapping functions and the same connector scan.
 * Order matters for a whole result: the connectors come after the punctuation style, which would
 * otherwise undo them.
 */
#include "ime/rewriter/user_preference.h"

#include <algorithm>

#include "ime/base/code_converter.h"
#include "ime/base/util.h"

namespace {

constexpr unsigned int kIdeographicFullStop = 0x3002;  // 。
constexpr unsigned int kFullWidthFullStop = 0xFF0E;    // ．
constexpr unsigned int kIdeographicComma = 0x3001;     // 、
constexpr unsigned int kFullWidthComma = 0xFF0C;       // ，
constexpr unsigned int kCornerOpen = 0x300C;           // 「
constexpr unsigned int kCornerClose = 0x300D;          // 」
constexpr unsigned int kSquareOpen = 0xFF3B;           // ［
constexpr unsigned int kSquareClose = 0xFF3D;          // ］
constexpr unsigned int kMiddleDot = 0x30FB;            // ・
constexpr unsigned int kFullWidthSlash = 0xFF0F;       // ／
constexpr unsigned int kProlongedSound = 0x30FC;       // ー
constexpr unsigned int kFullWidthHyphen = 0xFF0D;      // －

constexpr int kStyleCount = 4;
// The low bit of the punctuation style picks the full stop and the next bit the comma: style 0
// gives "。、", 1 gives "．、", 2 gives "。，" and 3 gives "．，".
const unsigned int kFullStops[kStyleCount] = {kIdeographicFullStop, kFullWidthFullStop,
                                              kIdeographicFullStop, kFullWidthFullStop};
const unsigned int kCommas[kStyleCount] = {kIdeographicComma, kIdeographicComma, kFullWidthComma,
                                           kFullWidthComma};
const unsigned int kOpenBrackets[kStyleCount] = {kCornerOpen, kSquareOpen, kCornerOpen,
                                                 kSquareOpen};
const unsigned int kCloseBrackets[kStyleCount] = {kCornerClose, kSquareClose, kCornerClose,
                                                  kSquareClose};
// Unlike the commas, the middle dot doesn't follow the second bit of the style: the slash belongs
// to styles 1 and 2, the dot to 0 and 3.
const unsigned int kMiddleDots[kStyleCount] = {kMiddleDot, kFullWidthSlash, kFullWidthSlash,
                                               kMiddleDot};

// The style indexes the tables unchecked further down, so each public style function has to call
// this first.
bool ValidStyle(int style) { return style >= 0 && style < kStyleCount; }

// Matches both forms of a mark, so the result depends only on the style and a second run changes
// nothing. The style must be valid.
unsigned int PunctuationOf(unsigned int c, int style) {
  if (c == kIdeographicFullStop || c == kFullWidthFullStop) return kFullStops[style];
  if (c == kIdeographicComma || c == kFullWidthComma) return kCommas[style];
  return c;
}

unsigned int SymbolOf(unsigned int c, int style) {
  if (c == kCornerOpen || c == kSquareOpen) return kOpenBrackets[style];
  if (c == kCornerClose || c == kSquareClose) return kCloseBrackets[style];
  if (c == kMiddleDot || c == kFullWidthSlash) return kMiddleDots[style];
  return c;
}

std::vector<unsigned int> CodePoints(const std::string& s) {
  std::vector<unsigned int> out;
  CodeConverter::UTF8ToUCS4List(s, out);
  return out;
}

// A word as the rules see it: whether it is one character, and that
// character.
struct OneChar {
  bool single = false;
  unsigned int c = 0;
};

// Decodes the first character and accepts the word only if that used up all its bytes. "。" is 3
// bytes long and is accepted; "です。" has 9 bytes, of which the first character takes 3, so it is
// not.
OneChar AsOneChar(const std::string& s) {
  OneChar w;
  unsigned int len = 0;
  const unsigned int c = CodeConverter::UTF8ToUCS4(s.data(), s.data() + s.size(), &len);
  // An empty word needs its own test, since a decoded length of 0 would equal its size.
  if (!s.empty() && len == s.size()) {
    w.single = true;
    w.c = c;
  }
  return w;
}

// Maps each one-character word among the first count.
template <typename Map>
void MapSingleCharWords(std::vector<std::string>& words, unsigned count, Map map) {
  // A count larger than the list is cut to its size.
  const size_t n = std::min<size_t>(count, words.size());
  for (size_t i = 0; i < n; ++i) {
    const OneChar w = AsOneChar(words[i]);
    if (!w.single) continue;
    const unsigned int to = map(w.c);
    if (to != w.c) words[i] = CodeConverter::UCS4ToUTF8(to);
  }
}

template <typename Map>
void MapChars(std::string& text, Map map) {
  // Works on decoded characters and encodes them again only when one of them changed, so other
  // text keeps its original bytes.
  std::vector<unsigned int> chars = CodePoints(text);
  bool changed = false;
  for (unsigned int& c : chars) {
    const unsigned int to = map(c);
    changed = changed || to != c;
    c = to;
  }
  if (!changed) return;
  // The encoder appends, so the old text has to go first.
  text.clear();
  CodeConverter::UCS4ListToUTF8Append(chars, &text);
}

bool IsOneDigit(const OneChar& w) { return w.single && Util::IsNumber(w.c); }

bool IsOne(const OneChar& w, unsigned int c) { return w.single && w.c == c; }

// The number-connector replacements over words: the new character at each
// index, 0 where nothing changes.
std::vector<unsigned int> NumberConnectors(const std::vector<OneChar>& words) {
  // Replacements are collected here while words stays untouched, so no replacement can influence a
  // later test.
  std::vector<unsigned int> to(words.size(), 0);
  // Starts at 1 because each rule needs a word in front of the mark.
  for (size_t k = 1; k < words.size(); ++k) {
    const OneChar& p = words[k - 1];
    const OneChar& c = words[k];
    if (IsOneDigit(p) && IsOne(c, kIdeographicFullStop)) to[k] = kFullWidthFullStop;
    // The comma is decided one step late, once the word behind it is known: in "1", "、", "0" it is
    // index 1 that changes when k is 2. A comma at the end of the list therefore stays.
    if (k >= 2 && IsOneDigit(words[k - 2]) && IsOne(p, kIdeographicComma) && IsOneDigit(c)) {
      to[k - 1] = kFullWidthComma;
    }
    // A longer word keeps c at 0, so single must be tested before its character means anything.
    if (p.single && IsOne(c, kProlongedSound) && (Util::IsNumber(p.c) || Util::IsRomaji(p.c))) {
      to[k] = kFullWidthHyphen;
    }
  }
  return to;
}

}  // namespace

int UserPreferencer::GetUserPreferenceStyle(ConverterParams* result,
                                            KanavoShellProperties* properties) {
  if (result == nullptr || properties == nullptr) return 0;
  const unsigned count = result->wordCount;
  // A stored style outside 0 to 3 leaves the words alone, and the steps after it still run.
  ModifySymbolStyle(result->surfaces, count, static_cast<int>(properties->symbolStyle));
  ModifyPunctuationStyle(result->surfaces, count, static_cast<int>(properties->punctuationStyle));
  // Must stay behind the punctuation style: with style 0 that step would turn the "．" set here
  // back into "。".
  if (properties->keyCorrection != 0) ModifyNumberConnector(result->surfaces, count);
  return 0;
}

int UserPreferencer::ModifyPunctuationStyle(std::vector<std::string>& words, unsigned count,
                                            int style) {
  if (!ValidStyle(style)) return 0;
  MapSingleCharWords(words, count, [style](unsigned int c) { return PunctuationOf(c, style); });
  return 0;
}

int UserPreferencer::ModifySymbolStyle(std::vector<std::string>& words, unsigned count,
                                       int style) {
  if (!ValidStyle(style)) return 0;
  MapSingleCharWords(words, count, [style](unsigned int c) { return SymbolOf(c, style); });
  return 0;
}

int UserPreferencer::ModifyNumberConnector(std::vector<std::string>& words, unsigned count) {
  const size_t n = std::min<size_t>(count, words.size());
  std::vector<OneChar> chars(n);
  // Only the first n words are seen, even as neighbors: "1", "、", "0" with a count of 2 keeps its
  // "、", because the digit behind it is out of reach.
  for (size_t i = 0; i < n; ++i) chars[i] = AsOneChar(words[i]);
  const std::vector<unsigned int> to = NumberConnectors(chars);
  for (size_t i = 0; i < n; ++i) {
    if (to[i] != 0) words[i] = CodeConverter::UCS4ToUTF8(to[i]);
  }
  return 0;
}

int UserPreferencer::ModifyPunctuationStyle(std::string& text, int style) {
  if (!ValidStyle(style)) return 0;
  MapChars(text, [style](unsigned int c) { return PunctuationOf(c, style); });
  return 0;
}

int UserPreferencer::ModifySymbolStyle(std::string& text, int style) {
  if (!ValidStyle(style)) return 0;
  MapChars(text, [style](unsigned int c) { return SymbolOf(c, style); });
  return 0;
}

int UserPreferencer::ModifyNumberConnector(std::string& text) {
  std::vector<unsigned int> chars = CodePoints(text);
  if (chars.size() < 2) return 0;
  std::vector<OneChar> words(chars.size());
  // Each character counts as a word of its own, so "1、000" becomes "1，000" here, while a word list
  // holding "000" as one word keeps the "、".
  for (size_t i = 0; i < chars.size(); ++i) words[i] = {true, chars[i]};
  const std::vector<unsigned int> to = NumberConnectors(words);
  // Returns before the text is rebuilt when no rule applied.
  if (std::all_of(to.begin(), to.end(), [](unsigned int c) { return c == 0; })) return 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (to[i] != 0) chars[i] = to[i];
  }
  text.clear();
  CodeConverter::UCS4ListToUTF8Append(chars, &text);
  return 0;
}

// Scans in place from left to right, so a test may see a character already changed. That does no
// harm, as neither "－" nor "ー" is a digit or a letter: both hyphens of "あ－－" become "ー".
int UserPreferencer::ModifySpecialCase(std::string& text) {
  std::vector<unsigned int> chars = CodePoints(text);
  bool changed = false;
  for (size_t i = 1; i < chars.size(); ++i) {
    if (chars[i] != kFullWidthHyphen) continue;
    if (Util::IsNumber(chars[i - 1]) || Util::IsRomaji(chars[i - 1])) continue;
    chars[i] = kProlongedSound;
    changed = true;
  }
  if (!changed) return 0;
  text.clear();
  CodeConverter::UCS4ListToUTF8Append(chars, &text);
  return 0;
}

// Util: character classes, string tests and the small helpers. The width
// and case transforms are in util_transform.cc, the line scrambler in
// util_user_line.cc.
#include "ime/base/util.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

#include "ime/base/code_converter.h"

namespace {

#include "ime/base/charset_level_table.inc"

// GetCharacterSet uses this count as its bound and then indexes kCharsetLevels directly, so the
// count and the table must grow or shrink together.
static_assert(kCharsetLevelCount == 0xFFE6, "one level per code point up to U+FFE5");
// The one byte beyond the count lies past the bound GetCharacterSet checks, so it is never read as
// a level.
static_assert(sizeof(kCharsetLevels) == 0xFFE6 + 1, "level table size");

// Full-width and ASCII forms stand side by side, but IsPunctuation tests membership alone, so
// neither order nor repeats such as 0x002C matter. The set includes the digits of both widths and
// the long vowel mark U+30FC, and it leaves out the space. U+2026 closes the list without a
// partner, which makes the length odd.
const unsigned int kPunctuation[] = {
    0xFF01, 0x0021, 0x201D, 0x0022, 0xFF03, 0x0023, 0xFF04, 0x0024, 0xFF05, 0x0025,
    0xFF06, 0x0026, 0x2019, 0x0027, 0xFF08, 0x0028, 0xFF09, 0x0029, 0xFF0A, 0x002A,
    0xFF0B, 0x002B, 0x3001, 0x002C, 0x30FC, 0x002D, 0x3002, 0x002E, 0x30FB, 0x002F,
    0xFF10, 0x0030, 0xFF11, 0x0031, 0xFF12, 0x0032, 0xFF13, 0x0033, 0xFF14, 0x0034,
    0xFF15, 0x0035, 0xFF16, 0x0036, 0xFF17, 0x0037, 0xFF18, 0x0038, 0xFF19, 0x0039,
    0xFF1A, 0x003A, 0xFF1B, 0x003B, 0xFF1C, 0x003C, 0xFF1D, 0x003D, 0xFF1E, 0x003E,
    0xFF1F, 0x003F, 0xFF20, 0x0040, 0x300C, 0x005B, 0xFFE5, 0x005C, 0x300D, 0x005D,
    0xFF3E, 0x005E, 0xFF3F, 0x005F, 0x2018, 0x0060, 0xFF5B, 0x007B, 0xFF5C, 0x007C,
    0xFF5D, 0x007D, 0xFF5E, 0x007E, 0xFF0C, 0x002C, 0xFF0D, 0x002D, 0xFF0E, 0x002E,
    0xFF3B, 0x005B, 0xFF3D, 0x005D, 0xFF0F, 0x002F, 0x2026,
};
static_assert(sizeof(kPunctuation) / sizeof(kPunctuation[0]) == 97, "punctuation table");

// ASCII forms alone are listed; IsNumberDelimiter shifts a full-width character down before
// looking here. Quotes, parentheses, square and curly brackets, the backslash and the grave accent
// are not delimiters.
const char kNumberDelimiters[] = "~!@#$%^&*-_+=|:;,./<>?";
static_assert(sizeof(kNumberDelimiters) - 1 == 22, "number delimiters");

struct BracketPair {
  std::string_view open;
  std::string_view close;
};

// No string occurs twice, so a lookup from either side has one answer. An entry must be one byte
// long or fall in the three-byte ranges MaybeBracket accepts; otherwise GetOpenBracket would find
// it while IsOpenBracket denied it.
constexpr BracketPair kBrackets[] = {
    {"(", ")"},   {"<", ">"},   {"[", "]"},   {"{", "}"},   {"〈", "〉"},
    {"《", "》"}, {"「", "」"}, {"『", "』"}, {"【", "】"}, {"〔", "〕"},
    {"（", "）"}, {"＜", "＞"}, {"［", "］"}, {"｛", "｝"}, {"｢", "｣"},
};

// Matching is case-sensitive, so both spellings are listed and a mixed one such as "Http:" fails.
// A prefix longer than six bytes, or one starting with another letter, also needs a change to the
// head length and first-letter test in IsUrl.
const char* const kUrlPrefixes[] = {
    "www.", "ftp.", "ftp:", "http:", "https:", "WWW.", "FTP.", "FTP:", "HTTP:", "HTTPS:",
};

// The ideographic comma is in the set but the ASCII comma is not.
const char* const kLearnFilterPunctuation[] = {".", "!", "?", "、", "。", "！", "？"};

inline bool InRange(unsigned int c, unsigned int lo, unsigned int hi) {
  return c >= lo && c <= hi;
}

// Calls f(code point) for each character until f returns true; returns
// whether it did.
template <typename F>
bool AnyChar(const std::string& s, F f) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    unsigned int len = 0;
    // The loop advances by the length reported here, so it relies on at least one byte being
    // consumed even for undecodable input, which arrives at f as code point 0.
    const unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    if (f(c)) return true;
    p += len;
  }
  return false;
}

// Asks AnyChar for a character that fails f, so it stops at the first failure. An empty string has
// none and gives true; callers that need text must test for empty themselves.
template <typename F>
bool AllChars(const std::string& s, F f) {
  return !AnyChar(s, [&f](unsigned int c) { return !f(c); });
}

bool IsLetterClass(unsigned int c) {
  const Util::DescriptionScript d = Util::GetWCharScript(c);
  return d == Util::FULL_ALPHABET || d == Util::ALPHABET;
}

}  // namespace

// The ranges are disjoint, so their order does not affect the result; the last return needs all of
// them to have failed. Callers compare the result by number, as IsKana does, so a changed class
// can alter several predicates at once.
Util::DescriptionScript Util::GetWCharScript(unsigned int c) {
  if (InRange(c, 0x30A1, 0x30FE)) {
    if (IsSmallKatakana(c)) return SMALL_KATAKANA;
    // The middle dot sits inside the katakana range but is not kana. Without this line IsKana and
    // IsKatakanaWord would accept it.
    if (c == 0x30FB) return OTHER;
    return KATAKANA;
  }
  if (InRange(c, 0xFF65, 0xFF9F)) return HALF_KATAKANA;
  if (InRange(c, 0x3041, 0x309F)) return IsSmallHiragana(c) ? SMALL_HIRAGANA : HIRAGANA;
  if (InRange(c, 0xFF41, 0xFF5A) || InRange(c, 0xFF21, 0xFF3A)) return FULL_ALPHABET;
  if (InRange(c, 0x61, 0x7A) || InRange(c, 0x41, 0x5A)) return ALPHABET;
  if (InRange(c, 0x30, 0x39)) return NUMBER;
  if (InRange(c, 0xFF10, 0xFF19)) return FULL_NUMBER;
  if (InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x4E00, 0x9FA5) || InRange(c, 0xF900, 0xFA2D)) {
    return KANJI;
  }
  // U+3000-303F is taken whole, so the ideographic space and the iteration mark U+3005 both count
  // as punctuation, and IsKanji is false for U+3005.
  if (InRange(c, 0xFF1A, 0xFF20) || InRange(c, 0xFF01, 0xFF0F) || InRange(c, 0xFF3B, 0xFF40) ||
      InRange(c, 0xFF5B, 0xFF5E) || InRange(c, 0x3000, 0x303F)) {
    return FULL_PUNCTUATION;
  }
  // The first range starts at 0x21, so the ASCII space falls through to OTHER, while 0x7F is
  // included.
  if (InRange(c, 0x3A, 0x40) || InRange(c, 0x21, 0x2F) || InRange(c, 0x5B, 0x60) ||
      InRange(c, 0x7B, 0x7F) || InRange(c, 0xFF5F, 0xFF64)) {
    return PUNCTUATION;
  }
  // U+9FA6 has level 6 and becomes OTHER_WIDE_CHARSET; the section sign U+00A7 has level 2 and
  // becomes OTHER.
  return GetCharacterSet(c) > 3 ? OTHER_WIDE_CHARSET : OTHER;
}

bool Util::IsSmallKatakana(unsigned int c) {
  switch (c) {
    case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3:
    case 0x30E3: case 0x30E5: case 0x30E7: case 0x30EE: case 0x30F5: case 0x30F6:
      return true;
    default:
      return false;
  }
}

// The katakana list also has small ka and ke (U+30F5, U+30F6); their hiragana counterparts U+3095
// and U+3096 are not listed here and therefore class as HIRAGANA.
bool Util::IsSmallHiragana(unsigned int c) {
  switch (c) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049:
    case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x308E:
      return true;
    default:
      return false;
  }
}

int Util::GetCharacterSet(unsigned int c) {
  // Must come before the table read. U+FFE5 is the last code point looked up; U+FFE6 and above get
  // level 6.
  if (c >= kCharsetLevelCount) return 6;
  // Levels are stored as digit characters, so '2' becomes 2.
  return kCharsetLevels[c] - '0';
}

// Half-width katakana and its punctuation count as single-column along with ASCII from the space
// to 0x7F. Control characters below the space give 1.
int Util::GetFormat(unsigned int c) {
  return (InRange(c, 0x20, 0x7F) || InRange(c, 0xFF61, 0xFF9F)) ? 0 : 1;
}

bool Util::IsVowel(unsigned int c) {
  return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

bool Util::IsRomaji(unsigned int c) { return IsLetterClass(c); }

// Depends on the enum order: the kana classes are 0 to 4 and HIRAGANA is the highest of them.
bool Util::IsKana(unsigned int c) { return GetWCharScript(c) <= HIRAGANA; }

bool Util::IsNumber(unsigned int c) {
  const DescriptionScript d = GetWCharScript(c);
  return d == FULL_NUMBER || d == NUMBER;
}

bool Util::IsKanji(unsigned int c) { return GetWCharScript(c) == KANJI; }

// Not the same as the two punctuation classes of GetWCharScript: '5' and U+30FC are punctuation
// here, while the ideographic space U+3000 is not.
bool Util::IsPunctuation(unsigned int c) {
  return std::find(std::begin(kPunctuation), std::end(kPunctuation), c) !=
         std::end(kPunctuation);
}

bool Util::IsNumberDelimiter(unsigned int c) {
  if (c >= 0xFF00) {
    // Full-width U+FF01-FF5E is ASCII 0x21-0x7E moved up by 0xFEE0, so U+FF0D becomes 0x2D, the
    // hyphen. Anything else from U+FF00 up is rejected before the subtraction.
    if (c < 0xFEE0 + 0x21 || c > 0xFEE0 + 0x7E) return false;
    c -= 0xFEE0;
  }
  // strchr also finds the terminating NUL, so 0 has to be excluded first. The upper limit keeps
  // larger code points from being narrowed to a char that happens to match.
  return c != 0 && c < 0x80 && std::strchr(kNumberDelimiters, static_cast<int>(c)) != nullptr;
}

unsigned int Util::GetDelimiter(unsigned int c, bool toHalf) {
  if (!IsNumberDelimiter(c)) return 0;
  // IsNumberDelimiter has passed, so c is either ASCII or in U+FF01-FF5E and the high byte alone
  // tells the width. For '-' with toHalf false, 0x2D + 0xFEE0 gives U+FF0D.
  const bool wide = (c & 0xFF00) == 0xFF00;
  if (toHalf) return wide ? c - 0xFEE0 : c;
  return wide ? c : c + 0xFEE0;
}

bool Util::IsNumber(const std::string& s) {
  return AllChars(s, [](unsigned int c) { return IsNumber(c); });
}

int Util::GetCharacterSet(const std::string& s) {
  int level = 0;
  // AnyChar serves as a loop with an early exit: its result is ignored, and 6 ends the scan
  // because no level is higher. Empty text keeps level 0.
  AnyChar(s, [&level](unsigned int c) {
    level = std::max(level, GetCharacterSet(c));
    return level == 6;
  });
  return level;
}

bool Util::IsAlphabet(const std::string& s) { return AllChars(s, IsLetterClass); }

bool Util::IsKatakanaWord(const std::string& s) {
  // Relies on the enum order again: full, half-width and small katakana are 0, 1 and 2. Empty text
  // gives true.
  return AllChars(s, [](unsigned int c) { return GetWCharScript(c) <= SMALL_KATAKANA; });
}

bool Util::HasAlphabet(const std::string& s) { return AnyChar(s, IsLetterClass); }

bool Util::HasNumber(const std::string& s) {
  return AnyChar(s, [](unsigned int c) { return IsNumber(c); });
}

// True as soon as one character lies in U+FF65-FF9F; the half-width punctuation U+FF61-FF64 does
// not count.
bool Util::IsJisExist(const std::string& s) {
  return AnyChar(s, [](unsigned int c) { return GetWCharScript(c) == HALF_KATAKANA; });
}

bool Util::HasPunctuation(const std::string& s) {
  return AnyChar(s, [](unsigned int c) { return IsPunctuation(c); });
}

bool Util::HasPunctuationExceptLong(const std::string& s) {
  // The long vowel mark is in kPunctuation, so without the exclusion an ordinary katakana word
  // containing it would count as punctuated. Digits still count, so "7" gives true.
  return AnyChar(s, [](unsigned int c) { return c != 0x30FC && c != 0xFF70 && IsPunctuation(c); });
}

bool Util::IsKanaEnglishMixed(const std::string& s) {
  bool letter = false;
  bool kana = false;
  // The two flags outlive each call, so the letter and the kana may come in either order and any
  // distance apart. The scan stops once both have been seen.
  return AnyChar(s, [&](unsigned int c) {
    letter = letter || IsLetterClass(c);
    kana = kana || IsKana(c);
    return letter && kana;
  });
}

bool Util::IsNumOrSymbol(const std::string& s) {
  // AllChars is true for empty text, so that case is ruled out here.
  return !s.empty() &&
         AllChars(s, [](unsigned int c) { return IsNumber(c) || IsPunctuation(c); });
}

// Scans bytes up to the first one outside the accepted set, which must be '@' with at least one
// byte before it. The rest is not examined, so "user@" passes. Bytes of a multi-byte character end
// the scan and give false.
bool Util::IsMailAddress(const std::string& s) {
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const bool local = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                       (b >= '0' && b <= '9') || b == '.' || b == '-' || b == '_';
    if (!local) break;
  }
  return i > 0 && i < s.size() && s[i] == '@';
}

bool Util::IsUrl(const std::string& s) {
  // Only the head can match: it is mapped as FullUpperToHalfLower maps the
  // whole text, up to the longest prefix's length.
  const size_t head = 6;
  const char* p = s.data();
  const char* const end = p + s.size();
  // Every prefix starts with w, f or h in either case.
  if (p == end) return false;
  unsigned int first_len = 0;
  unsigned int first = CodeConverter::UTF8ToUCS4(p, end, &first_len);
  // Full-width capitals alone are folded, and to lower case, so a full-width lower-case start
  // stays above 0x80 and is rejected just below.
  if (first >= 0xFF21 && first <= 0xFF3A) first = first - 0xFF21 + 'a';
  if (first == 0 || first >= 0x80 || std::strchr("wfhWFH", static_cast<int>(first)) == nullptr) {
    return false;
  }
  std::string t;
  // Whole characters are appended, so t may end a few bytes past head; that is harmless because
  // prefixes are compared from the start. Full-width "HTTP" followed by ':' becomes "http:" here.
  while (p < end && t.size() < head) {
    unsigned int len = 0;
    unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    if (c >= 0xFF21 && c <= 0xFF3A) c = c - 0xFF21 + 'a';
    CodeConverter::UCS4ToUTF8Append(c, &t);
    p += len;
  }
  for (const char* prefix : kUrlPrefixes) {
    size_t i = 0;
    while (prefix[i] != '\0' && i < t.size() && t[i] == prefix[i]) ++i;
    // Reaching the prefix's end means every byte matched. A text shorter than the prefix, such as
    // "htt", stops the loop earlier and does not count.
    if (prefix[i] == '\0') return true;
  }
  return false;
}

bool Util::IsLearnFilterPun(const std::string& s) {
  for (const char* p : kLearnFilterPunctuation) {
    if (s == p) return true;
  }
  return false;
}

bool Util::IsBlackPoint(const std::string& s) { return s == "・"; }

// Whether s can be a bracket at all: one ASCII character, or three bytes of
// the CJK-symbols block (U+3000-303F) or the full-width forms (U+FF00-FF7F).
static bool MaybeBracket(const std::string& s) {
  // A cheap filter only: 'a' passes here and is turned down by the table search in the callers.
  if (s.size() == 1) return true;
  if (s.size() != 3) return false;
  const unsigned char a = static_cast<unsigned char>(s[0]);
  const unsigned char b = static_cast<unsigned char>(s[1]);
  return (a == 0xE3 && b == 0x80) || (a == 0xEF && (b == 0xBC || b == 0xBD));
}

bool Util::IsOpenBracket(const std::string& s) {
  if (!MaybeBracket(s)) return false;
  for (const BracketPair& b : kBrackets) {
    if (s == b.open) return true;
  }
  return false;
}

bool Util::IsCloseBracket(const std::string& s) {
  if (!MaybeBracket(s)) return false;
  for (const BracketPair& b : kBrackets) {
    if (s == b.close) return true;
  }
  return false;
}

bool Util::IsBracket(const std::string& s) { return IsOpenBracket(s) || IsCloseBracket(s); }

void Util::GetOpenBracket(const std::string& close, std::string& out) {
  // Cleared first so that a string with no partner leaves out empty. For the same reason close and
  // out must be different strings.
  out.clear();
  for (const BracketPair& b : kBrackets) {
    if (close == b.close) {
      out = b.open;
      return;
    }
  }
}

void Util::GetCloseBracket(const std::string& open, std::string& out) {
  // As in GetOpenBracket, open must not be the same string as out.
  out.clear();
  for (const BracketPair& b : kBrackets) {
    if (open == b.open) {
      out = b.close;
      return;
    }
  }
}

std::string Util::FormatNumber(const std::string& digits) {
  const size_t n = digits.size();
  // The leading group takes the remainder so that the later groups have three bytes each. For
  // "1234567" head is 1, giving "1", then ",234" and ",567".
  size_t head = n % 3;
  std::string out = digits.substr(0, head);
  for (size_t pos = head; pos < n; pos += 3) {
    // With a length divisible by three the leading group is empty, and this test prevents a comma
    // at the front.
    if (!out.empty()) out += ',';
    out.append(digits, pos, 3);
  }
  return out;
}

void Util::SplitStr(const std::string& text, std::vector<std::string>& out,
                    const std::string& delimiter) {
  // find with an empty delimiter would match at from without advancing it, and the loop below
  // would never end.
  if (delimiter.empty()) {
    out.push_back(CodeConverter::Trim(text));
    return;
  }
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(delimiter, from);
    if (at == std::string::npos) break;
    out.push_back(CodeConverter::Trim(text.substr(from, at - from)));
    from = at + delimiter.size();
  }
  // The last piece is appended even when empty, so "a,b," gives three pieces and empty text gives
  // one. After a trailing delimiter from equals the size, which substr accepts.
  out.push_back(CodeConverter::Trim(text.substr(from)));
}

int64_t Util::GetTime() { return static_cast<int64_t>(std::time(nullptr)); }

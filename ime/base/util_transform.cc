// Util: width and case transforms. Each decodes its argument, maps some code
// points and re-encodes; undecodable bytes (code point 0) are dropped.
#include "ime/base/code_converter.h"
#include "ime/base/util.h"

namespace {

// Adding this to '!' through '~' (0x21 to 0x7E) gives 0xFF01 to 0xFF5E, so 'A' 0x41 becomes
// 0xFF21. Space and DEL lie outside that range and are left alone by the callers.
const unsigned int kWide = 0xFEE0;  // ASCII -> full-width offset
// The full-width letters have the same distance between cases (0xFF21 and 0xFF41), so one offset
// serves both widths.
const unsigned int kCase = 0x20;    // upper -> lower offset

inline bool AsciiUpper(unsigned int c) { return c >= 'A' && c <= 'Z'; }
inline bool AsciiLower(unsigned int c) { return c >= 'a' && c <= 'z'; }
inline bool WideUpper(unsigned int c) { return c >= 0xFF21 && c <= 0xFF3A; }
inline bool WideLower(unsigned int c) { return c >= 0xFF41 && c <= 0xFF5A; }

// Runs f on every decoded code point, including the 0 that stands for undecodable bytes. Each f
// must therefore return 0 for 0, or bad input would come out as visible characters. A NUL in the
// input is also code point 0 and is dropped with them.
template <typename F>
std::string Map(const std::string& s, F f) {
  std::string out;
  // Only a starting size: widening turns a one-byte letter into three bytes, and the string then
  // grows past it.
  out.reserve(s.size());
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    unsigned int len = 0;
    const unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    CodeConverter::UCS4ToUTF8Append(f(c), &out);
    // The step is the decoder's own length, which has to be non-zero even for bad bytes or the
    // loop would not end.
    p += len;
  }
  return out;
}

// Changes no character; passing it to Map still removes undecodable bytes.
unsigned int Same(unsigned int c) { return c; }

}  // namespace

std::string Util::UpperString(const std::string& s) {
  return Map(s, [](unsigned int c) { return (AsciiLower(c) || WideLower(c)) ? c - kCase : c; });
}

std::string Util::LowerString(const std::string& s) {
  return Map(s, [](unsigned int c) { return (AsciiUpper(c) || WideUpper(c)) ? c + kCase : c; });
}

std::string Util::HalfString(const std::string& s) {
  return Map(s, [](unsigned int c) { return (WideUpper(c) || WideLower(c)) ? c - kWide : c; });
}

std::string Util::HalfNumber(const std::string& s) {
  return Map(s, [](unsigned int c) { return (c >= 0xFF10 && c <= 0xFF19) ? c - kWide : c; });
}

std::string Util::WideNumber(const std::string& s) {
  return Map(s, [](unsigned int c) { return (c >= '0' && c <= '9') ? c + kWide : c; });
}

std::string Util::WideString(const std::string& s) {
  return Map(s, [](unsigned int c) { return (AsciiUpper(c) || AsciiLower(c)) ? c + kWide : c; });
}

std::string Util::HalfLowerString(const std::string& s) {
  return Map(s, [](unsigned int c) {
    if (WideLower(c)) return c - kWide;
    // 0xFF21 - 0xFEE0 + 0x20 is 0x61, so a full-width A becomes a plain 'a' in one step.
    if (WideUpper(c)) return c - kWide + kCase;
    if (AsciiUpper(c)) return c + kCase;
    return c;
  });
}

std::string Util::HalfUpperString(const std::string& s) {
  return Map(s, [](unsigned int c) {
    if (WideLower(c)) return c - kWide - kCase;
    if (WideUpper(c)) return c - kWide;
    if (AsciiLower(c)) return c - kCase;
    return c;
  });
}

// Widens digits and symbols as well as letters, which WideUpperString does not do.
std::string Util::WideLowerString(const std::string& s) {
  return Map(s, [](unsigned int c) {
    if (AsciiUpper(c)) return c + kWide + kCase;
    if (WideUpper(c)) return c + kCase;
    // These ranges are the printable ASCII characters around the letters; 0x20 and 0x7F are
    // excluded and pass through unchanged.
    if (AsciiLower(c) || (c >= 0x21 && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E)) {
      return c + kWide;
    }
    return c;
  });
}

std::string Util::WideUpperString(const std::string& s) {
  return Map(s, [](unsigned int c) {
    if (AsciiUpper(c)) return c + kWide;
    if (AsciiLower(c)) return c + kWide - kCase;
    if (WideLower(c)) return c - kCase;
    return c;
  });
}

std::string Util::FullSmallRomajiToHalfSmallRomaji(const std::string& s) {
  return Map(s, [](unsigned int c) { return WideLower(c) ? c - kWide : c; });
}

std::string Util::HalfSmallRomajiToFullSmallRomaji(const std::string& s) {
  return Map(s, [](unsigned int c) { return AsciiLower(c) ? c + kWide : c; });
}

std::string Util::FullUpperToHalfLower(const std::string& s) {
  return Map(s, [](unsigned int c) { return WideUpper(c) ? c - kWide + kCase : c; });
}

// The tail keeps its case but still goes through Map, so bad bytes are dropped there just as in
// the first character.
std::string Util::CapitalizerString(const std::string& s) {
  return UpperString(CodeConverter::SubString(s, 0u, 1u)) +
         Map(CodeConverter::SubString(s, 1u), Same);
}

// WideString maps letters only, so a leading digit stays half-width while digits in the tail are
// widened: in "1a2" the 1 is kept and "a2" becomes full-width.
std::string Util::WideCapitalizeString(const std::string& s) {
  return WideString(UpperString(CodeConverter::SubString(s, 0u, 1u))) +
         WideLowerString(CodeConverter::SubString(s, 1u));
}

std::string Util::HalfCapitalizerString(const std::string& s) {
  return HalfString(UpperString(CodeConverter::SubString(s, 0u, 1u))) +
         HalfLowerString(CodeConverter::SubString(s, 1u));
}

// Positions matter to code that indexes this table: the four half-width transforms come first,
// then the four full-width ones.
const Util::StringTransform Util::kWidthCaseTransforms[Util::kWidthCaseTransformCount] = {
    &Util::HalfString,  &Util::HalfLowerString, &Util::HalfUpperString,
    &Util::HalfCapitalizerString, &Util::WideString, &Util::WideLowerString,
    &Util::WideUpperString, &Util::WideCapitalizeString,
};

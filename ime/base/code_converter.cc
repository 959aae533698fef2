/*
 * Converts text between UTF-8, UCS-4, UTF-16 and wide strings, and counts, cuts, trims and
 * validates UTF-8. A table of lengths by lead byte drives counting, cutting and validating, while
 * the decoder tests the bit patterns of the lead byte itself. Counting, cutting and decoding
 * tolerate malformed input and still move forward; the validators and the wide conversions reject
 * the whole text. Wide conversions use the C library under a locale set for the calling thread
 * only, and fall back to the direct routines when the system lacks that locale.
 */
#include "ime/base/code_converter.h"

#include <clocale>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace {

// Byte length of a UTF-8 character by its lead byte; 0 for 0xFE and 0xFF.
const unsigned char kUTF8Length[256] = {
    // 0x00..0x7F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 0x80..0xBF: stray continuation bytes
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 0xC0..0xDF
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // 0xE0..0xEF, 0xF0..0xF7, 0xF8..0xFB, 0xFC..0xFD, 0xFE..0xFF
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 0, 0,
};

inline unsigned int LengthOf(unsigned char b) { return kUTF8Length[b]; }

// Bytes to step over the character at p: its table length (1 for 0xFE and
// 0xFF), cut at end.
inline unsigned int StepOf(const char* p, const char* end) {
  unsigned int n = LengthOf(static_cast<unsigned char>(*p));
  // A step of 0 would leave the loops that advance by it standing still.
  if (n == 0) n = 1;
  // Needs p before end. With only E3 81 left the table says 3 and the step is 2, so a cut-off
  // character is taken as one.
  const unsigned int left = static_cast<unsigned int>(end - p);
  return n < left ? n : left;
}

// Keeps the low six bits without checking that the byte is a continuation byte; callers that care
// must check first.
inline unsigned int Cont(const char* p, int i) {
  return static_cast<unsigned char>(p[i]) & 0x3Fu;
}

// Encodes c into out (no terminator); returns the byte count, 0 for c >= 2^31.
int Encode(unsigned int c, char* out) {
  if (c < 0x80u) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  int n;
  unsigned int lead;
  if (c < 0x800u) {
    n = 2;
    lead = 0xC0;
  } else if (c < 0x10000u) {
    n = 3;
    lead = 0xE0;
  } else if (c < 0x200000u) {
    n = 4;
    lead = 0xF0;
  } else if (c < 0x4000000u) {
    n = 5;
    lead = 0xF8;
  } else if (c < 0x80000000u) {
    n = 6;
    lead = 0xFC;
  } else {
    return 0;
  }
  // Fills from the last byte backwards, six bits at a time; what remains of c fits beside the lead
  // bits. For 0x6F22, n is 3: A2 and BC are written, c is then 6, and the lead becomes E6.
  for (int i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80u | (c & 0x3Fu));
    c >>= 6;
  }
  out[0] = static_cast<char>(lead | c);
  return n;
}

// The "zh_CN.utf-8" character-type locale, made once; (locale_t)0 when the
// system does not have it.
locale_t Utf8Locale() {
  // Initialized once even when several threads arrive together, then shared by them and never
  // freed. A failed lookup is remembered as well.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "zh_CN.utf-8", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread's locale for the life of the object.
class ThreadLocaleScope {
 public:
  // uselocale returns the locale that was in force, or 0 on failure, in which case the destructor
  // has nothing to restore.
  explicit ThreadLocaleScope(locale_t loc) : old_(uselocale(loc)) {}
  ~ThreadLocaleScope() {
    if (old_ != static_cast<locale_t>(0)) uselocale(old_);
  }
  // A copy would restore the old locale a second time, possibly in the middle of another scope.
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  locale_t old_;
};

}  // namespace

// Gives the raw table value, unlike StepOf: 0 for 0xFE and 0xFF, and 1 at a terminating zero. It
// reads one byte and cannot tell whether the rest of the character is there.
int CodeConverter::GetUTF8CharLength(const char* p) {
  if (p == nullptr) return 0;
  return static_cast<int>(LengthOf(static_cast<unsigned char>(*p)));
}

unsigned int CodeConverter::GetUTF8StrLength(const char* p, unsigned int bytes) {
  if (p == nullptr) return 0;
  const char* end = p + bytes;
  unsigned int count = 0;
  while (p < end) {
    // A stray continuation byte counts as one character, and so does a cut-off one at the end.
    p += StepOf(p, end);
    ++count;
  }
  return count;
}

unsigned int CodeConverter::GetUTF8StrLength(const std::string& s) {
  return GetUTF8StrLength(s.data(), static_cast<unsigned int>(s.size()));
}

bool CodeConverter::IsValidUTF8String(const std::string& s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* end = p + s.size();
  while (p < end) {
    const unsigned int n = LengthOf(*p);
    // Establishes that all n bytes exist before any of them is read below.
    if (n == 0 || n > static_cast<unsigned int>(end - p)) return false;
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // Lead bytes 80 to BF are stray continuations, C0 and C1 could only start overlong forms, and
    // F5 upwards lies beyond U+10FFFF. What passes has n of at least 2, so p[1] can be read.
    if (lead < 0xC2 || lead > 0xF4) return false;
    const unsigned char b1 = p[1];
    // Four leads narrow the second byte: E0 and F0 to keep out overlong forms, ED to keep out
    // surrogates, and F4 to stay within U+10FFFF.
    if (lead == 0xE0 && b1 < 0xA0) return false;
    if (lead == 0xED && b1 > 0x9F) return false;
    if (lead == 0xF0 && b1 < 0x90) return false;
    if (lead == 0xF4 && b1 >= 0x90) return false;
    for (unsigned int i = 1; i < n; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += n;
  }
  return true;
}

bool CodeConverter::IsValidUTF8String_Simple_Check(const std::string& s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* end = p + s.size();
  while (p < end) {
    const unsigned int n = LengthOf(*p);
    if (n == 0 || n > static_cast<unsigned int>(end - p)) return false;
    // Checks only that continuation bytes follow a lead. Stray continuation bytes have length 1
    // and pass, as do overlong forms such as C0 80, surrogates, and five- and six-byte forms.
    if (*p >= 0x80 && n >= 2) {
      for (unsigned int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
      }
    }
    p += n;
  }
  return true;
}

unsigned int CodeConverter::UTF8ToUCS4(const char* p, const char* end, unsigned int* len) {
  unsigned int dummy;
  // Lets every path below store a length without testing the pointer.
  if (len == nullptr) len = &dummy;
  if (p == nullptr || end == nullptr || end <= p) {
    *len = 0;
    return 0;
  }
  // The tests on r alternate with the tests on the lead byte, so each form is decoded only once
  // its bytes are known to exist; keep this order. A form that does not fit gives 0 with length 1,
  // the same answer as a real zero byte.
  const long r = end - p;
  const unsigned int lead = static_cast<unsigned char>(p[0]);
  if (lead < 0x80) {
    *len = 1;
    return lead;
  }
  if (r == 1) {
    *len = 1;
    return 0;
  }
  if ((lead & 0xE0) == 0xC0) {
    *len = 2;
    return (lead & 0x1F) << 6 | Cont(p, 1);
  }
  if (r == 2) {
    *len = 1;
    return 0;
  }
  if ((lead & 0xF0) == 0xE0) {
    *len = 3;
    // E3 81 8B gives 0x3000 | 0x40 | 0x0B = 0x304B.
    return (lead & 0x0F) << 12 | Cont(p, 1) << 6 | Cont(p, 2);
  }
  if (r == 3) {
    *len = 1;
    return 0;
  }
  if ((lead & 0xF8) == 0xF0) {
    *len = 4;
    return (lead & 0x07) << 18 | Cont(p, 1) << 12 | Cont(p, 2) << 6 | Cont(p, 3);
  }
  if (r == 4) {
    *len = 1;
    return 0;
  }
  if ((lead & 0xFC) == 0xF8) {
    *len = 5;
    return (lead & 0x03) << 24 | Cont(p, 1) << 18 | Cont(p, 2) << 12 | Cont(p, 3) << 6 |
           Cont(p, 4);
  }
  if (r == 5) {
    *len = 1;
    return 0;
  }
  if ((lead & 0xFE) == 0xFC) {
    *len = 6;
    return (lead & 0x01) << 30 | Cont(p, 1) << 24 | Cont(p, 2) << 18 | Cont(p, 3) << 12 |
           Cont(p, 4) << 6 | Cont(p, 5);
  }
  *len = 1;
  // Reached with six or more bytes left, by a stray continuation byte or by FE or FF.
  return 0;
}

unsigned short CodeConverter::UTF8ToUCS2(const char* p, const char* end, unsigned int* len) {
  // Keeps the low 16 bits only: U+1F600 becomes 0xF600, while the length stays 4.
  return static_cast<unsigned short>(UTF8ToUCS4(p, end, len) & 0xFFFFu);
}

unsigned int CodeConverter::UTF8ToUCS4(const std::string& s) {
  unsigned int len = 0;
  // Decodes the first character only; an empty string gives 0.
  return UTF8ToUCS4(s.data(), s.data() + s.size(), &len);
}

int CodeConverter::UCS4ToUTF8(unsigned int c, char* out) {
  if (out == nullptr) return 0;
  const int n = Encode(c, out);
  // The buffer needs up to seven bytes, six and the terminator. A value Encode refuses leaves an
  // empty string, while c of 0 gives a zero byte and a return of 1.
  out[n] = '\0';
  return n;
}

int CodeConverter::UCS2ToUTF8(unsigned short c, char* out) { return UCS4ToUTF8(c, out); }

std::string CodeConverter::UCS4ToUTF8(unsigned int c) {
  std::string s;
  UCS4ToUTF8Append(c, &s);
  return s;
}

void CodeConverter::UCS4ToUTF8Append(unsigned int c, std::string* s) {
  // Zero is skipped, so the zeros that UTF8ToUCS4 gives for malformed bytes vanish when a decoded
  // list is written back.
  if (s == nullptr || c == 0) return;
  char buf[8];
  const int n = Encode(c, buf);
  s->append(buf, static_cast<size_t>(n));
}

void CodeConverter::UCS4ListToUTF8Append(const std::vector<unsigned int>& list, std::string* s) {
  for (unsigned int c : list) UCS4ToUTF8Append(c, s);
}

void CodeConverter::UTF8ToUCS4List(const std::string& s, std::vector<unsigned int>& out) {
  out.clear();
  // Room for every byte that is not a continuation byte: the count of a
  // well-formed text.
  size_t leads = 0;
  for (char c : s) leads += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // Only a reservation: stray continuation bytes are not counted yet add an entry each, so the
  // vector may still grow.
  out.reserve(leads);
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b < 0x80) {  // as UTF8ToUCS4 decodes it
      out.push_back(b);
      ++p;
      continue;
    }
    unsigned int len = 0;
    // A cut-off character is stepped over byte by byte here: a trailing E3 81 adds two zeros,
    // though GetUTF8StrLength counts it as one character.
    out.push_back(UTF8ToUCS4(p, end, &len));
    p += len;
  }
}

unsigned int CodeConverter::UCS4ToUTF16(unsigned int c, unsigned short* out, unsigned int room) {
  if (out == nullptr) return 0;
  if (c < 0x10000u) {
    out[0] = static_cast<unsigned short>(c);
    return 1;
  }
  if (c < 0x110000u && room >= 2) {
    // U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D; the low ten bits, 0x200,
    // give DE00. Those need no subtraction, since 0x10000 is a multiple of 0x400.
    out[0] = static_cast<unsigned short>(0xD800u + ((c - 0x10000u) >> 10));
    out[1] = static_cast<unsigned short>(0xDC00u + (c & 0x3FFu));
    return 2;
  }
  return 0;
}

unsigned int CodeConverter::UTF16ToUCS4(const unsigned short* p, unsigned int& c) {
  if (p == nullptr) return 0;
  const unsigned int u = p[0];
  if (u < 0xD800u || u > 0xDFFFu) {
    c = u;
    return 1;
  }
  if (u <= 0xDBFFu) {
    // Read only after a high surrogate, so in a zero-terminated string this is at worst the
    // terminator, which fails the test. On a return of 0, c is left unchanged.
    const unsigned int low = p[1];
    if (low >= 0xDC00u && low <= 0xDFFFu) {
      c = 0x10000u + ((u & 0x3FFu) << 10) + (low & 0x3FFu);
      return 2;
    }
  }
  return 0;
}

unsigned int CodeConverter::UTF8StrToUTF16Str(const char* s, unsigned short* out,
                                              unsigned int room) {
  if (s == nullptr || *s == '\0' || out == nullptr) return 0;
  // A single unit is written without consulting the room: none at all fails.
  if (room == 0) return 0;
  const char* end = s + std::strlen(s);
  unsigned int written = 0;
  for (const char* p = s; p < end;) {
    unsigned int len = 0;
    const unsigned int c = UTF8ToUCS4(p, end, &len);
    p += len;
    const unsigned int n = UCS4ToUTF16(c, out + written, room - written);
    if (n == 0) return 0;
    written += n;
    // Keeps one unit free for the terminator, so room must exceed the text length: two units in a
    // room of 2 fail. It also ensures that the next single unit has a place. After a failure out
    // may hold units without a terminator.
    if (written >= room) return 0;
  }
  out[written] = 0;
  return written;
}

// With out null it only measures. The result excludes the terminator, so the buffer needs one byte
// more. An unpaired surrogate gives 0, the same as an empty string, and then no terminator is
// written.
int CodeConverter::UTF16StrToUTF8Str(const unsigned short* s, char* out) {
  if (s == nullptr) return 0;
  int bytes = 0;
  const unsigned short* p = s;
  while (*p != 0) {
    unsigned int c = 0;
    const unsigned int n = UTF16ToUCS4(p, c);
    if (n == 0) return 0;
    p += n;
    char buf[8];
    const int k = Encode(c, buf);
    if (out != nullptr) std::memcpy(out + bytes, buf, static_cast<size_t>(k));
    bytes += k;
  }
  if (out != nullptr) out[bytes] = '\0';
  return bytes;
}

void CodeConverter::SubString(const std::string& s, unsigned int start, unsigned int count,
                              std::string* out) {
  if (out == nullptr || count == 0) return;
  const char* begin = s.data();
  const char* end = begin + s.size();
  const char* p = begin;
  // Positions are characters, not bytes, and a start past the end leaves nothing to append. For
  // "かAb" with start 1 and count 1, this skips three bytes and the next loop takes "A". The result
  // is added to what out already holds.
  for (unsigned int i = 0; i < start && p < end; ++i) p += StepOf(p, end);
  const char* from = p;
  for (unsigned int i = 0; i < count && p < end; ++i) p += StepOf(p, end);
  out->append(from, static_cast<size_t>(p - from));
}

void CodeConverter::SubString(const std::string& s, unsigned int start, std::string* out) {
  // The largest count means up to the end, since the loop also stops there.
  SubString(s, start, 0xFFFFFFFFu, out);
}

std::string CodeConverter::SubString(const std::string& s, unsigned int start,
                                     unsigned int count) {
  std::string out;
  SubString(s, start, count, &out);
  return out;
}

std::string CodeConverter::SubString(const std::string& s, unsigned int start) {
  std::string out;
  SubString(s, start, 0xFFFFFFFFu, &out);
  return out;
}

std::string CodeConverter::Trim(const std::string& s) {
  static const char kBlanks[] = " \t\n\r";
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  // Cannot fail, because a non-blank character was found above. Only the four ASCII blanks are
  // trimmed; a full-width space stays.
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

namespace code_converter_internal {

std::wstring DirectUTF8ToWide(const char* s) {
  // Smallest value that needs each length, indexed by n. C1 81 decodes to 0x41, below 0x80, and is
  // refused as overlong.
  static const unsigned int kMinimum[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  std::wstring out;
  if (s == nullptr) return out;
  const char* end = s + std::strlen(s);
  for (const char* p = s; p < end;) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    const unsigned int n = LengthOf(lead);
    if (n == 0 || n > static_cast<unsigned int>(end - p)) return std::wstring();
    // The table gives stray continuation bytes length 1, so they need a test of their own.
    if (lead >= 0x80 && n == 1) return std::wstring();
    for (unsigned int i = 1; i < n; ++i) {
      if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return std::wstring();
    }
    unsigned int len = 0;
    const unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    if (c < kMinimum[n] || (c >= 0xD800u && c <= 0xDFFFu)) return std::wstring();
    out.push_back(static_cast<wchar_t>(c));
    p += len;
  }
  return out;
}

std::string DirectWideToUTF8(const wchar_t* s) {
  std::string out;
  if (s == nullptr) return out;
  for (; *s != 0; ++s) {
    const unsigned int c = static_cast<unsigned int>(*s);
    // One surrogate or unencodable value discards everything converted so far, so the result is
    // never partial.
    if (c >= 0x80000000u || (c >= 0xD800u && c <= 0xDFFFu)) return std::string();
    CodeConverter::UCS4ToUTF8Append(c, &out);
  }
  return out;
}

}  // namespace code_converter_internal

std::string CodeConverter::WideToUTF8(const wchar_t* s) {
  if (s == nullptr) return std::string();
  const locale_t loc = Utf8Locale();
  if (loc == static_cast<locale_t>(0)) return code_converter_internal::DirectWideToUTF8(s);
  size_t count;
  {
    // The first pass, with no destination, only measures. The inner block restores the thread's
    // locale before the buffer is allocated.
    ThreadLocaleScope scope(loc);
    count = kanavocodec::wcstombs_r(nullptr, s, 0);
  }
  if (count == static_cast<size_t>(-1)) return std::string();
  // One more than the count, as the second pass also writes the terminator but leaves it out of
  // its result.
  std::vector<char> buf(count + 1, '\0');
  size_t done;
  {
    ThreadLocaleScope scope(loc);
    done = kanavocodec::wcstombs_r(buf.data(), s, static_cast<unsigned int>(count + 1));
  }
  // The result must fit the measured length before it is used to read from buf.
  if (done == static_cast<size_t>(-1) || done > count) return std::string();
  return std::string(buf.data(), done);
}

// Goes through c_str, so the conversion ends at the first zero character inside s.
std::string CodeConverter::WideToUTF8(const std::wstring& s) { return WideToUTF8(s.c_str()); }

std::wstring CodeConverter::UTF8ToWide(const char* s) {
  if (s == nullptr) return std::wstring();
  const locale_t loc = Utf8Locale();
  // The same measure-and-fill scheme as WideToUTF8, with counts in wide characters instead of
  // bytes.
  if (loc == static_cast<locale_t>(0)) return code_converter_internal::DirectUTF8ToWide(s);
  size_t count;
  {
    ThreadLocaleScope scope(loc);
    count = kanavocodec::mbstowcs_r(nullptr, s, 0);
  }
  if (count == static_cast<size_t>(-1)) return std::wstring();
  std::vector<wchar_t> buf(count + 1, L'\0');
  size_t done;
  {
    ThreadLocaleScope scope(loc);
    done = kanavocodec::mbstowcs_r(buf.data(), s, static_cast<unsigned int>(count + 1));
  }
  if (done == static_cast<size_t>(-1) || done > count) return std::wstring();
  return std::wstring(buf.data(), done);
}

std::wstring CodeConverter::UTF8ToWide(const std::string& s) { return UTF8ToWide(s.c_str()); }

namespace kanavocodec {

size_t wcstombs_r(char* dst, const wchar_t* src, unsigned int n) {
  if (src == nullptr) return 0;
  // The library call advances the pointer it is given when it writes, so it gets a local one.
  const wchar_t* p = src;
  std::mbstate_t state;
  // A zeroed state is the initial conversion state. Keeping it local means that calls share no
  // hidden state between threads.
  std::memset(&state, 0, sizeof(state));
  return std::wcsrtombs(dst, &p, n, &state);
}

size_t mbstowcs_r(wchar_t* dst, const char* src, unsigned int n) {
  if (src == nullptr) return 0;
  const char* p = src;
  std::mbstate_t state;
  std::memset(&state, 0, sizeof(state));
  // n limits wide characters, not bytes, and is ignored when dst is null. An invalid sequence
  // gives (size_t)-1, which UTF8ToWide turns into an empty string.
  return std::mbsrtowcs(dst, &p, n, &state);
}

}  // namespace kanavocodec

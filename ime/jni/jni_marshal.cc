/*
 * Converts text one code point at a time: a loop decodes a unit or sequence, replaces or skips
 * what is broken, and encodes the rest in the other form. The two sizing functions clamp numbers
 * from the caller to the data really present. No state is kept between calls, so they can be made
 * in any order.
 */
#include "ime/jni/jni_marshal.h"

#include <cstring>

#include "ime/base/code_converter.h"

namespace kestujni {

namespace {

const unsigned int kReplacement = 0xFFFDu;

}  // namespace

std::string Utf16ToUtf8(const uint16_t* units, size_t count) {
  std::string out;
  if (units == nullptr) return out;
  // One unit needs at most three bytes; a pair needs four for its two units, so this always
  // suffices.
  out.reserve(count * 3);
  char buf[8];
  for (size_t i = 0; i < count;) {
    unsigned int c = units[i];
    size_t step = 1;
    if (c >= 0xD800u && c <= 0xDFFFu) {
      const bool paired = c <= 0xDBFFu && i + 1 < count && units[i + 1] >= 0xDC00u &&
                          units[i + 1] <= 0xDFFFu;
      if (paired) {
        // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000u + ((c & 0x3FFu) << 10) + (units[i + 1] & 0x3FFu);
        step = 2;
      } else {
        c = kReplacement;
      }
    }
    // U+0000 stays a byte: the path block separates its rows with it.
    const int n = CodeConverter::UCS4ToUTF8(c, buf);
    out.append(buf, static_cast<size_t>(n));
    i += step;
  }
  return out;
}

std::vector<uint16_t> Utf8ToUtf16(const char* s) {
  std::vector<uint16_t> out;
  if (s == nullptr) return out;
  const char* p = s;
  const char* end = s + std::strlen(s);
  while (p < end) {
    unsigned int len = 0;
    const unsigned int c = CodeConverter::UTF8ToUCS4(p, end, &len);
    // A length of zero still moves one byte on, otherwise the loop would not end.
    p += len == 0 ? 1 : len;
    if (c == 0) continue;
    unsigned short pair[2];
    const unsigned int n = CodeConverter::UCS4ToUTF16(c, pair, 2);
    out.insert(out.end(), pair, pair + n);
  }
  return out;
}

// Stops at the first NUL inside s, since the length is measured again with strlen.
std::vector<uint16_t> Utf8ToUtf16(const std::string& s) { return Utf8ToUtf16(s.c_str()); }

int CandidateCopyCount(int maximum, int candidateCount) {
  if (candidateCount <= 0) return 0;
  // As unsigned, -1 becomes 4294967295 and falls to the limits below.
  unsigned int n = static_cast<unsigned int>(maximum);
  if (n > static_cast<unsigned int>(kMaxJavaCandidates)) n = kMaxJavaCandidates;
  if (n > static_cast<unsigned int>(candidateCount)) n = static_cast<unsigned int>(candidateCount);
  return static_cast<int>(n);
}

SubDictBlock FitSubDictBlock(const std::string& text, int count, int width) {
  if (count < 1 || width < 1) return SubDictBlock{text, count, width};
  const size_t size = text.size();
  size_t rowWidth = static_cast<size_t>(width);
  // Narrowing comes before the row count: 7 bytes with a width of 1 << 30 give a width of 8 and
  // one row.
  if (rowWidth > size + 1) rowWidth = size + 1;
  size_t rows = (size + rowWidth - 1) / rowWidth;
  if (rows > static_cast<size_t>(count)) rows = static_cast<size_t>(count);
  SubDictBlock block;
  block.bytes = text.substr(0, rows * rowWidth);
  // Pads a short last row and adds the final NUL: 13 bytes at width 8 become 2 * 8 + 1 = 17.
  block.bytes.resize(rows * rowWidth + 1, '\0');
  block.count = static_cast<int>(rows);
  block.width = static_cast<int>(rowWidth);
  return block;
}

}  // namespace kestujni

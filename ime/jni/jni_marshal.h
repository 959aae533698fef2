// Conversions between what the Java side hands over and what the shell
// takes, kept free of JNI types so that they can be tested on their own.
#ifndef IME_JNI_JNI_MARSHAL_H_
#define IME_JNI_JNI_MARSHAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestujni {

// Most candidates copied into one Java list.
const int kMaxJavaCandidates = 128;

// UTF-16 code units, count of them (U+0000 included), to UTF-8. A surrogate
// without its partner becomes U+FFFD.
std::string Utf16ToUtf8(const uint16_t* units, size_t count);

// UTF-8 to UTF-16 code units. Undecodable bytes and NUL characters are
// dropped, so an empty result means nothing showable.
std::vector<uint16_t> Utf8ToUtf16(const char* s);
std::vector<uint16_t> Utf8ToUtf16(const std::string& s);

// How many of candidateCount records go into the Java list for the
// caller's maximum: at most kMaxJavaCandidates; a negative maximum, read as
// unsigned, is large.
int CandidateCopyCount(int maximum, int candidateCount);

// The sub-dictionary path block as the shell reads it: rows of width bytes.
struct SubDictBlock {
  std::string bytes;  // rows * width bytes and a final NUL
  int count;
  int width;
};

// Fits the caller's row count and width to the text: rows that lie wholly
// past its end are dropped, the last row is padded with NULs, and a width
// beyond the text is narrowed to the text and its NUL, so the shell never
// reads past the block. Counts or widths below 1 are passed on as given
// with the text unchanged.
SubDictBlock FitSubDictBlock(const std::string& text, int count, int width);

// A Java boolean counts as true only when it is exactly 1.
inline bool IsJavaTrue(uint8_t value) { return value == 1; }

}  // namespace kestujni

#endif  // IME_JNI_JNI_MARSHAL_H_

// Util: the line scrambler of the user files. Each byte of a line is
// nibble-swapped and XORed with a key byte derived from the line number.
#include <cstring>

#include "ime/base/user_file.h"
#include "ime/base/util.h"

namespace {

inline unsigned char Swap(unsigned char b) {
  return static_cast<unsigned char>((b << 4) | (b >> 4));
}

unsigned char KeyByte(unsigned int counter) {
  unsigned char bytes[4] = {
      static_cast<unsigned char>(counter), static_cast<unsigned char>(counter >> 8),
      static_cast<unsigned char>(counter >> 16), static_cast<unsigned char>(counter >> 24)};
  return static_cast<unsigned char>(Util::hash_32(bytes, 4) & 0xFFu);
}

}  // namespace

unsigned int Util::hash_32(const void* data, int len) {
  return MurmurHash2(data, len, kUserFileMagic);
}

int Util::UserWriteLine(const char* text, unsigned int& counter, FILE* f,
                        unsigned int readerBufferSize) {
  if (text == nullptr || f == nullptr) return -1;
  const size_t n = std::strlen(text);
  // The reader needs room for the text, its line feed and a NUL; a line
  // feed inside the text would split the line.
  if (readerBufferSize < 2 || n > readerBufferSize - 2) return -1;
  if (std::memchr(text, '\n', n) != nullptr) return -1;
  const unsigned char k = KeyByte(counter);
  for (size_t i = 0; i < n; ++i) {
    if (std::fputc(Swap(static_cast<unsigned char>(text[i])) ^ k, f) == EOF) return -1;
  }
  if (std::fputc(Swap('\n') ^ k, f) == EOF) return -1;
  ++counter;
  return 0;
}

unsigned int Util::UserReadLine(char* buf, unsigned int size, unsigned int& counter, FILE* f) {
  if (buf == nullptr || size == 0) return kUserLineNoRoom;
  if (size == 1) {
    buf[0] = '\0';
    return kUserLineNoRoom;
  }
  if (f == nullptr) {
    buf[0] = '\0';
    return kUserLineEnd;
  }
  const unsigned char k = KeyByte(counter);
  for (unsigned int i = 0; i + 1 < size; ++i) {
    const int c = std::fgetc(f);
    if (c == EOF) {
      buf[i] = '\0';
      return i == 0 ? kUserLineEnd : kUserLinePartial;
    }
    const unsigned char d = Swap(static_cast<unsigned char>(c) ^ k);
    buf[i] = static_cast<char>(d);
    if (d == '\n') {
      buf[i + 1] = '\0';
      ++counter;
      return kUserLineRead;
    }
  }
  buf[0] = '\0';
  return kUserLineNoRoom;
}

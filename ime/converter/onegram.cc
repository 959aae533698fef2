/*
 * Loads a file of 32-bit values into a vector and looks them up by position, with a holder that
 * passes both calls to a table it owns.
 */
#include "ime/converter/onegram.h"

#include <cstdio>

void RealOneGram::Load(const char* path) {
  std::fprintf(stderr, "[onegram] loading onegram: %s\n", path);
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "Can't find onegram file %s, exit\n", path);
    return;
  }
  unsigned char buf[4096];
  size_t carry = 0;  // bytes of a value split across reads
  size_t got;
  while ((got = std::fread(buf + carry, 1, sizeof(buf) - carry, f)) > 0) {
    size_t total = carry + got;
    size_t whole = total / 4 * 4;
    for (size_t i = 0; i < whole; i += 4) {
      // Each byte is widened to unsigned first, because a byte of 128 or more shifted by 24 as an
      // int would overflow.
      values_.push_back(uint32_t{buf[i]} | uint32_t{buf[i + 1]} << 8 |
                        uint32_t{buf[i + 2]} << 16 | uint32_t{buf[i + 3]} << 24);
    }
    carry = total - whole;
    // Leftover bytes move to the front so the next read continues their value. A 10-byte file
    // gives two values and carries 2 bytes, which are dropped at end of file.
    for (size_t i = 0; i < carry; ++i) buf[i] = buf[whole + i];
  }
  std::fclose(f);
  std::fprintf(stderr, "[onegram] loaded %zu\n", values_.size());
}

uint32_t RealOneGram::GetOneGramValue(unsigned short id) const {
  return id < values_.size() ? values_[id] : 0;
}

OneGramHolder::OneGramHolder() : impl_(new RealOneGram) {}

OneGramHolder::~OneGramHolder() { delete impl_; }

void OneGramHolder::Load(const char* path) { impl_->Load(path); }

uint32_t OneGramHolder::GetOneGramValue(unsigned short id) const {
  return impl_->GetOneGramValue(id);
}

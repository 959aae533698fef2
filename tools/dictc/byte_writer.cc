/*
 * Builds little-endian byte strings in memory and writes finished ones to disk. Wider integers are
 * split into halves, low half first, down to single bytes.
 */
#include "tools/dictc/byte_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dictc {

void ByteWriter::U8(uint8_t v) { data_.push_back(static_cast<char>(v)); }

void ByteWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
  U16(static_cast<uint16_t>(v));
  U16(static_cast<uint16_t>(v >> 16));
}

void ByteWriter::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}

void ByteWriter::Bytes(const void* data, size_t size) {
  data_.append(static_cast<const char*>(data), size);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose may change errno, so the reason for a short write is kept first.
  int saved = errno;
  // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed write.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    *error = "cannot write " + path + ": " + std::strerror(saved);
    // A partly written file must not remain as if complete.
    std::remove(path.c_str());
  }
  return ok;
}

}  // namespace dictc

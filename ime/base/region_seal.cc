/*
 * Adds, verifies and rewrites a 12-byte trailer on a block of bytes. Seal pads the contents and
 * appends the magic and the hash; Check and Reseal hash the same bytes again, everything but the
 * last 12. They work only while they agree on the layout and byte order that Seal writes.
 */
#include "ime/base/region_seal.h"

namespace regionseal {

namespace {

uint64_t LoadU64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint32_t LoadU32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

uint64_t Hash(const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // The size is part of the start value, so inputs that differ only in trailing zero bytes start
  // from different states.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    h = (h ^ LoadU64(p + i)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  // Reads the 0 to 7 bytes after the last whole word, last byte first, which gives them
  // little-endian weight.
  for (size_t k = size; k > i; --k) tail = (tail << 8) | p[k - 1];
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}

std::string Seal(const std::string& contents, uint32_t magic) {
  std::string region = contents;
  // Rounds up: 0 stays 0, 5 becomes 8, 8 stays 8 and 9 becomes 16.
  region.resize((region.size() + 7) / 8 * 8, '\0');
  const uint64_t hash = Hash(region.data(), region.size());
  for (int i = 0; i < 4; ++i) region.push_back(static_cast<char>(magic >> (8 * i)));
  for (int i = 0; i < 8; ++i) region.push_back(static_cast<char>(hash >> (8 * i)));
  return region;
}

bool Check(const void* region, size_t size, uint32_t magic) {
  if (region == nullptr || size < kSealSize) return false;
  const unsigned char* p = static_cast<const unsigned char*>(region);
  const size_t contents = size - kSealSize;
  return LoadU32(p + contents) == magic && LoadU64(p + contents + 4) == Hash(p, contents);
}

uint32_t MagicOf(const void* region, size_t size) {
  if (region == nullptr || size < kSealSize) return 0;
  return LoadU32(static_cast<const unsigned char*>(region) + size - kSealSize);
}

void Reseal(void* region, size_t size) {
  if (region == nullptr || size < kSealSize) return;
  unsigned char* p = static_cast<unsigned char*>(region);
  const size_t contents = size - kSealSize;
  const uint64_t hash = Hash(p, contents);
  // The magic in front of the hash is not hashed and stays as it was.
  for (int i = 0; i < 8; ++i) p[contents + 4 + i] = static_cast<unsigned char>(hash >> (8 * i));
}

}  // namespace regionseal

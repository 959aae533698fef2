// The seal of a region of a mapped file: the region's contents, zero padding
// to a multiple of 8 bytes, then a 4-byte magic naming what the region holds
// and a 64-bit hash of everything before the seal (both little-endian). A
// seal is a guard against damage, not against a made-up file: anyone can
// recompute it.
#ifndef IME_BASE_REGION_SEAL_H_
#define IME_BASE_REGION_SEAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace regionseal {

constexpr size_t kSealSize = 12;

// The hash of a region's contents before its seal.
uint64_t Hash(const void* data, size_t size);

// contents, padded to a multiple of 8 bytes, with its seal.
std::string Seal(const std::string& contents, uint32_t magic);

// True when region ends in a seal of magic over everything before it. The
// contents (padding included) are the first size - kSealSize bytes.
bool Check(const void* region, size_t size, uint32_t magic);

// The magic of region's seal, or 0 when it is too short to hold one.
uint32_t MagicOf(const void* region, size_t size);

// Recomputes the hash of a region that ends in a seal, in place.
void Reseal(void* region, size_t size);

}  // namespace regionseal

#endif  // IME_BASE_REGION_SEAL_H_

// Layout constants of matrix.bin, shared by the engine's reader and the
// dictionary compiler.
#ifndef IME_CONVERTER_CONNECTOR_FORMAT_H_
#define IME_CONVERTER_CONNECTOR_FORMAT_H_

#include <cstdint>

// The first four bytes of every matrix.bin.
constexpr uint32_t kMatrixMagic = 0x3158544du;

// Magic (4) and build time (8) open the file; the id count follows.
constexpr uint32_t kMatrixHeaderSize = 12;

// Costs of pairs the matrix does not know.
constexpr uint16_t kUnknownConnectionCost = 65535;

// Ids are 16-bit, so at most 65536 of them.
constexpr uint32_t kMaxMatrixIds = 65536;

// The packed hash is stored as a sealed region (ime/base/region_seal.h)
// under this magic; a matrix without explicit costs stores no hash (size 0).
constexpr uint32_t kMatrixHashSealMagic = 0x4853504Bu;  // "KPSH"

#endif  // IME_CONVERTER_CONNECTOR_FORMAT_H_

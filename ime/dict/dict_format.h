// Layout constants of dict.bin, kernel_dict.bin, strategy.bin and
// predict.bin, shared by the engine's readers and the dictionary compiler.
#ifndef IME_DICT_DICT_FORMAT_H_
#define IME_DICT_DICT_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace dictformat {

// The first four bytes of every file of the family.
constexpr uint32_t kMagic = 0xBE3F925Cu;

// Magic (4) and build time (8).
constexpr size_t kHeaderSize = 12;

// Record flags (byte 0 of a record).
constexpr uint8_t kPredictiveFlag = 0x01;
constexpr uint8_t kClassMask = 0x06;
constexpr int kClassShift = 1;
constexpr uint8_t kSurfaceKindMask = 0x18;
constexpr uint8_t kSurfaceId = 0x00;        // a 3-byte surface id ends the record
constexpr uint8_t kSurfaceIsReading = 0x08;
constexpr uint8_t kSurfaceIsKatakana = 0x10;
constexpr uint8_t kSurfaceIdAlt = 0x18;     // read like kSurfaceId
constexpr uint8_t kPartKindMask = 0xE0;
constexpr uint8_t kPartsNone = 0x00;
constexpr uint8_t kPartsTable1 = 0x20;
constexpr uint8_t kPartsTable2 = 0x40;
constexpr uint8_t kPartsTable3 = 0x60;
constexpr uint8_t kPartsExplicit = 0x80;    // 0x80 to 0xE0

// Limits of the record encoding.
constexpr unsigned kMaxTable1 = 256;    // 1-byte index
constexpr unsigned kMaxTable2 = 4096;   // 12-bit index
constexpr unsigned kMaxTable3 = 256;    // 1-byte index
constexpr unsigned kMaxPartLength = 63; // 6-bit part lengths
constexpr unsigned kMaxExplicitParts = 15;
constexpr unsigned kMaxExplicitId = 0xFFF;
constexpr uint32_t kMaxSurfaceId = 0xFFFFFF;

}  // namespace dictformat

#endif  // IME_DICT_DICT_FORMAT_H_

// Layout constants and cost rules shared by both sub-dictionary file kinds,
// their readers and the dictionary compiler.
#ifndef IME_DICT_SUB_DICTIONARY_FORMAT_H_
#define IME_DICT_SUB_DICTIONARY_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class MMFile;

namespace subdictformat {

// First word of a trie-kind file (keys and surfaces in marisa-trie images).
constexpr uint32_t kTrieMagic = 0x9E8F910Cu;
// First word of a double-array file (GB18030 texts, a double-array image).
constexpr uint32_t kDartsMagic = 0xE5A1C2EEu;

// Magic (4), build time (8), id (1), name length (1).
constexpr size_t kNameOffset = 14;

// Ids that name a slot of the set.
constexpr unsigned kFirstId = 1;
constexpr unsigned kLastId = 127;

// Attribute words: bits 0-11 legacy part of speech, bits 12-19 detail class.
constexpr uint32_t kLegacyPosMask = 0xFFFu;
constexpr uint32_t kDetailClassMask = 0xFF000u;

// Trie kind: attribute indexes are (N >> 8) + 1 bytes wide; wider than four
// bytes is refused.
constexpr unsigned kMaxAttributeIndexBytes = 4;
constexpr uint32_t kMaxAttributes = (kMaxAttributeIndexBytes << 8) - 1;
inline unsigned AttributeIndexBytes(uint32_t attributeCount) {
  return (attributeCount >> 8) + 1;
}
// Trie kind: entries per record.
constexpr uint32_t kMaxRecordEntries = 32767;

// Double-array kind: a term id is valid when bit 31 is clear and bits 24-30
// are not all zero; bits 0-23 index the term offset table.
constexpr uint32_t kTermIndexMask = 0x00FFFFFFu;
constexpr uint32_t kTermTagMask = 0x7F000000u;
constexpr uint32_t kTermInvalidBit = 0x80000000u;
inline bool IsValidTermId(uint32_t id) {
  return (id & kTermInvalidBit) == 0 && (id & kTermTagMask) != 0;
}
// The term id the compiler writes for term index i.
inline uint32_t MakeTermId(uint32_t index) { return 0x01000000u | (index & kTermIndexMask); }

// Detail classes that prefix lookups leave out.
bool IsSkippedDetailClass(uint32_t attribute);

// Costs by lookup: exact takes the low 16 bits of the frequency, prefix
// 14999 - sqrt(f / 2) / 10 (0 when negative), predictive sqrt(f).
inline uint16_t ExactCost(uint32_t frequency) { return static_cast<uint16_t>(frequency); }
uint16_t PrefixCost(uint32_t frequency);
uint16_t PredictiveCost(uint32_t frequency);

enum class MapResult {
  kMapped,
  kCannotOpen,   // the file cannot be opened for reading
  kOtherMagic,   // shorter than a magic, or another magic
  kCannotMap,    // MMFileException, or no memory
  kTruncated,    // the magic fits, the build time does not
};

// Opens path, checks its magic, reads the 8-byte build time and maps the
// whole file under the mapping name of path and that time. Prints nothing.
MapResult MapFile(const char* path, uint32_t magic, std::unique_ptr<MMFile>* file,
                  uint64_t* buildTime);

// MapFile, with a line for each failure but another magic: "Can't open file
// %s\n" (only when reportCannotOpen), "[subdict] Can't map file %s\n" or
// "[subdict] Damaged dictionary file %s\n". False unless mapped.
bool OpenFile(const char* path, uint32_t magic, bool reportCannotOpen,
              std::unique_ptr<MMFile>* file);
// "[subdict] Damaged dictionary file %s\n", for tables that do not fit.
void ReportDamaged(const char* path);

// Little-endian reads that never pass the end of their range.
class ByteCursor {
 public:
  ByteCursor(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}

  size_t remaining() const { return static_cast<size_t>(end_ - p_); }
  const unsigned char* pos() const { return p_; }

  bool U8(uint8_t* v) {
    if (remaining() < 1) return false;
    *v = *p_++;
    return true;
  }
  bool U16(uint16_t* v) {
    if (remaining() < 2) return false;
    *v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
    p_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (remaining() < 4) return false;
    *v = LoadLE(p_, 4);
    p_ += 4;
    return true;
  }
  bool U64(uint64_t* v) {
    if (remaining() < 8) return false;
    *v = uint64_t{LoadLE(p_, 4)} | uint64_t{LoadLE(p_ + 4, 4)} << 32;
    p_ += 8;
    return true;
  }
  // Steps over n bytes; *start receives where they begin.
  bool Take(uint64_t n, const unsigned char** start) {
    if (n > remaining()) return false;
    *start = p_;
    p_ += n;
    return true;
  }

  // An unsigned little-endian value of 1 to 4 bytes.
  static uint32_t LoadLE(const unsigned char* p, unsigned bytes) {
    uint32_t v = 0;
    for (unsigned i = bytes; i > 0; --i) v = v << 8 | p[i - 1];
    return v;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// The head both kinds start with: magic, build time, id and name.
struct Head {
  uint32_t magic = 0;
  uint32_t buildTime = 0;
  uint8_t id = 0;
  uint8_t nameLength = 0;
  std::unique_ptr<char[]> name;  // the stored name, NUL-terminated

  // Reads it and the name's NUL; false when it does not fit or the magic
  // is not expected.
  bool Read(ByteCursor* c, uint32_t expected);
};

}  // namespace subdictformat

#endif  // IME_DICT_SUB_DICTIONARY_FORMAT_H_

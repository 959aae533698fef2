// Bounds-checked reading of the tables of a mapped dictionary file, shared
// by the translation, English and manual dictionaries.
#ifndef IME_DICT_FILE_CURSOR_H_
#define IME_DICT_FILE_CURSOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ime/dict/marisa_trie.h"

class MMFile;

// Little-endian values read in sequence; every read fails, taking nothing,
// when it would pass the end.
class FileCursor {
 public:
  FileCursor(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}
  FileCursor(const char* begin, const char* end)
      : FileCursor(reinterpret_cast<const unsigned char*>(begin),
                   reinterpret_cast<const unsigned char*>(end)) {}

  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool U64(uint64_t* v);
  // Steps over n bytes; *start (when given) receives their first byte.
  bool Take(uint64_t n, const unsigned char** start = nullptr);
  // A trie region preceded by its u32 size, mapped into *trie in place.
  bool Trie(MarisaTrie* trie, MarisaTrie::Proof proof);

  const unsigned char* pos() const { return p_; }
  const unsigned char* end() const { return end_; }
  size_t left() const { return static_cast<size_t>(end_ - p_); }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// Record offsets by key id: the offset of the first record of each block of
// `block_size` ids, plus a per-id distance from it (u8 or u16 wide).
struct BlockIndex {
  uint32_t block_size = 0;
  uint32_t num_blocks = 0;
  const unsigned char* blocks = nullptr;  // num_blocks u32
  uint32_t num_deltas = 0;
  const unsigned char* deltas = nullptr;  // num_deltas values of delta_width bytes
  unsigned delta_width = 1;

  // Reads "A, B, B u32, C, C deltas"; false when a count does not fit the
  // file or A is 0.
  bool Read(FileCursor* cursor, unsigned width);
  // The record offset of id; false when the index does not cover it.
  bool Offset(uint32_t id, uint64_t* offset) const;
  // The same as 32 bits; kNoOffset when not covered or too large.
  static constexpr unsigned kNoOffset = 0xFFFFFFFFu;
  unsigned Offset32(uint32_t id) const;
  void Clear() { *this = BlockIndex(); }
};

// The head of a dictionary file, read with ordinary file reads.
enum class FileHead {
  kOpened,      // magic and build time read
  kCannotOpen,  // the file cannot be opened
  kShort,       // fewer than 12 bytes; *magic is valid when got >= 4
};
FileHead ReadFileHead(const char* path, uint32_t* magic, int64_t* build_time, size_t* got);

// How MapDictFile ended.
enum class DictFileLoad {
  kLoaded,
  kCannotOpen,  // the file cannot be opened; nothing printed
  kOtherMagic,  // fewer than 4 bytes, or not the expected magic; nothing printed
  kFailed,      // a "[tag] " line was printed
};

// Reads the head of path, maps the file under its mapping name into *file
// and calls read_tables on it. magic, when given, must match the head's.
// Prints "[tag] Damaged dictionary file %s\n" for a short head or when
// read_tables fails, "[tag] Can't map file %s\n" when mapping fails; *file
// is then reset. On success *head_magic and *build_time (when given)
// receive the head's values.
DictFileLoad MapDictFile(const char* path, const char* tag, std::optional<uint32_t> magic,
                         std::unique_ptr<MMFile>* file, const std::function<bool()>& read_tables,
                         uint32_t* head_magic = nullptr, int64_t* build_time = nullptr);

// Little-endian loads from a checked position.
inline uint16_t LoadLe16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t LoadLe32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

#endif  // IME_DICT_FILE_CURSOR_H_

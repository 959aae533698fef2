/*
 * Walks the bytes of a mapped dictionary file front to back, turning counts and sizes into
 * pointers that stay inside it. MapDictFile reads the 12-byte head with ordinary reads, maps the
 * file, then lets the caller's callback parse the tables, where a cursor can be used. BlockIndex
 * keeps pointers into the bytes it was read from and copies nothing, so those bytes must outlive
 * it.
 */
#include "ime/dict/file_cursor.h"

#include <cstdio>

#include "ime/base/mmfile.h"
#include "ime/dict/dictionary_utility.h"

bool FileCursor::U8(uint8_t* v) {
  if (left() < 1) return false;
  *v = p_[0];
  p_ += 1;
  return true;
}

bool FileCursor::U16(uint16_t* v) {
  if (left() < 2) return false;
  *v = LoadLe16(p_);
  p_ += 2;
  return true;
}

bool FileCursor::U32(uint32_t* v) {
  if (left() < 4) return false;
  *v = LoadLe32(p_);
  p_ += 4;
  return true;
}

bool FileCursor::U64(uint64_t* v) {
  if (left() < 8) return false;
  *v = uint64_t{LoadLe32(p_)} | uint64_t{LoadLe32(p_ + 4)} << 32;
  p_ += 8;
  return true;
}

bool FileCursor::Take(uint64_t n, const unsigned char** start) {
  // Comparing n with what is left, instead of advancing first, keeps a huge 64-bit n from
  // overflowing the pointer.
  if (left() < n) return false;
  if (start != nullptr) *start = p_;
  p_ += n;
  return true;
}

bool FileCursor::Trie(MarisaTrie* trie, MarisaTrie::Proof proof) {
  uint32_t size = 0;
  const unsigned char* region = nullptr;
  // The steps run left to right and stop at the first failure. A size that was read stays consumed
  // even when the region behind it does not fit.
  return U32(&size) && Take(size, &region) && trie->map(region, size, proof);
}

bool BlockIndex::Read(FileCursor* cursor, unsigned width) {
  Clear();
  delta_width = width;
  uint32_t a = 0, b = 0, c = 0;
  const unsigned char* blocks_at = nullptr;
  const unsigned char* deltas_at = nullptr;
  // Counts are widened before multiplying: b = 0x40000000 times 4 would wrap to 0 in 32 bits and
  // pass the check.
  if (!cursor->U32(&a) || !cursor->U32(&b) || !cursor->Take(uint64_t{b} * 4, &blocks_at) ||
      !cursor->U32(&c) || !cursor->Take(uint64_t{c} * width, &deltas_at) || a == 0) {
    Clear();
    return false;
  }
  block_size = a;
  num_blocks = b;
  blocks = blocks_at;
  num_deltas = c;
  deltas = deltas_at;
  return true;
}

bool BlockIndex::Offset(uint32_t id, uint64_t* offset) const {
  if (block_size == 0) return false;
  const uint32_t block = id / block_size;
  if (block >= num_blocks) return false;
  uint64_t at = LoadLe32(blocks + uint64_t{block} * 4);
  // Deltas are indexed by the whole id, not by the position in the block. With block_size 4, id 6
  // takes blocks[1] plus deltas[6], while id 4 takes blocks[1] alone and needs no delta.
  if (id % block_size != 0) {
    if (id >= num_deltas) return false;
    const unsigned char* d = deltas + uint64_t{id} * delta_width;
    at += delta_width == 1 ? d[0] : LoadLe16(d);
  }
  *offset = at;
  return true;
}

unsigned BlockIndex::Offset32(uint32_t id) const {
  uint64_t offset = 0;
  // An offset equal to kNoOffset is refused too, since callers could not tell it from a miss.
  if (!Offset(id, &offset) || offset >= kNoOffset) return kNoOffset;
  return static_cast<unsigned>(offset);
}

FileHead ReadFileHead(const char* path, uint32_t* magic, int64_t* build_time, size_t* got) {
  *got = 0;
  FILE* fp = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (fp == nullptr) return FileHead::kCannotOpen;
  unsigned char head[12];
  *got = std::fread(head, 1, sizeof(head), fp);
  std::fclose(fp);
  if (*got >= 4) *magic = LoadLe32(head);
  if (*got < sizeof(head)) return FileHead::kShort;
  *build_time = static_cast<int64_t>(uint64_t{LoadLe32(head + 4)} |
                                     uint64_t{LoadLe32(head + 8)} << 32);
  return FileHead::kOpened;
}

DictFileLoad MapDictFile(const char* path, const char* tag, std::optional<uint32_t> magic,
                         std::unique_ptr<MMFile>* file, const std::function<bool()>& read_tables,
                         uint32_t* head_magic, int64_t* build_time) {
  file->reset();
  uint32_t got_magic = 0;
  int64_t time = 0;
  size_t got = 0;
  const FileHead head = ReadFileHead(path, &got_magic, &time, &got);
  if (head == FileHead::kCannotOpen) return DictFileLoad::kCannotOpen;
  // Tested before the short-head case, so a short file of another kind is turned down without a
  // message.
  if (magic && (got < 4 || got_magic != *magic)) return DictFileLoad::kOtherMagic;
  if (head == FileHead::kShort) {
    std::fprintf(stderr, "[%s] Damaged dictionary file %s\n", tag, path);
    return DictFileLoad::kFailed;
  }
  const long name_time = static_cast<long>(time);
  try {
    file->reset(
        new MMFile(path, Common_Dict::create_memory_mapping_name(path, &name_time).c_str()));
  } catch (const MMFileException&) {
    std::fprintf(stderr, "[%s] Can't map file %s\n", tag, path);
    file->reset();
    return DictFileLoad::kFailed;
  }
  // The callback gets no arguments, so *file must already hold the mapping when it runs.
  if (!read_tables()) {
    std::fprintf(stderr, "[%s] Damaged dictionary file %s\n", tag, path);
    file->reset();
    return DictFileLoad::kFailed;
  }
  if (head_magic != nullptr) *head_magic = got_magic;
  if (build_time != nullptr) *build_time = time;
  return DictFileLoad::kLoaded;
}

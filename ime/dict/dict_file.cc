/*
 * Maps one dictionary file and turns the packed records behind a reading id into Word objects.
 * Load checks the header with plain reads, maps the file and lets ReadTables walk it front to
 * back, leaving raw pointers into the mapping that hold until Unload. A lookup then calls Records
 * to place a Cursor, Peek to measure a record, and Skip or DecodePeeked to step past it. Since
 * record lengths vary, a record that cannot be measured or decoded ends the walk. DecodePeeked
 * also consults the DeferredSurfaces counter to decide whether RestoreSurface runs now or later.
 */
#include "ime/dict/dict_file.h"

#include <cstdio>
#include <cstring>

#include "ime/base/factory.h"
#include "ime/base/word.h"
#include "ime/base/word_allocator.h"
#include "ime/dict/dict_format.h"
#include "ime/dict/dictionary_utility.h"

using namespace dictformat;

namespace {

// Reads byte by byte because tables follow tries of arbitrary size and may start at an odd
// address.
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Le32(const unsigned char* p) {
  // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would not fit
  // after << 24.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t Le64(const unsigned char* p) {
  return uint64_t{Le32(p)} | uint64_t{Le32(p + 4)} << 32;
}

// Bytes left between p and end.
size_t Left(const unsigned char* p, const unsigned char* end) {
  // A pointer already past end yields 0 instead of wrapping to a huge size that would pass every
  // length check.
  return p <= end ? static_cast<size_t>(end - p) : 0;
}

// The length of the part section that starts at p (its first byte is
// needed for explicit lists); 0 with *ok false when it cannot be known.
size_t PartSectionLength(uint8_t kind, const unsigned char* p, const unsigned char* end,
                         bool* ok) {
  *ok = true;
  switch (kind) {
    case kPartsNone:
      return 0;
    case kPartsTable1:
      return 1;
    case kPartsTable2:
      // A 12-bit table index and two 6-bit lengths make 24 bits.
      return 3;
    case kPartsTable3:
      // An 8-bit index and four 6-bit lengths make 32 bits.
      return 4;
    default: {
      if (Left(p, end) < 1) {
        *ok = false;
        return 0;
      }
      // The count is four bits wide, so it cannot exceed 15, the size of the arrays DecodePeeked
      // fills.
      unsigned n = p[0] >> 4;
      if (n == 0) {
        *ok = false;
        return 0;
      }
      // The count and first 12-bit id share 2 bytes; each further part adds two 6-bit lengths and
      // a 12-bit id. Three parts take 2 + 3 * 2 = 8 bytes.
      return 2 + 3 * (n - 1);
    }
  }
}

// Deferred surfaces that are not surface-trie ids (those have 24 bits).
constexpr uint32_t kReadingSurface = 0xFFFFFFFEu;
// DecodePeeked tests for both markers with one >= kReadingSurface, so they must stay the two
// highest values.
constexpr uint32_t kKatakanaSurface = 0xFFFFFFFFu;

bool HasSurfaceId(uint8_t flags) {
  uint8_t kind = flags & kSurfaceKindMask;
  return kind == kSurfaceId || kind == kSurfaceIdAlt;
}

}  // namespace

// A count rather than a flag, so an inner scope that ends does not switch off an outer one. It is
// shared by all dictionaries.
int DeferredSurfaces::depth_ = 0;

DeferredSurfaces::DeferredSurfaces() { ++depth_; }

DeferredSurfaces::~DeferredSurfaces() { --depth_; }

bool DictFile::Load(const char* path) {
  // A loaded file is kept whatever path is given; call Unload first to switch files.
  if (loaded_) return true;
  FILE* fp = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (fp == nullptr) {
    std::fprintf(stderr, "Can't open file %s\n", path != nullptr ? path : "(null)");
    return false;
  }
  unsigned char head[kHeaderSize];
  size_t got = std::fread(head, 1, sizeof(head), fp);
  std::fclose(fp);
  // The length test comes first so that Le32 sees only bytes that were read. A 3-byte file reports
  // a version mismatch, while a 10-byte file with the right magic reports damage.
  if (got < 4 || Le32(head) != kMagic) {
    std::fprintf(stderr, "[Error] Dict version match failed!\n");
    return false;
  }
  if (got < kHeaderSize) {
    std::fprintf(stderr, "[dict] Damaged dictionary file %s\n", path);
    return false;
  }
  magic_ = Le32(head);
  build_time_ = static_cast<int64_t>(Le64(head + 4));
  const long time = static_cast<long>(build_time_);
  try {
    file_.reset(new MMFile(path, Common_Dict::create_memory_mapping_name(path, &time).c_str()));
  } catch (const MMFileException&) {
    std::fprintf(stderr, "[dict] Can't map file %s\n", path);
    Unload();
    return false;
  }
  if (!ReadTables()) {
    std::fprintf(stderr, "[dict] Damaged dictionary file %s\n", path);
    // ReadTables may have stored some pointers before it failed; this clears them along with the
    // mapping.
    Unload();
    return false;
  }
  loaded_ = true;
  return true;
}

bool DictFile::ReadPartTable(const unsigned char** p, const unsigned char* end, unsigned slots,
                             const unsigned char** table, uint32_t* count) {
  if (Left(*p, end) < 2) return false;
  uint32_t n = Le16(*p);
  *p += 2;
  // Each slot takes 4 bytes, so 10 entries of 2 slots need 80.
  const uint64_t bytes = uint64_t{n} * 4 * slots;
  if (Left(*p, end) < bytes) return false;
  *table = *p;
  *count = n;
  *p += bytes;
  return true;
}

bool DictFile::ReadTables() {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(file_->begin());
  const unsigned char* end = reinterpret_cast<const unsigned char*>(file_->end());
  // The file may have changed since its header was read.
  if (Left(p, end) < kHeaderSize + 4 || Le32(p) != kMagic) return false;
  p += kHeaderSize;
  // The surface trie comes first in the file, and each size prefix is the only way to find what
  // follows it.
  for (MarisaTrie* trie : {&surfaces_, &readings_}) {
    if (Left(p, end) < 4) return false;
    uint32_t size = Le32(p);
    p += 4;
    if (Left(p, end) < size || !trie->map(p, size, proof_)) return false;
    p += size;
  }
  if (layout_ == kIntervalIndex) {
    if (Left(p, end) < 8) return false;
    interval_ = Le32(p);
    num_bases_ = Le32(p + 4);
    p += 8;
    // Records divides by interval_, so zero is refused here. The product is taken in 64 bits
    // because a large count times 4 would wrap in 32.
    if (interval_ == 0 || Left(p, end) < uint64_t{num_bases_} * 4) return false;
    bases_ = p;
    p += uint64_t{num_bases_} * 4;
    if (Left(p, end) < 4) return false;
    num_indexed_ = Le32(p);
    p += 4;
    if (Left(p, end) < uint64_t{num_indexed_} * 2) return false;
    deltas_ = p;
    p += uint64_t{num_indexed_} * 2;
  } else {
    if (Left(p, end) < 4) return false;
    num_indexed_ = Le32(p);
    p += 4;
    if (Left(p, end) < uint64_t{num_indexed_} * 4) return false;
    offsets_ = p;
    p += uint64_t{num_indexed_} * 4;
  }
  if (Left(p, end) < 2) return false;
  // The count is signed: 0xFFFF reads as -1 and no table is read. Table sizes then stay 0, and
  // DecodePeeked refuses any record that names a table.
  const int16_t tables = static_cast<int16_t>(Le16(p));
  p += 2;
  for (int t = 0; t < 3 && t < tables; ++t) {
    if (!ReadPartTable(&p, end, static_cast<unsigned>(t + 1), &tables_[t], &table_sizes_[t])) {
      return false;
    }
  }
  records_ = p;
  records_size_ = Left(p, end);
  return true;
}

void DictFile::Unload() {
  loaded_ = false;
  // The tries were mapped onto bytes of file_, so they are cleared before the mapping goes.
  surfaces_.clear();
  readings_.clear();
  file_.reset();
  interval_ = num_bases_ = num_indexed_ = 0;
  bases_ = deltas_ = offsets_ = nullptr;
  for (int t = 0; t < 3; ++t) {
    tables_[t] = nullptr;
    table_sizes_[t] = 0;
  }
  records_ = nullptr;
  records_size_ = 0;
}

bool DictFile::Records(uint32_t id, Cursor* cursor) const {
  *cursor = Cursor();
  if (!loaded_ || id >= num_indexed_) return false;
  uint64_t offset;
  if (layout_ == kIntervalIndex) {
    const uint32_t block = id / interval_;
    if (block >= num_bases_) return false;
    offset = Le32(bases_ + 4 * uint64_t{block});
    // Deltas are indexed by the id itself, and the first id of a block uses its base alone. With
    // an interval of 4, id 9 takes base 2 plus delta 9, and id 8 takes just base 2.
    if (id % interval_ != 0) offset += Le16(deltas_ + 2 * uint64_t{id});
  } else {
    offset = Le32(offsets_ + 4 * uint64_t{id});
  }
  if (offset + 2 > records_size_) return false;
  cursor->next = records_ + offset + 2;
  cursor->end = records_ + records_size_;
  cursor->remaining = Le16(records_ + offset);
  return cursor->remaining > 0;
}

bool DictFile::Peek(Cursor* cursor, uint8_t* flags, size_t* length) const {
  if (cursor->remaining == 0) return false;
  const unsigned char* p = cursor->next;
  const unsigned char* end = cursor->end;
  bool ok = Left(p, end) >= 3;
  size_t parts = 0;
  if (ok) parts = PartSectionLength(p[0] & kPartKindMask, p + 3, end, &ok);
  // Flags and cost take 3 bytes. A one-part record with a table index and a surface id is 3 + 1 +
  // 3 = 7 bytes.
  const size_t size = 3 + parts + (ok && HasSurfaceId(p[0]) ? 3 : 0);
  if (!ok || Left(p, end) < size) {
    // Without a valid length the start of the next record is unknown, so the rest are given up.
    cursor->remaining = 0;
    return false;
  }
  *flags = p[0];
  *length = size;
  return true;
}

void DictFile::Skip(Cursor* cursor, size_t length) {
  cursor->next += length;
  // Needs a successful Peek at this position; with remaining at 0 the unsigned count would wrap.
  --cursor->remaining;
}

uint16_t DictFile::PartId(const unsigned char* table, uint32_t entry, unsigned slots,
                          unsigned slot) const {
  // Only the first 2 of a slot's 4 bytes are read. Slot 1 of entry 5 in a two-slot table is at
  // byte (5 * 2 + 1) * 4 = 44. Callers check entry against the table size.
  return Le16(table + (uint64_t{entry} * slots + slot) * 4);
}

bool DictFile::Decode(Cursor* cursor, const std::string& reading, Word* word) const {
  uint8_t flags;
  size_t length;
  if (!Peek(cursor, &flags, &length)) return false;
  return DecodePeeked(cursor, flags, length, reading, word);
}

bool DictFile::DecodePeeked(Cursor* cursor, uint8_t flags, size_t length,
                            const std::string& reading, Word* word) const {
  // Reads below need no bounds checks because Peek has shown that length bytes are present. On
  // failure word->surface may already have changed, so the caller must not use the word.
  const unsigned char* p = cursor->next;
  // Record fields are big-endian, unlike the tables: 0x0B 0xB8 is 3000.
  const uint16_t cost = static_cast<uint16_t>(p[1] << 8 | p[2]);
  const unsigned char* s = p + 3;
  const uint8_t kind = flags & kPartKindMask;

  uint16_t ids[kMaxExplicitParts];
  uint16_t reading_lengths[kMaxExplicitParts];
  uint16_t surface_lengths[kMaxExplicitParts];
  unsigned n = 0;
  bool ok = true;
  switch (kind) {
    case kPartsNone:
      break;
    case kPartsTable1:
      n = 1;
      ok = s[0] < table_sizes_[0];
      if (ok) ids[0] = PartId(tables_[0], s[0], 1, 0);
      break;
    case kPartsTable2: {
      n = 2;
      // Bytes 12 34 56 in hex give index 0x123, reading length 4 << 2 | 1 = 17 and surface length
      // 0x16 = 22.
      const uint32_t index = uint32_t{s[0]} << 4 | s[1] >> 4;
      ok = index < table_sizes_[1];
      if (ok) {
        ids[0] = PartId(tables_[1], index, 2, 0);
        ids[1] = PartId(tables_[1], index, 2, 1);
      }
      reading_lengths[0] = static_cast<uint16_t>((s[1] & 0x0F) << 2 | s[2] >> 6);
      surface_lengths[0] = s[2] & 0x3F;
      break;
    }
    case kPartsTable3:
      n = 3;
      ok = s[0] < table_sizes_[2];
      if (ok) {
        for (unsigned i = 0; i < 3; ++i) ids[i] = PartId(tables_[2], s[0], 3, i);
      }
      reading_lengths[0] = s[1] >> 2;
      surface_lengths[0] = static_cast<uint16_t>((s[1] & 0x03) << 4 | s[2] >> 4);
      reading_lengths[1] = static_cast<uint16_t>((s[2] & 0x0F) << 2 | s[3] >> 6);
      surface_lengths[1] = s[3] & 0x3F;
      break;
    default: {
      n = s[0] >> 4;
      ids[0] = static_cast<uint16_t>((s[0] & 0x0F) << 8 | s[1]);
      const unsigned char* q = s + 2;
      // Each step reads the lengths of the previous part and the id of the next; the last part has
      // no stored length. Hex 18 30 77 means lengths 6 and 3, then id 119.
      for (unsigned i = 1; i < n; ++i, q += 3) {
        reading_lengths[i - 1] = q[0] >> 2;
        surface_lengths[i - 1] = static_cast<uint16_t>((q[0] & 0x03) << 4 | q[1] >> 4);
        ids[i] = static_cast<uint16_t>((q[1] & 0x0F) << 8 | q[2]);
      }
      break;
    }
  }

  // A word of one part keeps its surface for later inside DeferredSurfaces;
  // its pieces need no check against the surface.
  uint32_t surface_id = 0;
  if (ok && HasSurfaceId(flags)) {
    const unsigned char* t = p + length - 3;
    surface_id = uint32_t{t[0]} << 16 | uint32_t{t[1]} << 8 | t[2];
  } else if ((flags & kSurfaceKindMask) == kSurfaceIsReading) {
    surface_id = kReadingSurface;
  } else {
    surface_id = kKatakanaSurface;
  }
  // Records without parts are deferred too. Compounds are not, since their piece lengths are
  // checked against the real surface below.
  const bool deferred = ok && n <= 1 && DeferredSurfaces::active();
  if (deferred) {
    // The id is checked now so that a bad one ends the reading at the same record as an immediate
    // restore would.
    ok = surface_id >= kReadingSurface || surface_id < surfaces_.num_keys();
    word->surface.clear();
  } else if (ok) {
    ok = RestoreSurface(surface_id, reading, &word->surface);
  }
  // The part pieces must lie inside the reading and the surface.
  size_t reading_sum = 0, surface_sum = 0;
  for (unsigned i = 0; ok && i + 1 < n; ++i) {
    reading_sum += reading_lengths[i];
    surface_sum += surface_lengths[i];
  }
  // With at most one part both sums are 0, so an empty deferred surface passes.
  if (!ok || reading_sum > reading.size() || surface_sum > word->surface.size()) {
    cursor->remaining = 0;
    return false;
  }

  word->reading = reading;
  // This is a plain pointer, so the DictFile must outlive the word's unresolved surface. Null is
  // written otherwise because a reused word could hold an old source.
  word->surfaceSource = deferred ? this : nullptr;
  word->surfaceId = surface_id;
  word->predictive = flags & kPredictiveFlag;
  word->recordClass = static_cast<uint8_t>((flags & kClassMask) >> kClassShift);
  word->cost = cost;
  word->partCount = static_cast<uint16_t>(n);
  word->partIds.assign(ids, ids + n);
  word->partReadingLengths.clear();
  word->partSurfaceLengths.clear();
  if (n > 1) {
    word->partReadingLengths.assign(reading_lengths, reading_lengths + n - 1);
    word->partSurfaceLengths.assign(surface_lengths, surface_lengths + n - 1);
  }
  if (n == 0) {
    word->lid = word->rid = 0;
    // A cost of 3000 becomes 12288000; even 65535 << 12 fits in 32 bits.
    word->termProperty = static_cast<uint32_t>(cost) << 12;
  } else {
    word->lid = ids[0];
    word->rid = ids[n - 1];
    word->termProperty = 0x1000;
  }
  // The cursor moves only after the whole record has been accepted.
  Skip(cursor, length);
  return true;
}

bool DictFile::RestoreSurface(uint32_t id, const std::string& reading,
                              std::string* surface) const {
  // The markers are tested before the trie is asked, as they are not trie ids.
  if (id == kReadingSurface) {
    surface->assign(reading);
    return true;
  }
  if (id == kKatakanaSurface) {
    *surface = DictionaryUtility::HiraToKata(reading);
    return true;
  }
  return surfaces_.restore(id, surface);
}

bool DictFile::Accepts(uint8_t flags, RecordFilter filter) {
  switch (filter) {
    case kPartRecords:
      return (flags & dictformat::kPartKindMask) != dictformat::kPartsNone;
    case kNoPartRecords:
      return (flags & dictformat::kPartKindMask) == dictformat::kPartsNone;
    case kAllRecords:
      return true;
    case kPredictiveRecords:
      return (flags & dictformat::kPredictiveFlag) != 0;
  }
  return false;
}

void DictFile::AppendWords(uint32_t id, const std::string& reading, RecordFilter filter,
                           unsigned limit, std::vector<Word*>* out) const {
  Cursor cursor;
  if (limit == 0 || !Records(id, &cursor)) return;
  WordAllocatorInterface* allocator = WordAllocatorFactory::GetWordAllocator();
  if (allocator == nullptr) return;
  unsigned added = 0;
  uint8_t flags;
  size_t length;
  while (added < limit && Peek(&cursor, &flags, &length)) {
    if (!Accepts(flags, filter)) {
      // Rejected records are passed by length alone, without taking a pooled word or counting
      // toward limit.
      Skip(&cursor, length);
      continue;
    }
    Word* word = allocator->NewWord();
    if (word == nullptr) return;
    if (!DecodePeeked(&cursor, flags, length, reading, word)) {
      // The unused word goes back to the pool; words already appended to out stay there.
      allocator->Recycle(word);
      return;
    }
    out->push_back(word);
    ++added;
  }
}

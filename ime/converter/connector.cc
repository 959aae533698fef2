#include "ime/converter/connector.h"

#include <cmph.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "ime/base/region_seal.h"

namespace {

constexpr uint32_t kEmptyCacheKey = 0xffffffffu;

uint16_t LoadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t LoadU32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t LoadU64(const unsigned char* p) { return LoadU32(p) | uint64_t{LoadU32(p + 4)} << 32; }

// Walks the tables of a mapping, refusing any read past its end.
class Reader {
 public:
  Reader(const unsigned char* begin, size_t size) : begin_(begin), size_(size) {}

  // The next `size` bytes, or null when the file is shorter.
  const unsigned char* Take(uint64_t size) {
    if (size > size_ - pos_) return nullptr;
    const unsigned char* p = begin_ + pos_;
    pos_ += static_cast<size_t>(size);
    return p;
  }

  bool U32(uint32_t* v) {
    const unsigned char* p = Take(4);
    if (p == nullptr) return false;
    *v = LoadU32(p);
    return true;
  }

 private:
  const unsigned char* begin_;
  size_t size_;
  size_t pos_ = 0;
};

// True when a sealed hash region holds a packed hash whose search stays
// inside it for every key: a BDZ function over the Jenkins hash, laid out as
//   algorithm, hash kind, seed, r, rank table size t (u32 each),
//   t rank entries (u32), b (u8), g (3r 2-bit values, 4 to a byte),
// with every vertex (below 3r) shifted by b landing inside the rank table,
// then zero padding to 8 bytes and the seal.
bool HashRegionIsSound(const unsigned char* region, size_t size) {
  if (!regionseal::Check(region, size, kMatrixHashSealMagic)) return false;
  const size_t contents = size - regionseal::kSealSize;
  constexpr size_t kFixed = 5 * 4;
  if (contents < kFixed) return false;
  const uint32_t algorithm = LoadU32(region);
  const uint32_t kind = LoadU32(region + 4);
  const uint64_t r = LoadU32(region + 12);
  const uint64_t ranks = LoadU32(region + 16);
  if (algorithm != CMPH_BDZ || kind != CMPH_HASH_JENKINS || r == 0 || ranks == 0) return false;
  const uint64_t b_at = kFixed + 4 * ranks;
  if (b_at >= contents) return false;
  const unsigned b = region[b_at];
  const uint64_t vertices = 3 * r;
  if (vertices > UINT32_MAX || b >= 32 || ((vertices - 1) >> b) >= ranks) return false;
  const uint64_t packed = b_at + 1 + (vertices + 3) / 4;
  if ((packed + 7) / 8 * 8 != contents) return false;
  for (uint64_t i = packed; i < contents; ++i) {
    if (region[i] != 0) return false;
  }
  return true;
}

}  // namespace

CompressedConnector::CompressedConnector() { InitializeCache(); }

CompressedConnector::~CompressedConnector() { Unload(); }

void CompressedConnector::Load(const char* path) {
  if (loaded_) return;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return;
  unsigned char head[kMatrixHeaderSize];
  size_t got = std::fread(head, 1, sizeof(head), f);
  std::fclose(f);
  std::fprintf(stderr, "[dict] Dic filename: %s\n", path);
  if (got != sizeof(head)) {
    std::fprintf(stderr, "[Error] Dict file damaged: %s\n", path);
    return;
  }
  if (LoadU32(head) != kMatrixMagic) {
    std::fprintf(stderr, "[Error] Dict version match failed!\n");
    return;
  }
  magic_ = LoadU32(head);
  build_time_ = static_cast<uint32_t>(LoadU64(head + 4));
  file_.reset(new MMFile(path, path));
  if (!ReadTables()) {
    std::fprintf(stderr, "[Error] Dict file damaged: %s\n", path);
    Unload();
    return;
  }
  InitializeCache();
  loaded_ = true;
}

bool CompressedConnector::ReadTables() {
  Reader in(reinterpret_cast<const unsigned char*>(file_->begin()), file_->size());
  const unsigned char* head = in.Take(kMatrixHeaderSize);
  if (head == nullptr) return false;
  std::fprintf(stderr, "[dict] Magic number: 0x%08x\n", LoadU32(head));
  time_t stamp = static_cast<time_t>(LoadU64(head + 4));
  const char* when = std::ctime(&stamp);
  std::fprintf(stderr, "[dict] Build time: %s", when != nullptr ? when : "(unknown)\n");

  uint32_t n;
  if (!in.U32(&n)) return false;
  std::fprintf(stderr, "[dict] Defalt_size :%u\n", n);
  const unsigned char* defaults = in.Take(uint64_t{n} * 2);
  if (defaults == nullptr) return false;

  uint32_t b;
  if (!in.U32(&b)) return false;
  std::fprintf(stderr, "[dict] bitmap_size: %u\n", b);
  // Every pair (l, r) with l, r < N needs its bit.
  if (uint64_t{b} * 32 < uint64_t{n} * n) return false;
  const unsigned char* bitmap = in.Take(uint64_t{b} * 4);
  if (bitmap == nullptr) return false;

  uint32_t m;
  if (!in.U32(&m)) return false;
  std::fprintf(stderr, "[dict] mph size: %u\n", m);
  const unsigned char* hash = in.Take(m);
  if (hash == nullptr || (m > 0 && !HashRegionIsSound(hash, m))) return false;

  uint32_t u;
  if (!in.U32(&u)) return false;
  std::fprintf(stderr, "[dict] undefault_size: %u\n", u);
  const unsigned char* costs = in.Take(uint64_t{u} * 2);
  if (costs == nullptr) return false;

  num_ids_ = n;
  bitmap_size_ = b;
  hash_size_ = m;
  explicit_count_ = u;
  default_costs_ = defaults;
  bitmap_ = bitmap;
  explicit_costs_ = costs;
  hash_ = nullptr;
  if (m > 0) {
    // The hash reads itself in 32-bit words: give it an aligned copy when
    // it does not start on a word boundary in the file.
    if (reinterpret_cast<uintptr_t>(hash) % alignof(uint32_t) == 0) {
      hash_ = const_cast<unsigned char*>(hash);
    } else {
      aligned_hash_.assign((m + 3) / 4, 0);
      std::memcpy(aligned_hash_.data(), hash, m);
      hash_ = aligned_hash_.data();
    }
  }
  return true;
}

void CompressedConnector::Unload() {
  file_.reset();
  aligned_hash_.clear();
  aligned_hash_.shrink_to_fit();
  loaded_ = false;
  num_ids_ = bitmap_size_ = hash_size_ = explicit_count_ = 0;
  default_costs_ = bitmap_ = explicit_costs_ = nullptr;
  hash_ = nullptr;
}

uint16_t CompressedConnector::GetConnectionCost(unsigned short l, unsigned short r) const {
  if (!loaded_ || l >= num_ids_ || r >= num_ids_) return kUnknownConnectionCost;
  const uint64_t i = uint64_t{l} * num_ids_ + r;
  if (((LoadU32(bitmap_ + 4 * (i / 32)) >> (i % 32)) & 1) == 0) {
    return LoadU16(default_costs_ + 2 * size_t{l});
  }
  const uint32_t key = static_cast<uint32_t>(i);
  const size_t slot = i % kCacheSize;
  // i can equal the empty marker only for the last pair of 65536 ids.
  if (cache_keys_[slot] == key && key != kEmptyCacheKey) return cache_costs_[slot];
  if (hash_ == nullptr) return kUnknownConnectionCost;
  const char pair[4] = {static_cast<char>(l & 0xff), static_cast<char>(l >> 8),
                        static_cast<char>(r & 0xff), static_cast<char>(r >> 8)};
  const uint32_t h = cmph_search_packed(hash_, pair, 4);
  if (h >= explicit_count_) return kUnknownConnectionCost;
  const uint16_t cost = LoadU16(explicit_costs_ + 2 * size_t{h});
  cache_keys_[slot] = key;
  cache_costs_[slot] = cost;
  return cost;
}

void CompressedConnector::PrefetchData() const {
  if (file_) file_->Prefetch();
}

void CompressedConnector::InitializeCache() {
  for (int i = 0; i < kCacheSize; ++i) {
    cache_keys_[i] = kEmptyCacheKey;
    cache_costs_[i] = 0;
  }
}

ConnectorHolder::ConnectorHolder() : impl_(new CompressedConnector) {}

ConnectorHolder::~ConnectorHolder() { delete impl_; }

void ConnectorHolder::Load(const char* path) { impl_->Load(path); }

uint16_t ConnectorHolder::GetConnectionCost(unsigned short l, unsigned short r) const {
  return impl_->GetConnectionCost(l, r);
}

void ConnectorHolder::PrefetchData() const { impl_->PrefetchData(); }

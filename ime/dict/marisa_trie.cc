#include "ime/dict/marisa_trie.h"

#include <cstring>
#include <exception>
#include <functional>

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

uint64_t MarisaTrie::SealHash(const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    h = (h ^ LoadU64(p + i)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  for (size_t k = size; k > i; --k) tail = (tail << 8) | p[k - 1];
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}

std::string MarisaTrie::Seal(const std::string& image) {
  std::string region = image;
  region.resize((region.size() + 7) / 8 * 8, '\0');
  const uint64_t hash = SealHash(region.data(), region.size());
  for (int i = 0; i < 4; ++i) region.push_back(static_cast<char>(kSealMagic >> (8 * i)));
  for (int i = 0; i < 8; ++i) region.push_back(static_cast<char>(hash >> (8 * i)));
  return region;
}

bool MarisaTrie::map(const void* region, size_t size) {
  clear();
  if (region == nullptr || size < kSealSize) return false;
  const unsigned char* p = static_cast<const unsigned char*>(region);
  const size_t image_size = size - kSealSize;
  if (LoadU32(p + image_size) != kSealMagic ||
      LoadU64(p + image_size + 4) != SealHash(p, image_size)) {
    return false;
  }
  const void* image = region;
  if (reinterpret_cast<uintptr_t>(region) % 8 != 0) {
    copy_.assign((image_size + 7) / 8, 0);
    std::memcpy(copy_.data(), region, image_size);
    image = copy_.data();
  }
  try {
    trie_.map(image, image_size);
    mapped_ = true;
    return true;
  } catch (const std::exception&) {
    clear();
    return false;
  }
}

size_t MarisaTrie::CacheSlot(const std::string& key) {
  return std::hash<std::string>()(key) % kCacheSlots;
}

bool MarisaTrie::lookup(const std::string& key, uint32_t* id) const {
  if (!mapped_) return false;
  CachedLookup* cached = nullptr;
  if (key.size() <= kMaxCachedKey) {
    if (!lookup_cache_) lookup_cache_.reset(new CachedLookup[kCacheSlots]);
    cached = &lookup_cache_[CacheSlot(key)];
    if (cached->valid && cached->key == key) {
      if (cached->found) *id = cached->id;
      return cached->found;
    }
  }
  try {
    marisa::Agent& agent = agent_;
    agent.set_query(key.data(), key.size());
    const bool found = trie_.lookup(agent);
    if (found) *id = static_cast<uint32_t>(agent.key().id());
    if (cached != nullptr) {
      cached->key = key;
      cached->found = found;
      cached->id = found ? *id : 0;
      cached->valid = true;
    }
    return found;
  } catch (const std::exception&) {
    return false;
  }
}

bool MarisaTrie::restore(uint32_t id, std::string* key) const {
  if (!mapped_ || id >= trie_.num_keys()) return false;
  if (!restore_cache_) restore_cache_.reset(new CachedKey[kCacheSlots]);
  CachedKey& cached = restore_cache_[id % kCacheSlots];
  if (cached.valid && cached.id == id) {
    key->assign(cached.key);
    return true;
  }
  try {
    marisa::Agent& agent = agent_;
    agent.set_query(static_cast<size_t>(id));
    trie_.reverse_lookup(agent);
    key->assign(agent.key().ptr(), agent.key().length());
    if (key->size() <= kMaxCachedKey) {
      cached.id = id;
      cached.key.assign(*key);
      cached.valid = true;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void MarisaTrie::find(const std::string& key, std::vector<Prefix>* out, size_t limit) const {
  out->clear();
  if (!mapped_) return;
  CachedFind* cached = nullptr;
  if (key.size() <= kMaxCachedKey && limit == kMaxPrefixes) {
    if (!find_cache_) find_cache_.reset(new CachedFind[kCacheSlots]);
    cached = &find_cache_[CacheSlot(key)];
    if (cached->valid && cached->key == key) {
      out->assign(cached->prefixes.begin(), cached->prefixes.end());
      return;
    }
  }
  try {
    marisa::Agent& agent = agent_;
    agent.set_query(key.data(), key.size());
    while (out->size() < limit && trie_.common_prefix_search(agent)) {
      out->push_back({static_cast<uint32_t>(agent.key().id()), agent.key().length()});
    }
    if (cached != nullptr) {
      cached->key = key;
      cached->prefixes.assign(out->begin(), out->end());
      cached->valid = true;
    }
  } catch (const std::exception&) {
    out->clear();
  }
}

void MarisaTrie::predict(const std::string& key, std::vector<Completion>* out,
                         size_t limit) const {
  out->clear();
  if (!mapped_) return;
  try {
    marisa::Agent& agent = agent_;
    agent.set_query(key.data(), key.size());
    while (out->size() < limit && trie_.predictive_search(agent)) {
      out->push_back({static_cast<uint32_t>(agent.key().id()),
                      std::string(agent.key().ptr(), agent.key().length())});
    }
  } catch (const std::exception&) {
    out->clear();
  }
}

void MarisaTrie::clear() {
  lookup_cache_.reset();
  find_cache_.reset();
  restore_cache_.reset();
  trie_.clear();
  mapped_ = false;
  copy_.clear();
  copy_.shrink_to_fit();
}

size_t MarisaTrie::num_keys() const { return mapped_ ? trie_.num_keys() : 0; }

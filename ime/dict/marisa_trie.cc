/*
 * Puts a marisa-trie image behind a few searches that report failure by their result instead of by
 * exceptions. map has the region split and, when asked, proved, then hands the image to the
 * library; until that succeeds mapped_ stays false and the searches find nothing. The searches
 * share one agent, and lookup, find and restore first try small direct-mapped caches. Those caches
 * hold answers of the current image only, so clear, which map runs first, drops them with the
 * trie.
 */
#include "ime/dict/marisa_trie.h"

#include <cstring>
#include <exception>
#include <functional>

#include "ime/dict/trie_region.h"

bool MarisaTrie::map(const void* region, size_t size, Proof proof) {
  clear();
  trieregion::Parts parts;
  if (!trieregion::Split(region, size, &parts)) return false;
  if (proof == kKeysRequired && !(parts.keyed && trieregion::Prove(parts))) return false;
  const void* image = parts.image;
  const size_t image_size = parts.image_size;
  if (reinterpret_cast<uintptr_t>(image) % 8 != 0) {
    // Whole words give the alignment: 13 bytes of image take (13 + 7) / 8 = 2 words, the last 3
    // bytes zero.
    copy_.assign((image_size + 7) / 8, 0);
    std::memcpy(copy_.data(), image, image_size);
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
    // Different keys can share a slot and replace each other, so a hit needs the whole key to
    // match.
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
      // On a miss *id is left as the caller had it, perhaps unset, so 0 is stored.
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
  // Ids 5 and 69 both fall in slot 5; the valid flag keeps an unused slot from passing for id 0.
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
  // An entry does not record its limit, so only searches with the default limit are kept.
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
    // Each call moves the agent on to the next longer prefix.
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
  // The trie may point into copy_, so it is dropped before the buffer is freed.
  trie_.clear();
  mapped_ = false;
  copy_.clear();
  copy_.shrink_to_fit();
}

// The library throws when an unbuilt trie is asked for its size.
size_t MarisaTrie::num_keys() const { return mapped_ ? trie_.num_keys() : 0; }

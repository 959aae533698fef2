// The dictionaries' tries: marisa-trie 0.2 images behind the small call set
// the dictionaries use (map, lookup, restore, find, predict, clear). Every
// call catches the library's exceptions; a trie that failed to map is empty
// and finds nothing.
//
// In a dictionary file a trie region is sealed, and may carry its keys
// (ime/dict/trie_region.h). The library does not check an image's contents,
// and a damaged or made-up image can make its searches read outside it: a
// region whose seal does not match is refused, and where keys are required
// the region is used only when the trie built from them is its image.
#ifndef IME_DICT_MARISA_TRIE_H_
#define IME_DICT_MARISA_TRIE_H_

#include <marisa/agent.h>
#include <marisa/trie.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MarisaTrie {
 public:
  // What a region must show to be mapped.
  enum Proof {
    kSealIsEnough,  // a trusted file: the seal is checked, keys are not needed
    kKeysRequired,  // only an image that carries its keys, proved against them
  };
  // The prefix limit of find.
  static constexpr size_t kMaxPrefixes = 256;

  struct Prefix {
    uint32_t id;
    size_t length;  // bytes of the key
  };
  struct Completion {
    uint32_t id;
    std::string key;
  };

  MarisaTrie() = default;

  // Maps the trie over a region, which must outlive it. An image that is
  // not 8-byte aligned is copied into an aligned buffer first. False, with
  // the trie empty, when the seal is missing or wrong, the region does not
  // show what proof asks, its keys do not rebuild its image, or the library
  // refuses the image.
  bool map(const void* region, size_t size, Proof proof = kSealIsEnough);

  // Key to id.
  bool lookup(const std::string& key, uint32_t* id) const;
  // Id to key; false for an id not below num_keys().
  bool restore(uint32_t id, std::string* key) const;
  // The keys that are prefixes of key, shortest first, at most limit;
  // replaces *out.
  void find(const std::string& key, std::vector<Prefix>* out,
            size_t limit = kMaxPrefixes) const;
  // The keys that start with key, in trie order, at most limit; replaces
  // *out.
  void predict(const std::string& key, std::vector<Completion>* out, size_t limit) const;

  void clear();
  size_t num_keys() const;
  bool empty() const { return num_keys() == 0; }

 private:
  MarisaTrie(const MarisaTrie&) = delete;
  MarisaTrie& operator=(const MarisaTrie&) = delete;

  // The last answers of lookup, find and restore: the conversions of one
  // request look the same keys up again. Made on first use, emptied by
  // clear.
  struct CachedLookup {
    std::string key;
    uint32_t id = 0;
    bool found = false;
    bool valid = false;
  };
  struct CachedFind {
    std::string key;
    std::vector<Prefix> prefixes;
    bool valid = false;
  };
  struct CachedKey {
    uint32_t id = 0;
    std::string key;
    bool valid = false;
  };
  static constexpr size_t kCacheSlots = 64;
  static constexpr size_t kMaxCachedKey = 128;  // bytes; longer keys are not kept
  static size_t CacheSlot(const std::string& key);

  marisa::Trie trie_;
  // One agent for every search: its buffers stay allocated between calls.
  // The engine runs one request at a time, and no search runs inside
  // another.
  mutable marisa::Agent agent_;
  mutable std::unique_ptr<CachedLookup[]> lookup_cache_;
  mutable std::unique_ptr<CachedFind[]> find_cache_;
  mutable std::unique_ptr<CachedKey[]> restore_cache_;
  bool mapped_ = false;
  std::vector<uint64_t> copy_;  // the image, when misaligned in the region
};

#endif  // IME_DICT_MARISA_TRIE_H_

// The dictionaries' tries: marisa-trie 0.2 images behind the small call set
// the dictionaries use (map, lookup, restore, find, predict, clear). Every
// call catches the library's exceptions; a trie that failed to map is empty
// and finds nothing.
//
// In a dictionary file a trie region is the image, zero padding to a
// multiple of 8 bytes, and a 12-byte seal: kSealMagic (u32) and SealHash of
// everything before the seal (u64), both little-endian. The library does
// not check an image's contents, and a damaged image can make its searches
// read outside it, so a region whose seal does not match is refused. A
// region is 4 bytes short of a multiple of 8, which keeps the next image of
// the file, after its 4-byte size, 8-byte aligned.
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
  static constexpr uint32_t kSealMagic = 0x5452544Bu;  // "KTRT"
  static constexpr size_t kSealSize = 12;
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

  // Maps the trie over a sealed region, which must outlive it. An image
  // that is not 8-byte aligned is copied into an aligned buffer first.
  // False, with the trie empty, when the seal is missing or wrong or the
  // library refuses the image.
  bool map(const void* region, size_t size);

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

  // The hash of a region's contents before its seal.
  static uint64_t SealHash(const void* data, size_t size);
  // A sealed region from an image (as marisa::Trie writes it).
  static std::string Seal(const std::string& image);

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

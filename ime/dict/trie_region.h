// The two forms of a trie region in a dictionary file. Both end in a seal
// (ime/base/region_seal.h) over everything before it and are 4 bytes short
// of a multiple of 8, which keeps the next image of the file, after its
// 4-byte size, 8-byte aligned.
//
//   sealed: the image, zero padding to 8 bytes, seal kSealedMagic.
//   keyed:  the image, zero padding to 8 bytes, the keys, zero padding to
//           8 bytes, the image size (u32) and the key block size (u32),
//           seal kKeyedMagic.
//
// The key block lists every key of the trie once, each as its length (LEB128)
// and its bytes. A keyed region is proved before its image is used: the trie
// built from the keys must be the stored image byte for byte, so the image is
// one the library made itself and its searches stay inside it, whoever wrote
// the file.
#ifndef IME_DICT_TRIE_REGION_H_
#define IME_DICT_TRIE_REGION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trieregion {

constexpr uint32_t kSealedMagic = 0x5452544Bu;  // "KTRT"
constexpr uint32_t kKeyedMagic = 0x4B52544Bu;   // "KTRK"

// The image of a region and, in a keyed region, its key block.
struct Parts {
  const unsigned char* image = nullptr;
  size_t image_size = 0;
  const unsigned char* keys = nullptr;
  size_t keys_size = 0;
  bool keyed = false;
};

// Checks the seal and the layout; false for anything else.
bool Split(const void* region, size_t size, Parts* parts);

// True when the trie built from the key block of a keyed region is its
// image byte for byte.
bool Prove(const Parts& parts);

// The keys of the key block of a keyed region, in their order; false when
// the region has none or its block is damaged.
bool Keys(const Parts& parts, std::vector<std::string>* keys);

// Builds a region over keys (repeats count once); ids[i] receives the id of
// keys[i]. False with *error set when the library fails.
bool Build(const std::vector<std::string>& keys, bool keyed, std::string* region,
           std::vector<uint32_t>* ids, std::string* error);

}  // namespace trieregion

#endif  // IME_DICT_TRIE_REGION_H_

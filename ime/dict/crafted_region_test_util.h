// Made-up trie regions for the tests of the loaders' proofs: a genuine
// region's image with one byte changed so that the trie library's searches
// run outside it, stored either as a sealed image (the form without keys)
// or beside the genuine keys, each with a seal that matches.
#ifndef IME_DICT_CRAFTED_REGION_TEST_UTIL_H_
#define IME_DICT_CRAFTED_REGION_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ime/base/region_seal.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/trie_region.h"

namespace crafted {

// Readings whose genuine image, with byte kBadOffset set to kBadValue,
// makes the library's prefix and predictive searches read far outside it
// (found by fuzzing the library alone).
inline std::vector<std::string> Readings() {
  return {"か", "かい", "かいしゃ", "かき", "き", "ねこ"};
}
constexpr size_t kBadOffset = 49;
constexpr char kBadValue = '\xff';
// A key whose prefix search meets the damage.
inline const char* PrefixQuery() { return "かいしゃはね"; }

inline trieregion::Parts PartsOf(const std::string& region) {
  trieregion::Parts parts;
  EXPECT_TRUE(trieregion::Split(region.data(), region.size(), &parts));
  return parts;
}

// The image of a region.
inline std::string ImageOf(const std::string& region) {
  const trieregion::Parts parts = PartsOf(region);
  return std::string(reinterpret_cast<const char*>(parts.image), parts.image_size);
}

// The image of a region, with the damage.
inline std::string BadImage(const std::string& region) {
  std::string image = ImageOf(region);
  EXPECT_GT(image.size(), kBadOffset);
  if (image.size() > kBadOffset) image[kBadOffset] = kBadValue;
  return image;
}

// image as a sealed region without keys.
inline std::string Sealed(const std::string& image) {
  return regionseal::Seal(image, trieregion::kSealedMagic);
}

// A sealed keyed region of image and a key block.
inline std::string Keyed(const std::string& image, const std::string& keys) {
  std::string contents = image;
  contents.resize((contents.size() + 7) / 8 * 8, '\0');
  contents += keys;
  contents.resize((contents.size() + 7) / 8 * 8, '\0');
  std::string trailer(8, '\0');
  dict_test::PutU32(&trailer, 0, static_cast<uint32_t>(image.size()));
  dict_test::PutU32(&trailer, 4, static_cast<uint32_t>(keys.size()));
  return regionseal::Seal(contents + trailer, trieregion::kKeyedMagic);
}

// The key block of a keyed region.
inline std::string KeysOf(const std::string& region) {
  const trieregion::Parts parts = PartsOf(region);
  return std::string(reinterpret_cast<const char*>(parts.keys), parts.keys_size);
}

// image beside the keys of a keyed region, sealed.
inline std::string KeyedWith(const std::string& region, const std::string& image) {
  return Keyed(image, KeysOf(region));
}

// The region of file whose u32 size sits at size_at.
inline std::string RegionAt(const std::string& file, size_t size_at) {
  return file.substr(size_at + 4, dict_test::GetU32(file, size_at));
}

// file with the region whose size sits at size_at replaced by region.
inline std::string Replace(const std::string& file, size_t size_at, const std::string& region) {
  const size_t old_size = RegionAt(file, size_at).size();
  std::string out = file.substr(0, size_at + 4) + region + file.substr(size_at + 4 + old_size);
  dict_test::PutU32(&out, size_at, static_cast<uint32_t>(region.size()));
  return out;
}

}  // namespace crafted

#endif  // IME_DICT_CRAFTED_REGION_TEST_UTIL_H_

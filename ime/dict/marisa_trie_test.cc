/*
 * Checks MarisaTrie against regions built by the dictionary writer and against altered ones.
 * Region makes the bytes and Buffer places them at a chosen alignment, and it has to outlive the
 * trie mapped over it. The tests go from plain searches to refused seals and keys that do not
 * match their image, then to empty, cleared and remapped tries. The last one compares repeated
 * searches, so that an answer kept from an earlier search or an earlier image would show.
 */
#include "ime/dict/marisa_trie.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ime/base/region_seal.h"
#include "ime/dict/crafted_region_test_util.h"
#include "ime/dict/trie_region.h"
#include "tools/dictc/dict_writer.h"

namespace {

// ids, when given, receives the id of each key in the order of keys; a caller that does not need
// them passes null and a local vector takes them.
std::string Region(const std::vector<std::string>& keys, std::vector<uint32_t>* ids = nullptr,
                   bool keyed = false) {
  std::string region, error;
  std::vector<uint32_t> unused;
  EXPECT_TRUE(dictc::BuildTrieRegion(keys, keyed, &region, ids ? ids : &unused, &error)) << error;
  return region;
}

// An 8-byte aligned copy of bytes, starting shift bytes into the buffer.
class Buffer {
 public:
  // The size is rounded up with one spare word, so even empty bytes get storage: 20 bytes at shift
  // 4 need 24 and get 4 words, 32 bytes.
  Buffer(const std::string& bytes, size_t shift) : words_((bytes.size() + shift + 7) / 8 + 1) {
    data_ = reinterpret_cast<char*>(words_.data()) + shift;
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  const char* data() const { return data_; }

 private:
  std::vector<uint64_t> words_;
  char* data_;
};

TEST(MarisaTrieTest, SearchesAMappedImage) {
  const std::vector<std::string> keys = {"か", "かい", "かいしゃ", "かき", "き"};
  for (bool keyed : {false, true}) {
    std::vector<uint32_t> ids;
    const std::string region = Region(keys, &ids, keyed);
    // A region that directly follows another one from an aligned start would thus begin 4 bytes
    // off, one of the shifts tried below.
    EXPECT_EQ(region.size() % 8, 4u);
    // Shift 0 lets the trie use the image in place; 4 and 1 make map copy it into its aligned
    // buffer.
    for (size_t shift : {0, 4, 1}) {
      Buffer buffer(region, shift);
      MarisaTrie trie;
      ASSERT_TRUE(trie.map(buffer.data(), region.size(),
                           keyed ? MarisaTrie::kKeysRequired : MarisaTrie::kSealIsEnough))
          << shift;
      EXPECT_EQ(trie.num_keys(), keys.size());
      for (size_t i = 0; i < keys.size(); ++i) {
        uint32_t id;
        ASSERT_TRUE(trie.lookup(keys[i], &id));
        EXPECT_EQ(id, ids[i]);
        std::string key;
        ASSERT_TRUE(trie.restore(id, &key));
        EXPECT_EQ(key, keys[i]);
      }
      uint32_t id;
      // This is the start of a longer key but not a key itself, so reaching it inside the trie
      // must not count as found.
      EXPECT_FALSE(trie.lookup("かいし", &id));
      std::string key;
      // Ids run from 0 to 4 here, so the number of keys is the first id out of range.
      EXPECT_FALSE(trie.restore(static_cast<uint32_t>(keys.size()), &key));

      std::vector<MarisaTrie::Prefix> prefixes;
      trie.find("かいしゃいん", &prefixes);
      ASSERT_EQ(prefixes.size(), 3u);
      // Each kana takes 3 bytes in UTF-8, so the keys of one, two and four kana end at 3, 6 and
      // 12.
      EXPECT_EQ(prefixes[0].length, 3u);
      EXPECT_EQ(prefixes[1].length, 6u);
      EXPECT_EQ(prefixes[2].length, 12u);
      EXPECT_EQ(prefixes[2].id, ids[2]);
      trie.find("かいしゃいん", &prefixes, 2);
      EXPECT_EQ(prefixes.size(), 2u);

      std::vector<MarisaTrie::Completion> completions;
      trie.predict("か", &completions, 10);
      // The key itself counts among its completions; only the last of the five keys starts
      // otherwise.
      EXPECT_EQ(completions.size(), 4u);
      trie.predict("か", &completions, 2);
      EXPECT_EQ(completions.size(), 2u);
      // Every key starts with the empty string, so this lists the whole trie.
      trie.predict("", &completions, 100);
      EXPECT_EQ(completions.size(), keys.size());
      trie.predict("く", &completions, 100);
      EXPECT_TRUE(completions.empty());
    }
  }
}

TEST(MarisaTrieTest, RefusesRegionsWithoutAValidSeal) {
  const std::string region = Region({"あ", "い"});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", region.substr(0, region.size() - 1)},
      {"seal only", region.substr(region.size() - regionseal::kSealSize)},
      {"too short", region.substr(0, 5)},
      {"image byte flipped", region},
      {"seal hash flipped", region},
      {"seal magic flipped", region},
      {"no seal", region.substr(0, region.size() - regionseal::kSealSize)},
  };
  // These indexes follow the order of the table: entries 3 to 5 start as whole copies and get one
  // flipped bit each. The seal is the tail of the region, its magic first and its hash last.
  cases[3].bytes[region.size() / 2] ^= 0x10;
  cases[4].bytes[region.size() - 1] ^= 0x01;
  cases[5].bytes[region.size() - regionseal::kSealSize] ^= 0x01;
  for (const Case& c : cases) {
    Buffer buffer(c.bytes, 0);
    MarisaTrie trie;
    EXPECT_FALSE(trie.map(buffer.data(), c.bytes.size())) << c.what;
    EXPECT_TRUE(trie.empty()) << c.what;
    uint32_t id;
    EXPECT_FALSE(trie.lookup("あ", &id)) << c.what;
  }
  MarisaTrie trie;
  // A null region is refused even though the size given with it is not zero.
  EXPECT_FALSE(trie.map(nullptr, 100));
}

// Where keys are required, a region is mapped only when the trie built from
// its keys is its image; every case below has a matching seal, which is all
// a trusted file needs.
TEST(MarisaTrieTest, KeyedRegionIsMappedOnlyWhenItsKeysRebuildItsImage) {
  const std::vector<std::string> keys = {"か", "かい", "かいしゃ", "き"};
  const std::string keyed = Region(keys, nullptr, true);
  // The image and the key block are taken apart so that either can be changed alone and joined
  // again under a matching seal.
  const std::string image = crafted::ImageOf(keyed);
  const std::string block = crafted::KeysOf(keyed);
  const std::string other =
      crafted::ImageOf(Region({"か", "かい", "かいしゃ", "く"}, nullptr, true));
  std::string changed_key = block;
  changed_key[block.size() - 1] ^= 0x01;
  std::string runaway = block;
  runaway[0] = '\x7f';  // the first length passes the block's end
  // Padding after the image, or else after the keys, that is not zero.
  std::string padded = crafted::Keyed(image, block);
  // The keys start at the next multiple of 8 after the image: an image of 1001 bytes would put
  // them at 1008.
  const size_t image_end = (image.size() + 7) / 8 * 8;
  // With both parts already a multiple of 8 long there would be no padding byte to change.
  ASSERT_TRUE(image.size() % 8 != 0 || block.size() % 8 != 0);
  padded[image.size() % 8 != 0 ? image.size() : image_end + block.size()] = 1;
  // Sealing again leaves the padding as the only reason to refuse the region.
  regionseal::Reseal(&padded[0], padded.size());
  std::string long_image = keyed;
  // The image size is stored 8 bytes before the seal.
  dict_test::PutU32(&long_image, long_image.size() - regionseal::kSealSize - 8,
                    static_cast<uint32_t>(image.size() + 64));
  regionseal::Reseal(&long_image[0], long_image.size());
  // The two flags are the results expected from map under each proof. Cutting 4 bytes off the
  // block removes a length byte and a key of one kana; the added key is likewise the length 3 and
  // its 3 bytes.
  const struct {
    const char* what;
    std::string region;
    bool sealed_is_enough;
    bool keys_required;
  } kCases[] = {
      {"keyed", keyed, true, true},
      {"sealed", Region(keys), true, false},
      {"a key changed", crafted::Keyed(image, changed_key), true, false},
      {"a key left out", crafted::Keyed(image, block.substr(0, block.size() - 4)), true, false},
      {"a key added", crafted::Keyed(image, block + "\x03" + "\xe3\x81\x8f"), true, false},
      {"the image of other keys", crafted::Keyed(other, block), true, false},
      {"a key past the block", crafted::Keyed(image, runaway), true, false},
      {"no keys for the image", crafted::Keyed(image, ""), true, false},
      {"padding that is not zero", padded, false, false},
      {"an image size past the region", long_image, false, false},
      {"keys of an empty trie", Region({}, nullptr, true), true, true},
  };
  for (const auto& c : kCases) {
    Buffer buffer(c.region, 0);
    MarisaTrie trie;
    EXPECT_EQ(trie.map(buffer.data(), c.region.size(), MarisaTrie::kSealIsEnough),
              c.sealed_is_enough)
        << c.what;
    // The same trie is mapped again, so a refusal here must also undo the mapping that the weaker
    // proof may just have allowed.
    EXPECT_EQ(trie.map(buffer.data(), c.region.size(), MarisaTrie::kKeysRequired), c.keys_required)
        << c.what;
    if (!c.keys_required) {
      EXPECT_TRUE(trie.empty()) << c.what;
    }
  }
}

TEST(MarisaTrieTest, SealedGarbageIsRefusedByTheLibrary) {
  // The seal is made over these bytes and matches, so the refusal has to come from the library's
  // exception, which map turns into false.
  std::string garbage(64, 'x');
  const std::string region = regionseal::Seal(garbage, trieregion::kSealedMagic);
  Buffer buffer(region, 0);
  MarisaTrie trie;
  EXPECT_FALSE(trie.map(buffer.data(), region.size()));
  EXPECT_TRUE(trie.empty());
}

TEST(MarisaTrieTest, UnmappedAndClearedTriesFindNothing) {
  MarisaTrie trie;
  uint32_t id;
  std::string key;
  // Both vectors start with an entry, so finding them empty later shows that the searches replace
  // their output even when nothing is mapped.
  std::vector<MarisaTrie::Prefix> prefixes{{1, 1}};
  std::vector<MarisaTrie::Completion> completions{{1, "x"}};
  EXPECT_FALSE(trie.lookup("a", &id));
  EXPECT_FALSE(trie.restore(0, &key));
  trie.find("a", &prefixes);
  trie.predict("", &completions, 10);
  EXPECT_TRUE(prefixes.empty());
  EXPECT_TRUE(completions.empty());

  const std::string region = Region({"a"});
  Buffer buffer(region, 0);
  ASSERT_TRUE(trie.map(buffer.data(), region.size()));
  // This leaves an answer in the lookup cache, which must be gone after clear or the next lookup
  // would still succeed.
  EXPECT_TRUE(trie.lookup("a", &id));
  trie.clear();
  EXPECT_FALSE(trie.lookup("a", &id));
  EXPECT_EQ(trie.num_keys(), 0u);
}

TEST(MarisaTrieTest, EmptyKeySetMapsToAnEmptyTrie) {
  const std::string region = Region({});
  Buffer buffer(region, 0);
  MarisaTrie trie;
  // Success and emptiness go together here: empty counts keys and does not tell whether a region
  // was mapped.
  ASSERT_TRUE(trie.map(buffer.data(), region.size()));
  EXPECT_TRUE(trie.empty());
  std::vector<MarisaTrie::Completion> completions;
  trie.predict("", &completions, 10);
  EXPECT_TRUE(completions.empty());
}

}  // namespace

namespace {

// Repeated and interleaved searches (answered from the trie's recent
// answers) agree with the first ones, and a trie mapped over another image
// answers from that image only.
TEST(MarisaTrieTest, RepeatedSearchesAnswerAsTheFirstOnes) {
  const std::vector<std::string> first_keys = {"か", "かい", "かいしゃ", "き", "きかい"};
  const std::vector<std::string> second_keys = {"か", "かき", "く"};
  std::vector<uint32_t> first_ids;
  std::vector<uint32_t> second_ids;
  const std::string first = Region(first_keys, &first_ids);
  const std::string second = Region(second_keys, &second_ids);
  Buffer first_buffer(first, 0);
  Buffer second_buffer(second, 0);
  MarisaTrie trie;
  ASSERT_TRUE(trie.map(first_buffer.data(), first.size()));

  // More queries than the trie keeps answers for, twice over.
  std::vector<std::string> queries;
  // Joining each key with each key gives 25 queries, and since the first half is itself a key,
  // find has at least one prefix to report for each.
  for (const std::string& a : first_keys) {
    for (const std::string& b : first_keys) queries.push_back(a + b);
  }
  // At 200 bytes it passes the 128-byte bound, so lookup and find search the trie for it both
  // times.
  queries.push_back(std::string(200, 'x'));  // a key too long to keep
  // Writes the answers to each query as one line, so that two rounds can be compared as lists of
  // strings. The restore calls between the searches use the same agent, which works because find
  // has already copied its results out.
  auto answers = [&trie, &queries]() {
    std::vector<std::string> out;
    for (const std::string& q : queries) {
      std::vector<MarisaTrie::Prefix> prefixes;
      trie.find(q, &prefixes);
      std::string line = q + ":";
      for (const MarisaTrie::Prefix& p : prefixes) {
        std::string key;
        EXPECT_TRUE(trie.restore(p.id, &key));
        line += " " + std::to_string(p.id) + "/" + std::to_string(p.length) + "=" + key;
      }
      uint32_t id = 0;
      line += trie.lookup(q, &id) ? " found " + std::to_string(id) : " none";
      // If this one-entry answer replaced the kept full one, the next round would list a single
      // prefix for queries that have two or more.
      trie.find(q, &prefixes, 1);  // a limited search is its own answer
      line += " first " + std::to_string(prefixes.size());
      out.push_back(line);
    }
    return out;
  };
  const std::vector<std::string> once = answers();
  EXPECT_EQ(answers(), once);
  EXPECT_NE(once[0].find("か"), std::string::npos);

  // No clear comes before this; map itself has to drop the answers of the first image.
  ASSERT_TRUE(trie.map(second_buffer.data(), second.size()));
  for (size_t i = 0; i < second_keys.size(); ++i) {
    uint32_t id = 0;
    ASSERT_TRUE(trie.lookup(second_keys[i], &id));
    EXPECT_EQ(id, second_ids[i]);
    std::string key;
    ASSERT_TRUE(trie.restore(id, &key));
    EXPECT_EQ(key, second_keys[i]);
  }
  uint32_t id = 0;
  EXPECT_FALSE(trie.lookup("かいしゃ", &id));
  std::vector<MarisaTrie::Prefix> prefixes;
  trie.find("かいしゃ", &prefixes);
  ASSERT_EQ(prefixes.size(), 1u);  // "か" only
  EXPECT_EQ(prefixes[0].length, 3u);
  trie.clear();
  trie.find("か", &prefixes);
  EXPECT_TRUE(prefixes.empty());
  // The loop above found this key and so left it in the cache; clear has to forget it.
  EXPECT_FALSE(trie.lookup("か", &id));
}

}  // namespace

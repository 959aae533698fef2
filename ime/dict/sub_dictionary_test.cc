/*
 * Tests the trie-kind sub-dictionary from opening a file to the words each lookup returns. Most
 * tests describe entries with E and Source, have the compiler's writer turn them into an image,
 * put that into a temporary directory and open it through GetSubDictionary. The damage tests patch
 * or cut the image at offsets taken from the writer's layout before opening it. Costs, properties
 * and ids are compared as literal values, so a change to a cost rule or to the part of speech
 * mapping shows up here.
 */
#include "ime/dict/sub_dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/dict/crafted_region_test_util.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/pos_mapper.h"
#include "ime/dict/sub_dictionary_test_util.h"
#include "ime/dict/trie_region.h"

namespace {

using subdict_test::Describe;
using subdict_test::E;
using subdict_test::Source;
using testing::ElementsAre;
using testing::IsEmpty;

// Legacy ids without a pair map to 464. The second group holds direct neighbours of listed ids,
// such as 828 and 830 around 829, so a lookup that settles for the nearest entry would fail.
TEST(POSMapperTest, MapsTheKnownLegacyIdsAndDefaultsTheRest) {
  const struct {
    unsigned short legacy;
    unsigned short id;
  } kPairs[] = {
      {829, 146},  {863, 166},  {975, 246},  {1067, 269}, {1083, 277}, {1116, 284},
      {1142, 292}, {1152, 300}, {1172, 308}, {1230, 316}, {1399, 336}, {1583, 390},
      {1716, 411}, {1730, 413}, {1731, 414}, {1734, 416}, {1759, 420}, {1911, 457},
      {1912, 458}, {1913, 461}, {1914, 462}, {1915, 463}, {1923, 469}, {1933, 474},
      {1939, 478}, {1941, 480}, {1944, 482}, {1953, 486}, {1954, 487}, {2096, 544},
      {2209, 579}, {2543, 773},
      // Without a pair.
      {1916, 464}, {100, 464}, {0, 464}, {828, 464}, {830, 464}, {2544, 464}, {65535, 464},
  };
  for (const auto& p : kPairs) {
    EXPECT_EQ(POSMapper::GetIdFromLegacy(p.legacy), p.id) << p.legacy;
  }
}

// Gives each test its own directory and the kana tables that dict_test::EnsureKana sets up. The
// tests do not delete the words they look up; Word::ResetMemory runs after each one, so no word
// may be used past the end of its test.
class SubDictionaryTest : public testing::Test {
 protected:
  void SetUp() override { dict_test::EnsureKana(); }
  void TearDown() override { Word::ResetMemory(); }

  std::unique_ptr<SubDictionary> Load(const dictc::SubDictSource& source,
                                      dictc::SubDictLayout* layout = nullptr) {
    // The counter gives each image its own file name, so a test can load several without
    // overwriting one that is still mapped.
    const std::string path = subdict_test::Put(dir_, "sub" + std::to_string(++files_) + ".dic",
                                               subdict_test::TrieImage(source, layout));
    std::unique_ptr<SubDictionary> dict(SubDictionary::GetSubDictionary(path.c_str()));
    EXPECT_NE(dict, nullptr);
    return dict;
  }
  // Unlike Load, this expects nothing of the result, because the damage tests call it with images
  // that must be refused and check for null themselves.
  std::unique_ptr<SubDictionary> LoadBytes(const std::string& bytes) {
    const std::string path =
        subdict_test::Put(dir_, "raw" + std::to_string(++files_) + ".dic", bytes);
    return std::unique_ptr<SubDictionary>(SubDictionary::GetSubDictionary(path.c_str()));
  }

  dict_test::TempDir dir_;
  int files_ = 0;
};

// The shared sample is chosen so that one set of entries covers several rules: two surfaces under
// one reading, readings that are prefixes of others, a skipped class (0x0E000), a legacy id
// without a pair (1916), and frequencies of 0 and above 16 bits.
const dictc::SubDictSource& Stations() {
  static const dictc::SubDictSource s = Source(
      9, "駅名",
      {E("とうきょう", "東京", 829, 0x01000, 70000),  // exact cost: low 16 bits, 4464
       E("とう", "塔", 863, 0x0E000, 2000000),
       E("とうきょう", "東亰", 1916, 0x0A000, 0),
       E("とうか", "灯火", 1911, 0x02000, 10000),
       E("と", "都", 1911, 0x02000, 7)});
  return s;
}

TEST_F(SubDictionaryTest, HeaderFieldsAndDescription) {
  dictc::SubDictSource s = Stations();
  s.has_entry_count = true;
  // The sample has five entries, so 1234 can only come from the stored count and not from counting
  // records.
  s.entry_count = 1234;
  auto dict = Load(s);
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->magic(), 0x9E8F910Cu);
  EXPECT_EQ(dict->build_time(), 1700000000u);
  EXPECT_EQ(dict->id(), 9);
  EXPECT_STREQ(dict->name(), "駅名");
  EXPECT_EQ(dict->entry_count(), 1234u);
}

TEST_F(SubDictionaryTest, ExactLookupKeepsFileOrderAndEveryClass) {
  auto dict = Load(Stations());
  std::vector<Word*> out;
  dict->LookupExact("とうきょう", out, 10);
  // The property is the detail class plus the mapped part of speech: legacy 829 maps to 146, which
  // is 0x92, and with class 0x01000 that makes 0x1092. Exact lookups leave lid and rid at 0.
  EXPECT_THAT(Describe(out),
              ElementsAre("東京 とうきょう cost=4464 prop=0x1092 lid=0 rid=0 parts=1 ids=",
                          "東亰 とうきょう cost=0 prop=0xa1d0 lid=0 rid=0 parts=1 ids="));
  subdict_test::ExpectOrigin(out, 9, "駅名");
  out.clear();
  dict->LookupExact("とう", out, 10);  // class 0x0E000 is kept here
  // The frequency 2000000 is 30 * 65536 + 33920, and the exact cost keeps only the low 16 bits.
  EXPECT_THAT(Describe(out),
              ElementsAre("塔 とう cost=33920 prop=0xe0a6 lid=0 rid=0 parts=1 ids="));
  out.clear();
  // A mere prefix of a reading, an empty key and a limit of zero must each add nothing, so the
  // three calls can share one check.
  dict->LookupExact("とうきょ", out, 10);
  dict->LookupExact("", out, 10);
  dict->LookupExact("とうきょう", out, 0);
  EXPECT_THAT(out, IsEmpty());
}

TEST_F(SubDictionaryTest, PrefixLookupShortestFirstWithClassFilterAndCosts) {
  auto dict = Load(Stations());
  std::vector<Word*> out;
  // Prefix lookups fill lid, rid and the part ids with the mapped part of speech, which exact
  // lookups leave unset. Frequency 7 costs 14999 - 0.187, cut to 14998. "とうか" is absent because it
  // is not a prefix of the key.
  dict->LookupPrefix("とうきょうと", out, 10);
  // "とう" (class 0x0E000) is dropped; frequency 0 costs 14999.
  EXPECT_THAT(Describe(out),
              ElementsAre("都 と cost=14998 prop=0x21c9 lid=457 rid=457 parts=1 ids=457",
                          "東京 とうきょう cost=14980 prop=0x1092 lid=146 rid=146 parts=1 ids=146",
                          "東亰 とうきょう cost=14999 prop=0xa1d0 lid=464 rid=464 parts=1 ids=464"));
  subdict_test::ExpectOrigin(out, 9, "駅名");
}

TEST_F(SubDictionaryTest, PrefixLookupLeavesOutExactlyTheSkippedClasses) {
  const uint32_t kClasses[] = {0x00000, 0x01000, 0x08000, 0x09000, 0x0A000, 0x0B000,
                               0x0E000, 0x0F000, 0x10000, 0x11000, 0x12000, 0x13000,
                               0x16000, 0x17000, 0xFF000};
  // Runs parallel to kClasses, so a class added there needs its flag at the same position here.
  const bool kSkipped[] = {true, false, true, true, false, true, true, true,
                           false, true, true, true, true, false, false};
  std::vector<dictc::SubDictEntry> entries;
  // The surface carries the class number in decimal, so 0x0A000 becomes "c10" and a wrong result
  // names the class that slipped through.
  for (uint32_t c : kClasses) entries.push_back(E("あ", "c" + std::to_string(c >> 12), 829, c, 1));
  auto dict = Load(Source(1, "", entries));
  std::vector<Word*> exact, prefix;
  dict->LookupExact("あ", exact, 100);
  // The exact lookup below has to return every class first; otherwise a class missing from the
  // prefix result could be an entry that was never stored.
  dict->LookupPrefix("ああ", prefix, 100);
  ASSERT_EQ(exact.size(), std::size(kClasses));
  std::vector<std::string> expected;
  for (size_t i = 0; i < std::size(kClasses); ++i) {
    if (!kSkipped[i]) expected.push_back("c" + std::to_string(kClasses[i] >> 12));
  }
  EXPECT_EQ(dict_test::Surfaces(prefix), expected);
}

TEST_F(SubDictionaryTest, LimitCountsPerRecord) {
  std::vector<dictc::SubDictEntry> entries;
  for (int i = 0; i < 300; ++i) {
    // Both readings get 300 entries, far above the limits used below, so it is the limit and not
    // the data that ends each record.
    entries.push_back(E("か", "k" + std::to_string(i), 829, 0x01000, 1));
    entries.push_back(E("かい", "v" + std::to_string(i), 829, 0x01000, 1));
  }
  auto dict = Load(Source(2, "n", entries));
  std::vector<Word*> out;
  dict->LookupExact("か", out, 10);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[0]->surface, "k0");
  EXPECT_EQ(out[9]->surface, "k9");
  out.clear();
  dict->LookupPrefix("かいしゃ", out, 10);  // two matched keys, ten words each
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[10]->surface, "v0");
  out.clear();
  // Both readings start with the key, so a limit of 3 gives 2 * 3 words. The last argument of 1
  // would stop after one reading if it were obeyed.
  dict->LookupPredictive("か", out, 3, 1);
  EXPECT_EQ(out.size(), 6u);
}

TEST_F(SubDictionaryTest, PredictiveLookupReadsUniformRomaji) {
  auto dict = Load(Stations());
  std::vector<Word*> out;
  // "と" does not start with the key and stays out. The costs are square roots cut to whole
  // numbers: 2000000 gives 1414, 70000 gives 264 and 10000 gives 100.
  dict->LookupPredictive("とう", out, 10, 0);
  std::vector<std::string> got = Describe(out);
  std::sort(got.begin(), got.end());  // trie order is the library's
  EXPECT_THAT(got, ElementsAre("塔 tou cost=1414 prop=0xe0a6 lid=0 rid=0 parts=1 ids=",
                               "東京 toukyou cost=264 prop=0x1092 lid=0 rid=0 parts=1 ids=",
                               "東亰 toukyou cost=0 prop=0xa1d0 lid=0 rid=0 parts=1 ids=",
                               "灯火 touka cost=100 prop=0x21c9 lid=0 rid=0 parts=1 ids="));
  subdict_test::ExpectOrigin(out, 9, "駅名");
  out.clear();
  // The key is longer than any stored reading, so nothing can start with it.
  dict->LookupPredictive("とうきょうと", out, 10, 0);
  EXPECT_THAT(out, IsEmpty());
}

TEST_F(SubDictionaryTest, PredictiveLookupVisitsAtMostTwoHundredKeys) {
  std::vector<dictc::SubDictEntry> entries;
  for (int i = 0; i < 250; ++i) {
    // Each reading has a single word, so the number of words equals the number of readings
    // visited. The limit of 5 per record is not reached, and the 1000 passed as maxKeys does not
    // lift the cap.
    entries.push_back(E("あ" + std::to_string(1000 + i), "w", 829, 0x01000, 1));
  }
  auto dict = Load(Source(2, "n", entries));
  std::vector<Word*> out;
  dict->LookupPredictive("あ", out, 5, 1000);
  EXPECT_EQ(out.size(), 200u);
}

// Wide attribute indexes: N of 300 takes two bytes, 600 three.
TEST_F(SubDictionaryTest, AttributeIndexesOfEveryWidth) {
  // The width is (n >> 8) + 1, so the list sits on both sides of each step: 255 takes one byte,
  // 256 and 511 two, 512 three, and 1023 the full four.
  for (int n : {255, 256, 300, 511, 512, 600, 1023}) {
    std::vector<dictc::SubDictEntry> entries;
    for (int i = 0; i < n; ++i) {
      // The part of speech differs from entry to entry, which makes each one need an attribute of
      // its own; with a shared one the table would not grow to n.
      entries.push_back(E("い", "w" + std::to_string(i), static_cast<uint32_t>(i), 0x01000,
                          static_cast<uint32_t>(i) * 3));
    }
    dictc::SubDictLayout layout;
    auto dict = Load(Source(3, "w", entries), &layout);
    ASSERT_NE(dict, nullptr);
    ASSERT_EQ(layout.attribute_count, static_cast<uint32_t>(n));
    std::vector<Word*> out;
    dict->LookupExact("い", out, 2000);
    ASSERT_EQ(out.size(), static_cast<size_t>(n)) << n;
    for (int i : {0, n / 2, n - 1}) {
      EXPECT_EQ(out[i]->surface, "w" + std::to_string(i));
      EXPECT_EQ(out[i]->termProperty, 0x01000u + POSMapper::GetIdFromLegacy(i)) << n << " " << i;
      EXPECT_EQ(out[i]->cost, static_cast<uint16_t>(i * 3)) << n << " " << i;
    }
    Word::ResetMemory();
  }
  std::vector<dictc::SubDictEntry> entries;
  // 1024 attributes would need (1024 >> 8) + 1 = 5 index bytes, one more than the format allows,
  // so the writer has to refuse.
  for (int i = 0; i < 1024; ++i) entries.push_back(E("い", "w", i, 0x01000, 1));
  std::string image, error;
  EXPECT_FALSE(dictc::BuildSubDictImage(Source(3, "", entries), &image, &error));
}

TEST_F(SubDictionaryTest, NameOfEveryLengthKeepsTheTriesAligned) {
  // The fixed fields and the name's NUL take 15 bytes, so lengths 0 to 7 move the data after the
  // name through all eight remainders of 8. That makes the padding in front of each trie prove
  // itself for every case.
  for (size_t length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 248}) {
    dictc::SubDictLayout layout;
    const std::string name(length, 'x');
    auto dict = Load(Source(4, name, {E("う", "宇", 829, 0x01000, 1)}), &layout);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(layout.surface_trie % 8, 0u);
    EXPECT_EQ(layout.key_trie % 8, 0u);
    EXPECT_EQ(dict->name(), name);
    std::vector<Word*> out;
    dict->LookupExact("う", out, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->description, name);
  }
}

TEST_F(SubDictionaryTest, MissingFileIsReportedAndOtherMagicIsNot) {
  const std::string missing = dir_.path() + "/none.dic";
  testing::internal::CaptureStderr();
  EXPECT_EQ(SubDictionary::GetSubDictionary(missing.c_str()), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open file " + missing + "\n");

  const std::string darts = subdict_test::Put(dir_, "darts.dic", subdict_test::DartsImage(Stations()));
  const std::string text = subdict_test::Put(dir_, "text.dic", "hello");
  // These two bytes are the start of the real magic in file order, so the file is turned down for
  // its length and not for a mismatch.
  const std::string tiny = subdict_test::Put(dir_, "tiny.dic", "\x0c\x91");
  const std::string empty = subdict_test::Put(dir_, "empty.dic", "");
  testing::internal::CaptureStderr();
  for (const std::string& p : {darts, text, tiny, empty}) {
    EXPECT_EQ(SubDictionary::GetSubDictionary(p.c_str()), nullptr) << p;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Every cut of a file, inside the header or any table, is refused.
TEST_F(SubDictionaryTest, TruncatedFilesAreRefused) {
  dictc::SubDictLayout layout;
  const std::string image = subdict_test::TrieImage(Stations(), &layout);
  // The small cuts fall in the header: 4 keeps only the magic, 11 splits the build time, 13 drops
  // the name length and 16 ends within the name. The rest lie around the tables, including the
  // count or size word just before each.
  for (size_t cut : {size_t{4}, size_t{11}, size_t{13}, size_t{16}, layout.attributes - 1,
                     layout.attributes + 3, layout.surface_trie - 2, layout.surface_trie + 20,
                     layout.key_trie - 1, layout.key_trie + 1, layout.key_offsets - 2,
                     layout.key_offsets + 3}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBytes(image.substr(0, cut)), nullptr) << cut;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << cut;
  }
  // The uncut image must load, or the refusals above would prove nothing about the cuts.
  EXPECT_NE(LoadBytes(image), nullptr);
}

TEST_F(SubDictionaryTest, DamagedTablesAreRefused) {
  dictc::SubDictLayout layout;
  const std::string image = subdict_test::TrieImage(Stations(), &layout);
  // An offset of a table minus 4 addresses the 32-bit count or size stored right in front of it.
  // The value 1024 is small enough to look plausible, but it would need five-byte attribute
  // indexes.
  const struct {
    const char* what;
    size_t offset;
    uint32_t value;
  } kCases[] = {
      {"attribute count past the file", layout.attributes - 4, 0x00FFFFFF},
      {"attribute index wider than four bytes", layout.attributes - 4, 1024},
      {"surface trie size past the file", layout.surface_trie - 4, 0xFFFFFFF0},
      {"surface trie seal", layout.surface_trie + 8, 0xDEADBEEF},
      {"key trie seal", layout.key_trie + 8, 0xDEADBEEF},
      {"key offset count past the file", layout.key_offsets - 4, 0x40000000},
  };
  for (const auto& c : kCases) {
    std::string bad = image;
    subdict_test::PatchU32(&bad, c.offset, c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBytes(bad), nullptr) << c.what;
    testing::internal::GetCapturedStderr();
  }
}

// Damage inside the records never reads outside the file.
TEST_F(SubDictionaryTest, DamagedRecordsAddNothingOrSkipTheEntry) {
  dictc::SubDictSource s = Source(5, "d", {E("あ", "亜", 829, 0x01000, 1),
                                          E("あ", "阿", 863, 0x01000, 2)});
  dictc::SubDictLayout layout;
  const std::string image = subdict_test::TrieImage(s, &layout);
  ASSERT_EQ(layout.attribute_count, 2u);
  // One key: its record is a 16-bit count and two 9-byte entries.
  const size_t record = layout.records;
  // An entry is a 4-byte surface id, a 1-byte attribute index (two attributes fit one byte) and a
  // 4-byte frequency. The offsets patched below rely on this layout and on the record being the
  // last thing in the file.
  ASSERT_EQ(image.size(), record + 2 + 2 * 9);

  // Runs all three lookups into one list, so an entry that survives the damage appears three
  // times. Class 0x01000 is not a skipped one, so the prefix lookup keeps it too.
  auto lookup = [&](const std::string& bytes) {
    auto dict = LoadBytes(bytes);
    EXPECT_NE(dict, nullptr);
    std::vector<Word*> out;
    if (dict) {
      dict->LookupExact("あ", out, 10);
      dict->LookupPrefix("あ", out, 10);
      dict->LookupPredictive("あ", out, 10, 10);
    }
    return dict_test::Surfaces(out);
  };
  std::string bad = image;
  subdict_test::PatchU32(&bad, layout.key_offsets, 0x7FFFFFFF);  // offset past the area
  EXPECT_THAT(lookup(bad), IsEmpty());
  bad = image;
  bad[record] = '\x00';
  // Together the two bytes read 0x8000, one above the 32767 entries a record may have, and the
  // whole record is dropped.
  bad[record + 1] = '\x80';  // 32768 entries
  EXPECT_THAT(lookup(bad), IsEmpty());
  bad = image;
  // The claimed count runs past the end of the file, yet the two entries that are really there are
  // still returned.
  bad[record] = '\x05';  // five entries, two present
  EXPECT_THAT(lookup(bad), ElementsAre("亜", "阿", "亜", "阿", "亜", "阿"));
  bad = image;
  // This is the index byte of the first entry, behind the count and the surface id. Valid indexes
  // are 0 and 1, so only that entry is lost and the second is still decoded.
  bad[record + 2 + 4] = '\x02';  // attribute index 2 of 2
  EXPECT_THAT(lookup(bad), ElementsAre("阿", "阿", "阿"));
  bad = image;
  subdict_test::PatchU32(&bad, record + 2, 99);  // surface id without text
  EXPECT_THAT(lookup(bad), ElementsAre("阿", "阿", "阿"));
}

// A surface trie that holds the empty text: an entry naming it would give
// a word that converts its reading to nothing, so it makes no word.
TEST_F(SubDictionaryTest, EntryWithAnEmptySurfaceMakesNoWord) {
  dictc::SubDictSource s =
      Source(5, "d", {E("あ", "亜", 829, 0x01000, 1), E("あ", "阿", 863, 0x01000, 2)});
  dictc::SubDictLayout layout;
  const std::string image = subdict_test::TrieImage(s, &layout);
  const size_t surface_at = layout.surface_trie - 4;
  std::string region, error;
  std::vector<uint32_t> ids;
  ASSERT_TRUE(trieregion::Build({"", "亜", "阿"}, true, &region, &ids, &error)) << error;
  std::string bytes = crafted::Replace(image, surface_at, region);
  // The new surface trie differs in size, which moves everything behind it, so the record offset
  // shifts by the change in the image's length.
  const size_t record = layout.records + bytes.size() - image.size();
  // The rebuilt trie hands out its own ids, so both entries have to be pointed at them. The first
  // now names the empty text and the second "阿", nine bytes further on.
  subdict_test::PatchU32(&bytes, record + 2, ids[0]);
  subdict_test::PatchU32(&bytes, record + 2 + 9, ids[2]);
  auto dict = LoadBytes(bytes);
  ASSERT_NE(dict, nullptr);
  std::vector<Word*> out;
  dict->LookupExact("あ", out, 10);
  dict->LookupPrefix("あ", out, 10);
  dict->LookupPredictive("あ", out, 10, 10);
  EXPECT_THAT(dict_test::Surfaces(out), ElementsAre("阿", "阿", "阿"));
}

TEST_F(SubDictionaryTest, GetValueChecksTheOffset) {
  auto dict = Load(Stations());
  std::vector<Word*> out;
  // Both a negative offset and one far past the record area have to be caught before anything is
  // read.
  dict->GetValue("x", -1, out, 10, SubDictionary::kExact);
  dict->GetValue("x", 1 << 30, out, 10, SubDictionary::kExact);
  EXPECT_THAT(out, IsEmpty());
  // The reading is taken from the argument and not looked up, so "x" works although no such key is
  // stored.
  dict->GetValue("x", 0, out, 10, SubDictionary::kExact);  // the first record
  EXPECT_FALSE(out.empty());
  dict->PrefetchData();
}

}  // namespace

/*
 * Builds small English files with the dictionary compiler's writer, loads them through a temporary
 * file and compares the words found with the entries put in. The layout the writer returns gives
 * the section offsets, key ids and record offsets, which the tests use to check the index and to
 * damage chosen fields. Fixture tests may change the global enhancedMode switch and create the
 * shared instance; the fixture undoes both afterwards. The damage tests cover files refused at
 * load as well as files that load but must stop early in a record.
 */
#include "ime/dict/english_dict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/dict/marisa_trie.h"
#include "ime/dict/side_dict_test_util.h"
#include "tools/dictc/english_writer.h"

namespace {

using dictc::EnglishEntry;
using dictc::EnglishImageLayout;
using side_dict_test::GetU32;
using side_dict_test::PutU16;
using side_dict_test::PutU32;
using side_dict_test::ScratchDir;

// (word, numA, numB) of each result, checking its key.
using Words = std::vector<std::tuple<std::string, uint32_t, uint32_t>>;

// With an empty key the key check is skipped, which predictive results need because their keys
// differ.
Words Of(const std::vector<EnglishDict::EngWord>& out, const std::string& key = "") {
  Words w;
  for (const EnglishDict::EngWord& e : out) {
    if (!key.empty()) {
      EXPECT_EQ(e.key, key) << e.word;
    }
    w.emplace_back(e.word, e.numA, e.numB);
  }
  return w;
}

// Order matters: the damage test takes index 3 to be the first dont entry. Entries with the same
// key share a record, so the ten entries make eight keys. Six entries begin with ap. Among them
// numB ties at 9 and at 2, and the two april entries differ only in case, so each step of the sort
// order is needed.
const std::vector<EnglishEntry>& SampleEntries() {
  static const std::vector<EnglishEntry> entries = {
      {"apple", "apple", 10, 5},
      {"nasa", "NASA", 20, 7},
      {"paris", "Paris", 30, 7},
      {"dont", "don't", 40, 1},
      {"dont", "dont", 41, 2},
      {"apply", "apply", 50, 9},
      {"app", "app", 60, 9},
      {"apt", "apt", 70, 2},
      {"april", "april", 80, 2},
      {"april", "April", 80, 2},
  };
  return entries;
}

class EnglishDictTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_kanavo_shell_properties; }
  // Runs after a failed ASSERT too, so neither the shared instance nor the switch reaches the next
  // test.
  void TearDown() override {
    EnglishDict::FreeInstance();
    g_kanavo_shell_properties = saved_;
  }

  // A block_size of 0 leaves the choice to the writer.
  std::string Image(const std::vector<EnglishEntry>& entries, EnglishImageLayout* layout = nullptr,
                    uint32_t block_size = 0) {
    dictc::EnglishOptions options;
    options.build_time = 1700000000;
    options.block_size = block_size;
    std::string image, error;
    EXPECT_TRUE(dictc::BuildEnglishImage(entries, options, &image, &error, layout)) << error;
    return image;
  }
  // Loads an image into dict, giving what the loader wrote to stderr.
  std::string Load(EnglishDict* dict, const std::string& image) {
    return files_.Load(image, [dict](const char* path) { dict->LoadEnglishwithCost(path); });
  }

  KanavoShellProperties saved_;
  side_dict_test::ImageFiles files_{"english", ".dat"};
  // Refers into files_, so it has to be declared after it.
  const ScratchDir& dir_ = files_.dir();
};

// The typed text is lower-cased for the search, while the case shown comes from the entry. Typing
// PARIS therefore gives Paris.
TEST_F(EnglishDictTest, ExactLookupInEveryCase) {
  EnglishDict dict;
  EXPECT_EQ(Load(&dict, Image(SampleEntries())), "[eng] English Dict loaded\n");
  ASSERT_TRUE(dict.loaded());
  struct Case {
    const char* typed;
    const char* key;
    Words words;
  };
  const std::vector<Case> cases = {
      {"apple", "apple", {{"apple", 10, 5}}},
      {"Apple", "apple", {{"apple", 10, 5}}},
      {"APPLE", "apple", {{"apple", 10, 5}}},
      // Kind 1 shows the key in capitals, kind 2 capitalised.
      {"nasa", "nasa", {{"NASA", 20, 7}}},
      {"Nasa", "nasa", {{"NASA", 20, 7}}},
      {"PARIS", "paris", {{"Paris", 30, 7}}},
      // An explicit word followed by another entry of the same record.
      {"dont", "dont", {{"don't", 40, 1}, {"dont", 41, 2}}},
      {"april", "april", {{"april", 80, 2}, {"April", 80, 2}}},
      // Whole keys only.
      {"appl", "", {}},
      {"apples", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<EnglishDict::EngWord> out;
    dict.EngWordCand(c.typed, &out);
    EXPECT_EQ(Of(out, c.key), c.words);
  }
}

TEST_F(EnglishDictTest, LookupsClearTheirOutput) {
  EnglishDict dict;
  Load(&dict, Image(SampleEntries()));
  // Starts with blank entries, so a lookup that returned early without clearing would be noticed.
  std::vector<EnglishDict::EngWord> out(3);
  dict.EngWordCand("", &out);
  EXPECT_TRUE(out.empty());
  out.resize(2);
  dict.EngWordCandPredictive("", &out);
  EXPECT_TRUE(out.empty());
  out.resize(2);
  dict.EngWordCand("zebra", &out);
  EXPECT_TRUE(out.empty());
  dict.EngWordCand("nasa", &out);
  // Repeating the lookup must still give one word, not two.
  dict.EngWordCand("nasa", &out);
  EXPECT_EQ(out.size(), 1u);
}

// The order a predictive search of the image's own trie gives.
std::vector<std::string> TrieOrder(const std::string& image, const EnglishImageLayout& at,
                                   const std::string& prefix) {
  MarisaTrie trie;
  // The four bytes at trie_offset hold the trie's size; its image starts right after them. The
  // trie is used only while the image string is alive.
  const uint32_t size = GetU32(image, at.trie_offset);
  EXPECT_TRUE(trie.map(image.data() + at.trie_offset + 4, size));
  std::vector<MarisaTrie::Completion> keys;
  // The limit of 100 is well above the eight sample keys, so nothing is cut off.
  trie.predict(prefix, &keys, 100);
  std::vector<std::string> out;
  for (const MarisaTrie::Completion& c : keys) out.push_back(c.key);
  return out;
}

// The expected order comes from the trie itself, so the test does not assume that completions
// arrive alphabetically.
TEST_F(EnglishDictTest, PredictiveLookupKeepsTrieOrderWithThePlainFile) {
  g_kanavo_shell_properties.enhancedMode = 0;
  EnglishImageLayout at;
  const std::string image = Image(SampleEntries(), &at);
  EnglishDict dict;
  Load(&dict, image);
  std::vector<EnglishDict::EngWord> out;
  dict.EngWordCandPredictive("AP", &out);
  // Each key's entries, in file order, key after key in trie order.
  std::vector<std::string> expected_keys;
  for (const std::string& k : TrieOrder(image, at, "ap")) {
    // Entries of one key are taken in source order, the order in which the writer must have put
    // them in the record.
    for (const EnglishEntry& e : SampleEntries()) {
      if (e.key == k) expected_keys.push_back(e.word);
    }
  }
  std::vector<std::string> words;
  for (const EnglishDict::EngWord& w : out) {
    EXPECT_EQ(w.key.compare(0, 2, "ap"), 0) << w.key;
    words.push_back(w.word);
  }
  EXPECT_EQ(words, expected_keys);
  // The count shows that the comparison above was not between two empty lists: app, apple, apply
  // and apt give one word each, april two.
  EXPECT_EQ(words.size(), 6u);
}

// The values 9 and 9 tie, so numA puts app (60) before apply (50). At numB 2 both april entries
// have 80 and come before apt with 70, and April precedes april because A is the smaller byte.
TEST_F(EnglishDictTest, PredictiveLookupSortsWithTheCostFile) {
  g_kanavo_shell_properties.enhancedMode = 1;
  EnglishDict dict;
  Load(&dict, Image(SampleEntries()));
  std::vector<EnglishDict::EngWord> out;
  dict.EngWordCandPredictive("ap", &out);
  // Greater numB, then greater numA, then the word in byte order.
  EXPECT_EQ(Of(out), (Words{{"app", 60, 9},
                            {"apply", 50, 9},
                            {"apple", 10, 5},
                            {"April", 80, 2},
                            {"april", 80, 2},
                            {"apt", 70, 2}}));
}

// The first two cases swap the same pair and so check both directions; the last shows that an
// entry does not sort before its equal.
TEST(CompareEngWordTest, OrdersByNumBThenNumAThenWord) {
  using W = EnglishDict::EngWord;
  struct Case {
    W a, b;
    bool less;
  };
  const std::vector<Case> cases = {
      {{"k", "x", 1, 5}, {"k", "x", 9, 4}, true},   // greater numB first
      {{"k", "x", 9, 4}, {"k", "x", 1, 5}, false},
      {{"k", "x", 9, 4}, {"k", "x", 1, 4}, true},   // then greater numA
      {{"k", "b", 1, 4}, {"k", "a", 1, 4}, false},  // then the word
      {{"k", "a", 1, 4}, {"k", "b", 1, 4}, true},
      {{"k", "ab", 1, 4}, {"k", "abc", 1, 4}, true},  // a prefix first
      {{"k", "Z", 1, 4}, {"k", "a", 1, 4}, true},     // bytes, not letters
      {{"k", "a", 1, 4}, {"k", "a", 1, 4}, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(CompareEngWord(cases[i].a, cases[i].b), cases[i].less) << i;
  }
}

TEST_F(EnglishDictTest, GetInstancePicksTheFileBySwitch) {
  ScratchDir sys;
  std::string error;
  // Each file holds one word named after it, so the word that is found tells which file was
  // opened.
  ASSERT_TRUE(dictc::WriteEnglishFile({{"plain", "plain", 1, 1}}, sys.File("english.dat"),
                                      dictc::EnglishOptions(), &error));
  ASSERT_TRUE(dictc::WriteEnglishFile({{"cost", "cost", 1, 1}}, sys.File("englishcost.dat"),
                                      dictc::EnglishOptions(), &error));
  for (uint8_t enhanced : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(enhanced));
    g_kanavo_shell_properties.enhancedMode = enhanced;
    // Holds in the second round only because the instance is freed at the end of the first.
    EXPECT_EQ(EnglishDict::GetInstance(), nullptr);
    testing::internal::CaptureStderr();
    EnglishDict* dict = EnglishDict::GetInstance(sys.path());
    // The text is dropped; capturing just keeps the load message out of the test output.
    testing::internal::GetCapturedStderr();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(EnglishDict::GetInstance(), dict);
    // Later calls keep the instance, whatever the switch says.
    g_kanavo_shell_properties.enhancedMode = !enhanced;
    EXPECT_EQ(EnglishDict::GetInstance(sys.path()), dict);
    std::vector<EnglishDict::EngWord> out;
    dict->EngWordCand("plain", &out);
    EXPECT_EQ(out.size(), enhanced ? 0u : 1u);
    dict->EngWordCand("cost", &out);
    EXPECT_EQ(out.size(), enhanced ? 1u : 0u);
    EnglishDict::FreeInstance();
  }
}

TEST_F(EnglishDictTest, MissingFileAndWrongMagicStaySilent) {
  EnglishDict dict;
  testing::internal::CaptureStderr();
  dict.LoadEnglishwithCost(dir_.File("none.dat").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(dict.loaded());

  dictc::EnglishOptions options;
  // One more than kMagic, so the file is sound except for its magic.
  options.magic = 0x8F1D0A38;
  std::string image, error;
  ASSERT_TRUE(dictc::BuildEnglishImage(SampleEntries(), options, &image, &error)) << error;
  EXPECT_EQ(Load(&dict, image), "");
  EXPECT_FALSE(dict.loaded());
  // Three bytes are too few for the four-byte magic, which counts as a wrong magic and not as
  // damage.
  EXPECT_EQ(Load(&dict, image.substr(0, 3)), "");
  EXPECT_FALSE(dict.loaded());

  // Lookups on an unloaded dictionary must still clear the vector and return nothing.
  std::vector<EnglishDict::EngWord> out(1);
  dict.EngWordCand("apple", &out);
  EXPECT_TRUE(out.empty());
  dict.PrefetchData();
  // A good file still loads afterwards.
  Load(&dict, Image(SampleEntries()));
  dict.EngWordCand("apple", &out);
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(EnglishDictTest, EveryBlockSizeFindsEveryRecord) {
  std::vector<EnglishEntry> entries;
  for (int i = 0; i < 150; ++i) {
    // 7919 and 1000 share no factor, so the 150 keys are distinct but out of order: w0, w919, w838
    // and so on.
    const std::string key = "w" + std::to_string(i * 7919 % 1000);
    entries.push_back({key, key, static_cast<uint32_t>(i), 0});
    // Every third key gets a second entry, so record sizes vary and offsets do not grow evenly.
    if (i % 3 == 0) entries.push_back({key, "x" + key, static_cast<uint32_t>(i), 1});
  }
  for (uint32_t block : {0u, 1u, 2u, 5u, 8u}) {
    SCOPED_TRACE(block);
    EnglishImageLayout at;
    const std::string image = Image(entries, &at, block);
    if (block != 0) {
      EXPECT_EQ(at.block_size, block);
    }
    EnglishDict dict;
    Load(&dict, image);
    ASSERT_TRUE(dict.loaded());
    for (size_t id = 0; id < at.record_offsets.size(); ++id) {
      // record_offsets is indexed by key id, so this checks the index directly, without going
      // through a word.
      EXPECT_EQ(dict.GetOffset(static_cast<unsigned>(id)), at.record_offsets[id]) << id;
    }
    // Asks for an id 64 past the end, more than a whole block at the sizes set here, so that no
    // block can cover it.
    EXPECT_EQ(dict.GetOffset(static_cast<unsigned>(at.record_offsets.size() + 64)),
              EnglishDict::kNoOffset);
    for (size_t i = 0; i < entries.size(); ++i) {
      std::vector<EnglishDict::EngWord> out;
      dict.EngWordCand(entries[i].key, &out);
      ASSERT_FALSE(out.empty()) << entries[i].key;
      // Holds for second entries too, because both entries of a key carry the same i.
      EXPECT_EQ(out[0].numA, entries[i].num_a);
    }
  }
}

// A record takes 2 bytes of count, 1 of kind, 8 of numbers, 1 of length and 250 of text, 262 in
// all. The second id of a block would then need a delta of 262, more than the 255 a byte can hold.
TEST_F(EnglishDictTest, WritersBlockSizeKeepsDeltasInAByte) {
  // Records of 262 bytes: only blocks of one id keep the deltas in a byte.
  std::vector<EnglishEntry> entries;
  for (int i = 0; i < 40; ++i) {
    const std::string key = "k" + std::to_string(i);
    entries.push_back({key, std::string(250, static_cast<char>('a' + i % 26)), 1, 1});
  }
  EnglishImageLayout at;
  const std::string image = Image(entries, &at);
  EXPECT_EQ(at.block_size, 1u);
  EnglishDict dict;
  Load(&dict, image);
  for (const EnglishEntry& e : entries) {
    std::vector<EnglishDict::EngWord> out;
    dict.EngWordCand(e.key, &out);
    EXPECT_EQ(Of(out), (Words{{e.word, 1, 1}}));
  }
  dictc::EnglishOptions options;
  // Four ids in a block would need deltas up to 786, so the writer must refuse and not store a
  // shortened value.
  options.block_size = 4;
  std::string bytes, error;
  EXPECT_FALSE(dictc::BuildEnglishImage(entries, options, &bytes, &error));
}

TEST_F(EnglishDictTest, KindsAboveThreeCarryTheirWord) {
  EnglishDict dict;
  EnglishEntry e{"color", "colour", 5, 6};
  // Overrides the kind the writer would choose, to check that the reader takes any value from 3 up
  // as an explicit word.
  e.kind = 200;
  Load(&dict, Image({e, {"color", "color", 7, 8}}));
  std::vector<EnglishDict::EngWord> out;
  dict.EngWordCand("color", &out);
  EXPECT_EQ(Of(out, "color"), (Words{{"colour", 5, 6}, {"color", 7, 8}}));
}

struct Damage {
  const char* name;
  // Changes the image in place, given the offsets of its sections.
  std::function<void(std::string* image, const EnglishImageLayout& at)> apply;
  // Whether the file should still load; if not, the damage message is expected as well.
  bool loads;
  Words dont;  // the words of "dont" afterwards
};

TEST_F(EnglishDictTest, DamagedFilesNeverReadPastTheMapping) {
  EnglishImageLayout base;
  // Built only for its layout. The images damaged below use the same entries and the same block
  // size of 2, so the offsets taken here apply to them.
  Image(SampleEntries(), &base, 2);
  const uint32_t dont = base.key_ids[3];
  // Record offsets count from the start of the record area, so the two are added to get a position
  // in the file.
  const size_t dont_record = base.records_offset + base.record_offsets[dont];
  const std::vector<EnglishEntry> one = {{"dont", "don't", 40, 1}, {"dont", "dont", 41, 2}};
  // The only record of `one`: count, then kind, numA, numB, length,
  // "don't", then kind, numA, numB.
  const size_t one_record = [&] {
    EnglishImageLayout at;
    Image(one, &at);
    return at.records_offset;
  }();
  const std::vector<Damage> cases = {
      {"header cut", [](std::string* s, const EnglishImageLayout&) { s->resize(8); }, false, {}},
      {"trie size too large", [](std::string* s, const EnglishImageLayout& at) {
         PutU32(s, at.trie_offset, 0xFFFFFFF0);
       }, false, {}},
      {"trie image damaged", [](std::string* s, const EnglishImageLayout& at) {
         (*s)[at.trie_offset + 64] ^= 1;
       }, false, {}},
      {"block size 0", [](std::string* s, const EnglishImageLayout& at) {
         // A key's block is its id divided by the block size, so 0 has to be refused at load.
         PutU32(s, at.index_offset, 0);
       }, false, {}},
      {"block count beyond the file", [](std::string* s, const EnglishImageLayout& at) {
         PutU32(s, at.index_offset + 4, 0x7FFFFFFF);
       }, false, {}},
      {"delta count beyond the file", [](std::string* s, const EnglishImageLayout& at) {
         PutU32(s, at.deltas_offset, 0xFFFFFFFF);
       }, false, {}},
      {"index cut", [](std::string* s, const EnglishImageLayout& at) {
         // Leaves two of the four bytes of the delta count.
         s->resize(at.deltas_offset + 2);
       }, false, {}},
      {"no blocks", [](std::string* s, const EnglishImageLayout& at) {
         // An index without blocks is valid but covers no key, so the file loads and finds
         // nothing.
         PutU32(s, at.index_offset + 4, 0);
       }, true, {}},
      {"block offset past the records", [dont](std::string* s, const EnglishImageLayout& at) {
         // Skips the block size and block count, 8 bytes, then goes to the four-byte offset of the
         // block holding dont. Adding a delta of at most 255 gives at most 0xFFFFFFFF, so the sum
         // does not wrap round to a valid offset.
         PutU32(s, at.index_offset + 8 + 4 * (dont / 2), 0xFFFFFF00);
       }, true, {}},
      {"entry count of 32768 or more", [dont_record](std::string* s, const EnglishImageLayout&) {
         // GetWord refuses counts from 0x8000 up before it reads any entry, so even the good
         // entries are not shown.
         PutU16(s, dont_record, 0x8123);
       }, true, {}},
  };
  // These use an image with a single record, so nothing follows it that could be read as more
  // entries. The length byte of don't is at 2 + 9 = 11 from the record's start: 2 bytes of count,
  // then kind and two numbers. Set to 255, it exceeds what is left of the file.
  const std::vector<Damage> record_cases = {
      {"entry count past the records", [one_record](std::string* s, const EnglishImageLayout&) {
         // The largest count that is accepted. Both real entries are read, then the area ends and
         // the lookup stops with what it has.
         PutU16(s, one_record, 0x7FFF);
       }, true, {{"don't", 40, 1}, {"dont", 41, 2}}},
      {"explicit word length past the records",
       [one_record](std::string* s, const EnglishImageLayout&) {
         (*s)[one_record + 2 + 9] = static_cast<char>(0xFF);
       }, true, {}},
      {"cut inside the explicit word", [one_record](std::string* s, const EnglishImageLayout&) {
         // Keeps the length byte and two of the five letters; an incomplete word is not added.
         s->resize(one_record + 2 + 9 + 1 + 2);
       }, true, {}},
      {"cut inside the second entry", [one_record](std::string* s, const EnglishImageLayout&) {
         // Keeps four bytes of the second entry, its kind and part of numA. The first entry was
         // complete and stays in the result.
         s->resize(one_record + 2 + 9 + 1 + 5 + 4);
       }, true, {{"don't", 40, 1}}},
  };
  for (const Damage& c : record_cases) {
    SCOPED_TRACE(c.name);
    EnglishImageLayout at;
    std::string image = Image(one, &at);
    c.apply(&image, at);
    EnglishDict dict;
    Load(&dict, image);
    EXPECT_TRUE(dict.loaded());
    std::vector<EnglishDict::EngWord> out;
    dict.EngWordCand("dont", &out);
    EXPECT_EQ(Of(out), c.dont);
  }
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    EnglishImageLayout at;
    std::string image = Image(SampleEntries(), &at, 2);
    c.apply(&image, at);
    EnglishDict dict;
    const std::string err = Load(&dict, image);
    EXPECT_EQ(dict.loaded(), c.loads);
    if (!c.loads) {
      EXPECT_NE(err.find("[eng] Damaged dictionary file"), std::string::npos) << err;
    }
    std::vector<EnglishDict::EngWord> out;
    dict.EngWordCand("dont", &out);
    EXPECT_EQ(Of(out), c.dont);
  }
}

// Nothing is compared here: the test passes if no lookup crashes, whether the file loads or not.
TEST_F(EnglishDictTest, EveryTruncationAndFlippedByteStaysInside) {
  EnglishImageLayout at;
  const std::string image = Image(SampleEntries(), &at, 2);
  auto probe = [&](const std::string& bytes) {
    EnglishDict dict;
    Load(&dict, bytes);
    std::vector<EnglishDict::EngWord> out;
    for (const EnglishEntry& e : SampleEntries()) dict.EngWordCand(e.key, &out);
    dict.EngWordCandPredictive("a", &out);
    // Ids 8 to 11 belong to no key, and GetWord is called directly, so ids that no trie lookup
    // would return are covered as well.
    for (unsigned id = 0; id < 12; ++id) dict.GetWord(id, out);
  };
  // Cuts before the index are sampled every 41 bytes, while from the index on every length is
  // tried, since there the reader depends on its own bounds checks.
  for (size_t n = 0; n < image.size(); n += (n < at.index_offset ? 41 : 1)) {
    probe(image.substr(0, n));
  }
  for (size_t i = at.index_offset; i < image.size(); ++i) {
    // Flips the lowest bit, the highest bit and all bits in turn, so a count or length changes
    // both a little and a lot.
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string bytes = image;
      bytes[i] = static_cast<char>(bytes[i] ^ flip);
      probe(bytes);
    }
  }
}

// Goes through the compiler's text form. Hello and hello fall under one key and keep their order,
// C# shows that a # inside a word starts no comment, and the im line names its key and its word
// separately.
TEST_F(EnglishDictTest, LoadsTheCompilersOutput) {
  std::istringstream text(
      "# words\n"
      "Hello 10 20\n"
      "hello 11 21\n"
      "C# 30 40\n"
      "im I'm 50 60\n");
  const std::string path = dir_.File("english.dat");
  std::string error;
  ASSERT_TRUE(dictc::RunEnglish(text, path, &error)) << error;
  EnglishDict dict;
  testing::internal::CaptureStderr();
  dict.LoadEnglishwithCost(path.c_str());
  testing::internal::GetCapturedStderr();
  std::vector<EnglishDict::EngWord> out;
  dict.EngWordCand("HELLO", &out);
  EXPECT_EQ(Of(out, "hello"), (Words{{"Hello", 10, 20}, {"hello", 11, 21}}));
  dict.EngWordCand("c#", &out);
  EXPECT_EQ(Of(out, "c#"), (Words{{"C#", 30, 40}}));
  dict.EngWordCand("Im", &out);
  EXPECT_EQ(Of(out, "im"), (Words{{"I'm", 50, 60}}));
}

TEST_F(EnglishDictTest, SampleWordsLoad) {
  const std::string dir = KESTU_SAMPLE_DICT_DIR;
  // The sample files depend on the build, so the test is skipped without them.
  if (!side_dict_test::Exists(dir + "/english.dat")) GTEST_SKIP() << "no sample dictionary";
  for (uint8_t enhanced : {0, 1}) {
    g_kanavo_shell_properties.enhancedMode = enhanced;
    testing::internal::CaptureStderr();
    EnglishDict* dict = EnglishDict::GetInstance(dir);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[eng] English Dict loaded\n");
    std::vector<EnglishDict::EngWord> out;
    dict->EngWordCand("tokyo", &out);
    EXPECT_EQ(Of(out, "tokyo"), (Words{{"Tokyo", 4200, 135}}));
    dict->EngWordCandPredictive("th", &out);
    EXPECT_GE(out.size(), 3u);
    // Only the sorted result has a known first word; the plain file gives trie order.
    if (enhanced) {
      EXPECT_EQ(out[0].word, "the");
    }
    // Without this the second round would get the first instance back and never open the other
    // file.
    EnglishDict::FreeInstance();
  }
}

}  // namespace

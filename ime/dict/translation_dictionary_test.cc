/*
 * Tests the dictionary reader against images built by the dictc annotation writer. A test builds
 * an image from entries, writes it to a scratch directory, loads it and compares the items found.
 * The damage tests change the bytes between building and writing, using the layout that the writer
 * reports to hit a chosen field. They expect either a refused load or just the items that come
 * before the damage.
 */
#include "ime/dict/translation_dictionary.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ime/dict/side_dict_test_util.h"
#include "tools/dictc/annotation_writer.h"

namespace {

using dictc::AnnotationEntry;
using dictc::AnnotationImageLayout;
using side_dict_test::GetU32;
using side_dict_test::PutU16;
using side_dict_test::PutU32;
using side_dict_test::ScratchDir;

// A DictionaryItem without its key, comparable as a whole; Lookup checks the key before it drops
// it.
struct Item {
  int value;
  std::vector<std::string> readings;
  std::vector<std::string> texts;
  bool operator==(const Item& o) const {
    return value == o.value && readings == o.readings && texts == o.texts;
  }
};
using Items = std::vector<Item>;

// GoogleTest finds this by argument-dependent lookup when an expectation fails, so it has to stay
// in the namespace of Item.
void PrintTo(const Item& i, std::ostream* os) {
  *os << "{" << i.value << " r:";
  for (const std::string& s : i.readings) *os << "[" << s << "]";
  *os << " t:";
  for (const std::string& s : i.texts) *os << "[" << s << "]";
  *os << "}";
}

// The entries cover the edges of the format: 0xFFFF as a value, both ends of the i16 range, an
// item with no readings or texts, and one text shared by two items. The damage test relies on 書く
// being first, with two items of exactly these list lengths.
const std::vector<AnnotationEntry>& SampleEntries() {
  static const std::vector<AnnotationEntry> entries = {
      {"書く", {{1, {"かく"}, {"文字を記す"}}, {2, {"かく", "しょ"}, {"絵を描く", "文章を作る"}}}},
      {"描く", {{0xFFFF, {"えがく"}, {"絵にする"}}}},
      {"空", {{7, {}, {}}}},
      {"川", {{-32768, {"かわ"}, {"流れ"}}, {32767, {}, {"流れ"}}}},
  };
  return entries;
}

class TranslationDictionaryTest : public ::testing::Test {
 protected:
  // Both instances are global, so one left loaded here would make the next test's Load do nothing.
  void TearDown() override {
    TranslationDictionary::FreeInstance();
    TranslationDictionary::FreeInstance_AnnotationDict();
  }

  // Builds the file image in memory. When layout is given, it receives the offsets of the parts
  // and the ids of the keys.
  std::string Image(const std::vector<AnnotationEntry>& entries,
                    AnnotationImageLayout* layout = nullptr, uint32_t magic = dictc::kAnnotationMagic) {
    dictc::AnnotationOptions options;
    options.magic = magic;
    options.build_time = 1700000000;
    std::string image, error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(dictc::BuildAnnotationImage(entries, options, &image, &error, layout)) << error;
    return image;
  }
  std::string Write(const std::string& name, const std::string& image) {
    return dir_.Write(name, image);
  }

  // Starts from an empty vector on each call, so the result holds the items of this key alone.
  static Items Lookup(const TranslationDictionary& dict, const std::string& key) {
    std::vector<DictionaryItem> out;
    dict.LookupExact(key, out);
    Items items;
    for (const DictionaryItem& d : out) {
      EXPECT_EQ(d.key, key);
      items.push_back({d.value, d.readings, d.texts});
    }
    return items;
  }

  ScratchDir dir_;
};

TEST_F(TranslationDictionaryTest, FindsEachKeysItemsInFileOrder) {
  TranslationDictionary dict;
  // The temporary path lives until the end of the full expression, which is long enough for Load.
  dict.Load(Write("annotation.bin", Image(SampleEntries())).c_str());
  ASSERT_TRUE(dict.loaded());
  EXPECT_EQ(dict.build_time(), 1700000000u);
  EXPECT_EQ(Lookup(dict, "書く"),
            (Items{{1, {"かく"}, {"文字を記す"}}, {2, {"かく", "しょ"}, {"絵を描く", "文章を作る"}}}));
  // Values are 16-bit and sign-extended.
  EXPECT_EQ(Lookup(dict, "描く"), (Items{{-1, {"えがく"}, {"絵にする"}}}));
  EXPECT_EQ(Lookup(dict, "川"), (Items{{-32768, {"かわ"}, {"流れ"}}, {32767, {}, {"流れ"}}}));
  // An item without readings and texts is still an item.
  EXPECT_EQ(Lookup(dict, "空"), (Items{{7, {}, {}}}));
  // Whole keys only.
  EXPECT_EQ(Lookup(dict, "書"), Items{});
  // The opposite case: the stored key 書く is a prefix of the query.
  EXPECT_EQ(Lookup(dict, "書くこと"), Items{});
  EXPECT_EQ(Lookup(dict, ""), Items{});
}

TEST_F(TranslationDictionaryTest, LookupAppendsWithoutClearing) {
  TranslationDictionary dict;
  dict.Load(Write("annotation.bin", Image(SampleEntries())).c_str());
  std::vector<DictionaryItem> out;
  dict.LookupExact("描く", out);
  dict.LookupExact("空", out);
  // A key that is not there must leave the two earlier items in place.
  dict.LookupExact("無い", out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key, "描く");
  EXPECT_EQ(out[1].key, "空");
}

TEST_F(TranslationDictionaryTest, AnyMagicIsAccepted) {
  for (uint32_t magic : {0u, 0xFFFFFFFFu, 0x8F1D0A37u}) {
    // Declared inside the loop so that the mapping of t.bin is gone before the next pass writes
    // the same name.
    TranslationDictionary dict;
    dict.Load(Write("t.bin", Image(SampleEntries(), nullptr, magic)).c_str());
    EXPECT_TRUE(dict.loaded()) << magic;
    EXPECT_EQ(dict.magic(), magic);
    EXPECT_EQ(Lookup(dict, "空"), (Items{{7, {}, {}}}));
  }
}

TEST_F(TranslationDictionaryTest, SecondLoadKeepsTheFirstFile) {
  TranslationDictionary dict;
  dict.Load(Write("a.bin", Image({{"山", {{1, {"やま"}, {}}}}})).c_str());
  // Returns at once because loaded_ is set; b.bin is not mapped.
  dict.Load(Write("b.bin", Image({{"海", {{2, {"うみ"}, {}}}}})).c_str());
  EXPECT_EQ(Lookup(dict, "山"), (Items{{1, {"やま"}, {}}}));
  EXPECT_EQ(Lookup(dict, "海"), Items{});
}

TEST_F(TranslationDictionaryTest, EmptyDictionaryLoadsAndFindsNothing) {
  TranslationDictionary dict;
  dict.Load(Write("empty.bin", Image({})).c_str());
  // No keys is still a valid file: loaded() is true, and lookups end at the key trie.
  EXPECT_TRUE(dict.loaded());
  EXPECT_EQ(Lookup(dict, "山"), Items{});
}

TEST_F(TranslationDictionaryTest, MissingFileIsReportedAndLeavesItEmpty) {
  TranslationDictionary dict;
  const std::string path = dir_.File("none.bin");
  testing::internal::CaptureStderr();
  dict.Load(path.c_str());
  // The whole of stderr is compared, so a second message for the same failure would break this.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open file " + path + "\n");
  EXPECT_FALSE(dict.loaded());
  EXPECT_EQ(Lookup(dict, "空"), Items{});
  // Must do nothing while no file is mapped.
  dict.PrefetchData();
  // A later load of a good file still works.
  dict.Load(Write("annotation.bin", Image(SampleEntries())).c_str());
  EXPECT_EQ(Lookup(dict, "空"), (Items{{7, {}, {}}}));
}

// Damage to a compiled file: either the loader refuses it, or the lookups
// give what still fits.
struct Damage {
  const char* name;
  // Changes the image in place; the offsets in at are those of the undamaged image.
  std::function<void(std::string* image, const AnnotationImageLayout& at)> apply;
  // Whether Load is expected to accept the damaged file.
  bool loads;
  Items kaku;  // the items of 書く afterwards
};


// Offset of a key's record, read back from the written offset table.
size_t RecordOf(const std::string& image, const AnnotationImageLayout& at, uint32_t id) {
  // The first 4 skips the offset count: id 2 has its entry at offsets_offset + 12. Entries are
  // relative to the record area.
  return at.records_offset + GetU32(image, at.offsets_offset + 4 + 4 * id);
}

TEST_F(TranslationDictionaryTest, DamagedFilesNeverReadPastTheMapping) {
  const Items kaku = {{1, {"かく"}, {"文字を記す"}}, {2, {"かく", "しょ"}, {"絵を描く", "文章を作る"}}};
  // Ids come from the trie and need not follow the order of the entries, so the id of 書く is taken
  // from the layout of a throwaway build. The cases can use it for later images because those are
  // built from the same entries.
  const uint32_t kaku_id = [&] {
    AnnotationImageLayout at;
    Image(SampleEntries(), &at);
    return at.key_ids[0];
  }();
  // The cases follow the order in which the reader meets the fields. Damage to the head, the tries
  // or the size of the offset table is refused by Load; damage to single offsets or records comes
  // to light in the lookup, after a good load.
  const std::vector<Damage> cases = {
      {"header only", [](std::string* s, const AnnotationImageLayout&) { s->resize(12); },
       false, {}},
      {"shorter than the header", [](std::string* s, const AnnotationImageLayout&) { s->resize(7); },
       false, {}},
      {"key trie cut", [](std::string* s, const AnnotationImageLayout& at) {
         s->resize(at.key_trie_offset + 100);
       }, false, {}},
      {"key trie size too large", [](std::string* s, const AnnotationImageLayout& at) {
         PutU32(s, at.key_trie_offset, 0x7FFFFFFF);
       }, false, {}},
      {"key trie image damaged", [](std::string* s, const AnnotationImageLayout& at) {
         (*s)[at.key_trie_offset + 40] ^= 0x55;
       }, false, {}},
      {"text trie size too large", [](std::string* s, const AnnotationImageLayout& at) {
         PutU32(s, at.text_trie_offset, 0xFFFFFFFF);
       }, false, {}},
      {"offset count beyond the file", [](std::string* s, const AnnotationImageLayout& at) {
         // 0x40000000 entries of 4 bytes are 2^32 bytes. In 32 bits that product would be 0 and
         // seem to fit, so this holds the reader to 64-bit arithmetic.
         PutU32(s, at.offsets_offset, 0x40000000);
       }, false, {}},
      {"offset table cut", [](std::string* s, const AnnotationImageLayout& at) {
         // Leaves the 4-byte count and half of the first offset.
         s->resize(at.offsets_offset + 6);
       }, false, {}},
      {"no offsets for the keys", [](std::string* s, const AnnotationImageLayout& at) {
         // Zero offsets fit any file, so it loads, but then no id is below num_offsets_. The old
         // table simply becomes part of the record area.
         PutU32(s, at.offsets_offset, 0);
       }, true, {}},
      {"record offset past the area", [kaku_id](std::string* s, const AnnotationImageLayout& at) {
         // Still within int, so it passes the INT_MAX test and is stopped by the size of the
         // record area.
         PutU32(s, at.offsets_offset + 4 + 4 * kaku_id, 0x7FFFFFF0);
       }, true, {}},
      {"record offset above the int range", [kaku_id](std::string* s, const AnnotationImageLayout& at) {
         // Just over INT_MAX, so LookupExact has to stop it before the cast to int.
         PutU32(s, at.offsets_offset + 4 + 4 * kaku_id, 0x80000001);
       }, true, {}},
      {"item count of 32768 or more", [kaku_id](std::string* s, const AnnotationImageLayout& at) {
         // The first count that is negative as an i16; the record is dropped before its first
         // item.
         PutU16(s, RecordOf(*s, at, kaku_id), 0x8000);
       }, true, {}},
      {"reading count of 32768 or more in the second item",
       [kaku_id](std::string* s, const AnnotationImageLayout& at) {
         // count, then item 1: value, 1 reading, 1 text (2+2+4+2+4).
         PutU16(s, RecordOf(*s, at, kaku_id) + 2 + 14 + 2, 0xFFFF);
       }, true, {kaku[0]}},
      {"reading id outside its trie", [kaku_id](std::string* s, const AnnotationImageLayout& at) {
         // The 2 skips the item count, the 4 the value and reading count of item 1, which lands on
         // its only reading id. With the first item bad, nothing is returned.
         PutU32(s, RecordOf(*s, at, kaku_id) + 2 + 4, 1000);
       }, true, {}},
      {"text id outside its trie in the second item",
       [kaku_id](std::string* s, const AnnotationImageLayout& at) {
         // 2 + 14 reaches item 2; then value 2, reading count 2, two reading ids 8 and text count
         // 2 lead to its first text id, 30 bytes into the record. Item 1 is already out by then
         // and stays.
         PutU32(s, RecordOf(*s, at, kaku_id) + 2 + 14 + 2 + 2 + 8 + 2, 0xFFFFFFFF);
       }, true, {kaku[0]}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotationImageLayout at;
    // Each case gets a fresh image, so damage does not add up.
    std::string image = Image(SampleEntries(), &at);
    c.apply(&image, at);
    TranslationDictionary dict;
    testing::internal::CaptureStderr();
    dict.Load(Write("damaged.bin", image).c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dict.loaded(), c.loads);
    if (!c.loads) {
      EXPECT_NE(err.find("Damaged dictionary file"), std::string::npos) << err;
    }
    // Runs for refused files too, where an unloaded dictionary has to give no items.
    EXPECT_EQ(Lookup(dict, "書く"), c.kaku);
  }
}

TEST_F(TranslationDictionaryTest, EveryTruncationAndFlippedByteStaysInside) {
  AnnotationImageLayout at;
  const std::string image = Image(SampleEntries(), &at);
  const std::vector<std::string> keys = {"書く", "描く", "空", "川"};
  // Loads the bytes and runs lookups without expecting any particular items, since a changed byte
  // may still leave a readable record. What counts is that the calls return.
  auto probe = [&](const std::string& bytes) {
    TranslationDictionary dict;
    testing::internal::CaptureStderr();
    dict.Load(Write("probe.bin", bytes).c_str());
    testing::internal::GetCapturedStderr();
    std::vector<DictionaryItem> out;
    for (const std::string& k : keys) dict.LookupExact(k, out);
    // These offsets do not come from the table, so a read may begin in the middle of a record,
    // where any bytes are taken as counts and ids.
    for (int offset : {0, 1, 2, 3, 1 << 20}) dict.GetValue("x", offset, out);
  };
  // Steps by 37 through the head and tries to save time, then by single bytes once n has reached
  // the offset table.
  for (size_t n = 0; n < image.size(); n += (n < at.offsets_offset ? 37 : 1)) {
    probe(image.substr(0, n));
  }
  // Flips start at the offset table. The tries before it stay intact, so the damage gets as far as
  // the offsets and records.
  for (size_t i = at.offsets_offset; i < image.size(); ++i) {
    // The lowest bit, the highest bit and all bits: small shifts, sign changes and large jumps in
    // counts, ids and offsets.
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string bytes = image;
      bytes[i] = static_cast<char>(bytes[i] ^ flip);
      probe(bytes);
    }
  }
}

TEST_F(TranslationDictionaryTest, TheTwoInstancesAreSeparate) {
  TranslationDictionary* translation = TranslationDictionary::GetInstance();
  TranslationDictionary* annotation = TranslationDictionary::GetInstance_AnnotationDict();
  ASSERT_NE(translation, nullptr);
  ASSERT_NE(annotation, nullptr);
  EXPECT_NE(translation, annotation);
  EXPECT_EQ(TranslationDictionary::GetInstance(), translation);
  EXPECT_EQ(TranslationDictionary::GetInstance_AnnotationDict(), annotation);
  // Created empty.
  EXPECT_FALSE(translation->loaded());
  EXPECT_FALSE(annotation->loaded());

  annotation->Load(Write("annotation.bin", Image(SampleEntries())).c_str());
  EXPECT_EQ(Lookup(*annotation, "空"), (Items{{7, {}, {}}}));
  // Loading one instance must not fill the other.
  EXPECT_EQ(Lookup(*translation, "空"), Items{});

  TranslationDictionary::FreeInstance_AnnotationDict();
  EXPECT_EQ(TranslationDictionary::GetInstance(), translation);
  // Only loaded() is checked: the new object may get the address of the freed one, so comparing
  // pointers would prove nothing.
  TranslationDictionary* fresh = TranslationDictionary::GetInstance_AnnotationDict();
  EXPECT_FALSE(fresh->loaded());
}

TEST_F(TranslationDictionaryTest, LoadsTheCompilersOutput) {
  // The rows of 箸 are not adjacent, and its second one stops after the value. A bar separates list
  // entries, while a backslash before it makes it part of the text.
  std::istringstream text(
      "# key, value, readings, texts\n"
      "箸\t3\tはし\t食べる道具\n"
      "橋\t4\tはし|きょう\t渡る所|a\\|b\n"
      "箸\t-1\n");
  const std::string path = dir_.File("annotation.bin");
  std::string error;
  ASSERT_TRUE(dictc::RunAnnotation(text, path, &error)) << error;
  TranslationDictionary dict;
  dict.Load(path.c_str());
  // Both rows end up under one key, in the order of the input.
  EXPECT_EQ(Lookup(dict, "箸"), (Items{{3, {"はし"}, {"食べる道具"}}, {-1, {}, {}}}));
  EXPECT_EQ(Lookup(dict, "橋"), (Items{{4, {"はし", "きょう"}, {"渡る所", "a|b"}}}));
}

#ifdef KESTU_SAMPLE_DICT_DIR
TEST_F(TranslationDictionaryTest, SampleAnnotationsLoad) {
  const std::string path = std::string(KESTU_SAMPLE_DICT_DIR) + "/annotation.bin";
  // The sample file is optional, so its absence skips the test instead of failing it.
  if (!side_dict_test::Exists(path)) GTEST_SKIP() << "no sample dictionary at " << path;
  TranslationDictionary dict;
  dict.Load(path.c_str());
  ASSERT_TRUE(dict.loaded());
  std::vector<DictionaryItem> out;
  dict.LookupExact("東京", out);
  EXPECT_FALSE(out.empty());
}
#endif

}  // namespace

/*
 * Exercises the double-array sub-dictionary end to end: sources are turned into dictionary images,
 * written to a temporary directory, loaded through GetSubDictionary and queried. One group of
 * tests pins the words, costs and order that exact, prefix and predictive lookups give. Another
 * patches or cuts the image bytes at offsets the writer reports in a layout, then expects either a
 * refused load or a lookup that drops just the damaged entries. Lookups append to the vector they
 * get, so several tests run a few lookups into one vector and check the sum.
 */
#include "ime/dict/darts_sub_dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/word.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/sub_dictionary_format.h"
#include "ime/dict/sub_dictionary_test_util.h"

namespace {

using subdict_test::Describe;
using subdict_test::E;
using subdict_test::Source;
using testing::ElementsAre;
using testing::IsEmpty;

// Converts through wide characters to the multibyte encoding of the current locale. The result is
// GB18030 only while that locale is in force, which SetUp checks before a test body runs.
std::string GB(const std::string& utf8) {
  return DictionaryUtility::wcstombs_string(CodeConverter::UTF8ToWide(utf8));
}

// Dictionaries are locals of the test bodies, so they are destroyed before dir_, which holds the
// files they were opened from.
class DartsSubDictionaryTest : public testing::Test {
 protected:
  void SetUp() override {
    dict_test::EnsureKana();
    // A fatal failure here keeps the test body from running, so a missing locale shows up as this
    // one message and not as many wrong lookups.
    ASSERT_EQ(GB("か"), "\xA4\xAB") << "the zh_CN.gb18030 locale is missing";
  }
  // Results are pooled words that the tests never delete. The pointers in an out vector must not
  // be used after this call.
  void TearDown() override { Word::ResetMemory(); }

  std::unique_ptr<SubDictionary_Darts> Load(const dictc::SubDictSource& source) {
    // EXPECT is used because ASSERT needs a function returning void. Null can therefore still
    // reach the caller.
    auto dict = LoadBytes(subdict_test::DartsImage(source));
    EXPECT_NE(dict, nullptr);
    return dict;
  }
  // Returns null when the bytes are refused and leaves the judgement to the caller, so damage
  // tests can use it too.
  std::unique_ptr<SubDictionary_Darts> LoadBytes(const std::string& bytes) {
    // The counter gives each load a file of its own. Some tests hold several dictionaries at once,
    // and a shared name would rewrite a file that an earlier one still uses.
    const std::string path =
        subdict_test::Put(dir_, "da" + std::to_string(++files_) + ".dic", bytes);
    return std::unique_ptr<SubDictionary_Darts>(
        SubDictionary_Darts::GetSubDictionary(path.c_str()));
  }

  dict_test::TempDir dir_;
  int files_ = 0;
};

// "か" has five entries of non-zero frequency and one of frequency 0.
const dictc::SubDictSource& Kana() {
  // The arguments of E are reading, text, legacy part of speech, detail class and frequency. As
  // the expected words show, 829 maps to id 146, 863 to 166 and 1916 to 464. The order of entries
  // within a reading matters, since lookups return them in that order.
  static const dictc::SubDictSource s = Source(
      17, "仮名辞書",
      {E("か", "蚊", 829, 0x01000, 100), E("か", "化", 863, 0x0E000, 200),
       E("か", "下", 1916, 0x02000, 0), E("か", "火", 829, 0x01000, 300),
       E("か", "可", 829, 0x01000, 400), E("か", "科", 829, 0x01000, 500),
       E("かく", "角", 829, 0x01000, 9), E("かいしゃ", "会社", 829, 0x01000, 16),
       E("かき", "柿", 829, 0x01000, 4), E("かい", "貝", 863, 0x01000, 1),
       E("かい", "会", 829, 0x01000, 0), E("がか", "画家", 829, 0x01000, 1)});
  return s;
}

TEST_F(DartsSubDictionaryTest, HeaderFieldsAndNames) {
  dictc::SubDictSource s = Kana();
  s.has_entry_count = true;
  // The source has twelve entries. A stored count of 77 still loads, because the loader reads this
  // field without comparing it to anything.
  s.entry_count = 77;
  auto dict = Load(s);
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->magic(), 0xE5A1C2EEu);
  EXPECT_EQ(dict->build_time(), 1700000000u);
  EXPECT_EQ(dict->id(), 17);
  EXPECT_EQ(dict->name(), GB("仮名辞書"));
  EXPECT_EQ(dict->utf8_name(), "仮名辞書");
  EXPECT_EQ(dict->entry_count(), 77u);
}

TEST_F(DartsSubDictionaryTest, ExactLookupGivesEveryEntryWhateverTheLimit) {
  auto dict = Load(Kana());
  std::vector<Word*> out;
  // The limit of 1 is ignored and the entry of frequency 0 is kept, so all six come back. Cost
  // stays 0 because exact lookup never sets it. The property is class plus mapped id: 0x1000 + 146
  // = 0x1092.
  dict->LookupExact("か", out, 1);
  EXPECT_THAT(Describe(out),
              ElementsAre("蚊 か cost=0 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "化 か cost=0 prop=0xe0a6 lid=0 rid=0 parts=0 ids=",
                          "下 か cost=0 prop=0x21d0 lid=0 rid=0 parts=0 ids=",
                          "火 か cost=0 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "可 か cost=0 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "科 か cost=0 prop=0x1092 lid=0 rid=0 parts=0 ids="));
  subdict_test::ExpectOrigin(out, 17, "仮名辞書");
  out.clear();
  // The bytes of "かいし" lie on the path to "かいしゃ" but carry no value, so the search finds no
  // record. The three calls share one vector, and a word from any of them would fail the check
  // below.
  dict->LookupExact("かいし", out, 10);
  dict->LookupExact("", out, 10);
  dict->LookupExact("\xff\xfe", out, 10);  // not UTF-8
  EXPECT_THAT(out, IsEmpty());
}

TEST_F(DartsSubDictionaryTest, PrefixLookupLimitsMatchesNotWords) {
  auto dict = Load(Kana());
  std::vector<Word*> out;
  // The limit counts matched readings, shortest first: "か" and "かい" use it up, leaving "かいしゃ" out
  // although seven words are returned. Unlike in exact lookup, the mapped id goes into the part
  // list, lid and rid, and the property holds the class alone.
  dict->LookupPrefix("かいしゃいん", out, 2);
  // Matches "か" and "かい"; "化" is of a skipped class; frequency 0 stays.
  EXPECT_THAT(Describe(out),
              ElementsAre("蚊 か cost=14998 prop=0x1000 lid=146 rid=146 parts=1 ids=146",
                          "下 か cost=14999 prop=0x2000 lid=464 rid=464 parts=1 ids=464",
                          "火 か cost=14997 prop=0x1000 lid=146 rid=146 parts=1 ids=146",
                          "可 か cost=14997 prop=0x1000 lid=146 rid=146 parts=1 ids=146",
                          "科 か cost=14997 prop=0x1000 lid=146 rid=146 parts=1 ids=146",
                          "貝 かい cost=14998 prop=0x1000 lid=166 rid=166 parts=1 ids=166",
                          "会 かい cost=14999 prop=0x1000 lid=146 rid=146 parts=1 ids=146"));
  subdict_test::ExpectOrigin(out, 17, "仮名辞書");
  out.clear();
  // The key is 12 bytes long, so up to 13 matches are possible and the limit of 10 decides the
  // buffer size. Three readings match, which adds "会社" to the words above.
  dict->LookupPrefix("かいしゃいん", out, 10);
  EXPECT_THAT(dict_test::Surfaces(out),
              ElementsAre("蚊", "下", "火", "可", "科", "貝", "会", "会社"));
  out.clear();
  // A limit of 0 returns before the search starts; the next call does search, but no reading
  // begins with "ん".
  dict->LookupPrefix("かいしゃ", out, 0);
  dict->LookupPrefix("ん", out, 10);
  EXPECT_THAT(out, IsEmpty());
}

TEST_F(DartsSubDictionaryTest, PredictiveLookupIsBreadthFirstInByteOrder) {
  auto dict = Load(Kana());
  std::vector<Word*> out;
  // Each kana takes two bytes, and the walk goes by bytes. "い", "き" and "く" end in A4, AD and AF,
  // which gives the order 貝, 柿, 角; "かいしゃ" lies four bytes deeper than "かい" and comes last. The
  // costs are whole square roots of the frequencies, such as 14 for 200. The last argument, 1, has
  // no effect.
  dict->LookupPredictive("か", out, 100, 1);
  // Own entries, then keys one character longer in kana order, then longer
  // ones; frequency 0 is left out.
  EXPECT_THAT(Describe(out),
              ElementsAre("蚊 ka cost=10 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "化 ka cost=14 prop=0xe0a6 lid=0 rid=0 parts=0 ids=",
                          "火 ka cost=17 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "可 ka cost=20 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "科 ka cost=22 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "貝 kai cost=1 prop=0x10a6 lid=0 rid=0 parts=0 ids=",
                          "柿 kaki cost=2 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "角 kaku cost=3 prop=0x1092 lid=0 rid=0 parts=0 ids=",
                          "会社 kaisya cost=4 prop=0x1092 lid=0 rid=0 parts=0 ids="));
  subdict_test::ExpectOrigin(out, 17, "仮名辞書");
  // Predictive lookup replaces the kana reading with its romanised form, whereas the other two
  // lookups keep kana.
  EXPECT_EQ(out.back()->reading, DictionaryUtility::HiraToRoma("かいしゃ"));
}

TEST_F(DartsSubDictionaryTest, PredictiveLimitCountsWordsAlreadyThere) {
  auto dict = Load(Kana());
  const struct {
    unsigned limit;
    size_t before;
    std::vector<std::string> added;
  } kCases[] = {
      // The key's own entries ignore the limit.
      {1, 0, {"蚊", "化", "火", "可", "科"}},
      {6, 0, {"蚊", "化", "火", "可", "科", "貝"}},
      {7, 0, {"蚊", "化", "火", "可", "科", "貝", "柿"}},
      {7, 3, {"蚊", "化", "火", "可", "科"}},
      {0, 0, {"蚊", "化", "火", "可", "科"}},
  };
  for (const auto& c : kCases) {
    // Null placeholders are enough because the lookup looks only at the size of out. With three of
    // them and a limit of 7, the five own entries bring the size to 8, so the walk below the key
    // never starts.
    std::vector<Word*> out(c.before, nullptr);
    dict->LookupPredictive("か", out, c.limit, 200);
    const std::vector<Word*> added(out.begin() + c.before, out.end());
    EXPECT_EQ(dict_test::Surfaces(added), c.added) << c.limit << " " << c.before;
  }
  std::vector<Word*> out;
  dict->LookupPredictive("がか", out, 10, 200);
  EXPECT_THAT(dict_test::Surfaces(out), ElementsAre("画家"));
  out.clear();
  dict->LookupPredictive("", out, 10, 200);
  // No key starts with "き", and "かいしゃいん" runs past the end of "かいしゃ". Both leave the array during
  // the first traverse, which then returns -2.
  dict->LookupPredictive("き", out, 10, 200);
  dict->LookupPredictive("かいしゃいん", out, 10, 200);
  EXPECT_THAT(out, IsEmpty());
}

TEST_F(DartsSubDictionaryTest, TermFrequenciesOfEveryPrefixLength) {
  // The values sit on both sides of each change of prefix length: 127 and 128, 16383 and 16384,
  // 2097151 and 2097152. From there on they are multiples of 16, since the four-byte form drops
  // the low four bits.
  const uint32_t kFrequencies[] = {0,       1,       127,     128,       16383,
                                   16384,   2097151, 2097152, 123456784, 0xFFFFFFF0u};
  std::vector<dictc::SubDictEntry> entries;
  for (uint32_t f : kFrequencies) entries.push_back(E("ふ", "頻", 829, 0x01000, f));
  dictc::DartsSubDictLayout layout;
  std::string image = subdict_test::DartsImage(Source(1, "f", entries), &layout);
  auto dict = LoadBytes(image);
  ASSERT_NE(dict, nullptr);
  // All ten entries share reading and text yet must give ten terms, because a frequency is stored
  // with its term. The loop below relies on term i carrying kFrequencies[i].
  ASSERT_EQ(layout.term_count, std::size(kFrequencies));
  for (uint32_t i = 0; i < layout.term_count; ++i) {
    const unsigned id = subdictformat::MakeTermId(i);
    EXPECT_EQ(dict->TermFreq(id), kFrequencies[i]) << i;
    ASSERT_NE(dict->Term(id), nullptr);
    EXPECT_EQ(std::string(dict->Term(id)), GB("頻"));
  }
  std::vector<Word*> out;
  dict->LookupPredictive("ふ", out, 100, 0);
  // The one missing word is the entry of frequency 0, which predictive lookup leaves out.
  ASSERT_EQ(out.size(), std::size(kFrequencies) - 1);
  // The root is just under 65536, so this also shows that the cost is cut down and not rounded.
  EXPECT_EQ(out.back()->cost, 65535);  // sqrt(0xFFFFFFF0)

  // The long form also holds small values: e0 00 00 01 is 16.
  std::string patched = image;
  uint32_t offset = 0;
  std::memcpy(&offset, image.data() + layout.term_offsets + 4 * 7, 4);  // 2097152
  ASSERT_EQ(static_cast<unsigned char>(image[layout.term_area + offset]), 0xE0);
  // The replacement has the same length, so the text after it and the offsets of later terms stay
  // valid. The explicit 4 is needed because the bytes contain zeros. Decoding gives 1 shifted left
  // by 4, which is 16.
  patched.replace(layout.term_area + offset, 4, std::string("\xE0\x00\x00\x01", 4));
  auto long_form = LoadBytes(patched);
  ASSERT_NE(long_form, nullptr);
  EXPECT_EQ(long_form->TermFreq(subdictformat::MakeTermId(7)), 16u);
  // A first byte 0xF0-0xFF: no frequency, no text, and no word.
  patched[layout.term_area + offset] = '\xF3';
  // The file still loads, because term records are decoded at lookup and not while parsing.
  auto no_text = LoadBytes(patched);
  ASSERT_NE(no_text, nullptr);
  EXPECT_EQ(no_text->TermFreq(subdictformat::MakeTermId(7)), 0u);
  EXPECT_EQ(no_text->Term(subdictformat::MakeTermId(7)), nullptr);
  out.clear();
  no_text->LookupExact("ふ", out, 100);
  // Exact lookup keeps frequency 0, so here the one missing word is the damaged term.
  EXPECT_EQ(out.size(), std::size(kFrequencies) - 1);
}

// A valid term whose text is empty: a word of it would convert its
// reading to nothing, so it makes no word in any lookup.
TEST_F(DartsSubDictionaryTest, TermWithEmptyTextMakesNoWord) {
  dictc::DartsSubDictLayout layout;
  std::string image = subdict_test::DartsImage(
      Source(2, "e", {E("に", "荷", 829, 0x01000, 5), E("に", "二", 829, 0x01000, 6)}), &layout);
  uint32_t offset = 0;
  std::memcpy(&offset, image.data() + layout.term_offsets, 4);  // the first term, 荷
  // Frequency 5 is below 0x80 and takes one byte, so the text starts at offset + 1. A zero there
  // ends it at once.
  image[layout.term_area + offset + 1] = '\0';                  // after its one-byte frequency
  auto dict = LoadBytes(image);
  ASSERT_NE(dict, nullptr);
  // An empty text is not the same as none: Term returns a pointer to "", and it is the building of
  // a word that rejects it.
  ASSERT_NE(dict->Term(subdictformat::MakeTermId(0)), nullptr);
  EXPECT_EQ(std::string(dict->Term(subdictformat::MakeTermId(0))), "");
  std::vector<Word*> out;
  dict->LookupExact("に", out, 10);
  dict->LookupPrefix("に", out, 10);
  dict->LookupPredictive("に", out, 10, 10);
  EXPECT_THAT(dict_test::Surfaces(out), ElementsAre("二", "二", "二"));
}

TEST_F(DartsSubDictionaryTest, InvalidTermIdsHaveNoText) {
  auto dict = Load(Kana());
  // The source has twelve terms, so index 11 is the last one accepted and 12 the first refused.
  // The checks after the loop show that 0x7F000000 is the valid id of index 0.
  const unsigned kIds[] = {0,
                           1,                        // tag bits zero
                           0x80000000u | 0x01000000u,  // bit 31
                           0xFF000000u,
                           subdictformat::MakeTermId(12),  // past the table
                           subdictformat::MakeTermId(0xFFFFFF)};
  for (unsigned id : kIds) {
    EXPECT_EQ(dict->Term(id), nullptr) << std::hex << id;
    EXPECT_EQ(dict->TermFreq(id), 0u) << std::hex << id;
  }
  EXPECT_EQ(std::string(dict->Term(0x7F000000u)), GB("蚊"));
  EXPECT_EQ(dict->TermFreq(0x7F000000u), 100u);
}

TEST(DartsSubDictWriterTest, FrequencyPrefixes) {
  // Sizes are given because several prefixes contain zero bytes. For example, 2097152 is 0x200000;
  // shifted right by 4 it is 0x20000, stored as E0 02 00 00.
  const struct {
    uint32_t frequency;
    const char* bytes;
    size_t size;
  } kCases[] = {
      {0, "\x00", 1},           {16, "\x10", 1},          {127, "\x7F", 1},
      {128, "\x80\x80", 2},     {16383, "\xBF\xFF", 2},   {16384, "\xC0\x40\x00", 3},
      {2097151, "\xDF\xFF\xFF", 3}, {2097152, "\xE0\x02\x00\x00", 4},
      {0xFFFFFFF0u, "\xEF\xFF\xFF\xFF", 4},
  };
  for (const auto& c : kCases) {
    std::string prefix;
    ASSERT_TRUE(dictc::EncodeTermFrequency(c.frequency, &prefix)) << c.frequency;
    EXPECT_EQ(prefix, std::string(c.bytes, c.size)) << c.frequency;
  }
  std::string prefix;
  // This is one above the smallest four-byte value and not a multiple of 16, so no form can hold
  // it exactly. The encoder must report that instead of rounding.
  EXPECT_FALSE(dictc::EncodeTermFrequency(2097153, &prefix));
  EXPECT_FALSE(dictc::EncodeTermFrequency(0xFFFFFFFFu, &prefix));
}

TEST_F(DartsSubDictionaryTest, MissingFileAndOtherMagicGiveNullSilently) {
  const std::string trie = subdict_test::Put(dir_, "trie.dic", subdict_test::TrieImage(Kana()));
  const std::string text = subdict_test::Put(dir_, "text.dic", "hello, world");
  const std::string empty = subdict_test::Put(dir_, "empty.dic", "");
  const std::string missing = dir_.path() + "/none.dic";
  testing::internal::CaptureStderr();
  // All four fail when the file is opened, before parsing, and that path prints nothing. Damage to
  // a file with the right magic must print a message, as the next tests check.
  for (const std::string& p : {trie, text, empty, missing}) {
    EXPECT_EQ(SubDictionary_Darts::GetSubDictionary(p.c_str()), nullptr) << p;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DartsSubDictionaryTest, TruncatedFilesAreRefused) {
  dictc::DartsSubDictLayout layout;
  const std::string image = subdict_test::DartsImage(Kana(), &layout);
  // The cuts move forward through the header, offset table, term area, array counters, units and
  // the field before the records. None falls inside the records, because the parser takes whatever
  // remains as the record area and lookups clip to it. The size_t casts give the braced list a
  // single type.
  for (size_t cut : {size_t{4}, size_t{12}, size_t{15}, layout.term_offsets - 1,
                     layout.term_offsets + 5, layout.term_area - 1, layout.term_area + 3,
                     layout.array_block + 2, layout.array_block + 10, layout.image + 100,
                     layout.records - 2}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBytes(image.substr(0, cut)), nullptr) << cut;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << cut;
  }
}

// Finds the first unit with a value (a negative base).
size_t FirstLeaf(const std::string& image, const dictc::DartsSubDictLayout& layout) {
  // Unit 0 is the root, whose base is not negative in a loadable array, so 0 can stand for "none
  // found".
  for (size_t i = 0; i < layout.array_size; ++i) {
    int32_t base;
    std::memcpy(&base, image.data() + layout.image + 8 * i, 4);
    if (base < 0) return i;
  }
  return 0;
}

TEST_F(DartsSubDictionaryTest, DamagedDoubleArraysAreRefused) {
  dictc::DartsSubDictLayout layout;
  const std::string image = subdict_test::DartsImage(Kana(), &layout);
  const size_t leaf = FirstLeaf(image, layout);
  // With leaf at 0 the cases below would patch the root and be refused for another reason than the
  // one they name.
  ASSERT_GT(leaf, 0u);
  const size_t n = layout.array_size;
  // The array block holds an unused field, the unit count at +4 and the image size at +8. Each
  // case changes one field. A root base of n - 256 is the smallest that fails, since base + 256
  // must stay below n; a count of 256 fails because a node needs more units than that.
  const struct {
    const char* what;
    size_t offset;
    uint32_t value;
  } kCases[] = {
      {"more units than the image holds", layout.array_block + 4, static_cast<uint32_t>(n + 1)},
      {"image past the file", layout.array_block + 8, 0x7FFFFFF0},
      {"too few units for a node", layout.array_block + 4, 256},
      {"root base past the units", layout.image, static_cast<uint32_t>(n - 256)},
      {"negative root base", layout.image, 0xFFFFFFF0u},
      {"a child base past the units", layout.image + 8 * 5, static_cast<uint32_t>(n)},
      {"a value whose check is not its own", layout.image + 8 * leaf + 4,
       static_cast<uint32_t>(leaf + 1)},
      {"the smallest base", layout.image + 8 * leaf, 0x80000000u},
  };
  for (const auto& c : kCases) {
    std::string bad = image;
    subdict_test::PatchU32(&bad, c.offset, c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBytes(bad), nullptr) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.what;
  }
}

// The base of unit i of the image, and where it is stored.
int32_t BaseOf(const std::string& image, const dictc::DartsSubDictLayout& layout, size_t i) {
  int32_t base;
  // Copied out because the image need not place the unit on a four-byte boundary.
  std::memcpy(&base, image.data() + layout.image + 8 * i, 4);
  return base;
}

// The unit of the node that bytes lead to from the root.
size_t NodeOf(const std::string& image, const dictc::DartsSubDictLayout& layout,
              const std::string& bytes) {
  size_t node = 0;
  // Bytes must be unsigned: 0xA4 as a negative char would land below the base. The added 1 skips
  // the unit at base, which holds the node's own value. With base 1, byte 0xA4 (164) leads to unit
  // 166.
  for (unsigned char c : bytes) {
    const int32_t base = BaseOf(image, layout, node);
    const size_t child = static_cast<size_t>(base) + c + 1;
    uint32_t check;
    std::memcpy(&check, image.data() + layout.image + 8 * child + 4, 4);
    EXPECT_EQ(check, static_cast<uint32_t>(base));
    node = child;
  }
  return node;
}

// Units whose nodes, reached from the root, are not a tree: a walk below
// them would never end. No entry has a frequency, so a predictive walk
// finds nothing to stop it.
TEST_F(DartsSubDictionaryTest, UnitsThatAreNotATreeAreRefused) {
  dictc::DartsSubDictLayout layout;
  const dictc::SubDictSource s =
      Source(4, "輪",
             {E("に", "荷", 829, 0x01000, 0), E("にほん", "日本", 829, 0x01000, 0),
              E("にく", "肉", 829, 0x01000, 0), E("か", "蚊", 829, 0x01000, 0),
              E("かい", "貝", 829, 0x01000, 0), E("き", "木", 829, 0x01000, 0)});
  const std::string image = subdict_test::DartsImage(s, &layout);
  const size_t ni = NodeOf(image, layout, GB("に"));
  const size_t ka = NodeOf(image, layout, GB("か"));
  // Each new base is already used by another node, so it passes the range checks. Only the walk
  // from the root can refuse it, on reaching some unit a second time.
  const struct {
    const char* what;
    size_t unit;
    int32_t base;
  } kCases[] = {
      {"a node below に leads back to the root's children", ni, BaseOf(image, layout, 0)},
      {"か and に share their children", ka, BaseOf(image, layout, ni)},
      {"the first byte of か leads to itself", NodeOf(image, layout, GB("か").substr(0, 1)),
       BaseOf(image, layout, 0)},
  };
  {
    // The unpatched image must load, so that the refusals below come from the patches alone. The
    // exact lookup shows that the entries are there although the predictive one returns nothing.
    auto dict = LoadBytes(image);
    ASSERT_NE(dict, nullptr);
    std::vector<Word*> out;
    dict->LookupPredictive("に", out, 10, 10);
    EXPECT_THAT(out, IsEmpty());
    dict->LookupExact("にほん", out, 10);
    EXPECT_THAT(dict_test::Surfaces(out), ElementsAre("日本"));
  }
  for (const auto& c : kCases) {
    std::string bad = image;
    subdict_test::PatchU32(&bad, layout.image + 8 * c.unit, static_cast<uint32_t>(c.base));
    testing::internal::CaptureStderr();
    auto dict = LoadBytes(bad);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("[subdict] Damaged dictionary file"))
        << c.what;
    EXPECT_EQ(dict, nullptr) << c.what;
  }
}

TEST_F(DartsSubDictionaryTest, DamagedRecordsStayInsideTheFile) {
  dictc::DartsSubDictLayout layout;
  const dictc::SubDictSource s =
      Source(3, "r", {E("あ", "亜", 829, 0x01000, 5), E("あ", "阿", 829, 0x01000, 6)});
  const std::string image = subdict_test::DartsImage(s, &layout);
  // "あ" is the only key, so the first unit with a negative base holds its value.
  const size_t leaf = FirstLeaf(image, layout);
  // Runs all three lookups into one vector, so a sound image gives its two words three times.
  auto words = [&](const std::string& bytes) {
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
  EXPECT_THAT(words(image), ElementsAre("亜", "阿", "亜", "阿", "亜", "阿"));
  std::string bad = image;
  // A value v is stored as -1 - v, so this one points 1000 bytes into a record area of 20: a
  // four-byte count and two entries of eight bytes.
  subdict_test::PatchU32(&bad, layout.image + 8 * leaf, static_cast<uint32_t>(-1 - 1000));
  EXPECT_THAT(words(bad), IsEmpty());  // record offset past the area
  bad = image;
  // The count is clipped to the entries that fit, 16 / 8 = 2, so the result is the same as for the
  // sound image.
  subdict_test::PatchU32(&bad, layout.records, 1000000);  // count past the area
  EXPECT_THAT(words(bad), ElementsAre("亜", "阿", "亜", "阿", "亜", "阿"));
  bad = image;
  // The first entry follows the four-byte count. Its id is refused and the loop goes on to the
  // next entry, so 阿 remains.
  subdict_test::PatchU32(&bad, layout.records + 4, 0x80000001u);  // invalid term id
  EXPECT_THAT(words(bad), ElementsAre("阿", "阿", "阿"));
  bad = image;
  // Parsing succeeds before any array is created, and each lookup returns at once when there is
  // none.
  subdict_test::PatchU32(&bad, layout.array_block + 4, 0);  // no units: no keys
  EXPECT_THAT(words(bad), IsEmpty());
}

// An image that does not start on a unit boundary is still searched.
TEST_F(DartsSubDictionaryTest, MisalignedImageIsSearched) {
  dictc::DartsSubDictLayout layout;
  std::string image = subdict_test::DartsImage(Kana(), &layout);
  for (size_t shift : {1, 2, 3, 4}) {
    std::string moved = image;
    // The padding goes at the end of the term area, whose size field, just before it, grows by the
    // same amount, so the parser still finds the array block. The four shifts cover the four
    // remainders of division by 4, so both the aligned copy and the units in place are searched.
    moved.insert(layout.array_block, std::string(shift, '\0'));
    uint32_t size;
    std::memcpy(&size, moved.data() + layout.term_area - 4, 4);
    subdict_test::PatchU32(&moved, layout.term_area - 4, size + static_cast<uint32_t>(shift));
    auto dict = LoadBytes(moved);
    ASSERT_NE(dict, nullptr) << shift;
    std::vector<Word*> out;
    dict->LookupPredictive("か", out, 100, 1);
    // Five words of "か" itself and four completions, as in the breadth-first test.
    EXPECT_EQ(out.size(), 9u) << shift;
    // Each round gives its words back; out is not read again before it goes out of scope.
    Word::ResetMemory();
  }
}

}  // namespace

/*
 * Checks the rule dictionary from tag matching and text splitting up to whole files. Most tests
 * build an image from a rule list with the dictionary writer, load it through a scratch file and
 * compare the words of a lookup, in order, with expected tuples. The damage tests patch or cut the
 * image at offsets the writer reports, to tell what loading refuses from what only a lookup
 * notices. Tests of the shared instance depend on the fixture freeing it after each test, since a
 * surviving instance would ignore the next directory.
 */
#include "ime/dict/manual_dict.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ime/dict/side_dict_test_util.h"
#include "tools/dictc/manual_writer.h"

namespace {

using dictc::ManualImageLayout;
using dictc::ManualRule;
using side_dict_test::PutU16;
using side_dict_test::PutU32;
using side_dict_test::ScratchDir;

// (value, tag, position) of each word.
using Words = std::vector<std::tuple<std::string, int, uint32_t>>;

// Keeps the order of out, so comparing two lists also checks the order of the words. Readings and
// piece ends are left out and need checks of their own.
Words Of(const std::vector<ManualWord>& out) {
  Words w;
  for (const ManualWord& m : out) w.emplace_back(m.value, static_cast<int>(m.tag), m.position);
  return w;
}

// Every tag on one reading, plus rules the engine cannot parse.
const std::vector<ManualRule>& SampleRules() {
  // The fields are lookup key, reading, value, tag and position. With an empty key the rule is
  // filed under its joined reading pieces, so the seventh is found as "あしたは". The first six share
  // one key and thus one record, in which tag 3 occurs twice among the others.
  static const std::vector<ManualRule> rules = {
      {"", "きょう", "今日", 1, 1},
      {"", "きょう", "京", -1, 0},
      {"", "きょう", "教", 0, 4},
      {"", "きょう", "凶", 3, 2},
      {"", "きょう", "興", 2, 3},
      {"", "きょう", "強", 3, 5},
      {"", "あした || は", "明日 || は", 1, 1},
      // Not returned: an empty last piece, and 2 pieces against 3.
      {"いま", "いま||", "今||", 3, 1},
      {"いま", "い || ま", "今 || は || 何", 3, 2},
      {"いま", "いま", "今", 3, 3},
  };
  return rules;
}

class ManualDictTest : public ::testing::Test {
 protected:
  // Also runs after tests that never made the shared instance; deleting the null pointer then does
  // nothing.
  void TearDown() override { ManualDict::FreeInstance(); }

  std::string Image(const std::vector<ManualRule>& rules, ManualImageLayout* layout = nullptr,
                    uint32_t block_size = 0) {
    dictc::ManualOptions options;
    // A fixed build time keeps the image independent of when the test runs.
    options.build_time = 1700000000;
    options.block_size = block_size;
    std::string image, error;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(dictc::BuildManualImage(rules, options, &image, &error, layout)) << error;
    return image;
  }
  // Loads an image into dict, giving what the loader wrote to stderr.
  std::string Load(ManualDict* dict, const std::string& image) {
    return files_.Load(image, [dict](const char* path) { dict->Load(path); });
  }

  // Must be declared before dir_, which is a reference obtained from it; members are initialized
  // in declaration order.
  side_dict_test::ImageFiles files_{"rules", ".bin"};
  const ScratchDir& dir_ = files_.dir();
};

TEST(ManualTagTest, TagMatch) {
  struct Case {
    int request, entry;
    bool match;
  };
  // Matching is one-way: request 1 accepts an entry of tag 3, but request 3 does not accept an
  // entry of tag 1. Delete and plain placement match only themselves.
  const std::vector<Case> cases = {
      {1, 1, true}, {2, 2, true}, {3, 3, true}, {0, 0, true}, {-1, -1, true},
      // A rule of tag 3 answers sentence and immediate requests too.
      {1, 3, true}, {2, 3, true},
      {3, 1, false}, {3, 2, false}, {0, 3, false}, {-1, 3, false},
      {1, 2, false}, {2, 1, false}, {0, -1, false}, {-1, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManualDict::TagMatch(static_cast<ManualTag>(c.request),
                                   static_cast<ManualTag>(c.entry)),
              c.match)
        << c.request << " " << c.entry;
  }
}

TEST_F(ManualDictTest, SelectsTheEntriesOfARequestTagInFileOrder) {
  ManualDict dict;
  EXPECT_EQ(Load(&dict, Image(SampleRules())), "[manual] Manual Dict loaded\n");
  ASSERT_TRUE(dict.loaded());
  struct Case {
    ManualTag tag;
    Words words;
  };
  // A sentence request takes tags 1 and 3, an immediate one tags 2 and 3, and a request for both
  // only tag 3. The words carry the tag stored in the entry, not the one asked for, so 凶 shows 3
  // each time.
  const std::vector<Case> cases = {
      {MANUAL_TAG_SENTENCE, {{"今日", 1, 1}, {"凶", 3, 2}, {"強", 3, 5}}},
      {MANUAL_TAG_IMMEDIATE, {{"凶", 3, 2}, {"興", 2, 3}, {"強", 3, 5}}},
      {MANUAL_TAG_BOTH, {{"凶", 3, 2}, {"強", 3, 5}}},
      {MANUAL_TAG_PLACE, {{"教", 0, 4}}},
      {MANUAL_TAG_DELETE, {{"京", -1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::vector<ManualWord> out;
    dict.ManualCand("きょう", c.tag, out);
    EXPECT_EQ(Of(out), c.words);
    for (const ManualWord& w : out) {
      EXPECT_EQ(w.reading, "きょう");
      // The small ょ counts as a character of its own, so the single piece ends at 3, although it
      // takes 9 bytes in UTF-8.
      EXPECT_EQ(w.readingEnds, std::vector<int>{3});
      EXPECT_EQ(w.extra, "");
    }
  }
}

TEST_F(ManualDictTest, PiecesGiveCumulativeCharacterEnds) {
  ManualDict dict;
  Load(&dict, Image(SampleRules()));
  std::vector<ManualWord> out;
  dict.ManualCand("あしたは", MANUAL_TAG_SENTENCE, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].reading, "あしたは");
  EXPECT_EQ(out[0].value, "明日は");
  // Ends count characters and run on across pieces: あした has 3 and は adds 1, giving 3 and 4; 明日 has
  // 2 and は adds 1, giving 2 and 3.
  EXPECT_EQ(out[0].readingEnds, (std::vector<int>{3, 4}));
  EXPECT_EQ(out[0].valueEnds, (std::vector<int>{2, 3}));
}

TEST_F(ManualDictTest, EntriesThatDoNotParseAreLeftOut) {
  ManualDict dict;
  Load(&dict, Image(SampleRules()));
  std::vector<ManualWord> out;
  dict.ManualCand("いま", MANUAL_TAG_BOTH, out);
  // All three entries have the requested tag and sit in one record. The third is still returned,
  // so an entry that fails to parse is skipped without ending the walk.
  EXPECT_EQ(Of(out), (Words{{"今", 3, 3}}));
}

TEST_F(ManualDictTest, LookupClearsOutputAndNeedsTheWholeKey) {
  ManualDict dict;
  Load(&dict, Image(SampleRules()));
  // Starts with two stale words to show that even the early return for an empty key clears the
  // list. The list is refilled below because this first lookup has emptied it.
  std::vector<ManualWord> out(2);
  dict.ManualCand("", MANUAL_TAG_SENTENCE, out);
  EXPECT_TRUE(out.empty());
  out.resize(2);
  // A prefix of a stored key finds nothing, and neither does a stored key with more text after it.
  dict.ManualCand("きょ", MANUAL_TAG_SENTENCE, out);
  EXPECT_TRUE(out.empty());
  dict.ManualCand("きょうは", MANUAL_TAG_SENTENCE, out);
  EXPECT_TRUE(out.empty());
  // "あした || は" is filed under its joined pieces only.
  dict.ManualCand("あした || は", MANUAL_TAG_SENTENCE, out);
  EXPECT_TRUE(out.empty());
}

TEST(ManualParseTest, ParseItem) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::string> pieces;  // appended before a failure too
  };
  // In "a|||b" the first separator is at 1 and the search resumes at 3, where "|b" holds no
  // further separator. In "a||||b" it resumes right on a second separator, so the next piece is
  // empty and splitting fails with "a" already appended.
  const std::vector<Case> cases = {
      {"あ", true, {"あ"}},
      {" あ \t", true, {"あ"}},
      {"あ||いう", true, {"あ", "いう"}},
      {"あ || いう ||え", true, {"あ", "いう", "え"}},
      // The search goes on two bytes after each separator.
      {"a|||b", true, {"a", "|b"}},
      {"a||||b", false, {"a"}},
      {"a|b", true, {"a|b"}},
      {"", false, {}},
      {"   ", false, {}},
      {"あ||", false, {"あ"}},
      {"||あ", false, {}},
      {"あ||  ||い", false, {"あ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> pieces;
    EXPECT_EQ(ManualDict::ParseItem(c.text, pieces), c.ok);
    EXPECT_EQ(pieces, c.pieces);
  }
  // Pieces are appended.
  std::vector<std::string> pieces = {"x"};
  EXPECT_TRUE(ManualDict::ParseItem("y||z", pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(ManualParseTest, ParseReadingAndValue) {
  struct Case {
    const char* reading;
    const char* value;
    bool ok;
    const char* joined_reading;
    const char* joined_value;
    std::vector<int> reading_ends, value_ends;
  };
  // For "ab||c" the ends are 2 and 2 + 1 = 3, while "x||yz" gives 1 and 1 + 2 = 3. Reading and
  // value only need equal piece counts; their lengths may differ, as with きょう and 今日. Failing
  // cases must leave all four fields empty.
  const std::vector<Case> cases = {
      {"あ || いう", "亜 || 胃鵜", true, "あいう", "亜胃鵜", {1, 3}, {1, 3}},
      {"きょう", "今日", true, "きょう", "今日", {3}, {2}},
      {"ab||c", "x||yz", true, "abc", "xyz", {2, 3}, {1, 3}},
      {"あ||", "亜||", false, "", "", {}, {}},
      {"あ||い", "亜||胃||鵜", false, "", "", {}, {}},
      {"", "亜", false, "", "", {}, {}},
      {"あ", "", false, "", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reading) + "/" + c.value);
    // A new word for each case, because parsing appends to whatever the word already holds.
    ManualWord w;
    EXPECT_EQ(ManualDict::ParseReadingAndValue(c.reading, c.value, w), c.ok);
    EXPECT_EQ(w.reading, c.joined_reading);
    EXPECT_EQ(w.value, c.joined_value);
    EXPECT_EQ(w.readingEnds, c.reading_ends);
    EXPECT_EQ(w.valueEnds, c.value_ends);
  }
}

TEST_F(ManualDictTest, MissingFileAndWrongMagicStaySilent) {
  ManualDict dict;
  testing::internal::CaptureStderr();
  dict.Load(dir_.File("none.bin").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Apart from its magic this image is built from the ordinary sample rules, so the silence comes
  // from the magic alone.
  dictc::ManualOptions options;
  options.magic = 0x8F1D0A37;  // the English magic
  std::string image, error;
  ASSERT_TRUE(dictc::BuildManualImage(SampleRules(), options, &image, &error)) << error;
  // The same object can be used for several attempts, since a failed load leaves it unloaded and
  // the next call starts afresh.
  EXPECT_EQ(Load(&dict, image), "");
  EXPECT_EQ(Load(&dict, ""), "");
  EXPECT_FALSE(dict.loaded());
  std::vector<ManualWord> out(1);
  dict.ManualCand("きょう", MANUAL_TAG_SENTENCE, out);
  EXPECT_TRUE(out.empty());
  // Must do nothing here: no file is mapped, so there is nothing to prefetch.
  dict.PrefetchData();
}

TEST_F(ManualDictTest, SecondLoadKeepsTheFirstFile) {
  ManualDict dict;
  Load(&dict, Image({{"", "やま", "山", 0, 1}}));
  // Returns at once because the instance is already loaded. Had it replaced the tables, やま would
  // be gone and うみ would be found.
  Load(&dict, Image({{"", "うみ", "海", 0, 1}}));
  std::vector<ManualWord> out;
  dict.ManualCand("やま", MANUAL_TAG_PLACE, out);
  EXPECT_EQ(out.size(), 1u);
  dict.ManualCand("うみ", MANUAL_TAG_PLACE, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(ManualDictTest, GetInstanceLoadsRulesFromTheDirectory) {
  EXPECT_EQ(ManualDict::GetInstance(), nullptr);
  std::string error;
  ASSERT_TRUE(dictc::WriteManualFile({{"", "やま", "山", 2, 1}}, dir_.File("rules.bin"),
                                     dictc::ManualOptions(), &error));
  testing::internal::CaptureStderr();
  // Capturing around this call only keeps the load message out of the test output.
  ManualDict* dict = ManualDict::GetInstance(dir_.path());
  testing::internal::GetCapturedStderr();
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(ManualDict::GetInstance(), dict);
  // The directory is ignored once an instance exists, so a path that cannot be loaded does no
  // harm.
  EXPECT_EQ(ManualDict::GetInstance("/nonexistent"), dict);
  std::vector<ManualWord> out;
  dict->ManualCand("やま", MANUAL_TAG_IMMEDIATE, out);
  EXPECT_EQ(Of(out), (Words{{"山", 2, 1}}));
  ManualDict::FreeInstance();
  EXPECT_EQ(ManualDict::GetInstance(), nullptr);
}

TEST_F(ManualDictTest, EveryBlockSizeFindsEveryRecord) {
  std::vector<ManualRule> rules;
  for (int i = 0; i < 120; ++i) {
    // 7919 and 1000 share no factor, so the 120 numbers are all different and each key has exactly
    // one word. They also arrive unsorted, beginning 0, 919, 838, so the writer cannot rely on
    // input order.
    const std::string key = "よみ" + std::to_string(i * 7919 % 1000);
    rules.push_back({"", key, "値" + std::to_string(i), 0, static_cast<uint32_t>(i)});
  }
  // A requested size of 0 still has to give a loadable image, although a 0 stored in the file
  // itself is refused, as the damage cases show.
  for (uint32_t block : {0u, 1u, 3u, 64u}) {
    SCOPED_TRACE(block);
    ManualImageLayout at;
    ManualDict dict;
    Load(&dict, Image(rules, &at, block));
    ASSERT_TRUE(dict.loaded());
    for (const ManualRule& r : rules) {
      std::vector<ManualWord> out;
      dict.ManualCand(r.reading, MANUAL_TAG_PLACE, out);
      EXPECT_EQ(Of(out), (Words{{r.value, 0, r.position}}));
    }
    // An id far beyond the 120 keys must give the no-offset value rather than an offset from
    // outside the tables.
    EXPECT_EQ(dict.GetOffset(100000), ManualDict::kNoOffset);
  }
}

// One way to spoil an image, with its outcome: whether loading still succeeds, and which words a
// lookup then returns. When loading fails the list is empty.
struct Damage {
  const char* name;
  std::function<void(std::string* image, const ManualImageLayout& at)> apply;
  bool loads;
  Words sentence;  // the sentence words of きょう afterwards
};

TEST_F(ManualDictTest, DamagedFilesNeverReadPastTheMapping) {
  // One reading, so its record is the whole record area.
  const std::vector<ManualRule> rules = {
      {"", "きょう", "今日", 1, 1}, {"", "きょう", "凶", 3, 2}, {"", "きょう", "強", 3, 5}};
  const Words all = {{"今日", 1, 1}, {"凶", 3, 2}, {"強", 3, 5}};
  // Damage to the header, the tries or the index counts must fail the load. Damage to a block
  // offset or to the records passes it and shows only in the lookup. The first case keeps 11
  // bytes, one fewer than the 4 of the magic and the 8 after it.
  const std::vector<Damage> cases = {
      {"header cut", [](std::string* s, const ManualImageLayout&) { s->resize(11); }, false, {}},
      {"string trie size too large", [](std::string* s, const ManualImageLayout& at) {
         PutU32(s, at.string_trie_offset, 0x80000000);
       }, false, {}},
      {"string trie damaged", [](std::string* s, const ManualImageLayout& at) {
         (*s)[at.string_trie_offset + 100] ^= 0x10;
       }, false, {}},
      {"block size 0", [](std::string* s, const ManualImageLayout& at) {
         PutU32(s, at.index_offset, 0);
       }, false, {}},
      {"block count beyond the file", [](std::string* s, const ManualImageLayout& at) {
         PutU32(s, at.index_offset + 4, 0x40000000);
       }, false, {}},
      {"delta count beyond the file", [](std::string* s, const ManualImageLayout& at) {
         // The index starts with block size and block count, then the block offsets. A single key
         // needs one offset, at 8, which puts the delta count at 12.
         PutU32(s, at.index_offset + 12, 0x7FFFFFFF);
       }, false, {}},
      {"block offset past the records", [](std::string* s, const ManualImageLayout& at) {
         // 4096 lies far beyond the record area of 2 + 3 * 11 = 35 bytes, so the lookup gives up
         // before reading a count.
         PutU32(s, at.index_offset + 8, 0x1000);
       }, true, {}},
      {"entry count of 32768 or more", [](std::string* s, const ManualImageLayout& at) {
         // The smallest count that is refused outright, so not even the three intact entries are
         // returned.
         PutU16(s, at.records_offset, 0x8000);
       }, true, {}},
      {"entry count past the records", [](std::string* s, const ManualImageLayout& at) {
         // One less is accepted: the walk returns the three real entries and stops where the
         // fourth would begin.
         PutU16(s, at.records_offset, 0x7FFF);
       }, true, all},
      {"cut inside the last entry", [](std::string* s, const ManualImageLayout& at) {
         // Leaves 34 of the 35 bytes, so the third entry is one byte short and only the first two
         // are returned.
         s->resize(at.records_offset + 2 + 11 * 2 + 10);
       }, true, {all[0], all[1]}},
      {"value id outside the string trie", [](std::string* s, const ManualImageLayout& at) {
         // Skips the 2-byte count and the first entry, then 7 bytes to the value id of the second.
         // Only that entry is lost.
         PutU32(s, at.records_offset + 2 + 11 + 7, 0xFFFFFFFF);
       }, true, {all[0], all[2]}},
      {"reading id outside the string trie", [](std::string* s, const ManualImageLayout& at) {
         // The reading id lies 3 bytes into the first entry, after its tag and position. A bad
         // reading drops the entry even though its value is intact.
         PutU32(s, at.records_offset + 2 + 3, 5000);
       }, true, {all[1], all[2]}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    ManualImageLayout at;
    std::string image = Image(rules, &at);
    c.apply(&image, at);
    ManualDict dict;
    const std::string err = Load(&dict, image);
    EXPECT_EQ(dict.loaded(), c.loads);
    if (!c.loads) {
      // A refused file must also be reported, unlike a missing one or one with a foreign magic.
      EXPECT_NE(err.find("[manual] Damaged dictionary file"), std::string::npos) << err;
    }
    std::vector<ManualWord> out;
    dict.ManualCand("きょう", MANUAL_TAG_SENTENCE, out);
    EXPECT_EQ(Of(out), c.sentence);
  }
}

TEST_F(ManualDictTest, EveryTruncationAndFlippedByteStaysInside) {
  ManualImageLayout at;
  const std::string image = Image(SampleRules(), &at, 2);
  const std::vector<std::string> keys = {"きょう", "あしたは", "いま"};
  // Loads the bytes and runs every kind of lookup without checking results, since damaged data may
  // validly give anything. The test fails only if a read outside the mapping stops the process,
  // for instance under an address checker.
  auto probe = [&](const std::string& bytes) {
    ManualDict dict;
    Load(&dict, bytes);
    std::vector<ManualWord> out;
    for (const std::string& k : keys) {
      for (int tag = -1; tag <= 3; ++tag) dict.ManualCand(k, static_cast<ManualTag>(tag), out);
    }
    // Asks by id as well, which reaches the index and the records even when the key trie would not
    // find a key. The sample has three keys, so the range also goes past the last id.
    for (unsigned id = 0; id < 5; ++id) dict.GetWord(id, MANUAL_TAG_BOTH, out);
  };
  // Cuts within the header and the tries are sampled every 43 bytes to limit the number of loads;
  // from the index on, every length is tried.
  for (size_t n = 0; n < image.size(); n += (n < at.index_offset ? 43 : 1)) {
    probe(image.substr(0, n));
  }
  for (size_t i = at.index_offset; i < image.size(); ++i) {
    // Changes the lowest bit, the highest bit or all bits of one byte, so counts, offsets and ids
    // become slightly wrong, very large or inverted.
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string bytes = image;
      bytes[i] = static_cast<char>(bytes[i] ^ flip);
      probe(bytes);
    }
  }
}

TEST_F(ManualDictTest, LoadsTheCompilersOutput) {
  // Four columns are reading, value, tag and position; a fifth column in front gives a separate
  // lookup key. Tags may be written as names or as numbers.
  std::istringstream text(
      "# rules\n"
      "きょう\t今日\tboth\t1\n"
      "わたし\t渡し\tdelete\t0\n"
      "きょう || は\t今日 || は\tsentence\t2\n"
      "キー\tきょう\t京\t-1\t0\n");
  const std::string path = dir_.File("rules.bin");
  std::string error;
  ASSERT_TRUE(dictc::RunManual(text, path, &error)) << error;
  ManualDict dict;
  testing::internal::CaptureStderr();
  dict.Load(path.c_str());
  testing::internal::GetCapturedStderr();
  std::vector<ManualWord> out;
  dict.ManualCand("きょう", MANUAL_TAG_IMMEDIATE, out);
  // The rule was written as "both", so it answers an immediate request and reports tag 3.
  EXPECT_EQ(Of(out), (Words{{"今日", 3, 1}}));
  dict.ManualCand("わたし", MANUAL_TAG_DELETE, out);
  EXPECT_EQ(Of(out), (Words{{"渡し", -1, 0}}));
  dict.ManualCand("きょうは", MANUAL_TAG_SENTENCE, out);
  ASSERT_EQ(Of(out), (Words{{"今日は", 1, 2}}));
  EXPECT_EQ(out[0].readingEnds, (std::vector<int>{3, 4}));
  // Found under its own key, although its reading is きょう.
  dict.ManualCand("キー", MANUAL_TAG_DELETE, out);
  EXPECT_EQ(Of(out), (Words{{"京", -1, 0}}));
}

TEST_F(ManualDictTest, SampleRulesLoad) {
  const std::string dir = KESTU_SAMPLE_DICT_DIR;
  if (!side_dict_test::Exists(dir + "/rules.bin")) GTEST_SKIP() << "no sample dictionary";
  testing::internal::CaptureStderr();
  // Loads anew because the fixture has freed any earlier instance; otherwise no message would be
  // written and the next check would fail.
  ManualDict* dict = ManualDict::GetInstance(dir);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[manual] Manual Dict loaded\n");
  std::vector<ManualWord> out;
  dict->ManualCand("きょう", MANUAL_TAG_SENTENCE, out);
  EXPECT_EQ(Of(out), (Words{{"今日", 3, 1}}));
  dict->ManualCand("わたし", MANUAL_TAG_DELETE, out);
  EXPECT_EQ(Of(out), (Words{{"渡し", -1, 0}}));
}

}  // namespace

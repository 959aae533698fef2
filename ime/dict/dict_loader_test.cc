// Damaged, foreign and missing files: every loader leaves its dictionary
// empty with the right message, and no damage makes a lookup misbehave.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "ime/base/word.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/strategy_dictionary.h"
#include "ime/dict/system_dictionary.h"

namespace {

using testing::HasSubstr;

// A line gives a reading, a surface or =, a number, then part numbers or -, with flags such as p
// after them. A bar splits an entry into parts with one number for each: いき|まし|た|よ has four parts
// and 248,192,192,119. The readings are picked to meet the keys looked up below, so a change here
// can leave a loader with nothing to find.
const char kSource[] =
    "わたし 私 2000 550 p\n"
    "わたし|は 私|は 2100 550,119 p class=1\n"
    "わたし|は|ね 私|は|ね 2200 550,119,119\n"
    "わたし わたくし 2 -\n"
    "ねこ ネコ 3000 550 p\n"
    "ねこ = 3000 550 explicit\n"
    "いぬ 犬 2500 550 p\n"
    "いき|まし|た|よ 行き|まし|た|よ 4300 248,192,192,119\n";

// Loads a file into one dictionary kind and runs every lookup it has;
// returns the number of words found.
struct Loader {
  const char* name;
  dictc::DictLayout layout;
  // Sets *loaded straight after Load and then goes on with the lookups even when the load failed,
  // so an empty dictionary is exercised too.
  std::function<size_t(const std::string& path, bool* loaded)> run;
};

// The lookups append to one vector that is not cleared in between, so its final size is the total
// over all keys, repeats included. The empty key and わ, which begins a reading but is not one
// itself, cover the edges.
size_t Probe(const DictionaryInterface& d) {
  std::vector<Word*> words;
  for (const char* key : {"わたし", "ねこ", "いき", "", "わ"}) {
    d.LookupExact(key, words, 10);
    // The added はね makes the key longer than the readings it should match: わたしはね can meet わたし,
    // わたしは and わたしはね, which are all in kSource.
    d.LookupPrefix(std::string(key) + "はね", words, 10);
    d.LookupPredictive(key, words, 10, 100);
    d.LookupReverse("私はネコ", words, 10);
  }
  return words.size();
}

const Loader kLoaders[] = {
    {"system", dictc::DictLayout::kIntervalIndex,
     [](const std::string& path, bool* loaded) {
       SystemDictionary d;
       d.Load(path.c_str());
       *loaded = d.loaded();
       // The same text that Probe passes to LookupReverse.
       d.CacheReconvertDict("私はネコ");
       size_t n = Probe(d);
       std::vector<Word*> words;
       d.LookupStrategyExact("わたし", words, 512);
       d.LookupSystemExact("ねこ", words, 10);
       // The answer is dropped; the call is here to be run against damaged files.
       d.IsSystemWord("いぬ", "犬");
       d.PrefetchData();
       return n + words.size();
     }},
    {"strategy", dictc::DictLayout::kOffsetTable,
     [](const std::string& path, bool* loaded) {
       StrategyDictionary d;
       d.Load(path.c_str());
       *loaded = d.loaded();
       std::vector<Word*> words;
       // Has its own loop in place of Probe, as LookupReverse is not called for this kind.
       for (const char* key : {"わたし", "ねこ", "いき", ""}) {
         d.LookupExact(key, words, 10);
         d.LookupPrefix(std::string(key) + "はね", words, 10);
         d.LookupPredictive(key, words, 10, 100);
       }
       d.PrefetchData();
       return words.size();
     }},
    {"predict", dictc::DictLayout::kOffsetTable,
     [](const std::string& path, bool* loaded) {
       PredictDictionary d;
       d.Load(path.c_str());
       *loaded = d.loaded();
       // The rebuilt permanent words count towards the result, so a damaged file passes only if
       // that list is empty as well.
       d.RebuildPermanentWords();
       return Probe(d) + d.permanent_words().size();
     }},
};

class DictLoaderTest : public testing::Test {
 protected:
  void SetUp() override { dict_test::EnsureKana(); }
  void TearDown() override { Word::ResetMemory(); }

  std::string Image(const Loader& l, dictc::DictImageLayout* where = nullptr) {
    return dict_test::Image(dict_test::Entries(kSource), dict_test::Layout(l.layout), where);
  }
  // Runs the loader over bytes; returns its message and the words found.
  std::string Run(const Loader& l, const std::string& bytes, size_t* found, bool* loaded) {
    // One name serves every run of a test; WriteBytes truncates, so nothing of a longer earlier
    // image is left behind.
    const std::string path = dir_.File("d.bin");
    dict_test::WriteBytes(path, bytes);
    // Capturing starts after the file is written, so the message holds just what the load and the
    // lookups print.
    testing::internal::CaptureStderr();
    *found = l.run(path, loaded);
    // Safe to drop the pool here because run has already reduced the words to a count. Without it
    // the words of hundreds of runs would pile up within one test.
    Word::ResetMemory();
    return testing::internal::GetCapturedStderr();
  }

  dict_test::TempDir dir_;
};

TEST_F(DictLoaderTest, AGoodFileLoadsQuietly) {
  for (const Loader& l : kLoaders) {
    size_t found;
    bool loaded;
    EXPECT_EQ(Run(l, Image(l), &found, &loaded), "") << l.name;
    EXPECT_TRUE(loaded) << l.name;
    EXPECT_GT(found, 0u) << l.name;
  }
}

TEST_F(DictLoaderTest, MissingFileIsReported) {
  for (const Loader& l : kLoaders) {
    const std::string path = dir_.path() + "/missing.bin";
    // Calls the loader directly, because Run would first create the file.
    testing::internal::CaptureStderr();
    bool loaded;
    size_t found = l.run(path, &loaded);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open file " + path + "\n") << l.name;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(found, 0u) << l.name;
  }
}

// Cuts the image inside each section before the records and alters single bytes, expecting the
// load to fail as a whole: a message, loaded false, and no words from any lookup.
TEST_F(DictLoaderTest, BadFilesLeaveTheDictionaryEmpty) {
  for (const Loader& l : kLoaders) {
    dictc::DictImageLayout where;
    const std::string good = Image(l, &where);
    struct Case {
      const char* what;
      std::string bytes;
      const char* message;
    } cases[] = {
        {"wrong magic", good, "[Error] Dict version match failed!\n"},
        {"empty file", "", "[Error] Dict version match failed!\n"},
        {"short magic", good.substr(0, 3), "[Error] Dict version match failed!\n"},
        {"short build time", good.substr(0, 8), "[dict] Damaged dictionary file"},
        {"no tries", good.substr(0, 12), "[dict] Damaged dictionary file"},
        {"inside surface trie", good.substr(0, where.surface_trie_offset + 9),
         "[dict] Damaged dictionary file"},
        {"inside reading trie", good.substr(0, where.reading_trie_offset + 100),
         "[dict] Damaged dictionary file"},
        {"inside the index", good.substr(0, where.index_offset + 5),
         "[dict] Damaged dictionary file"},
        {"inside the part tables", good.substr(0, where.tables_offset + 3),
         "[dict] Damaged dictionary file"},
        {"corrupt surface trie", good, "[dict] Damaged dictionary file"},
        {"corrupt reading trie", good, "[dict] Damaged dictionary file"},
        {"surface trie size past the end", good, "[dict] Damaged dictionary file"},
    };
    // The cases are patched by their position in the table, so adding or moving one means
    // adjusting the indices 0, 9, 10 and 11.
    cases[0].bytes[0] ^= 0x01;
    cases[9].bytes[where.surface_trie_offset + 40] ^= 0x04;
    cases[10].bytes[where.reading_trie_offset + where.reading_trie_size / 2] ^= 0x80;
    // Raises the byte just before the trie, the top of its little-endian size, so the size claims
    // far more bytes than the file has.
    cases[11].bytes[where.surface_trie_offset - 1] = '\x7f';
    for (const Case& c : cases) {
      size_t found;
      bool loaded;
      std::string message = Run(l, c.bytes, &found, &loaded);
      EXPECT_THAT(message, HasSubstr(c.message)) << l.name << ": " << c.what;
      EXPECT_FALSE(loaded) << l.name << ": " << c.what;
      EXPECT_EQ(found, 0u) << l.name << ": " << c.what;
    }
  }
}

// Damage in the records is met only when a lookup gets there, so such a file still loads. Part
// tables that do not fit are refused at load.
TEST_F(DictLoaderTest, DamagedRecordsEndTheirReadingOnly) {
  for (const Loader& l : kLoaders) {
    dictc::DictImageLayout where;
    const std::string good = Image(l, &where);
    size_t good_found;
    bool loaded;
    Run(l, good, &good_found, &loaded);
    // Cutting the record area short loses records, never more.
    for (size_t cut = where.records_offset; cut < good.size(); ++cut) {
      size_t found;
      // The shortest cut leaves no record bytes at all, and even then the load must succeed
      // without a message.
      EXPECT_EQ(Run(l, good.substr(0, cut), &found, &loaded), "") << l.name << " " << cut;
      EXPECT_TRUE(loaded);
      EXPECT_LE(found, good_found) << l.name << " " << cut;
    }
    // Offsets past the record area and part tables that claim more entries
    // than the file holds.
    std::string bad_offsets = good;
    // Overwrites the index alone and leaves the part tables after it as they were, so the lookups
    // are what must reject the offsets.
    for (size_t i = where.index_offset; i < where.tables_offset; ++i) bad_offsets[i] = '\xff';
    size_t found;
    Run(l, bad_offsets, &found, &loaded);
    EXPECT_EQ(found, 0u) << l.name;
    std::string big_table = good;
    big_table[where.tables_offset + 2] = '\xff';
    big_table[where.tables_offset + 3] = '\xff';
    EXPECT_THAT(Run(l, big_table, &found, &loaded), HasSubstr("[dict] Damaged dictionary file"));
  }
}

TEST_F(DictLoaderTest, RandomDamageNeverBreaksALoader) {
  // A constant seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 rng(20240601);
  for (const Loader& l : kLoaders) {
    const std::string good = Image(l);
    for (int round = 0; round < 400; ++round) {
      std::string bytes = good;
      // Between one and four bytes are overwritten; a new value may happen to equal the old one.
      const int changes = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < changes; ++i) {
        bytes[rng() % bytes.size()] = static_cast<char>(rng());
      }
      // About one image in eight is also cut, to any length from 0 to one byte less than it had.
      if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
      size_t found;
      bool loaded;
      // Nothing is expected of the outcome, as a change may or may not leave the file loadable.
      // The test passes by getting through every lookup without a crash.
      Run(l, bytes, &found, &loaded);
    }
  }
}

}  // namespace

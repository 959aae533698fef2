// Files made up to break the trie library: a trie image whose seal was
// recomputed after a change, with or without the keys beside it. Every
// loader that needs its tries proved refuses them; nothing is searched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/word.h"
#include "ime/dict/crafted_region_test_util.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/manual_dict.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/strategy_dictionary.h"
#include "ime/dict/sub_dictionary.h"
#include "ime/dict/sub_dictionary_test_util.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/system_dictionary.h"
#include "ime/dict/translation_dictionary.h"

namespace {

using subdict_test::E;
using testing::HasSubstr;

// Each test writes its altered files through Put() into one temporary directory and hands the
// paths to the real loaders.
class CraftedFileTest : public testing::Test {
 protected:
  void SetUp() override { dict_test::EnsureKana(); }
  // Lookups hand out Word pointers that the tests never delete; resetting the Word memory takes
  // the place of that.
  void TearDown() override { Word::ResetMemory(); }

  // The counter gives each file a name of its own (f1.bin, f2.bin), so a path found in a log
  // identifies one case.
  std::string Put(const std::string& bytes) {
    return subdict_test::Put(dir_, "f" + std::to_string(++files_) + ".bin", bytes);
  }

  dict_test::TempDir dir_;
  int files_ = 0;
};

// A trie-kind sub-dictionary over the readings of the made-up image.
dictc::SubDictSource Source() {
  // The readings must be those of crafted::Readings(), because the damaging byte was found for the
  // image they produce. Each surface is the reading with 語 added, as in かい語.
  std::vector<dictc::SubDictEntry> entries;
  for (const std::string& r : crafted::Readings()) {
    entries.push_back(E(r, r + "語", 829, 0x01000, 9));
  }
  return subdict_test::Source(9, "作られた辞書", entries);
}

// Each lookup a conversion makes; the words found.
size_t Probe(const DictionaryInterface& d) {
  // All four lookups share one vector, and callers only distinguish zero from more than zero.
  std::vector<Word*> words;
  d.LookupPrefix(crafted::PrefixQuery(), words, 10);
  d.LookupExact("かい", words, 10);
  d.LookupPredictive("か", words, 10, 200);
  d.LookupPredictive("", words, 10, 200);
  return words.size();
}

// Damages the key trie and the surface trie in turn, each with and without keys, and checks that a
// refused file does not keep a good one in the same set from loading.
TEST_F(CraftedFileTest, SubDictionaryWithAMadeUpTrieIsRefusedAndTheOthersLoad) {
  dictc::SubDictLayout layout;
  const std::string good = subdict_test::TrieImage(Source(), &layout);
  // The layout gives the start of a region's bytes, while RegionAt() and Replace() want the
  // position of its u32 size, four bytes earlier.
  const size_t surface_at = layout.surface_trie - 4;
  const size_t key_at = layout.key_trie - 4;
  const std::string keys = crafted::RegionAt(good, key_at);
  const std::string surfaces = crafted::RegionAt(good, surface_at);
  // message is the text expected on stderr: a region without keys and one whose image disagrees
  // with its keys are reported differently.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"key trie without keys",
       crafted::Replace(good, key_at, crafted::Sealed(crafted::BadImage(keys))), "No trie keys"},
      {"key trie beside its keys",
       crafted::Replace(good, key_at, crafted::KeyedWith(keys, crafted::BadImage(keys))),
       "Damaged dictionary file"},
      {"surface trie without keys",
       crafted::Replace(good, surface_at, crafted::Sealed(crafted::BadImage(surfaces))),
       "No trie keys"},
      {"surface trie beside its keys",
       crafted::Replace(good, surface_at,
                        crafted::KeyedWith(surfaces, crafted::BadImage(surfaces))),
       "Damaged dictionary file"},
      // A genuine image of the format before keys is refused as well.
      {"genuine image without keys",
       crafted::Replace(good, key_at, crafted::Sealed(crafted::ImageOf(keys))),
       "No trie keys"},
  };
  // The second dictionary has its own id, 3, and the reading かい, which is a prefix of the query
  // かいしゃはね.
  dictc::SubDictSource other = subdict_test::Source(3, "ほか", {E("かい", "貝", 829, 0x01000, 5)});
  const std::string other_path = Put(subdict_test::TrieImage(other));
  for (const auto& c : kCases) {
    const std::string path = Put(c.bytes);
    testing::internal::CaptureStderr();
    // The file is loaded twice under one capture, alone here and then as a member of a set; the
    // log checks cover both together.
    EXPECT_EQ(SubDictionary::GetSubDictionary(path.c_str()), nullptr) << c.what;
    SubDictionarys set;
    set.Load({path, other_path});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr(std::string("[subdict] ") + c.message)) << c.what;
    EXPECT_THAT(log, HasSubstr(path)) << c.what;
    EXPECT_EQ(set.Get(9), nullptr) << c.what;
    ASSERT_NE(set.Get(3), nullptr) << c.what;
    std::vector<Word*> words;
    set.LookupPrefix(crafted::PrefixQuery(), words, 10);
    // Had the refused file been searched as well, its own words for か or かい could stand beside 貝.
    EXPECT_THAT(dict_test::Surfaces(words), testing::ElementsAre("貝")) << c.what;
    Word::ResetMemory();
  }
  // The genuine file loads and answers.
  const std::string path = Put(good);
  // Control case: without it, a loader that refused everything would pass all the checks above.
  std::unique_ptr<SubDictionary> dict(SubDictionary::GetSubDictionary(path.c_str()));
  ASSERT_NE(dict, nullptr);
  EXPECT_GT(Probe(*dict), 0u);
}

// The system files whose tries must carry their keys, and the main
// dictionary, which is trusted on its seals with or without keys.
struct SystemKind {
  const char* name;
  dictc::DictLayout layout;
  // Decides the outcome for a genuine image stored without keys: refused when true, loaded when
  // false.
  bool keys_required;
  // Loads path, stores whether that succeeded, and returns how many words were found. The searches
  // run even after a refused load, so a dictionary that kept part of a bad file would give itself
  // away.
  std::function<size_t(const std::string& path, bool* loaded)> run;
};

const SystemKind kSystemKinds[] = {
    {"kernel", dictc::DictLayout::kIntervalIndex, true,
     [](const std::string& path, bool* loaded) {
       // The kernel and main entries use the same class; this constructor argument is what makes
       // keys compulsory.
       SystemDictionary d(MarisaTrie::kKeysRequired);
       d.Load(path.c_str());
       *loaded = d.loaded();
       return Probe(d);
     }},
    {"main", dictc::DictLayout::kIntervalIndex, false,
     [](const std::string& path, bool* loaded) {
       SystemDictionary d;
       d.Load(path.c_str());
       *loaded = d.loaded();
       return Probe(d);
     }},
    {"strategy", dictc::DictLayout::kOffsetTable, true,
     [](const std::string& path, bool* loaded) {
       StrategyDictionary d;
       d.Load(path.c_str());
       *loaded = d.loaded();
       std::vector<Word*> words;
       d.LookupPrefix(crafted::PrefixQuery(), words, 10);
       d.LookupPredictive("", words, 10, 200);
       return words.size();
     }},
    {"predict", dictc::DictLayout::kOffsetTable, true,
     [](const std::string& path, bool* loaded) {
       PredictDictionary d;
       d.Load(path.c_str());
       *loaded = d.loaded();
       // What start-up does: every reading is visited.
       d.RebuildPermanentWords();
       return d.permanent_words().size() + Probe(d);
     }},
};

// Runs four variants of the reading trie through each kind of system file: genuine or made up,
// with or without keys.
TEST_F(CraftedFileTest, SystemFilesProveTheirTries) {
  std::string source;
  // Gives one line for each reading, such as "か か語 3000 550 p".
  for (const std::string& r : crafted::Readings()) source += r + " " + r + "語 3000 550 p\n";
  for (const SystemKind& k : kSystemKinds) {
    dictc::DictImageLayout where;
    const std::string good =
        dict_test::Image(dict_test::Entries(source), dict_test::Layout(k.layout), &where);
    // As with sub-dictionaries, the region's u32 size stands four bytes before its contents.
    const size_t reading_at = where.reading_trie_offset - 4;
    const std::string readings = crafted::RegionAt(good, reading_at);
    const std::string genuine = crafted::ImageOf(readings);
    const struct {
      const char* what;
      std::string bytes;
      bool made_up;
      bool loads;
    } kCases[] = {
        {"genuine, with keys", good, false, true},
        {"made up, beside the keys",
         crafted::Replace(good, reading_at,
                          crafted::KeyedWith(readings, crafted::BadImage(readings))),
         true, false},
        {"made up, without keys",
         crafted::Replace(good, reading_at, crafted::Sealed(crafted::BadImage(readings))), true,
         false},
        {"genuine, without keys", crafted::Replace(good, reading_at, crafted::Sealed(genuine)),
         false, !k.keys_required},
    };
    for (const auto& c : kCases) {
      // The main dictionary takes any image behind a matching seal on
      // trust: made-up ones are not run against it.
      if (!k.keys_required && c.made_up) continue;
      const std::string path = Put(c.bytes);
      testing::internal::CaptureStderr();
      // Starts as false, so a run that never set it would count as a refusal.
      bool loaded = false;
      // Loading and searching both happen under the capture, so a good file has to stay silent
      // through the searches too.
      const size_t found = k.run(path, &loaded);
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_EQ(loaded, c.loads) << k.name << ": " << c.what;
      if (c.loads) {
        EXPECT_GT(found, 0u) << k.name << ": " << c.what;
        EXPECT_EQ(log, "") << k.name << ": " << c.what;
      } else {
        // A refused file must yield no words at all, not merely fewer.
        EXPECT_EQ(found, 0u) << k.name << ": " << c.what;
        EXPECT_THAT(log, HasSubstr("[dict] Damaged dictionary file " + path))
            << k.name << ": " << c.what;
      }
      // The words of one case are dropped before the next file is loaded.
      Word::ResetMemory();
    }
  }
}

// A prediction file whose readings all point at the one large group of
// records: the start-up walk over all readings meets that group once per
// reading unless it is bounded by what the file can hold.
TEST_F(CraftedFileTest, SharedRecordGroupsEndThePredictionWalk) {
  std::string source;
  // Puts 1000 records under the single reading ああ, which makes the large group.
  for (int i = 0; i < 1000; ++i) source += "ああ 語" + std::to_string(i) + " 3000 550 p\n";
  // Starts at 1 for ああ. The loops add 999 more two-character readings: 24 full rows of 40 and 39
  // of the next. Their first character starts at U+3044 (い), so none of them equals ああ.
  size_t readings = 1;
  for (char32_t a = 0x3044; a < 0x3044 + 40 && readings < 1000; ++a) {
    for (char32_t b = 0x3042; b < 0x3042 + 40 && readings < 1000; ++b, ++readings) {
      std::string r;
      CodeConverter::UCS4ToUTF8Append(a, &r);
      CodeConverter::UCS4ToUTF8Append(b, &r);
      source += r + " = 3000 550 p\n";
    }
  }
  dictc::DictImageLayout where;
  const std::string good = dict_test::Image(
      dict_test::Entries(source), dict_test::Layout(dictc::DictLayout::kOffsetTable), &where);
  // K, then K offsets: every one is made to name the group of ああ.
  ASSERT_EQ(dict_test::GetU32(good, where.index_offset), readings);
  uint32_t shared = 0;
  for (size_t i = 0; i < readings; ++i) {
    const uint32_t offset = dict_test::GetU32(good, where.index_offset + 4 + 4 * i);
    const size_t at = where.records_offset + offset;
    // A group starts with its record count in two bytes, low byte first: 1000 is 0xE8 0x03, or 232
    // + 768. Without the casts a signed char would turn 0xE8 negative and spoil the result.
    const unsigned count =
        static_cast<unsigned char>(good[at]) | static_cast<unsigned char>(good[at + 1]) << 8;
    // Only the group of ああ has 1000 records, so the count identifies it without relying on the
    // order of the readings.
    if (count == 1000) shared = offset;
  }
  std::string bad = good;
  for (size_t i = 0; i < readings; ++i) {
    // Now 1000 readings lead to 1000 records each, a million visits for an unbounded walk, though
    // the file has not grown by a byte.
    dict_test::PutU32(&bad, where.index_offset + 4 + 4 * i, shared);
  }
  for (const std::string& bytes : {good, bad}) {
    const std::string path = Put(bytes);
    PredictDictionary d;
    d.Load(path.c_str());
    // Both files are expected to load: the altered offsets name a real group, so the limit has to
    // come from the walk and not from a refusal.
    ASSERT_TRUE(d.loaded());
    d.RebuildPermanentWords();
    // The limit depends on the size of the file alone, not on readings times records.
    EXPECT_LE(d.permanent_words().size(), bytes.size() / 3);
    std::vector<Word*> words;
    // 40 of the readings begin with い, so in the altered file this lookup could meet 40 * 1000
    // records.
    d.LookupPredictive("い", words, 1000, 0);
    EXPECT_LE(words.size(), bytes.size() / 3);
    Word::ResetMemory();
  }
}

// annotation.bin and rules.bin from the sample directory: their first trie
// must carry its keys.
TEST_F(CraftedFileTest, AnnotationAndRulesNeedTheirKeys) {
  const std::string dir = KESTU_SAMPLE_DICT_DIR;
  const struct {
    const char* file;
    std::function<bool(const std::string&)> loads;
  } kFiles[] = {
      {"annotation.bin",
       [](const std::string& path) {
         TranslationDictionary d;
         d.Load(path.c_str());
         return d.loaded();
       }},
      {"rules.bin",
       [](const std::string& path) {
         ManualDict d;
         d.Load(path.c_str());
         return d.loaded();
       }},
  };
  for (const auto& f : kFiles) {
    const std::string good = dict_test::ReadFile(dir + "/" + f.file);
    // The size field read below occupies bytes 12 to 15 and the region starts at 16, so a shorter
    // file could not be cut up.
    ASSERT_GT(good.size(), 16u) << f.file;
    const std::string first = crafted::RegionAt(good, 12);
    // The last case borrows this region's keys, so the region must have some.
    ASSERT_TRUE(crafted::PartsOf(first).keyed) << f.file;
    const std::string genuine = crafted::ImageOf(first);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.loads(Put(good))) << f.file;
    // The image is unchanged and only its keys are gone, so the refusal can come from nothing but
    // their absence.
    EXPECT_FALSE(f.loads(Put(crafted::Replace(good, 12, crafted::Sealed(genuine))))) << f.file;
    EXPECT_FALSE(f.loads(
        Put(crafted::Replace(good, 12, crafted::KeyedWith(first, crafted::BadImage(first))))))
        << f.file;
    // One capture covers all three loads, so this shows that a refusal was reported, not which
    // one.
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Damaged dictionary file"))
        << f.file;
  }
}

}  // namespace

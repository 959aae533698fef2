/*
 * Compiles short word lists into dictionary images, loads them from a temporary directory and
 * checks what each kind of lookup returns. Load parses the text lines, and LoadEntries writes the
 * image and opens it in a new SystemDictionary, so most tests work on an object of their own; the
 * last one uses the process-wide pair. The tests go from decoding single records through limits
 * and filters to the strategy cache and the reverse index, which has to be built before it
 * answers.
 */
#include "ime/dict/system_dictionary.h"

#include <gtest/gtest.h>

#include <memory>

#include "ime/base/word.h"
#include "ime/dict/dict_format.h"
#include "ime/dict/dict_test_util.h"

namespace {

using dict_test::Entries;
using dict_test::Readings;
using dict_test::Surfaces;
using testing::ElementsAre;

class SystemDictionaryTest : public testing::Test {
 protected:
  void SetUp() override { dict_test::EnsureKana(); }
  void TearDown() override { Word::ResetMemory(); }

  // A line holds reading, surface, a number and the part ids, then options. "=" repeats the
  // reading as the surface, "|" separates parts, "-" means no part data and "p" sets the
  // predictive flag.
  std::unique_ptr<SystemDictionary> Load(const std::string& text,
                                         dictc::DictOptions options = Options()) {
    return LoadEntries(Entries(text), options);
  }
  std::unique_ptr<SystemDictionary> LoadEntries(const std::vector<dictc::DictEntry>& entries,
                                                dictc::DictOptions options = Options()) {
    // The counter gives each dictionary its own file, so a test can load several in a loop.
    std::string path = dir_.File("dict" + std::to_string(files_++) + ".bin");
    dict_test::WriteBytes(path, dict_test::Image(entries, options));
    std::unique_ptr<SystemDictionary> dict(new SystemDictionary());
    dict->Load(path.c_str());
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(dict->loaded());
    return dict;
  }
  // Static, so that it can be called in the default arguments above. SystemDictionary sets up its
  // file for the interval-index layout, so the images have to use it.
  static dictc::DictOptions Options() {
    return dict_test::Layout(dictc::DictLayout::kIntervalIndex);
  }

  dict_test::TempDir dir_;
  int files_ = 0;
};

TEST_F(SystemDictionaryTest, DecodesEverySurfaceKind) {
  // Both kinds of surface id must decode alike. ねこ and ネコ can be derived from the reading, while 猫
  // and 寝子 cannot.
  for (uint8_t id_kind : {dictformat::kSurfaceId, dictformat::kSurfaceIdAlt}) {
    dictc::DictOptions options = Options();
    options.surface_id_kind = id_kind;
    auto dict = Load(
        "ねこ 猫 3000 550\n"
        "ねこ = 3100 550\n"
        "ねこ ネコ 3200 550\n"
        "ねこ 寝子 3300 550\n",
        options);
    std::vector<Word*> words;
    dict->LookupExact("ねこ", words, 10);
    EXPECT_THAT(Surfaces(words), ElementsAre("猫", "ねこ", "ネコ", "寝子")) << int{id_kind};
    for (const Word* w : words) EXPECT_EQ(w->reading, "ねこ");
  }
}

TEST_F(SystemDictionaryTest, DecodesEveryPartKind) {
  // The expected lengths are in bytes and leave out the last part, whose length is what remains.
  // たべ|まし|た has 15 bytes and the lengths 6 and 6, so 3 are left for た. A word of one part has no
  // lengths at all.
  struct Case {
    const char* line;
    std::vector<uint16_t> ids;
    std::vector<uint16_t> reading_lengths;
    std::vector<uint16_t> surface_lengths;
  } cases[] = {
      {"たべ|ます 食べ|ます 4000 248,192", {248, 192}, {6}, {6}},
      {"たべ|まし|た 食べ|まし|た 4100 248,192,192", {248, 192, 192}, {6, 6}, {6, 6}},
      {"たべ|まし|た 食べ|まし|た 4200 248,192,192 explicit", {248, 192, 192}, {6, 6}, {6, 6}},
      {"いき|まし|た|よ 行き|まし|た|よ 4300 248,192,192,119", {248, 192, 192, 119},
       {6, 6, 3}, {6, 6, 3}},
      {"ほん 本 2000 550 explicit", {550}, {}, {}},
      {"ほん 本 2000 550", {550}, {}, {}},
      {"が|| が|| 100 119,119,120", {119, 119, 120}, {3, 0}, {3, 0}},
  };
  for (const Case& c : cases) {
    auto dict = Load(c.line);
    std::vector<dictc::DictEntry> e = Entries(c.line);
    std::vector<Word*> words;
    dict->LookupExact(e[0].reading, words, 10);
    ASSERT_EQ(words.size(), 1u) << c.line;
    const Word& w = *words[0];
    EXPECT_EQ(w.surface, e[0].surface) << c.line;
    EXPECT_EQ(w.partCount, c.ids.size()) << c.line;
    EXPECT_EQ(w.partIds, c.ids) << c.line;
    EXPECT_EQ(w.partReadingLengths, c.reading_lengths) << c.line;
    EXPECT_EQ(w.partSurfaceLengths, c.surface_lengths) << c.line;
    // lid is the id of the first part and rid that of the last, so 248,192,192,119 gives 248 and
    // 119.
    EXPECT_EQ(w.lid, c.ids.front()) << c.line;
    EXPECT_EQ(w.rid, c.ids.back()) << c.line;
    EXPECT_EQ(w.termProperty, 0x1000u) << c.line;
    EXPECT_EQ(w.cost, e[0].cost) << c.line;
  }
}

TEST_F(SystemDictionaryTest, RecordWithoutPartsCarriesItsClassValue) {
  auto dict = Load("かお (^^) 5 - p class=2\n");
  std::vector<Word*> words;
  dict->LookupExact("かお", words, 10);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->surface, "(^^)");
  EXPECT_EQ(words[0]->partCount, 0);
  EXPECT_TRUE(words[0]->partIds.empty());
  EXPECT_EQ(words[0]->lid, 0);
  EXPECT_EQ(words[0]->rid, 0);
  // Without parts, the number on the line comes back as termProperty shifted left by 12 bits: 5
  // becomes 20480.
  EXPECT_EQ(words[0]->termProperty, 5u << 12);
  EXPECT_EQ(words[0]->predictive, 1);
  EXPECT_EQ(words[0]->recordClass, 2);
}

TEST_F(SystemDictionaryTest, PartTablesOverflowIntoExplicitLists) {
  // 300 distinct single ids: table 1 holds 256, the rest are explicit.
  std::vector<dictc::DictEntry> entries;
  for (int i = 0; i < 300; ++i) {
    dictc::DictEntry e;
    e.reading = "よみ" + std::to_string(i);
    e.surface = "語" + std::to_string(i);
    e.cost = static_cast<uint16_t>(i);
    // The ids run from 100 to 399 without repeats, so 44 of them find no room in the table and
    // must still decode the same way.
    e.parts.push_back({static_cast<uint16_t>(100 + i), 0, 0});
    entries.push_back(e);
  }
  auto dict = LoadEntries(entries);
  for (int i = 0; i < 300; ++i) {
    std::vector<Word*> words;
    dict->LookupExact("よみ" + std::to_string(i), words, 10);
    ASSERT_EQ(words.size(), 1u) << i;
    EXPECT_EQ(words[0]->lid, 100 + i);
    EXPECT_EQ(words[0]->surface, "語" + std::to_string(i));
  }
}

TEST_F(SystemDictionaryTest, FindsReadingsAtAndBetweenIndexMultiples) {
  // 41 readings are a multiple of neither 3 nor 4, so the last stretch between index entries is a
  // partial one.
  for (uint32_t interval : {1u, 3u, 4u, 0u}) {
    std::vector<dictc::DictEntry> entries;
    for (int i = 0; i < 41; ++i) {
      // The readings have one, two or three records in turn, so finding one means stepping over
      // lists of uneven length.
      for (int r = 0; r <= i % 3; ++r) {
        dictc::DictEntry e;
        e.reading = "き" + std::to_string(i);
        e.surface = "木" + std::to_string(i) + "-" + std::to_string(r);
        e.parts.push_back({550, 0, 0});
        entries.push_back(e);
      }
    }
    dictc::DictOptions options = Options();
    options.interval = interval;
    auto dict = LoadEntries(entries, options);
    for (int i = 0; i < 41; ++i) {
      std::vector<Word*> words;
      dict->LookupExact("き" + std::to_string(i), words, 10);
      // A wrong start or end would change this count or the last surface. For i = 5 there are
      // three records, and the last is "木5-2".
      ASSERT_EQ(words.size(), static_cast<size_t>(i % 3 + 1)) << interval << " " << i;
      EXPECT_EQ(words.back()->surface, "木" + std::to_string(i) + "-" + std::to_string(i % 3));
    }
  }
}

TEST_F(SystemDictionaryTest, LimitIsPerKey) {
  auto dict = Load(
      "か 蚊 1 550\n"
      "か 可 2 550\n"
      "か 化 3 550\n"
      "か 課 4 550\n"
      "か 科 5 550\n"
      "かい 貝 1 550\n"
      "かい 会 2 550\n"
      "かい 回 3 550\n");
  std::vector<Word*> words;
  dict->LookupExact("か", words, 2);
  EXPECT_THAT(Surfaces(words), ElementsAre("蚊", "可"));
  words.clear();
  dict->LookupPrefix("かいしゃ", words, 2);
  // か and かい are both prefixes of the key and give two words each, so a limit of 2 returns four.
  EXPECT_THAT(Surfaces(words), ElementsAre("蚊", "可", "貝", "会"));
  words.clear();
  dict->LookupExact("か", words, 0);
  EXPECT_TRUE(words.empty());
}

TEST_F(SystemDictionaryTest, LookupsAppendWithoutClearing) {
  auto dict = Load("て 手 100 550\n");
  // This word is not from the pool; the lookup must leave its pointer in place and append behind
  // it.
  Word existing;
  std::vector<Word*> words{&existing};
  dict->LookupExact("て", words, 10);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], &existing);
}

TEST_F(SystemDictionaryTest, PrefixLookupIsShortestFirstWithPartRecordsOnly) {
  auto dict = Load(
      "がっこう 学校 3000 550\n"
      "がっ がっ 9 -\n"
      "が が 100 119\n"
      "がっこ 学古 5000 550\n"
      "がっこう ガッコウ 7 -\n");
  std::vector<Word*> words;
  dict->LookupPrefix("がっこうへ", words, 10);
  // がっ and ガッコウ have no part data and are left out, although their readings are prefixes of the
  // key. The others come by length of reading, not in the order of the lines.
  EXPECT_THAT(Surfaces(words), ElementsAre("が", "学古", "学校"));
  EXPECT_THAT(Readings(words), ElementsAre("が", "がっこ", "がっこう"));
}

TEST_F(SystemDictionaryTest, PredictiveLookupReturnsOnlyFlaggedRecords) {
  auto dict = Load(
      "さくら 桜 2000 550 p\n"
      "さくら 佐倉 4000 551\n"
      "さくらんぼ さくらんぼ 3000 550 p\n"
      "さか 坂 2500 550 p\n"
      "さかな 魚 2500 550 p\n"
      "さくらもち 桜餅 2600 550\n");
  std::vector<Word*> words;
  dict->LookupPredictive("さく", words, 10, 100);
  // 佐倉 and 桜餅 match the key but lack the flag. The order is left open because it follows the trie
  // and not the lines.
  EXPECT_THAT(Surfaces(words), testing::UnorderedElementsAre("桜", "さくらんぼ"));
  for (const Word* w : words) EXPECT_EQ(w->predictive, 1);

  words.clear();
  dict->LookupPredictive("さ", words, 10, 2);  // two readings at most
  // Each reading has at most one flagged record, so two readings give at most two words, and fewer
  // if さくらもち is among them.
  EXPECT_LE(words.size(), 2u);
  words.clear();
  dict->LookupPredictive("", words, 10, 100);
  // Every reading starts with the empty key, and four of the six lines carry the flag.
  EXPECT_EQ(words.size(), 4u);
}

TEST_F(SystemDictionaryTest, ModeLookupsSplitPartAndStrategyRecords) {
  auto dict = Load(
      "きょう 今日 2000 550\n"
      "きょう 2024年1月1日 3 -\n"
      "きょう 京 3000 551\n"
      "きょう 今日は 4 -\n");
  std::vector<Word*> words;
  dict->LookupSystemExact("きょう", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("今日", "京"));
  words.clear();
  dict->GetStrategyExactWord("きょう", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("2024年1月1日", "今日は"));
  words.clear();
  dict->LookupExact("きょう", words, 3);
  // All records count against the limit in the order of the lines, so the fourth, 今日は, falls away.
  EXPECT_THAT(Surfaces(words), ElementsAre("今日", "2024年1月1日", "京"));
}

TEST_F(SystemDictionaryTest, StrategyCacheServesUntilCleared) {
  auto dict = Load(
      "にちじ 日時 2000 550\n"
      "にちじ 1日 1 -\n"
      "にちじ 2日 2 -\n"
      "にちじ 3日 3 -\n");
  std::vector<Word*> first;
  dict->LookupStrategyExact("にちじ", first, 512);
  // 日時 has part data and is therefore not a strategy record.
  ASSERT_THAT(Surfaces(first), ElementsAre("1日", "2日", "3日"));

  // A smaller or equal limit is served from the cache: the same words.
  std::vector<Word*> again;
  dict->LookupStrategyExact("にちじ", again, 2);
  // The pointers are compared, not the surfaces: a hit hands out the same Word objects again.
  EXPECT_THAT(again, ElementsAre(first[0], first[1]));
  again.clear();
  dict->LookupStrategyExact("にちじ", again, 512);
  EXPECT_EQ(again, first);

  dict->ClearCache();
  std::vector<Word*> fresh;
  dict->LookupStrategyExact("にちじ", fresh, 512);
  EXPECT_THAT(Surfaces(fresh), ElementsAre("1日", "2日", "3日"));
  // The pool has not been reset in between, so the words of a new lookup have other addresses.
  EXPECT_NE(fresh[0], first[0]);

  // A larger limit than the cached one looks the key up again.
  dict->ClearCache();
  std::vector<Word*> small;
  // With the cache just emptied, this stores an item of limit 1. Had the item of limit 512 still
  // been there, it would have answered this call, and the next one too.
  dict->LookupStrategyExact("にちじ", small, 1);
  std::vector<Word*> large;
  dict->LookupStrategyExact("にちじ", large, 512);
  EXPECT_EQ(large.size(), 3u);
  EXPECT_NE(large[0], small[0]);
}

TEST_F(SystemDictionaryTest, IsSystemWord) {
  auto dict = Load("やま 山 2000 550\nやま ヤマ 2100 550\n");
  EXPECT_TRUE(dict->IsSystemWord("やま", "山"));
  EXPECT_TRUE(dict->IsSystemWord("やま", "ヤマ"));
  EXPECT_FALSE(dict->IsSystemWord("やま", "川"));
  // 山 exists, but under another reading; the pair has to match as a whole.
  EXPECT_FALSE(dict->IsSystemWord("かわ", "山"));
}

TEST_F(SystemDictionaryTest, ReverseLookupNeedsTheReconversionCache) {
  auto dict = Load(
      "わたし 私 2000 550\n"
      "わたし 渡し 5000 550\n"
      "わた 綿 4000 550\n"
      "は は 100 119\n"
      "ねこ ネコ 3000 550\n"
      "ねこ 猫 2500 550\n"
      "いぬ 犬 2500 550\n");
  std::vector<Word*> words;
  dict->LookupReverse("私はネコ", words, 10);
  // Without the index the result is empty, although the text starts with a known word.
  EXPECT_TRUE(words.empty());

  dict->CacheReconvertDict("私はネコ");
  dict->LookupReverse("私はネコ", words, 10);
  // Only words at the very start of the text are returned. は and ネコ are in the index too, but they
  // begin later.
  ASSERT_THAT(Surfaces(words), ElementsAre("私"));
  EXPECT_EQ(words[0]->reading, "わたし");
  EXPECT_EQ(words[0]->lid, 550);

  words.clear();
  // The text need not be the one the index was built for: a tail of it works, because the index
  // was filled from every character start.
  dict->LookupReverse("はネコ", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("は"));
  words.clear();
  dict->LookupReverse("ネコ", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("ネコ"));
  // The surface ネコ leads back to the hiragana reading.
  EXPECT_THAT(Readings(words), ElementsAre("ねこ"));
  // 犬 is not in the text, so the index does not hold it.
  words.clear();
  dict->LookupReverse("犬", words, 10);
  EXPECT_TRUE(words.empty());

  dict->UnloadReconvertCache();
  words.clear();
  dict->LookupReverse("私はネコ", words, 10);
  EXPECT_TRUE(words.empty());
}

TEST_F(SystemDictionaryTest, ReverseLimitCountsOverTheWholeCall) {
  auto dict = Load(
      "あ あ 1 550\n"
      "あ あ 2 551\n"
      "あ 亜 3 550\n"
      "あい 愛 4 550\n"
      "あい 藍 5 550\n");
  dict->CacheReconvertDict("亜あ");
  std::vector<Word*> words;
  dict->LookupReverse("亜あ", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("亜"));
  // Building again replaces the index, so 亜 from the first text is gone and あ and 愛 take its
  // place.
  dict->CacheReconvertDict("あ愛");
  words.clear();
  // Two records share the surface あ, and the limit stops between them.
  dict->LookupReverse("あ", words, 1);
  EXPECT_EQ(words.size(), 1u);
  words.clear();
  dict->LookupReverse("あ", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("あ", "あ"));
}

// The prefixes of the text that the index can hold are those up to its
// longest key: a long text costs no more than a short one, and finds the
// same words.
TEST_F(SystemDictionaryTest, ReverseLookupStopsAtTheLongestKey) {
  auto dict = Load(
      "ねこ ネコ 3000 550\n"
      "ねこねこ = 3100 550\n"
      "ねこ 猫 2500 550\n"
      "は は 100 119\n");
  // The keys held by text are ねこねこ with 12 bytes and は with 3, so the lookups below stop after 12
  // bytes. ネコ does not occur in the text and is not indexed.
  dict->CacheReconvertDict("ねこねこは猫");
  std::vector<Word*> words;
  dict->LookupReverse("ねこねこは", words, 10);
  ASSERT_THAT(Surfaces(words), ElementsAre("ねこねこ"));
  std::string text = "ねこねこ";
  // This makes a text of 3000012 bytes, of which the walk over prefixes needs just the first few.
  for (int i = 0; i < 1000000; ++i) text += "は";
  words.clear();
  dict->LookupReverse(text, words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("ねこねこ"));
  words.clear();
  dict->LookupReverse("猫" + text, words, 10);
  // 猫 is found through its surface id, not through the keys held by text, so the length bound does
  // not affect it.
  EXPECT_THAT(Surfaces(words), ElementsAre("猫"));
}

TEST_F(SystemDictionaryTest, InstancesLoadBothFilesOfADirectory) {
  // The two files give the same reading different surfaces, which shows below that each instance
  // loaded its own file.
  dict_test::WriteBytes(dir_.File("dict.bin"),
                        dict_test::Image(Entries("うみ 海 100 550\n"), Options()));
  dict_test::WriteBytes(dir_.File("kernel_dict.bin"),
                        dict_test::Image(Entries("うみ 膿 100 550\n"), Options()));
  ASSERT_EQ(SystemDictionary::GetInstance(), nullptr);
  SystemDictionary* main = SystemDictionary::GetInstance(dir_.path().c_str());
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(SystemDictionary::GetInstance(), main);
  // The second call with the directory returns the existing object instead of loading again.
  EXPECT_EQ(SystemDictionary::GetInstance(dir_.path().c_str()), main);
  ASSERT_NE(SystemDictionary::GetKernelInstance(), nullptr);
  EXPECT_NE(SystemDictionary::GetKernelInstance(), main);
  std::vector<Word*> words;
  main->LookupExact("うみ", words, 10);
  // This appends to the words of the main dictionary, so one check covers both.
  SystemDictionary::GetKernelInstance()->LookupExact("うみ", words, 10);
  EXPECT_THAT(Surfaces(words), ElementsAre("海", "膿"));
  main->PrefetchData();
  SystemDictionary::FreeInstance();
  EXPECT_EQ(SystemDictionary::GetInstance(), nullptr);
  EXPECT_EQ(SystemDictionary::GetKernelInstance(), nullptr);
}

}  // namespace

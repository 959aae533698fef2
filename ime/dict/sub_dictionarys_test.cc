/*
 * Writes small sub-dictionary files of both kinds into a temporary directory, loads them into a
 * set and checks which words come back and in what order. File makes one file, and Exact reads a
 * set back as plain surfaces. The tests cover id order, replacement, unusable files and the limit;
 * the last two go through CompositeDictionary and through files made by the dictc commands. The
 * process-wide set and the word pool outlive a test, so the fixture resets both.
 */
#include "ime/dict/sub_dictionarys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/darts_sub_dictionary.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/sub_dictionary.h"
#include "ime/dict/sub_dictionary_test_util.h"
#include "ime/dict/system_dictionary.h"
#include "tools/dictc/dictc.h"

namespace {

using dict_test::Surfaces;
using subdict_test::E;
using subdict_test::Source;
using testing::ElementsAre;
using testing::IsEmpty;

class SubDictionarysTest : public testing::Test {
 protected:
  void SetUp() override {
    dict_test::EnsureKana();
    // GetInstance(paths) ignores its paths once a set exists, so a set left by another test would
    // hide the files of this one.
    SubDictionarys::FreeInstance();
  }
  void TearDown() override {
    SubDictionarys::FreeInstance();
    // The lookups take their words from the pool and the tests do not hand them back one by one.
    Word::ResetMemory();
  }

  // A file of either kind with one word per surface, all of reading "は".
  std::string File(bool darts, uint32_t id, const std::vector<std::string>& surfaces,
                   const std::string& reading = "は") {
    std::vector<dictc::SubDictEntry> entries;
    for (const std::string& s : surfaces) entries.push_back(E(reading, s, 829, 0x01000, 4));
    // The name "d" plus the id comes back as the description of each word, so id 3 gives "d3".
    const dictc::SubDictSource source = Source(id, "d" + std::to_string(id), entries);
    // The file name counts up instead of using the id, so two files with the same id can exist
    // side by side.
    return subdict_test::Put(dir_, "f" + std::to_string(++files_) + ".dic",
                             darts ? subdict_test::DartsImage(source)
                                   : subdict_test::TrieImage(source));
  }

  std::vector<std::string> Exact(const SubDictionarys& set, const std::string& key,
                                 unsigned limit, size_t before = 0) {
    // The null entries stand for words found earlier. Just their number matters to the set, and
    // they are cut off again before the surfaces are read.
    std::vector<Word*> out(before, nullptr);
    set.LookupExact(key, out, limit);
    return Surfaces(std::vector<Word*>(out.begin() + before, out.end()));
  }

  dict_test::TempDir dir_;
  int files_ = 0;
};

TEST_F(SubDictionarysTest, EmptySetAddsNothing) {
  SubDictionarys set;
  // The vector is spelled out because a bare {} would pick the const char* overload with a null
  // pointer.
  set.Load(std::vector<std::string>());
  EXPECT_EQ(set.size(), 0);
  std::vector<Word*> out;
  set.LookupExact("は", out, 10);
  set.LookupPrefix("は", out, 10);
  set.LookupPredictive("は", out, 10, 10);
  set.LookupReverse("は", out, 10);
  set.PrefetchData();
  EXPECT_THAT(out, IsEmpty());
}

TEST_F(SubDictionarysTest, BothKindsAnswerInIdOrder) {
  const std::string darts = File(true, 40, {"葉", "歯"});
  const std::string trie = File(false, 3, {"派"});
  SubDictionarys set;
  // The file with the higher id is named first, so the order of the results below shows the slot
  // order and not the load order.
  set.Load({darts, trie});
  EXPECT_EQ(set.size(), 2);
  // The class in the slot tells which of the two loaders accepted the file.
  EXPECT_NE(dynamic_cast<const SubDictionary*>(set.Get(3)), nullptr);
  EXPECT_NE(dynamic_cast<const SubDictionary_Darts*>(set.Get(40)), nullptr);
  std::vector<Word*> out;
  set.LookupExact("は", out, 10);
  EXPECT_THAT(Surfaces(out), ElementsAre("派", "葉", "歯"));
  EXPECT_EQ(out[0]->subDictId, 3);
  EXPECT_EQ(out[0]->description, "d3");
  EXPECT_EQ(out[2]->subDictId, 40);
  EXPECT_EQ(out[2]->description, "d40");
  out.clear();
  // The key is longer than the stored reading は, which is found as its prefix.
  set.LookupPrefix("はな", out, 10);
  EXPECT_THAT(Surfaces(out), ElementsAre("派", "葉", "歯"));
  out.clear();
  // Each file has a single reading, so one key per file is enough for all three words.
  set.LookupPredictive("は", out, 10, 1);
  EXPECT_THAT(Surfaces(out), ElementsAre("派", "葉", "歯"));
  set.PrefetchData();
}

TEST_F(SubDictionarysTest, LaterFileWithTheSameIdTakesTheSlot) {
  const std::string first = File(false, 5, {"一"});
  const std::string second = File(true, 5, {"二"});
  const std::string third = File(false, 5, {"三"});
  SubDictionarys set;
  // The slot passes from a trie file to a double-array file here and the other way round in the
  // next load, so replacement works across kinds.
  set.Load({first, second});
  EXPECT_EQ(set.size(), 1);
  EXPECT_EQ(Exact(set, "は", 10), std::vector<std::string>{"二"});
  set.Load({second, third});
  EXPECT_EQ(Exact(set, "は", 10), std::vector<std::string>{"三"});
}

TEST_F(SubDictionarysTest, ReloadDropsWhatIsNoLongerNamed) {
  const std::string a = File(false, 1, {"あ"});
  const std::string b = File(true, 2, {"い"});
  SubDictionarys set;
  set.Load({a, b});
  EXPECT_EQ(Exact(set, "は", 10), (std::vector<std::string>{"あ", "い"}));
  // Load empties the set first, so slot 1 becomes null although nothing replaced it.
  set.Load({b});
  EXPECT_EQ(set.size(), 1);
  EXPECT_EQ(set.Get(1), nullptr);
  EXPECT_EQ(Exact(set, "は", 10), std::vector<std::string>{"い"});
  set.Clear();
  EXPECT_EQ(set.size(), 0);
  EXPECT_THAT(Exact(set, "は", 10), IsEmpty());
}

TEST_F(SubDictionarysTest, UnusableFilesAreSkipped) {
  const std::string good = File(false, 7, {"良"});
  const std::string missing = dir_.path() + "/missing.dic";
  const std::string foreign = subdict_test::Put(dir_, "foreign.dic", "not a dictionary");
  // Ids 0 and 128 lie just outside the slots 1-127 at either end. The three files are well formed;
  // their ids alone keep them out.
  const std::string id0 = File(false, 0, {"零"});
  const std::string id128 = File(true, 128, {"超"});
  const std::string id255 = File(false, 255, {"超"});
  dictc::SubDictLayout layout;
  std::string damaged = subdict_test::TrieImage(Source(9, "x", {E("は", "壊", 829, 0, 1)}),
                                                &layout);
  // Everything from the key_trie offset on is cut away, while the bytes before it stay as they
  // were written. This gives a file that is reported, unlike the foreign one.
  damaged.resize(layout.key_trie);
  const std::string cut = subdict_test::Put(dir_, "cut.dic", damaged);
  SubDictionarys set;
  testing::internal::CaptureStderr();
  // The good file stands between unusable ones, which shows that a skipped path does not end the
  // loading.
  set.Load({missing, foreign, id0, good, id128, id255, cut});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(set.size(), 1);
  EXPECT_EQ(Exact(set, "は", 10), std::vector<std::string>{"良"});
  // The missing path is reported once, the foreign file not at all.
  EXPECT_THAT(err, testing::HasSubstr("Can't open file " + missing + "\n"));
  // The first and the last match are at the same place, so the message occurs once. The check
  // above rules out that both are npos.
  EXPECT_EQ(err.find("Can't open file " + missing), err.rfind("Can't open file " + missing));
  EXPECT_EQ(err.find(foreign), std::string::npos);
  EXPECT_THAT(err, testing::HasSubstr(id0));
  EXPECT_THAT(err, testing::HasSubstr(id128));
  EXPECT_THAT(err, testing::HasSubstr(id255));
  EXPECT_THAT(err, testing::HasSubstr(cut));
}

TEST_F(SubDictionarysTest, StopsOnceOutHoldsTheLimit) {
  SubDictionarys set;
  set.Load({File(false, 1, {"一", "壱"}), File(true, 2, {"二"}), File(false, 3, {"三"})});
  const struct {
    unsigned limit;
    size_t before;
    std::vector<std::string> added;
  } kCases[] = {
      {2, 0, {"一", "壱"}},
      {3, 0, {"一", "壱", "二"}},
      {10, 0, {"一", "壱", "二", "三"}},
      // A full out still asks the first sub-dictionary once.
      {2, 2, {"一", "壱"}},
      {4, 1, {"一", "壱", "二"}},
      {1, 0, {"一"}},
  };
  // With limit 4 and one word before, out grows from 1 to 3 with the two words of id 1 and to 4
  // with 二, so id 3 is not asked. With limit 2 and two words before, the first sub-dictionary
  // still adds its two words, so it counts its own additions against the limit.
  for (const auto& c : kCases) {
    EXPECT_EQ(Exact(set, "は", c.limit, c.before), c.added) << c.limit << " " << c.before;
  }
}

TEST_F(SubDictionarysTest, ProcessWideSetIsCreatedOnce) {
  EXPECT_EQ(SubDictionarys::GetInstance(), nullptr);
  const std::string a = File(false, 1, {"あ"});
  const std::string b = File(false, 2, {"い"});
  SubDictionarys* set = SubDictionarys::GetInstance(std::vector<std::string>{a});
  ASSERT_NE(set, nullptr);
  // The set exists already, so b is not loaded; the lookup below still finds the word of a.
  EXPECT_EQ(SubDictionarys::GetInstance(std::vector<std::string>{b}), set);
  EXPECT_EQ(SubDictionarys::GetInstance(), set);
  EXPECT_EQ(Exact(*set, "は", 10), std::vector<std::string>{"あ"});
  // Load works in place, so the pointer from GetInstance stays valid across a reload.
  set->Load({b});  // the reload
  EXPECT_EQ(Exact(*set, "は", 10), std::vector<std::string>{"い"});
  SubDictionarys::FreeInstance();
  EXPECT_EQ(SubDictionarys::GetInstance(), nullptr);
}

TEST_F(SubDictionarysTest, CompositeLookupsReachTheSubDictionaries) {
  const std::string system = dict_test::Image(
      dict_test::Entries("は 羽 100 550\n"), dict_test::Layout(dictc::DictLayout::kIntervalIndex));
  dict_test::WriteBytes(dir_.File("dict.bin"), system);
  // GetInstance(dir) loads both files, so the kernel file is written too, with the same content.
  dict_test::WriteBytes(dir_.File("kernel_dict.bin"), system);
  // An instance left by an earlier test would be returned as it is, without reading this
  // directory.
  SystemDictionary::FreeInstance();
  ASSERT_NE(SystemDictionary::GetInstance(dir_.path().c_str()), nullptr);
  CompositeDictionary composite;
  std::vector<Word*> out;
  composite.LookupExact("は", out, 10);
  EXPECT_THAT(Surfaces(out), ElementsAre("羽"));

  // The composite was made before this set existed and still finds its words, so it has to look
  // for the set at lookup time.
  SubDictionarys::GetInstance({File(false, 4, {"派"}), File(true, 6, {"葉"})});
  out.clear();
  composite.LookupExact("は", out, 10);
  EXPECT_THAT(Surfaces(out), ElementsAre("羽", "派", "葉"));
  EXPECT_EQ(out[0]->subDictId, -1);
  EXPECT_EQ(out[1]->subDictId, 4);
  out.clear();
  composite.LookupPrefix("はな", out, 10);
  EXPECT_THAT(Surfaces(out), ElementsAre("羽", "派", "葉"));
  // TearDown frees the sub-dictionary set but not this instance.
  SystemDictionary::FreeInstance();
}

// The compiler's sub-commands make files of both kinds from one text.
TEST_F(SubDictionarysTest, FilesFromTheCompilerCommandLine) {
  const std::string text = dir_.File("words.txt");
  // The name contains a space, and ExpectOrigin below checks that it arrives whole. 液 is the entry
  // whose last number is 0.
  dict_test::WriteBytes(text,
                        "@id 12\n@name 路線 図\n@time 1700000000\n"
                        "えき 駅 829 0x01000 100\n"
                        "えき 液 863 0x0E000 0\n"
                        "えきまえ 駅前 1911 0x02000 400\n");
  const std::string trie = dir_.File("trie.dic");
  const std::string darts = dir_.File("darts.dic");
  std::ostringstream out, err;
  ASSERT_EQ(dictc::RunDictc({"subdict", text, trie}, out, err), 0) << err.str();
  ASSERT_EQ(dictc::RunDictc({"dasubdict", text, darts}, out, err), 0) << err.str();
  for (const std::string& path : {trie, darts}) {
    SubDictionarys set;
    set.Load({path});
    ASSERT_NE(set.Get(12), nullptr) << path;
    std::vector<Word*> words;
    set.LookupExact("えき", words, 10);
    EXPECT_THAT(Surfaces(words), ElementsAre("駅", "液")) << path;
    subdict_test::ExpectOrigin(words, 12, "路線 図");
    words.clear();
    set.LookupPrefix("えきまえ", words, 10);
    // 液 was in the exact result but is missing here, for both kinds of file.
    EXPECT_THAT(Surfaces(words), ElementsAre("駅", "駅前")) << path;
    words.clear();
    set.LookupPredictive("えき", words, 10, 10);
    // Only the double-array kind leaves frequency 0 out here.
    if (path == trie) {
      EXPECT_THAT(Surfaces(words), ElementsAre("駅", "液", "駅前"));
    } else {
      EXPECT_THAT(Surfaces(words), ElementsAre("駅", "駅前"));
    }
    Word::ResetMemory();
  }
}

}  // namespace

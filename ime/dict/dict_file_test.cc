// Surfaces left to be restored on demand (DeferredSurfaces): the same
// words, and the same refusal of a damaged record, as when they are
// restored at once.
#include "ime/dict/dict_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/dict/dict_format.h"
#include "ime/dict/dict_test_util.h"
#include "ime/dict/system_dictionary.h"

namespace {

using dict_test::Entries;

class DeferredSurfacesTest : public testing::Test {
 protected:
  void SetUp() override { dict_test::EnsureKana(); }
  void TearDown() override { Word::ResetMemory(); }

  std::unique_ptr<SystemDictionary> Load(const std::string& bytes) {
    const std::string path = dir_.File("dict" + std::to_string(files_++) + ".bin");
    dict_test::WriteBytes(path, bytes);
    std::unique_ptr<SystemDictionary> dict(new SystemDictionary());
    dict->Load(path.c_str());
    EXPECT_TRUE(dict->loaded());
    return dict;
  }
  static std::string Image(const std::string& text, dictc::DictImageLayout* layout = nullptr) {
    return dict_test::Image(Entries(text), dict_test::Layout(dictc::DictLayout::kIntervalIndex),
                            layout);
  }

  dict_test::TempDir dir_;
  int files_ = 0;
};

// Every field a lookup fills, the surface included.
std::string Describe(const Word& w) {
  std::string s = w.surface + "|" + w.reading + "|" + std::to_string(w.lid) + "|" +
                  std::to_string(w.rid) + "|" + std::to_string(w.cost) + "|" +
                  std::to_string(w.partCount) + "|" + std::to_string(w.termProperty) + "|" +
                  std::to_string(w.predictive) + "|" + std::to_string(w.recordClass);
  for (uint16_t id : w.partIds) s += "," + std::to_string(id);
  for (uint16_t n : w.partReadingLengths) s += ";" + std::to_string(n);
  for (uint16_t n : w.partSurfaceLengths) s += ":" + std::to_string(n);
  return s;
}

TEST_F(DeferredSurfacesTest, WordsOfOnePartWaitForTheirSurfaceAndResolveToTheSame) {
  // Surfaces by trie id, as the reading, as its katakana form; a compound.
  auto dict = Load(Image(
      "ねこ 猫 3000 550\n"
      "ねこ = 3100 550\n"
      "ねこ ネコ 3200 550\n"
      "ねこ|が 猫|が 3300 550,119 p\n"
      "ね 根 2000 550\n"));
  std::vector<Word*> eager;
  dict->LookupPrefix("ねこが", eager, 10);
  ASSERT_EQ(eager.size(), 5u);
  std::vector<Word*> deferred;
  {
    DeferredSurfaces scope;
    EXPECT_TRUE(DeferredSurfaces::active());
    dict->LookupPrefix("ねこが", deferred, 10);
  }
  EXPECT_FALSE(DeferredSurfaces::active());
  ASSERT_EQ(deferred.size(), eager.size());
  for (size_t i = 0; i < eager.size(); ++i) {
    EXPECT_EQ(eager[i]->surfaceSource, nullptr);
    Word* w = deferred[i];
    if (w->partCount == 1) {
      EXPECT_TRUE(w->surface.empty()) << i;
      EXPECT_NE(w->surfaceSource, nullptr) << i;
    } else {
      // A compound's parts are checked against its surface at once.
      EXPECT_EQ(w->surface, "猫が");
      EXPECT_EQ(w->surfaceSource, nullptr);
    }
    w->ResolveSurface();
    EXPECT_EQ(w->surfaceSource, nullptr);
    EXPECT_EQ(Describe(*w), Describe(*eager[i])) << i;
    w->ResolveSurface();  // a second call changes nothing
    EXPECT_EQ(Describe(*w), Describe(*eager[i])) << i;
  }
}

TEST_F(DeferredSurfacesTest, WordLifeCycleClearsAPendingSurface) {
  auto dict = Load(Image("ねこ 猫 3000 550\n"));
  std::vector<Word*> words;
  {
    DeferredSurfaces scope;
    dict->LookupExact("ねこ", words, 10);
  }
  ASSERT_EQ(words.size(), 1u);
  Word copy = *words[0];
  copy.ResolveSurface();  // a copy restores on its own
  EXPECT_EQ(copy.surface, "猫");
  EXPECT_NE(words[0]->surfaceSource, nullptr);
  words[0]->Reset();
  EXPECT_EQ(words[0]->surfaceSource, nullptr);
  words[0]->ResolveSurface();
  EXPECT_TRUE(words[0]->surface.empty());
  Word* fresh = Word::NewWord();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->surfaceSource, nullptr);
}

TEST_F(DeferredSurfacesTest, ASurfaceIdPastTheTrieEndsTheReadingEitherWay) {
  dictc::DictImageLayout where;
  std::string bytes = Image("ねこ 猫 3000 550\nねこ 寝子 3100 550\n", &where);
  // The reading's records follow its 16-bit count: flags, cost, one part
  // table index, then the 3-byte surface id.
  const size_t first = where.records_offset + 2;
  ASSERT_EQ(static_cast<uint8_t>(bytes[first]) & dictformat::kSurfaceKindMask,
            dictformat::kSurfaceId);
  ASSERT_EQ(static_cast<uint8_t>(bytes[first]) & dictformat::kPartKindMask,
            dictformat::kPartsTable1);
  for (size_t i = first + 4; i < first + 7; ++i) bytes[i] = '\xff';
  auto dict = Load(bytes);
  std::vector<Word*> eager;
  dict->LookupExact("ねこ", eager, 10);
  std::vector<Word*> deferred;
  {
    DeferredSurfaces scope;
    dict->LookupExact("ねこ", deferred, 10);
  }
  EXPECT_TRUE(eager.empty());
  EXPECT_TRUE(deferred.empty());
}

}  // namespace

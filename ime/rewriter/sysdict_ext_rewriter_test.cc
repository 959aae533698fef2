// Rewriters that take the extended words of chosen detail classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/dict/dict_test_util.h"
#include "ime/dict/sub_dictionary_test_util.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"
#include "ime/rewriter/sysdict_rewriter.h"

namespace {

using candidate_test::Cand;
using candidate_test::Find;
using candidate_test::IndexOf;
using candidate_test::Words;

// The engine is started once for the whole suite with extra dictionary lines, and the tests share
// it. A test that changes shared state, such as the sub-dictionaries, has to undo that itself.
class SysDictExtRewriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    candidate_test::ExtraLines extra;
    // Words without part data: the cost is the class value (class << 12).
    extra.dict =
        "やまだたろう 山田太郎 19 -\n"
        "やまだたろう 山田・太郎 19 -\n"
        "やまだたろう 山田太朗 4 -\n"
        "あっぷる アップル 3000 550\n"
        "あっぷる apple 14 -\n"
        "あっぷる Apple 14 -\n"
        "あっぷる APPLE 14 -\n"
        "あっぷる appl 14 -\n"
        "がっこう 學校 4 -\n"
        "がっこう ♪ 10 -\n"
        "がっこう ☆ 12 -\n"
        "がっこう gakko 14 -\n"
        "がっこう 学校太郎 19 -\n";
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  // Keeps cached lookups of one test out of the next. The tests that loop over cases do the same
  // between their cases.
  void TearDown() override { ClearCache(); }
  candidate_test::PropertiesScope properties_;
};

// 山田太朗 has the same reading but class 4, so the class filter must leave it out.
TEST_F(SysDictExtRewriterTest, FullNamesAppendedOnce) {
  InputParams input = candidate_test::RomajiInput("yamadatarou", 0);
  CandidateParams params;
  // The property and description differ from what the rewriter would set, so an overwritten record
  // would show.
  CandidateWord listed = Cand("山田太郎", 0x10001, 900, 0x1000, "yamadatarou");
  listed.description = "kept";
  params.mainList = {Cand("x"), listed};
  EXPECT_EQ(0, FullNameRewriter::Rewriter(&input, &params));
  // Only class 0x13000 words; the listed one keeps its place and record.
  EXPECT_EQ((std::vector<std::string>{"x", "山田太郎", "山田・太郎"}), Words(params.mainList));
  EXPECT_EQ(0x10001u, params.mainList[1].property);
  EXPECT_EQ("kept", params.mainList[1].description);
  const CandidateWord& added = params.mainList[2];
  EXPECT_EQ(rewriter_property::kFullName, added.property);
  // The mask compares the class bits alone, since a dictionary word may carry other bits in its
  // term property.
  EXPECT_EQ(0x13000u, added.termProperty & 0xff000);
  EXPECT_EQ("yamadatarou", added.reading);
  EXPECT_EQ("", added.description);
  EXPECT_EQ("", added.hiragana);
  // ClassCandidate sets both ids to 0, whatever the lookup returned.
  EXPECT_EQ(0u, added.rid);
  EXPECT_EQ(0u, added.lid);
}

// The words are first appended behind y and then moved one by one to index 2, directly behind
// アップル. So apple is pushed back by Apple, and Apple by APPLE. The fourth spelling, appl, is over
// the limit of three.
TEST_F(SysDictExtRewriterTest, KanaEnglishWordsFollowTheirKatakana) {
  InputParams input = candidate_test::RomajiInput("appuru", 0);
  CandidateParams params;
  params.mainList = {Cand("x"), Cand("アップル", 1, 0, 0, "appuru"), Cand("y")};
  EXPECT_EQ(0, KanaEngRewriter::RewriterForTovari(&input, &params));
  // Three words at most; each spells アップル and is moved right behind it,
  // the later one in front of the earlier.
  EXPECT_EQ((std::vector<std::string>{"x", "アップル", "APPLE", "Apple", "apple", "y"}),
            Words(params.mainList));
  for (const char* w : {"apple", "Apple", "APPLE"}) {
    const CandidateWord* c = Find(params.mainList, w);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(rewriter_property::kKanaEng, c->property);
    EXPECT_EQ(0xe000u, c->termProperty & 0xff000);
    EXPECT_EQ("appuru", c->reading);
  }
}

// In the last case ringo starts at 0 and リンゴ at 3. Taking ringo out moves リンゴ to 2, and ringo ends
// at 3. In the third case APPLE is found in the list and uses up none of the three places, so appl
// is still added.
TEST_F(SysDictExtRewriterTest, KanaEnglishReorderCases) {
  struct Case {
    const char* name;
    std::vector<CandidateWord> list;
    std::vector<std::string> words;
  } const cases[] = {
      {"no katakana word: appended only", {Cand("a", 1, 0, 0, "zzz")},
       {"a", "apple", "Apple", "APPLE"}},
      {"alphabet word spelling another katakana stays",
       {Cand("テスト", 1, 0, 0, "tesuto"), Cand("y"), Cand("apple", 1, 0, 0, "appuru")},
       {"テスト", "y", "apple", "Apple", "APPLE", "appl"}},
      {"already behind its katakana: a listed word does not count",
       {Cand("アップル", 1, 0, 0, "appuru"), Cand("APPLE", 1, 0, 0, "appuru"), Cand("y")},
       {"アップル", "APPLE", "y", "apple", "Apple", "appl"}},
      {"before its katakana: moved behind it",
       {Cand("ringo", 1, 0, 0, "ringo"), Cand("x"), Cand("y"), Cand("リンゴ", 1, 0, 0, "ringo")},
       {"x", "y", "リンゴ", "ringo", "apple", "Apple", "APPLE"}},
  };
  for (const Case& c : cases) {
    InputParams input = candidate_test::RomajiInput("appuru", 0);
    input.romaji = "zzz";  // the added words spell no katakana word
    CandidateParams params;
    params.mainList = c.list;
    EXPECT_EQ(0, KanaEngRewriter::RewriterForTovari(&input, &params)) << c.name;
    EXPECT_EQ(c.words, Words(params.mainList)) << c.name;
    // The next case repeats the same reading and must start without cached results.
    ClearCache();
  }
}

// The twin that no request calls: the first spelling inserted from
// position 4, its full-width form behind it except in mode 0, no reordering.
TEST_F(SysDictExtRewriterTest, KanaEnglishInsertsTheFirstSpellingFromPositionFour) {
  // Builds n distinct fillers, so the index at which a spelling lands can be read off the result.
  auto filled = [](size_t n) {
    std::vector<CandidateWord> list;
    for (size_t i = 0; i < n; ++i) list.push_back(Cand("f" + std::to_string(i)));
    return list;
  };
  using V = std::vector<std::string>;
  // Mode 0 gives one word, modes 1 and 2 give two. With apple already listed at index 1, its
  // insertion fails and the position stays at 4, so the full-width form lands there and not at 5.
  // A list of two has no position 4, and both words go to its end in order.
  struct Case {
    const char* name;
    const char* romaji;
    uint32_t mode;
    std::vector<CandidateWord> list;
    V words;
  } const cases[] = {
      {"immediate: one word", "appuru", 0, filled(6), V{"f0", "f1", "f2", "f3", "apple", "f4", "f5"}},
      {"segment: the word and its full-width form", "appuru", 2, filled(6),
       V{"f0", "f1", "f2", "f3", "apple", "ａｐｐｌｅ", "f4", "f5"}},
      {"conversion likewise", "appuru", 1, filled(5),
       V{"f0", "f1", "f2", "f3", "apple", "ａｐｐｌｅ", "f4"}},
      {"short list: at its end", "appuru", 2, filled(2), V{"f0", "f1", "apple", "ａｐｐｌｅ"}},
      {"listed word stays; its full-width form takes the position", "appuru", 2,
       {Cand("f0"), Cand("apple"), Cand("f1"), Cand("f2"), Cand("f3"), Cand("f4")},
       V{"f0", "apple", "f1", "f2", "ａｐｐｌｅ", "f3", "f4"}},
      {"katakana word in the list: no reordering", "appuru", 0,
       {Cand("アップル", 1, 0, 0, "appuru"), Cand("f0"), Cand("f1"), Cand("f2"), Cand("f3")},
       V{"アップル", "f0", "f1", "f2", "apple", "f3"}},
      {"no spelling: nothing", "yamadatarou", 2, filled(5), V{"f0", "f1", "f2", "f3", "f4"}},
  };
  for (const Case& c : cases) {
    InputParams input = candidate_test::RomajiInput(c.romaji, c.mode);
    CandidateParams params;
    params.mainList = c.list;
    EXPECT_EQ(0, KanaEngRewriter::Rewriter(&input, &params)) << c.name;
    EXPECT_EQ(c.words, Words(params.mainList)) << c.name;
    ClearCache();
  }

  // With an empty list the two candidates are alone at 0 and 1, so their records can be checked
  // field by field.
  InputParams input = candidate_test::RomajiInput("appuru", 2);
  CandidateParams params;
  KanaEngRewriter::Rewriter(&input, &params);
  ASSERT_EQ(2u, params.mainList.size());
  const CandidateWord& word = params.mainList[0];
  EXPECT_EQ(rewriter_property::kKanaEng, word.property);
  EXPECT_EQ(0xe000u, word.termProperty & 0xff000);
  EXPECT_EQ("appuru", word.reading);
  EXPECT_TRUE(word.subDictWords.empty());
  const CandidateWord& wide = params.mainList[1];
  EXPECT_EQ(rewriter_property::kKanaEng, wide.property);
  // Compared without the mask: this candidate is built from the class constant itself, whereas the
  // first one carries the dictionary's term property.
  EXPECT_EQ(0xe000u, wide.termProperty);
  EXPECT_EQ("", wide.description);
  EXPECT_EQ("appuru", wide.reading);
  EXPECT_TRUE(wide.subDictWords.empty());
}

// Here the spelling comes from a sub-dictionary, so the first candidate must carry its surface and
// id 7, and the full-width form derived from it must carry no record.
TEST_F(SysDictExtRewriterTest, KanaEnglishKeepsTheSubDictionaryWord) {
  dict_test::TempDir dir;
  const dictc::SubDictSource source =
      subdict_test::Source(7, "brands", {subdict_test::E("ぐーぐる", "Google", 829, 0xe000, 10)});
  // The suite's engine keeps running; only the sub-dictionary instance is exchanged, and it has to
  // be freed before the new one is built.
  SubDictionarys::FreeInstance();
  SubDictionarys::GetInstance(
      std::vector<std::string>{subdict_test::Put(dir, "brands.dic", subdict_test::TrieImage(source))});
  InputParams input = candidate_test::RomajiInput("gu-guru", 2);
  CandidateParams params;
  KanaEngRewriter::Rewriter(&input, &params);
  EXPECT_EQ((std::vector<std::string>{"Google", "Ｇｏｏｇｌｅ"}), Words(params.mainList));
  // An if in place of an ASSERT: a wrong size has been reported just above, and the test still
  // goes on to the cleanup at its end.
  if (params.mainList.size() == 2) {
    ASSERT_EQ(1u, params.mainList[0].subDictWords.size());
    EXPECT_EQ("Google", params.mainList[0].subDictWords[0].surface);
    EXPECT_EQ(7, params.mainList[0].subDictWords[0].subDictId);
    EXPECT_TRUE(params.mainList[1].subDictWords.empty());
  }
  // The cache and the instance both go, so that Google cannot turn up in a later test of this
  // suite.
  ClearCache();
  SubDictionarys::FreeInstance();
}

// With two words listed the insert position starts at 2. 学校 goes there, and each inserted word
// moves the position on by one, so the extended 學校 comes after all the exact words.
TEST_F(SysDictExtRewriterTest, ExactThenExtendedWordsWithoutOtherRewritersClasses) {
  InputParams input = candidate_test::RomajiInput("gakkou", 0);
  CandidateParams params;
  params.mainList = {Cand("x"), Cand("y")};
  EXPECT_EQ(0, DictExactRewriter::Rewriter(&input, &params));
  const std::vector<std::string> words = Words(params.mainList);
  const int exact = IndexOf(params.mainList, "学校");
  const int extended = IndexOf(params.mainList, "學校");
  ASSERT_EQ(2, exact) << ::testing::PrintToString(words);
  ASSERT_GT(extended, exact) << ::testing::PrintToString(words);
  const CandidateWord& e = params.mainList[static_cast<size_t>(extended)];
  EXPECT_EQ(rewriter_property::kDictExactExtended, e.property);
  EXPECT_EQ(0x4000u, e.termProperty & 0xff000);
  // The extended lookup returns no costs, so the candidate's cost stays 0.
  EXPECT_EQ(0u, e.cost);
  EXPECT_EQ("gakkou", e.reading);
  // Symbols, kana-English words and full names belong to other rewriters;
  // the class-0x13000 word is not among the excluded classes.
  for (const char* w : {"♪", "☆", "gakko"}) EXPECT_EQ(-1, IndexOf(params.mainList, w)) << w;
  // Class 0x13000 passes here although FullNameRewriter looks up the same class.
  EXPECT_NE(-1, IndexOf(params.mainList, "学校太郎"));
  // Both were inserted in front of nothing: the list's tail stays behind.
  EXPECT_EQ("x", words[0]);
  EXPECT_EQ("y", words[1]);
}

}  // namespace

// Reconversion of written text over the sample lexicon compiled by dictc.
#include "ime/converter/reconvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/factory.h"
#include "ime/base/word_allocator.h"
#include "ime/converter/converter.h"
#include "ime/converter/sample_dict_test_util.h"

namespace {

// "surface/reading/lid/rid" per word.
std::vector<std::string> Shown(const std::vector<Word>& words) {
  std::vector<std::string> out;
  for (const Word& w : words) {
    out.push_back(w.surface + "/" + w.reading + "/" + std::to_string(w.lid) + "/" +
                  std::to_string(w.rid));
  }
  return out;
}

// Each test compiles and loads the sample lexicon afresh. Reconvert appends to words_ and ends_,
// so results pile up over several calls within a test unless it clears them.
class ReconvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dicts_.CompileSample();
    dicts_.Load();
  }
  int Reconvert(const char* text) {
    return Converter::GetInstance()->Reconvert(text, &words_, &ends_);
  }
  // Declared first and so destroyed last: words_ is already gone when the destructor of dicts_
  // resets the word pools and frees the dictionaries.
  sample_dict_test::ScopedDictionaries dicts_;
  std::vector<Word> words_;
  std::vector<int> ends_;
};

TEST_F(ReconvertTest, TextBecomesWordsWithReadingsIdsAndSegments) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
    std::vector<int> ends;
  };
  const Case cases[] = {
      // Three words in two segments, the first holding two.
      {"私は学生", {"私/わたし/550/550", "は/は/119/119", "学生/がくせい/550/550"}, {1, 2, -1}},
      {"本屋", {"本屋/ほんや/550/550"}, {0, -1}},
      // A compound of the dictionary comes back as its parts.
      {"東京へ行きました",
       {"東京/とうきょう/551/551", "へ/へ/119/119", "行き/いき/248/248", "まし/まし/192/192",
        "た/た/192/192"},
       {1, 4, -1}},
      // Characters that no word spells stay single, unknown words.
      {"猫が好き", {"猫/ねこ/550/550", "が/が/119/119", "好/好/0/0", "き/き/0/0"}, {1, 2, 3, -1}},
  };
  for (const Case& c : cases) {
    // Without clearing, the words and ends of the previous case would stand before those of this
    // one.
    words_.clear();
    ends_.clear();
    EXPECT_EQ(Reconvert(c.text), 1) << c.text;
    EXPECT_EQ(Shown(words_), c.words) << c.text;
    EXPECT_EQ(ends_, c.ends) << c.text;
  }
}

TEST_F(ReconvertTest, UnknownCharactersCostTheOutOfVocabularyCost) {
  // A character the lexicon does not spell still gives a path, so the result is 1 and not 0.
  ASSERT_EQ(Reconvert("好"), 1);
  ASSERT_EQ(words_.size(), 1u);
  EXPECT_EQ(words_[0].cost, 32000);
}

TEST_F(ReconvertTest, ListsAreAppendedToAndEndsCountWithinTheirPath) {
  // An entry in each list beforehand shows that a call neither clears nor overwrites what the
  // caller already has.
  words_.push_back(Word());
  ends_.push_back(7);
  ASSERT_EQ(Reconvert("本屋"), 1);
  ASSERT_EQ(Reconvert("私は学生"), 1);
  ASSERT_EQ(words_.size(), 5u);
  EXPECT_EQ(words_[1].surface, "本屋");
  EXPECT_EQ(words_[4].surface, "学生");
  // The 7 was there before, 本屋 adds 0 and -1, and 私は学生 adds 1, 2 and -1. Ends restart at 0 for
  // each call: 学生 has end 2 although it stands at words_[4]. A caller joining several results has
  // to add the offset itself.
  EXPECT_EQ(ends_, (std::vector<int>{7, 0, -1, 1, 2, -1}));
}

TEST_F(ReconvertTest, CopiesOutliveThePoolsAndPointIntoNoGraph) {
  ASSERT_EQ(Reconvert("今日はいい天気です"), 1);
  ASSERT_EQ(words_.size(), 5u);
  for (const Word& w : words_) {
    EXPECT_EQ(w.edges, nullptr) << w.surface;
    EXPECT_EQ(w.nextBegin, nullptr) << w.surface;
    EXPECT_EQ(w.nextEnd, nullptr) << w.surface;
    EXPECT_TRUE(w.pathLinks.empty()) << w.surface;
    EXPECT_TRUE(w.pathCosts.empty()) << w.surface;
  }
  // Rendered to strings before the pools are reset, so the later comparison has a reference that
  // does not depend on the words.
  const std::vector<std::string> before = Shown(words_);
  // The pooled words are reused by the next request.
  Word::ResetMemory();
  std::vector<Word> other;
  std::vector<int> other_ends;
  // A second conversion takes words from the pools again. If the copies still shared text with
  // pooled words, their surfaces or readings could change here.
  ASSERT_EQ(Converter::GetInstance()->Reconvert("猫が好き", &other, &other_ends), 1);
  EXPECT_EQ(Shown(words_), before);
}

// Hands out no word, so that no lattice can be built.
class EmptyWordAllocator : public WordAllocatorInterface {
 public:
  // With no word to build on, the search ends without a path, which ordinary text would not do
  // since unknown characters become words of their own.
  Word* NewWord() override { return nullptr; }
  void Recycle(Word*) override {}
  void Reset() override {}
  void ResetWithoutDelete() override {}
};

TEST_F(ReconvertTest, NoPathAppendsNothing) {
  EmptyWordAllocator empty;
  WordAllocatorFactory::SetWordAllocator(&empty);
  // The result is kept and checked only after the factory has been reset, as the allocator is a
  // local that must not stay registered once the test returns.
  const int n = Reconvert("本屋");
  WordAllocatorFactory::SetWordAllocator(nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(words_.empty());
  EXPECT_TRUE(ends_.empty());
}

TEST_F(ReconvertTest, MissingArgumentsFindNothing) {
  EXPECT_EQ(Reconvert(nullptr), 0);
  // Called directly because the fixture's helper passes both lists every time. The list that is
  // given must stay empty too, so the arguments have to be checked before anything is appended.
  EXPECT_EQ(Converter::GetInstance()->Reconvert("本屋", nullptr, &ends_), 0);
  EXPECT_EQ(Converter::GetInstance()->Reconvert("本屋", &words_, nullptr), 0);
  EXPECT_TRUE(words_.empty());
  EXPECT_TRUE(ends_.empty());
}

}  // namespace

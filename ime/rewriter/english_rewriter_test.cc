/*
 * Checks where English words land in a candidate list, in which form and with which properties. A
 * fixture starts one test engine with extra English words; each test builds an input and a list,
 * calls a rewriter and compares words, positions and fields. The keyboard tests run
 * PreprocessEnglish first, since it prepares the input that the EnglishModeRewriter calls read.
 * The last test stands outside the fixture because it needs EnglishDict to have no instance.
 */
#include "ime/rewriter/english_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/dict/english_dict.h"
#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

using candidate_test::Cand;
using candidate_test::Find;
using candidate_test::IndexOf;
using candidate_test::Words;

// 130 words under the key prefix "zq", for the 128-word limit.
std::string ManyWords() {
  std::string lines;
  // Counting from 1000 keeps every suffix four digits long, zq1000 to zq1129, so the words are
  // distinct and none is a prefix of another.
  for (int i = 0; i < 130; ++i) lines += "zq" + std::to_string(1000 + i) + " 5000 1\n";
  return lines;
}

// The engine is shared by all tests of the suite, so a test must not change its dictionaries.
// gtest builds a new fixture object for each test, and with it a new properties_.
class EnglishRewriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    candidate_test::ExtraLines extra;
    extra.english = ManyWords();
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }

  // The list a rewriter works on: six fillers.
  static CandidateParams Filled(size_t n = 6) {
    CandidateParams params;
    for (size_t i = 0; i < n; ++i) params.mainList.push_back(Cand("f" + std::to_string(i)));
    return params;
  }

  candidate_test::PropertiesScope properties_;
};

// The cases vary the two later texts: a lookup such as goおd still holds letters beside kana, while
// へっろ is kana alone, and that moves the expected position.
InputParams English(const std::string& typed, const std::string& romajiCopy,
                    const std::string& lookup, uint32_t mode) {
  InputParams input;
  input.input = typed;
  input.romaji = typed;
  input.romajiCopy = romajiCopy;
  input.lookupReading = lookup;
  input.mode = mode;
  return input;
}

// The numbers are indexes from 0: with six fillers, hello at 4 is the fifth entry and f4 and f5
// move behind it. With two fillers there is no index 4, so the word is expected at 2, the end.
TEST_F(EnglishRewriterTest, PlacesTheWordByModeAndMix) {
  struct Case {
    const char* name;
    InputParams input;
    size_t fill;
    std::vector<std::pair<std::string, int>> placed;  // word, index
  } const cases[] = {
      {"immediate, plain: fifth", English("hello", "hello", "へっろ", 0), 6, {{"hello", 4}}},
      {"immediate, kana and letters: top", English("good", "good", "goおd", 0), 6,
       {{"good", 0}}},
      {"immediate, typed longer than the copy: top", English("hello", "hell", "へっろ", 0), 6,
       {{"hello", 0}}},
      {"immediate, long input: completion", English("morn", "morn", "もrn", 0), 6,
       {{"morning", 0}}},
      {"immediate, short lookup: exact only", English("morn", "morn", "もr", 0), 6, {}},
      {"segment, plain: fifth", English("hello", "hello", "へっろ", 2), 6, {{"hello", 4}}},
      {"segment, mixed: word and wide form on top", English("good", "good", "goおd", 2), 6,
       {{"good", 0}, {"ｇｏｏｄ", 1}}},
      {"segment, no completion", English("morn", "morn", "もrn", 2), 6, {}},
      {"the key's own form", English("japan", "japan", "じゃぱn", 1), 6,
       {{"Japan", 0}, {"Ｊａｐａｎ", 1}}},
      {"a short list gets the word at its end", English("hello", "hello", "へっろ", 2), 2,
       {{"hello", 2}}},
  };
  for (const Case& c : cases) {
    InputParams input = c.input;
    CandidateParams params = Filled(c.fill);
    EXPECT_EQ(0, EnglishRewriter::Rewriter(&input, &params)) << c.name;
    // The size catches extra words, and where nothing is placed it is the only check that the list
    // stayed as long as it was.
    EXPECT_EQ(c.fill + c.placed.size(), params.mainList.size()) << c.name;
    for (const auto& p : c.placed) {
      // ASSERT rather than EXPECT, because the next line indexes the list with this position,
      // which may lie past the end if the word was not placed.
      ASSERT_EQ(p.second, IndexOf(params.mainList, p.first)) << c.name << " " << p.first;
      const CandidateWord& w = params.mainList[static_cast<size_t>(p.second)];
      EXPECT_EQ(rewriter_property::kEnglish, w.property) << c.name;
      EXPECT_EQ(0u, w.termProperty) << c.name;
      // The wide form has itself as reading too: ｇｏｏｄ, not good.
      EXPECT_EQ(w.word, w.reading) << c.name;
    }
  }
}

TEST_F(EnglishRewriterTest, ListedWordStaysAndTheNextTakesThePosition) {
  InputParams input = English("good", "good", "goおd", 2);
  CandidateParams params = Filled();
  // good stands at index 3 before the call. It is not pulled up, so the wide form takes index 0
  // and pushes it to 4. The surviving 0x10001 shows that the listed entry was kept.
  params.mainList.insert(params.mainList.begin() + 3, Cand("good", 0x10001));
  EnglishRewriter::Rewriter(&input, &params);
  EXPECT_EQ(0, IndexOf(params.mainList, "ｇｏｏｄ"));
  EXPECT_EQ(4, IndexOf(params.mainList, "good"));
  EXPECT_EQ(0x10001u, Find(params.mainList, "good")->property);
}

TEST_F(EnglishRewriterTest, EnglishKeyboardRequest) {
  // The request's order: learned words (here one filler), completions,
  // case forms, then the typed text on top.
  InputParams input;
  Preprocesser::PreprocessEnglish(&input, "Hel");
  CandidateParams params;
  params.mainList = {Cand("Help", 0x20001)};
  EXPECT_EQ(0, EnglishModeRewriter::GetEngWordPrefixCandidate(&input, &params));
  EXPECT_EQ(0, EnglishModeRewriter::GetDynamicCandidateForTovari(&input, &params));
  EXPECT_EQ(0, EnglishModeRewriter::GetEnglishFirstCandidate(&input, &params));
  const std::vector<std::string> words = Words(params.mainList);
  // The six are Hel, Help, the completions hello and help, then hel and HEL. Help and help count
  // as different words. The order of the two completions, at 2 and 3, is left open.
  ASSERT_EQ(6u, words.size());
  EXPECT_EQ("Hel", words[0]);
  EXPECT_EQ("Help", words[1]);
  EXPECT_EQ((std::vector<std::string>{"hel", "HEL"}),
            std::vector<std::string>(words.begin() + 4, words.end()));
  const CandidateWord* hello = Find(params.mainList, "hello");
  ASSERT_NE(nullptr, hello);
  EXPECT_EQ(3900u, hello->cost);
  EXPECT_EQ(rewriter_property::kEnglishMode, hello->property);
  EXPECT_EQ("hello", hello->reading);
  ASSERT_NE(nullptr, Find(params.mainList, "help"));
  EXPECT_EQ(rewriter_property::kEnglishMode, params.mainList[0].property);
}

// hello comes up as a dictionary word, as the lower-case form and as the typed text. One entry
// must remain, with the two other case forms behind it.
TEST_F(EnglishRewriterTest, TypedWordThatIsAlsoPredictedIsListedOnceOnTop) {
  InputParams input;
  Preprocesser::PreprocessEnglish(&input, "hello");
  CandidateParams params;
  EnglishModeRewriter::GetEngWordPrefixCandidate(&input, &params);
  EnglishModeRewriter::GetDynamicCandidateForTovari(&input, &params);
  EnglishModeRewriter::GetEnglishFirstCandidate(&input, &params);
  EXPECT_EQ((std::vector<std::string>{"hello", "Hello", "HELLO"}), Words(params.mainList));
}

TEST_F(EnglishRewriterTest, EnglishFirstCandidateIsWideLowerInEnhancedMode) {
  g_kanavo_shell_properties.enhancedMode = 1;
  InputParams input;
  Preprocesser::PreprocessEnglish(&input, "AbC");
  CandidateParams params = Filled(2);
  EnglishModeRewriter::GetEnglishFirstCandidate(&input, &params);
  // Only the word becomes wide and lower case; the reading keeps the typed capitals.
  EXPECT_EQ("ａｂｃ", params.mainList[0].word);
  EXPECT_EQ("AbC", params.mainList[0].reading);
}

TEST_F(EnglishRewriterTest, PrefixWordsAreLimitedTo128) {
  InputParams input;
  Preprocesser::PreprocessEnglish(&input, "zq");
  CandidateParams params;
  EnglishModeRewriter::GetEngWordPrefixCandidate(&input, &params);
  // The engine holds 130 words for zq, two more than the limit, so 128 proves the cut. The other
  // prefix call gives all 130.
  EXPECT_EQ(128u, params.mainList.size());
  CandidateParams all;
  EnglishModeRewriter::GetEnglishPrefixCandidate(&input, &all);
  EXPECT_EQ(130u, all.mainList.size());
  CandidateParams none;
  // An empty key is a success with no words, not a listing of the whole dictionary.
  Preprocesser::PreprocessEnglish(&input, "");
  EXPECT_EQ(0, EnglishModeRewriter::GetEngWordPrefixCandidate(&input, &none));
  EXPECT_TRUE(none.mainList.empty());
}

TEST_F(EnglishRewriterTest, PrefixCandidatesByFirstNumber) {
  InputParams input;
  Preprocesser::PreprocessEnglish(&input, "ap");
  CandidateParams params;
  EXPECT_EQ(0, EnglishModeRewriter::GetEnglishPrefixCandidate(&input, &params));
  EXPECT_EQ((std::vector<std::string>{"april", "April", "apple"}), Words(params.mainList));
  // One letter is too short a key for this call: a gives nothing, although ap gives three words.
  Preprocesser::PreprocessEnglish(&input, "a");
  CandidateParams one;
  EnglishModeRewriter::GetEnglishPrefixCandidate(&input, &one);
  EXPECT_TRUE(one.mainList.empty());
}

TEST_F(EnglishRewriterTest, DynamicCandidateHasEightFormsOnce) {
  InputParams input;
  Preprocesser::PreprocessEnglish(&input, "abc");
  CandidateParams params;
  EnglishModeRewriter::GetDynamicCandidate(&input, &params);
  // Forms that coincide are listed once. For abc three half-width forms remain, followed by the
  // same three in full width.
  EXPECT_EQ((std::vector<std::string>{"abc", "ABC", "Abc", "ａｂｃ", "ＡＢＣ", "Ａｂｃ"}),
            Words(params.mainList));
}

TEST_F(EnglishRewriterTest, TwelveKeyLetters) {
  InputParams input = candidate_test::KanaInput("かきく", 0);
  CandidateParams params = Filled(1);
  EXPECT_EQ(0, TovariAlphabetRewriter::Rewriter(&input, &params));
  // Each kana gives one letter: か is a, き is b, く is c. The forms go behind the filler, which
  // keeps its place.
  EXPECT_EQ((std::vector<std::string>{"f0", "abc", "Abc", "ABC", "ａｂｃ", "Ａｂｃ", "ＡＢＣ"}),
            Words(params.mainList));
  for (size_t i = 1; i < params.mainList.size(); ++i) {
    EXPECT_EQ(rewriter_property::kTovariAlphabet, params.mainList[i].property);
    EXPECT_EQ(0u, params.mainList[i].termProperty);
    EXPECT_EQ(input.romaji, params.mainList[i].reading);
  }
}

TEST_F(EnglishRewriterTest, TwelveKeyDigits) {
  // A kana stands for one digit: あ 1, か 2, さ 3, た 4, な 5. A single kana without a digit fails the
  // whole input and leaves the list empty.
  struct Case {
    const char* kana;
    int rc;
    std::vector<std::string> words;
  } const cases[] = {
      {"あかさたな", 0, {"12345", "12,345", "１２３４５"}},
      {"あかさ", 0, {"123", "１２３"}},  // the grouped form equals the digits
      {"あき", -5, {}},                    // き has no digit
  };
  for (const Case& c : cases) {
    InputParams input = candidate_test::KanaInput(c.kana, 0);
    CandidateParams params;
    EXPECT_EQ(c.rc, TovariNumberRewriter::Rewriter(&input, &params)) << c.kana;
    EXPECT_EQ(c.words, Words(params.mainList)) << c.kana;
    for (const CandidateWord& w : params.mainList) {
      EXPECT_EQ(rewriter_property::kTovariNumber, w.property);
      EXPECT_EQ(0xc000u, w.termProperty);
    }
  }
  // A listed digit word of term property 0x10000 becomes a kana form.
  InputParams input = candidate_test::KanaInput("あか", 0);
  CandidateParams params;
  params.mainList = {Cand("12", 0x10001, 0, 0x10000)};
  TovariNumberRewriter::Rewriter(&input, &params);
  // The listed 12 is reused, not added again; only the wide form is new. The term property changes
  // while the property stays.
  EXPECT_EQ((std::vector<std::string>{"12", "１２"}), Words(params.mainList));
  EXPECT_EQ(0xc000u, params.mainList[0].termProperty);
  EXPECT_EQ(0x10001u, params.mainList[0].property);
}

TEST(EnglishRewriterNoDictionaryTest, MissingInstance) {
  // The precondition of this test: the return codes below mean something only while no instance
  // exists.
  ASSERT_EQ(nullptr, EnglishDict::GetInstance());
  InputParams input;
  Preprocesser::PreprocessEnglish(&input, "hello");
  CandidateParams params;
  EXPECT_EQ(kRewriterNoInstance, EnglishRewriter::Rewriter(&input, &params));
  EXPECT_EQ(kRewriterNoInstance, EnglishModeRewriter::GetEngWordPrefixCandidate(&input, &params));
  EXPECT_EQ(kRewriterNoInstance, EnglishModeRewriter::GetEnglishPrefixCandidate(&input, &params));
  EXPECT_TRUE(params.mainList.empty());
}

}  // namespace

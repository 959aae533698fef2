/*
 * Runs the strategy rewriters against a test engine loaded with a small dictionary and a set of
 * continuations. Most tests fill a list with numbered entries, run one rewriter and compare the
 * resulting order, so that position, count and the treatment of listed words show up as shifts.
 * The first half covers words found by their reading, the second half continuations of a word just
 * committed. The engine is shared by the whole suite, which is why the cache is cleared between
 * tests and between table cases.
 */
#include "ime/rewriter/strategy_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

using candidate_test::Cand;
using candidate_test::Find;
using candidate_test::IndexOf;
using candidate_test::Words;

// The engine starts once for the suite, and each test builds its own input and candidate list.
class StrategyRewriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Some readings carry a word of a foreign class on purpose: ※ under きごう, 記録四 under きろく and 一個
    // under ひとつ. None of them may turn up in the expected lists below.
    candidate_test::ExtraLines extra;
    // Words without part data: the cost is the class value (class << 12).
    extra.dict =
        "かお (*_*) 18 -\n"
        "かお (^_^) 9 -\n"
        "かお (T_T) 9 -\n"
        "なみ 〜 12 -\n"
        "なみ ～ 12 -\n"
        "えき 東京駅 13 -\n"
        "きごう ★ 10 -\n"
        "きごう ☆ 10 -\n"
        "きごう ◎ 10 -\n"
        "きごう ◇ 10 -\n"
        "きごう ◆ 10 -\n"
        "きごう ※ 12 -\n"
        "きろく 記録一 5 -\n"
        "きろく 記録二 5 -\n"
        "きろく 記録三 5 -\n"
        "きろく 記録四 3 -\n"
        "ひとつ 一つ 3 -\n"
        "ひとつ １つ 3 -\n"
        "ひとつ 1つ 3 -\n"
        "ひとつ 一個 5 -\n";
    // Continuations of a committed word: its reading and text, then the rest.
    extra.strategy =
        "おはよう|ございます お早う|ございます 1 410,192 p\n"
        "おはよう|さん お早う|さん 1 410,550 p\n"
        "おはよう|(^^) お早う|(^^) 9 410,550 p\n"
        "おはよう|(^o^) お早う|(^o^) 9 410,550 p\n"
        "おはよう|(^^)/ お早う|(^^)/ 12 410,550 p\n"
        "こんにちは|(^_-) 今日は|(^_-) 9 410,550 p\n";
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  // The engine outlives a single test, so results cached by one must not reach the next.
  void TearDown() override { ClearCache(); }

  // The names f0, f1 and so on show where each old entry went, and their first letter lets a check
  // skip them.
  static CandidateParams Filled(size_t n) {
    CandidateParams params;
    for (size_t i = 0; i < n; ++i) params.mainList.push_back(Cand("f" + std::to_string(i)));
    return params;
  }
  candidate_test::PropertiesScope properties_;
};

// The romaji differs from the kana on purpose: a placed word takes its reading from romaji, and
// "r" shows that.
InputParams Reading(const std::string& kana) {
  InputParams input;
  input.romaji = "r";
  input.lookupReading = kana;
  return input;
}

TEST_F(StrategyRewriterTest, FaceWordsFromPositionThree) {
  InputParams input = Reading("かお");
  CandidateParams params = Filled(5);
  EXPECT_EQ(0, KaomojiRewriter::Rewriter(&input, &params));
  // The special class takes position 3; under かお every word of a class
  // is positioned, but the flag is cleared, so the later classes append.
  EXPECT_EQ(3, IndexOf(params.mainList, "(*_*)"));
  // The special word went in at 3 and made the list six long, so the first appended word gets
  // index 6.
  EXPECT_EQ(6, IndexOf(params.mainList, "(^_^)"));
  EXPECT_EQ(7, IndexOf(params.mainList, "(T_T)"));
  EXPECT_EQ(rewriter_property::kKaomoji, params.mainList[3].property);
  // The mask picks the class out of the term property, and 18 shifted left by 12 is 0x12000.
  EXPECT_EQ(0x12000u, params.mainList[3].termProperty & 0xff000);
  EXPECT_EQ("r", params.mainList[3].reading);
}

TEST_F(StrategyRewriterTest, CommonSymbolsAllFromPositionFour) {
  InputParams input = Reading("なみ");
  CandidateParams params = Filled(6);
  EXPECT_EQ(0, CommonKigouRewriter::Rewriter(&input, &params));
  // Both words sit in front of f4, which shows that a count of 0 appends none of them.
  EXPECT_EQ(4, IndexOf(params.mainList, "〜"));
  EXPECT_EQ(5, IndexOf(params.mainList, "～"));
  EXPECT_EQ(rewriter_property::kKigou, params.mainList[4].property);
  // A short list gets them at its end.
  CandidateParams shortList = Filled(1);
  // The list ends before position 4, so both words follow f0 in dictionary order.
  CommonKigouRewriter::Rewriter(&input, &shortList);
  EXPECT_EQ((std::vector<std::string>{"f0", "〜", "～"}), Words(shortList.mainList));
}

TEST_F(StrategyRewriterTest, StationMovesForwardOnly) {
  InputParams input = Reading("えき");
  struct Case {
    size_t at;
    int expected;
  } const cases[] = {{5, 2}, {2, 2}, {0, 0}};
  // From 5 the word moves up to 2, at 2 it is already in place, and at 0 it stays because moving
  // to 2 would push it back.
  for (const Case& c : cases) {
    CandidateParams params = Filled(6);
    // Iterator offsets are signed, hence the cast from size_t.
    params.mainList.insert(params.mainList.begin() + static_cast<long>(c.at), Cand("東京駅", 1));
    EXPECT_EQ(0, StationRewriter::Rewriter(&input, &params));
    EXPECT_EQ(c.expected, IndexOf(params.mainList, "東京駅")) << c.at;
    // Six fillers and the one station: the word was moved, not added a second time.
    EXPECT_EQ(7u, params.mainList.size());
  }
}

using Rewrite = int (*)(InputParams*, CandidateParams*);
using V = std::vector<std::string>;

// The words of one detail class that a strategy rewriter places: up to its
// count from its position on, the rest appended; a listed word stays where
// it is (KeepExisting) or moves up to the position (MoveForwardOnly).
TEST_F(StrategyRewriterTest, PositionCountAndModeOfEachRewriter) {
  // Each case gives the list before the call and the complete list expected after it, so an entry
  // lost or doubled fails as well as a misplaced one.
  struct Case {
    const char* name;
    Rewrite rewrite;
    const char* reading;
    std::vector<CandidateWord> list;
    V words;
    unsigned property;
  } const cases[] = {
      {"symbols: 4 from position 5", KigouRewriter::Rewriter, "きごう", Filled(7).mainList,
       V{"f0", "f1", "f2", "f3", "f4", "★", "☆", "◎", "◇", "f5", "f6", "◆"},
       rewriter_property::kKigou},
      {"symbols, listed one kept", KigouRewriter::Rewriter, "きごう",
       {Cand("f0"), Cand("f1"), Cand("f2"), Cand("f3"), Cand("f4"), Cand("f5"), Cand("★")},
       V{"f0", "f1", "f2", "f3", "f4", "☆", "◎", "◇", "◆", "f5", "★"}, rewriter_property::kKigou},
      {"symbols of the segment lists: 2 from position 4", KigouRewriter::RewriterForTovari,
       "きごう", Filled(6).mainList,
       V{"f0", "f1", "f2", "f3", "★", "☆", "f4", "f5", "◎", "◇", "◆"}, rewriter_property::kKigou},
      {"symbols of the segment lists, listed one kept", KigouRewriter::RewriterForTovari,
       "きごう",
       {Cand("f0"), Cand("f1"), Cand("f2"), Cand("f3"), Cand("f4"), Cand("☆")},
       V{"f0", "f1", "f2", "f3", "★", "◎", "f4", "☆", "◇", "◆"}, rewriter_property::kKigou},
      {"log words: 2 from position 1", LogWordRewriter::Rewriter, "きろく", Filled(3).mainList,
       V{"f0", "記録一", "記録二", "f1", "f2", "記録三"}, rewriter_property::kLogWord},
      {"log words, listed one moved up", LogWordRewriter::Rewriter, "きろく",
       {Cand("f0"), Cand("f1"), Cand("f2"), Cand("記録一")},
       V{"f0", "記録一", "記録二", "f1", "f2", "記録三"}, rewriter_property::kLogWord},
      {"log words, one listed before the position stays", LogWordRewriter::Rewriter, "きろく",
       {Cand("記録一"), Cand("f0"), Cand("f1")},
       V{"記録一", "記録二", "記録三", "f0", "f1"}, rewriter_property::kLogWord},
      {"log words, a later one listed in front stays", LogWordRewriter::Rewriter, "きろく",
       {Cand("記録二"), Cand("f0"), Cand("f1")},
       V{"記録二", "記録一", "記録三", "f0", "f1"}, rewriter_property::kLogWord},
      {"number forms: 2 from position 1", NumberExtensionRewriter::Rewriter, "ひとつ",
       Filled(3).mainList, V{"f0", "一つ", "１つ", "f1", "f2", "1つ"},
       rewriter_property::kNumberExtension},
      {"number forms, listed one kept", NumberExtensionRewriter::Rewriter, "ひとつ",
       {Cand("f0"), Cand("f1"), Cand("f2"), Cand("一つ")},
       V{"f0", "１つ", "1つ", "f1", "f2", "一つ"}, rewriter_property::kNumberExtension},
  };
  // A kept word does not use up the count: with ★ listed at 6, the other four symbols fill places
  // 5 to 8 and ★ ends at 10. A word moved up does use it: 記録一 goes from 3 to 1, 記録二 takes 2 and
  // 記録三 is appended. One listed in front of the position uses nothing, so 記録二 and 記録三 take 1 and
  // 2.
  for (const Case& c : cases) {
    InputParams input = Reading(c.reading);
    CandidateParams params;
    params.mainList = c.list;
    EXPECT_EQ(0, c.rewrite(&input, &params)) << c.name;
    EXPECT_EQ(c.words, Words(params.mainList)) << c.name;
    for (const CandidateWord& w : params.mainList) {
      // Comparing one byte is enough, because the Japanese words and symbols start with a UTF-8
      // byte outside ASCII.
      if (w.word[0] == 'f' || w.property == 1) continue;  // a listed record keeps its own
      EXPECT_EQ(c.property, w.property) << c.name << " " << w.word;
      EXPECT_EQ("r", w.reading) << c.name << " " << w.word;
    }
    // Several cases use the same reading, so each one has to start with an empty cache.
    ClearCache();
  }
}

// A rewriter that keeps a listed word leaves its record as it was: its
// place, property and reading stay; only an empty description is filled.
TEST_F(StrategyRewriterTest, KeptWordKeepsItsOwnRecord) {
  struct Case {
    const char* name;
    Rewrite rewrite;
    const char* reading;
    const char* listed;
  } const cases[] = {
      {"symbols", KigouRewriter::Rewriter, "きごう", "★"},
      {"symbols of the segment lists", KigouRewriter::RewriterForTovari, "きごう", "☆"},
      {"number forms", NumberExtensionRewriter::Rewriter, "ひとつ", "一つ"},
  };
  for (const Case& c : cases) {
    InputParams input = Reading(c.reading);
    CandidateParams params = Filled(6);
    // Property 1 and the reading "listed" differ from what the rewriter writes, so an overwritten
    // record would be noticed.
    params.mainList.push_back(Cand(c.listed, 1, 0, 0, "listed"));
    EXPECT_EQ(0, c.rewrite(&input, &params)) << c.name;
    const int at = IndexOf(params.mainList, c.listed);
    // The word starts at index 6 and can only be pushed further back by insertions in front of it;
    // a smaller index would mean that it was moved.
    ASSERT_GE(at, 6) << c.name;
    const CandidateWord& w = params.mainList[static_cast<size_t>(at)];
    EXPECT_EQ(1u, w.property) << c.name;
    EXPECT_EQ("listed", w.reading) << c.name;
    ClearCache();
  }
}

// Builds the input for a prediction: the word just committed, given by its reading and its text,
// with no romaji set.
InputParams Committed(const std::string& reading, const std::string& text) {
  InputParams input;
  input.lookupReading = reading;
  input.precedingText = text;
  return input;
}

// The prediction request's strategy rewriters: every continuation of class
// 0x1000 from position 0, one face (class 0x9000) at position 4.
TEST_F(StrategyRewriterTest, ContinuationsOfTheCommittedWord) {
  InputParams input = Committed("おはよう", "お早う");
  CandidateParams params = Filled(3);
  // さん is also one of the continuations, so this run covers a new word and a listed one together.
  params.mainList.push_back(Cand("さん"));
  EXPECT_EQ(0, StrategyDictInputedPredictionRewriter::Rewriter(&input, &params));
  const V words = Words(params.mainList);
  // Four entries before the call and one new word, ございます, make five.
  ASSERT_EQ(5u, words.size()) << ::testing::PrintToString(words);
  // Both placed in front, the listed one moved up.
  EXPECT_EQ((V{"f0", "f1", "f2"}), V(words.begin() + 2, words.end()));
  // The two may come in either order; the test requires only that both are within the first two
  // places.
  for (const char* word : {"ございます", "さん"}) {
    const int at = IndexOf(params.mainList, word);
    ASSERT_GE(at, 0) << word;
    EXPECT_LT(at, 2) << word;
    // This holds for さん too: a word moved up carries the rewriter's property, unlike one that is
    // kept in place.
    EXPECT_EQ(rewriter_property::kStrategyInputedPrediction,
              params.mainList[static_cast<size_t>(at)].property);
  }
  // The reading covers only the part after the bar in the dictionary line, not the committed word
  // in front of it.
  EXPECT_EQ("ございます", Find(params.mainList, "ございます")->reading);

  // A fresh list keeps the words placed by the first rewriter out of the second check.
  params = Filled(6);
  EXPECT_EQ(0, InputedPredictionKaomojiRewriter::Rewriter(&input, &params));
  // One face at position 4, the other appended; the class-12 one is not a face.
  ASSERT_EQ(8u, params.mainList.size()) << ::testing::PrintToString(Words(params.mainList));
  // Six fillers and two faces give eight entries, so the appended face is at 7. Either face may be
  // the one at position 4.
  const V faces = {params.mainList[4].word, params.mainList[7].word};
  EXPECT_TRUE(faces == (V{"(^^)", "(^o^)"}) || faces == (V{"(^o^)", "(^^)"}))
      << ::testing::PrintToString(Words(params.mainList));
  EXPECT_EQ(rewriter_property::kKaomoji, params.mainList[4].property);
  EXPECT_EQ(0x9000u, params.mainList[4].termProperty & 0xff000);
  EXPECT_EQ(-1, IndexOf(params.mainList, "(^^)/"));
}

// A listed face at or after position 4 moves up to it; one before it stays.
TEST_F(StrategyRewriterTest, ListedFaceOfTheCommittedWordMovesForwardOnly) {
  struct Case {
    size_t at;
    int expected;
  } const cases[] = {{5, 4}, {4, 4}, {3, 3}, {1, 1}, {0, 0}};
  // こんにちは has a single face, so nothing is left to append and the list must keep its seven
  // entries. Starting at 5, the face moves to 4 and f4 slips behind it; starting at 3, it stays,
  // although the rule names position 4.
  for (const Case& c : cases) {
    InputParams input = Committed("こんにちは", "今日は");
    CandidateParams params = Filled(6);
    params.mainList.insert(params.mainList.begin() + static_cast<long>(c.at), Cand("(^_-)"));
    EXPECT_EQ(0, InputedPredictionKaomojiRewriter::Rewriter(&input, &params)) << c.at;
    EXPECT_EQ(c.expected, IndexOf(params.mainList, "(^_-)")) << c.at;
    EXPECT_EQ(7u, params.mainList.size()) << c.at;
    // All cases ask for the same committed word, so the cache is emptied before the next one.
    ClearCache();
  }
}

}  // namespace

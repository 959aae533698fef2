/*
 * Runs the segment candidate producers on an engine that each suite starts once from sample data
 * and stops at its end. A test builds an InputParams and a CandidateParams, calls one producer and
 * checks the words, their order and the fields of the records in mainList. Several tests fill
 * mainList by hand first, so that the treatment of entries already there shows too. The engine
 * outlives the single test, so the cache is cleared after each test and between table rows that
 * convert the same reading again.
 */
#include "ime/kernel/bunsetsu_candidate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/dict/dict_test_util.h"
#include "ime/dict/sub_dictionary_test_util.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/kernel/candidate_test_engine.h"
#include "ime/kernel/strategy_candidate.h"

namespace {

using candidate_test::Cand;
using candidate_test::Find;
using candidate_test::IndexOf;
using candidate_test::Words;

class BunsetsuCandidateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The third line has the same reading as the others, but its committed surface is おはよう, so it
    // must not answer a commit written お早う.
    candidate_test::ExtraLines extra;
    // Continuations after a commit: class 1 (0x1000) and a class 9 face.
    extra.strategy =
        "おはよう|ございます お早う|ございます 1 410,410 p\n"
        "おはよう|さん お早う|さん 1 410,550 p\n"
        "おはよう|さん おはよう|さん 1 410,550 p\n"
        "おはよう|(^^) お早う|(^^) 9 410,550 p\n";
    candidate_test::TestEngine::Start(extra);
  }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  void TearDown() override { ClearCache(); }

  // One test below writes inputMode in the global properties and does not put it back itself; this
  // member lives exactly as long as that test's object.
  candidate_test::PropertiesScope properties_;
};

TEST_F(BunsetsuCandidateTest, SegmentListOfASampleReading) {
  InputParams input = candidate_test::RomajiInput("gakkou", 2);
  CandidateParams params;
  EXPECT_EQ(0, GetBunsetsuCandidate(&input, &params));
  const CandidateWord* school = Find(params.mainList, "学校");
  ASSERT_NE(nullptr, school) << ::testing::PrintToString(Words(params.mainList));
  EXPECT_EQ(0x10001u, school->property);
  // The record carries the typed romaji as its reading, not the kana, and hiragana stays empty.
  EXPECT_EQ("gakkou", school->reading);
  EXPECT_EQ("", school->hiragana);
  EXPECT_EQ(550u, school->lid);
  // No English spellings for a kana reading.
  EXPECT_EQ(nullptr, Find(params.mainList, "gakkou"));
}

TEST_F(BunsetsuCandidateTest, EnglishSpellingsForRomajiLettersOnly) {
  struct Case {
    const char* romaji;
    uint32_t inputMode;
    bool spelled;
  } const cases[] = {
      {"xyz", 0, true},
      {"xyz", 1, false},                 // kana input
      {"http://x.jp", 0, false},         // a URL
  };
  for (const Case& c : cases) {
    // The kana and the lookup reading are xyz in each row; only inputMode and the romaji change,
    // so a different result comes from these two.
    g_kanavo_shell_properties.inputMode = c.inputMode;
    InputParams input;
    input.romaji = c.romaji;
    input.kana = "xyz";
    input.lookupReading = "xyz";
    CandidateParams params;
    GetBunsetsuCandidate(&input, &params);
    EXPECT_EQ(c.spelled, Find(params.mainList, "ＸＹＺ") != nullptr) << c.romaji;
    // The rows look up the same reading under different settings, so nothing cached by one row may
    // serve the next.
    ClearCache();
  }
}

TEST_F(BunsetsuCandidateTest, EightSpellingsInOrderWithoutDuplicates) {
  InputParams input;
  input.romaji = "abC";
  CandidateParams params;
  // Abc is itself one of the eight spellings of abC, so only seven are added. The listed record
  // keeps its place and its property 0x10001, while the new ones follow it with the property
  // passed in, 1.
  params.mainList = {Cand("Abc", 0x10001)};
  GetPureEnglishCandidate(&input, &params, 1);
  EXPECT_EQ((std::vector<std::string>{"Abc", "ａｂＣ", "ａｂｃ", "ＡＢＣ", "Ａｂｃ", "abC", "ABC",
                                      "abc"}),
            Words(params.mainList));
  EXPECT_EQ(0x10001u, params.mainList[0].property);
  EXPECT_EQ(1u, params.mainList[1].property);
  // Starting from an empty list, the lower-case producer adds a single spelling: abC gives ａｂｃ.
  CandidateParams lower;
  GetFullLowerCaseEnglishCandidate(&input, &lower, 5);
  EXPECT_EQ((std::vector<std::string>{"ａｂｃ"}), Words(lower.mainList));
}

TEST_F(BunsetsuCandidateTest, ExactEnglishWordReplacesAMixedConversion) {
  struct Case {
    const char* typed;
    const char* lookup;
    int replaced;
    const char* word;
  } const cases[] = {
      {"dont", "dおnt", 1, "don't"},  // mixed and found
      {"dont", "どんt", 1, "don't"},
      {"dont", "どんと", 0, nullptr},  // not mixed
      {"donut", "dおぬt", 0, nullptr},  // no word
  };
  for (const Case& c : cases) {
    InputParams input;
    // The typed text has no apostrophe, yet dont must find don't; donut is typed in the same way
    // but matches no word, so its list stays.
    input.input = c.typed;
    input.romaji = c.typed;
    input.romajiCopy = c.typed;
    input.lookupReading = c.lookup;
    CandidateParams params;
    // Two entries stand in the list so that a replacement can be told from an insertion: after it
    // the size must be 1, and without it both must remain in order.
    params.mainList = {Cand("a"), Cand("b")};
    EXPECT_EQ(c.replaced, RewriteEnglishCandidate(&input, &params)) << c.lookup;
    if (c.replaced) {
      ASSERT_EQ(1u, params.mainList.size());
      EXPECT_EQ(c.word, params.mainList[0].word);
      EXPECT_EQ(c.word, params.mainList[0].reading);
      EXPECT_EQ(0x70006u, params.mainList[0].property);
      EXPECT_EQ(3500u, params.mainList[0].cost);
      EXPECT_EQ(1u, params.segmentCount);
    } else {
      EXPECT_EQ((std::vector<std::string>{"a", "b"}), Words(params.mainList));
    }
  }
}

TEST_F(BunsetsuCandidateTest, GivenStringComesFirstOnce) {
  InputParams input;
  input.romaji = "kaki";
  CandidateParams params;
  // The cost 1200 and the description mark this record. After the push they must be found at index
  // 0, which shows that the record was moved and not built anew from the given string.
  CandidateWord listed = Cand("柿", 0x10002, 1200, 0x1000, "kaki");
  listed.description = "fruit";
  params.mainList = {Cand("書き"), listed, Cand("牡蠣")};
  EXPECT_EQ(0, PushGivenCandidate(&input, &params, "柿"));
  EXPECT_EQ((std::vector<std::string>{"柿", "書き", "牡蠣"}), Words(params.mainList));
  EXPECT_EQ("fruit", params.mainList[0].description);  // its own record
  EXPECT_EQ(1200u, params.mainList[0].cost);
  // 夏季 is not listed, so a new record with property 1 goes in front and the three others move down
  // by one.
  PushGivenCandidate(&input, &params, "夏季");
  EXPECT_EQ((std::vector<std::string>{"夏季", "柿", "書き", "牡蠣"}), Words(params.mainList));
  EXPECT_EQ(1u, params.mainList[0].property);
  EXPECT_EQ(0u, params.mainList[0].termProperty);
}

// The input as it stands after a commit of reading written as text. The romaji is fixed to ohayou,
// so the helper suits only おはよう.
InputParams Committed(const std::string& reading, const std::string& text) {
  InputParams input;
  Preprocesser::PreprocessPredict(&input, "ohayou", reading, text);
  // Set after PreprocessPredict, so that these two values hold whatever the call stored there.
  input.lookupReading = reading;
  input.precedingText = text;
  return input;
}

TEST_F(BunsetsuCandidateTest, PredictionProxyOffersContinuationsOfTheCommittedText) {
  InputParams input = Committed("おはよう", "お早う");
  CandidateParams params;
  params.mainList = {Cand("x"), Cand("y")};
  bool positioned = true;
  EXPECT_EQ(0, GetInputedPredictionStrategyCandidateProxy(&input, &params, 0x1000, 0, 0, 0x70001,
                                                          positioned, MoveForwardOnly));
  // Class 0x1000 places every continuation from the position; the one
  // written with another surface and the other class are not continuations.
  ASSERT_EQ(4u, params.mainList.size()) << ::testing::PrintToString(Words(params.mainList));
  // x at index 2 means that both continuations went in ahead of the old entries, although the
  // count passed is 0: for class 0x1000 the count sets no limit.
  EXPECT_EQ("x", params.mainList[2].word);
  EXPECT_TRUE(positioned);
  const CandidateWord* polite = Find(params.mainList, "ございます");
  ASSERT_NE(nullptr, polite);
  EXPECT_LT(IndexOf(params.mainList, "ございます"), 2);
  EXPECT_EQ("ございます", polite->reading);
  // The property is the one passed in, and termProperty is the class asked for.
  EXPECT_EQ(0x70001u, polite->property);
  EXPECT_EQ(0x1000u, polite->termProperty);
  EXPECT_NE(nullptr, Find(params.mainList, "さん"));

  // Another class with a count of one: one placed, the rest appended.
  CandidateParams faces;
  // Five entries with position 4 tell placing from appending: a placed face lands at index 4,
  // before e, and an appended one would land at 5.
  faces.mainList = {Cand("a"), Cand("b"), Cand("c"), Cand("d"), Cand("e")};
  positioned = true;
  GetInputedPredictionStrategyCandidateProxy(&input, &faces, 0x9000, 4, 1, 0x8070001, positioned,
                                             MoveForwardOnly);
  EXPECT_EQ(4, IndexOf(faces.mainList, "(^^)"));
  // Not positioned: appended.
  CandidateParams appended;
  // The same five entries, now with position 1 and the flag off: the face must land at index 5, so
  // the position has no effect.
  appended.mainList = {Cand("a"), Cand("b"), Cand("c"), Cand("d"), Cand("e")};
  positioned = false;
  GetInputedPredictionStrategyCandidateProxy(&input, &appended, 0x9000, 1, 1, 0x8070001,
                                             positioned, MoveForwardOnly);
  EXPECT_EQ(5, IndexOf(appended.mainList, "(^^)"));
}

// A sub-dictionary whose one word has detail class 0x14000 (a frequency
// high enough for the segment's candidates): conversions of its reading end
// in a result of that class.
class SegmentEndCandidateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    candidate_test::TestEngine::Start(candidate_test::ExtraLines());
    // The directory must exist before the dictionary file is put into it, and the file before
    // GetInstance is given its path.
    dir_ = new dict_test::TempDir();
    const dictc::SubDictSource source = subdict_test::Source(
        3, "pets", {subdict_test::E("ねこ", "ニャンコ", 975, 0x14000, 4000000000u)});
    SubDictionarys::GetInstance(std::vector<std::string>{
        subdict_test::Put(*dir_, "pets.dic", subdict_test::TrieImage(source))});
  }
  static void TearDownTestSuite() {
    // The instance is freed before the directory that holds its file is deleted.
    SubDictionarys::FreeInstance();
    delete dir_;
    dir_ = nullptr;
    candidate_test::TestEngine::Stop();
  }
  void TearDown() override { ClearCache(); }

  // Owned by the suite and not by a test: created in SetUpTestSuite, deleted in TearDownTestSuite.
  inline static dict_test::TempDir* dir_ = nullptr;
  candidate_test::PropertiesScope properties_;
};

TEST_F(SegmentEndCandidateTest, WordOfTheClassGoesToTheEndOfTheList) {
  // The listed ニャンコ has property 5 and reading old, which mark it as the earlier record. Listed
  // first, the list ニャンコ, x, y must become x, y, 猫, ネコ, ニャンコ, so the old copy goes and the others
  // close up.
  struct Case {
    const char* name;
    std::vector<CandidateWord> list;
  } const cases[] = {
      {"not listed", {Cand("x"), Cand("y")}},
      {"listed first", {Cand("ニャンコ", 5, 0, 0, "old"), Cand("x"), Cand("y")}},
      {"listed last", {Cand("x"), Cand("y"), Cand("ニャンコ", 5, 0, 0, "old")}},
  };
  for (const Case& c : cases) {
    InputParams input = candidate_test::RomajiInput("neko", 2);
    CandidateParams params;
    params.mainList = c.list;
    EXPECT_EQ(0, GetBunsetsuSystemCandidate(&input, &params));
    const std::vector<std::string> words = Words(params.mainList);
    SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(words));
    // The converter gives it last; listed anywhere, it still ends the list.
    EXPECT_EQ((std::vector<std::string>{"x", "y", "猫", "ネコ", "ニャンコ"}), words);
    const CandidateWord* end = Find(params.mainList, "ニャンコ");
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(0x60001u, end->property);  // the new record is taken
    EXPECT_EQ("neko", end->reading);
    // Only the class bits are compared; the mask drops the other bits of termProperty, which this
    // test leaves open.
    EXPECT_EQ(0x14000u, end->termProperty & 0xff000);
    EXPECT_EQ(0x10001u, Find(params.mainList, "猫")->property);
    // All three rows convert neko, so each must start with a cleared cache.
    ClearCache();
  }
}

}  // namespace

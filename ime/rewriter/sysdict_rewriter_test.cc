/*
 * Calls the static rewriters directly on hand-built inputs and checks which words they add, at
 * which index and with which property bits. The fixture tests need the running engine, which is
 * started once for the suite and stopped after it. The small "っ" test runs outside the fixture and
 * initializes only the assist library it depends on. Each case builds its own candidate list, so
 * the lists share no state; what the fixture tests do share is the cache, which is cleared between
 * lookups.
 */
#include "ime/rewriter/sysdict_rewriter.h"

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

class SysDictRewriterTest : public ::testing::Test {
 protected:
  // The engine lives for the whole suite, so a test must not leave state in it that a later test
  // could see.
  static void SetUpTestSuite() { candidate_test::TestEngine::Start({}); }
  static void TearDownTestSuite() { candidate_test::TestEngine::Stop(); }
  void TearDown() override { ClearCache(); }
  candidate_test::PropertiesScope properties_;
};

// Runs the prefix rewriter on an empty list and an empty history, with kana as both the typed and
// the lookup reading. It checks the return value and the property of each candidate here, so
// callers only look at the words.
std::vector<std::string> Prefix(const std::string& kana) {
  InputParams input;
  input.kana = kana;
  input.lookupReading = kana;
  CandidateParams params;
  HistoryInfoString history;
  bool oneGram = true;
  EXPECT_EQ(0, SysDictRewriter::Rewriter(&input, &params, history, oneGram));
  for (const CandidateWord& c : params.mainList) {
    // The key-corrected bit is masked out, so a word passes with or without it; any other extra
    // bit fails.
    EXPECT_EQ(rewriter_property::kSysDict, c.property & ~rewriter_property::kKeyCorrected);
  }
  return Words(params.mainList);
}

TEST_F(SysDictRewriterTest, PrefixWordsWithTheShortenedKeyRetry) {
  struct Case {
    const char* kana;
    bool found;
  } const cases[] = {
      {"ともだち", true},
      {"ともだs", true},     // retried as ともだ
      {"ともだsh", true},    // two letters removed
      {"ともだsht", true},
      {"ともだshty", false},  // four letters: no retry
      {"", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> words = Prefix(c.kana);
    // Only the presence of the word counts, not its rank.
    EXPECT_EQ(c.found, std::find(words.begin(), words.end(), "友達") != words.end()) << c.kana;
    // TearDown runs once after the whole loop, so the cache has to be cleared here between cases.
    ClearCache();
  }
}

TEST_F(SysDictRewriterTest, ExactWordsFollowAtMostTwelveCandidates) {
  // The two sizes lie on either side of kMaxPosition. With 3 fillers the word lands at index 3,
  // behind them; with 20 it goes in at 12 and pushes the later fillers back.
  for (size_t filled : {3u, 20u}) {
    InputParams input = candidate_test::RomajiInput("gakkou", 0);
    CandidateParams params;
    for (size_t i = 0; i < filled; ++i) params.mainList.push_back(Cand("f" + std::to_string(i)));
    EXPECT_EQ(0, DictExactRewriter::Rewriter(&input, &params));
    const int at = IndexOf(params.mainList, "学校");
    EXPECT_EQ(filled == 3 ? 3 : 12, at) << filled;
    // This has to stop the test, because a negative index cast to size_t below would read far
    // outside the list.
    ASSERT_GE(at, 0);
    EXPECT_EQ(rewriter_property::kDictExact, params.mainList[static_cast<size_t>(at)].property);
    ClearCache();
  }
}

// Builds a source candidate with rid in both id fields. The term property 0x1000 and the cost 3000
// are marker values, used at the end of the small "っ" test to show that they are carried over.
CandidateWord Prefixed(const std::string& reading, const std::string& word, unsigned short rid,
                       unsigned property = rewriter_property::kSysDict) {
  CandidateWord c(reading, word, property, 0x1000, "", "", rid, rid);
  c.cost = 3000;
  return c;
}

TEST(SuffixExtensionRewriterTest, SmallTsuForms) {
  ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize());
  struct Case {
    const char* name;
    CandidateWord c;
    std::string lookup;
    std::vector<std::string> words;
  } const cases[] = {
      {"low rid: te and ta forms, source removed", Prefixed("ixtu", "行っ", 100), "いった",
       {"行って", "行った", "z"}},
      {"high rid: ta form only", Prefixed("kaltu", "買っ", 500), "かった", {"買った", "z"}},
      {"own reading is the lookup: kept", Prefixed("ixtu", "行っ", 100), "いっ",
       {"行って", "行った", "行っ", "z"}},
      {"rid outside the ranges", Prefixed("ixtu", "行っ", 450), "いった", {"行っ", "z"}},
      {"rid 0", Prefixed("ixtu", "行っ", 0), "いった", {"行っ", "z"}},
      {"not a prefix word", Prefixed("ixtu", "行っ", 100, 0x10001), "いった", {"行っ", "z"}},
      {"other ending", Prefixed("ika", "行か", 100), "いった", {"行か", "z"}},
      {"reading too short", Prefixed("xtu", "っ", 100), "いった", {"っ", "z"}},
  };
  // "z" stands behind the source candidate, so the expected order also shows that the new forms
  // take the source's place, "て" before "た", rather than going to the end of the list.
  for (const Case& c : cases) {
    InputParams input;
    input.lookupReading = c.lookup;
    CandidateParams params;
    params.mainList = {c.c, Cand("z")};
    EXPECT_EQ(0, SuffixExtensionRewriter::Rewriter(&input, &params)) << c.name;
    EXPECT_EQ(c.words, Words(params.mainList)) << c.name;
  }
  InputParams input;
  input.lookupReading = "いった";
  CandidateParams params;
  params.mainList = {Prefixed("ixtu", "行っ", 100)};
  SuffixExtensionRewriter::Rewriter(&input, &params);
  const CandidateWord* te = Find(params.mainList, "行って");
  ASSERT_NE(nullptr, te);
  // The new reading is the source's with "xtu" replaced by "tte": "ixtu" gives "itte".
  EXPECT_EQ("itte", te->reading);
  // The property is replaced by the new one, while the term property and the cost come from the
  // source.
  EXPECT_EQ(rewriter_property::kSuffixExtension, te->property);
  EXPECT_EQ(0x1000u, te->termProperty);
  EXPECT_EQ(3000u, te->cost);
}

TEST_F(SysDictRewriterTest, FirstBunsetsuAddsOnlyForSplitInput) {
  InputParams input = candidate_test::RomajiInput("gakkounoitta", 0);
  CandidateParams params;
  params.mainList = {Cand("学校に行った", 1)};
  // With a single segment there is nothing to split off, so the list must stay as it was.
  params.segmentCount = 1;
  params.typedEnds = {12};
  params.kanaEnds = {7};
  EXPECT_EQ(0, FirstBunsetsuRewriter::Rewriter(&input, &params));
  EXPECT_EQ(1u, params.mainList.size());

  params.segmentCount = 2;
  // The ends are cumulative offsets into the typed letters: 6 closes "gakkou" and 12 closes the
  // whole input.
  params.typedEnds = {6, 12};
  params.kanaEnds = {4, 7};
  EXPECT_EQ(0, FirstBunsetsuRewriter::Rewriter(&input, &params));
  ASSERT_GT(params.mainList.size(), 1u);
  EXPECT_EQ("学校に行った", params.mainList[0].word);
  EXPECT_EQ(1u, params.mainList[0].property);
  const CandidateWord* school = Find(params.mainList, "学校");
  ASSERT_NE(nullptr, school) << ::testing::PrintToString(Words(params.mainList));
  // The mark is added to the bits 0x10001, and the reading covers only the letters of the first
  // segment.
  EXPECT_EQ(0x10001u | rewriter_property::kFirstBunsetsu, school->property);
  EXPECT_EQ("gakkou", school->reading);
}

}  // namespace

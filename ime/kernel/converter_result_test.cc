/*
 * Checks the steps that turn a conversion result into what the caller shows: constraints in, then
 * sentence, segment ends and history out, and finally the cache reset. Most tests feed hand-built
 * results through Result(), so the expected ends can be counted by hand and no dictionary is
 * involved. Typed input passes through TypedInput(), which needs the kana assist tables that the
 * ConverterResultTest fixture loads. One test runs a request's whole road and compares lengths
 * only. The last test swaps logging pools into the global factories to see the reset order.
 */
#include "ime/kernel/converter_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/word_allocator.h"
#include "ime/kernel/candidate_list.h"
#include "ime/kernel/preprocesser.h"

namespace {

// An InputParams filled as a conversion request fills it from typed romaji.
InputParams TypedInput(const std::string& romaji) {
  // The conversion also yields how many letters were typed for each kana; BunsetsuSeiri later sums
  // these counts to find the typed ends.
  std::string kana;
  std::vector<uint32_t> counts;
  EXPECT_EQ(0, kanavoassist::ConvRomajiToHiragana(romaji, kana, counts));
  // The counts come out as uint32_t but PreprocessNormal takes them as short, so they are copied
  // into a list of that type.
  std::vector<short> shorts(counts.begin(), counts.end());
  InputParams input;
  Preprocesser::PreprocessNormal(&input, romaji, romaji, kana, shorts.data(), shorts.size());
  return input;
}

// readingLength counts kana characters, not bytes: きって is 3.
struct HandWord {
  std::string surface;
  int readingLength;
};

// Builds a result whose lists all have one entry per word. segmentEnds holds the index of the last
// word of each segment, inclusive, and a closing -1: {1, 2, -1} puts words 0 and 1 in the first
// segment and word 2 in the second. Cost, ids and lattice property keep their defaults unless the
// test sets them.
ConverterParams Result(const std::vector<HandWord>& words, const std::vector<int>& segmentEnds) {
  ConverterParams result;
  for (const HandWord& w : words) {
    result.surfaces.push_back(w.surface);
    result.descriptions.push_back("");
    result.readingLengths.push_back(w.readingLength);
  }
  result.wordCount = static_cast<uint32_t>(words.size());
  result.segmentEnds = segmentEnds;
  result.segmentEnds2 = segmentEnds;
  return result;
}

class ConverterResultTest : public ::testing::Test {
 protected:
  // Needed by the tests that convert romaji. The plain TEST cases fill InputParams by hand and do
  // without it.
  static void SetUpTestSuite() { ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize()); }
  static void TearDownTestSuite() { kanavoassist::KanavoAssistFinalize(); }
};

TEST(BuildConversionConstraintsTest, SplitAndWholeInput) {
  // A split inside the reading gives a fixed boundary there plus an entry of kind 0 at the end: 9
  // bytes split at 3 give {3, 9} with {1, 0}. A split at the very end, or the whole reading as
  // one, leaves a single fixed entry at 9. An inner split takes precedence over the whole flag,
  // and a negative split gives no constraint even with that flag set.
  struct Case {
    size_t bytes;
    int split;
    bool whole;
    std::vector<int> positions, kinds;
  } cases[] = {
      {9, 0, false, {}, {}},  {9, 3, false, {3, 9}, {1, 0}}, {9, 9, false, {9}, {1}},
      {9, 0, true, {9}, {1}}, {9, 3, true, {3, 9}, {1, 0}},  {9, -3, true, {}, {}},
      {0, 0, true, {0}, {1}},
  };
  for (const Case& c : cases) {
    // Stale entries show that both lists are replaced, even when the new ones are empty.
    std::vector<int> positions = {42};
    std::vector<int> kinds = {42};
    BuildConversionConstraints(c.bytes, c.split, c.whole, &positions, &kinds);
    EXPECT_EQ(c.positions, positions) << c.bytes << " " << c.split << " " << c.whole;
    EXPECT_EQ(c.kinds, kinds) << c.bytes << " " << c.split << " " << c.whole;
  }
}

TEST_F(ConverterResultTest, SegmentBookkeepingOfHandBuiltResults) {
  // In the first row the typed counts are ki 2, っ 1, te 2, wo 2, ka 2, u 1. The first segment is
  // 切手 and を, so it ends at 2+1+2+2 = 7 letters, 4 kana and 3 converted characters. The second
  // adds 買う: 3 letters, 2 kana and 2 characters, giving 10, 6 and 5.
  struct Case {
    const char* romaji;
    std::vector<HandWord> words;
    std::vector<int> segmentEnds;
    std::vector<int16_t> typed, kana, converted;
  } cases[] = {
      // Double consonant: っ stands for one typed letter.
      {"kittewokau", {{"切手", 3}, {"を", 1}, {"買う", 2}}, {1, 2, -1}, {7, 10}, {4, 6}, {3, 5}},
      // "nn" gives one ん from two letters.
      {"sannninndesu", {{"3人", 4}, {"です", 2}}, {0, 1, -1}, {8, 12}, {4, 6}, {2, 4}},
      {"konnnichiha", {{"今日", 4}, {"は", 1}}, {1, -1}, {11}, {5}, {3}},
      // Long vowel mark: one letter, one kana.
      {"ra-mennwotaberu",
       {{"ラーメン", 4}, {"を", 1}, {"食べる", 3}},
       {1, 2, -1},
       {9, 15},
       {5, 8},
       {5, 8}},
      {"shinnbunn", {{"新聞", 4}}, {0, -1}, {9}, {4}, {2}},
  };
  for (const Case& c : cases) {
    InputParams input = TypedInput(c.romaji);
    ConverterParams result = Result(c.words, c.segmentEnds);
    CandidateParams params;
    // A leftover end from an earlier request has to vanish, not stay in front of the new ones.
    params.typedEnds = {99};
    EXPECT_EQ(0, BunsetsuSeiri(&input, &result, &params));
    EXPECT_EQ(c.typed.size(), params.segmentCount) << c.romaji;
    EXPECT_EQ(c.typed, params.typedEnds) << c.romaji;
    EXPECT_EQ(c.kana, params.kanaEnds) << c.romaji;
    EXPECT_EQ(c.converted, params.convertedEnds) << c.romaji;
    // Typed lengths are filled per word, not per segment, so their number follows the words.
    ASSERT_EQ(c.words.size(), result.typedLengths.size()) << c.romaji;
  }
}

TEST(BunsetsuSeiriTest, TypedLengthsPerWord) {
  InputParams input;
  // Two letters for each kana make the sums easy: the words read 2, 1 and 3 kana, so they were
  // typed with 4, 2 and 6 letters. Segment 0 is word 0 and ends at 4; segment 1 is words 1 and 2
  // and ends at 4+2+6 = 12.
  input.typedPerKana = {2, 2, 2, 2, 2, 2};
  ConverterParams result = Result({{"a", 2}, {"bc", 1}, {"d", 3}}, {0, 2, -1});
  CandidateParams params;
  BunsetsuSeiri(&input, &result, &params);
  EXPECT_EQ((std::vector<int>{4, 2, 6}), result.typedLengths);
  EXPECT_EQ((std::vector<int16_t>{4, 12}), params.typedEnds);
  EXPECT_EQ((std::vector<int16_t>{2, 6}), params.kanaEnds);
  EXPECT_EQ((std::vector<int16_t>{1, 4}), params.convertedEnds);
}

// Counts that disagree with the lists they describe give a short result.
TEST(BunsetsuSeiriTest, MismatchedCountsStayWithinTheLists) {
  // A count or index that runs past its list adds nothing more, while the kana and converted sums
  // go on by themselves. In the first row only two typed counts exist, so the typed end stays at 4
  // while the kana end goes on to 2+3 = 5. In the row whose ends go back, segment 2 starts after
  // index 0 and adds words 1 and 2 to the running 2, giving 4.
  struct Case {
    const char* name;
    std::vector<int16_t> typedPerKana;
    ConverterParams result;
    std::vector<int16_t> typed, kana, converted;
  } cases[] = {
      {"typed counts shorter than the readings",
       {2, 2},
       Result({{"ab", 2}, {"c", 3}}, {0, 1, -1}),
       {4, 4},
       {2, 5},
       {2, 3}},
      {"segment end past the last word",
       {1, 1, 1},
       Result({{"a", 1}, {"b", 2}}, {0, 7, -1}),
       {1, 3},
       {1, 3},
       {1, 2}},
      {"segments past every word repeat the last ends",
       {1, 1},
       Result({{"a", 1}}, {0, 1, 2, -1}),
       {1, 1, 1},
       {1, 1, 1},
       {1, 1, 1}},
      {"no terminating -1", {1, 1}, Result({{"a", 1}, {"b", 1}}, {0, 1}), {1, 2}, {1, 2}, {1, 2}},
      // Segment 1 covers no word; segment 2 starts after segment 1's end.
      {"segment ends going back",
       {1, 1, 1},
       Result({{"a", 1}, {"b", 1}, {"c", 1}}, {1, 0, 2, -1}),
       {2, 2, 4},
       {2, 2, 4},
       {2, 2, 4}},
      {"negative reading length counts 0",
       {5, 5},
       Result({{"a", -4}, {"b", 1}}, {1, -1}),
       {5},
       {1},
       {2}},
      {"no segment ends", {1}, Result({{"a", 1}}, {}), {}, {}, {}},
  };
  // Not const, because BunsetsuSeiri writes the typed lengths into the result.
  for (Case& c : cases) {
    InputParams input;
    input.typedPerKana = c.typedPerKana;
    CandidateParams params;
    BunsetsuSeiri(&input, &c.result, &params);
    EXPECT_EQ(c.typed.size(), params.segmentCount) << c.name;
    EXPECT_EQ(c.typed, params.typedEnds) << c.name;
    EXPECT_EQ(c.kana, params.kanaEnds) << c.name;
    EXPECT_EQ(c.converted, params.convertedEnds) << c.name;
  }

  // More words claimed than the lists hold.
  InputParams input;
  input.typedPerKana = {1, 1, 1};
  ConverterParams result = Result({{"a", 1}}, {0, 1, 2, -1});
  // Three words are claimed, but there is one surface and there are two reading lengths. All three
  // segments are still reported, and the converted end stays at 1 because no further surface
  // exists.
  result.wordCount = 3;
  result.readingLengths = {1, 1};
  CandidateParams params;
  BunsetsuSeiri(&input, &result, &params);
  EXPECT_EQ(3u, params.segmentCount);
  EXPECT_EQ((std::vector<int16_t>{1, 1, 1}), params.convertedEnds);

  // Lists that describe no word give no segment.
  result = Result({}, {0, -1});
  // The word count is not zero, so the call does rewrite params: the old count of 5 and the ends
  // left by the call above are cleared. A result with a word count of zero leaves them alone
  // instead, see EmptyResultChangesNothing.
  result.wordCount = 2;
  params.segmentCount = 5;
  BunsetsuSeiri(&input, &result, &params);
  EXPECT_EQ(0u, params.segmentCount);
  EXPECT_TRUE(params.kanaEnds.empty());
}

// A segment whose word range is empty, at the end or inside, is still a
// segment: it repeats the end positions of the one before.
TEST(BunsetsuSeiriTest, EmptySegmentsRepeatThePreviousEnds) {
  // A segment starts one word after the previous segment's end index, so an index that repeats
  // covers no word. With {0, 0, 2, -1}, segment 0 is word 0, segment 1 is empty and repeats 1, and
  // segment 2 is words 1 and 2, ending at 1+2+1 = 4. The first segment has no predecessor, so an
  // index of 0 there does cover word 0. In the last row word 1 belongs to no segment and is not
  // counted.
  struct Case {
    const char* name;
    ConverterParams result;
    std::vector<int16_t> typed, kana, converted;
  } cases[] = {
      {"trailing empty segment",
       Result({{"今日", 2}, {"天気", 2}}, {1, 1, -1}),
       {4, 4},
       {4, 4},
       {4, 4}},
      {"two trailing empty segments",
       Result({{"今日", 2}, {"天気", 2}}, {0, 1, 1, 1, -1}),
       {2, 4, 4, 4},
       {2, 4, 4, 4},
       {2, 4, 4, 4}},
      {"empty segment inside",
       Result({{"a", 1}, {"bc", 2}, {"d", 1}}, {0, 0, 2, -1}),
       {1, 1, 4},
       {1, 1, 4},
       {1, 1, 4}},
      {"first segment covers word 0", Result({{"a", 1}, {"b", 1}}, {0, -1}), {1}, {1}, {1}},
  };
  for (Case& c : cases) {
    InputParams input;
    input.typedPerKana = {1, 1, 1, 1, 1, 1};
    CandidateParams params;
    EXPECT_EQ(0, BunsetsuSeiri(&input, &c.result, &params));
    EXPECT_EQ(c.kana.size(), params.segmentCount) << c.name;
    EXPECT_EQ(c.typed, params.typedEnds) << c.name;
    EXPECT_EQ(c.kana, params.kanaEnds) << c.name;
    EXPECT_EQ(c.converted, params.convertedEnds) << c.name;
  }
}

TEST(BunsetsuSeiriTest, EmptyResultChangesNothing) {
  InputParams input;
  ConverterParams result;
  CandidateParams params;
  // These values must survive: a result without words returns before the segment fields are
  // touched.
  params.segmentCount = 2;
  params.kanaEnds = {1, 2};
  BunsetsuSeiri(&input, &result, &params);
  EXPECT_EQ(2u, params.segmentCount);
  EXPECT_EQ((std::vector<int16_t>{1, 2}), params.kanaEnds);
}

TEST(OneSegmentTest, WholeSentenceAndFirstCandidate) {
  CandidateParams params;
  params.segmentCount = 3;
  // Three old segments have to collapse into one, whichever of the two functions is called.
  params.typedEnds = {1, 2, 3};
  BunsetsuSeiriWithWholeSentence(&params, 10, 5, 3);
  EXPECT_EQ(1u, params.segmentCount);
  EXPECT_EQ((std::vector<int16_t>{10}), params.typedEnds);
  EXPECT_EQ((std::vector<int16_t>{5}), params.kanaEnds);
  EXPECT_EQ((std::vector<int16_t>{3}), params.convertedEnds);

  InputParams input;
  input.romaji = "kyouha";
  input.lookupReading = "きょうは";
  // The three ends come from three different strings: 6 letters of romaji, 4 kana of the lookup
  // reading (ょ counts as one) and 3 characters of the first candidate's word.
  params.mainList.push_back(CandidateWord("kyouha", "今日は", 0, 0, "", "", 0, 0));
  ResetSegmentBaseOnFirstCandidate(&input, &params);
  EXPECT_EQ(1u, params.segmentCount);
  EXPECT_EQ((std::vector<int16_t>{6}), params.typedEnds);
  EXPECT_EQ((std::vector<int16_t>{4}), params.kanaEnds);
  EXPECT_EQ((std::vector<int16_t>{3}), params.convertedEnds);

  // With no first candidate the converted end is 0, so an empty main list is a legal input here.
  params.mainList.clear();
  ResetSegmentBaseOnFirstCandidate(&input, &params);
  EXPECT_EQ((std::vector<int16_t>{0}), params.convertedEnds);
}

TEST(BunsetsuSeiriWithLearnResultTest, TypedEndsFromTheTypedCounts) {
  InputParams input;
  input.lookupReading = "きってを";
  // Four kana typed with 2, 1, 2 and 2 letters. Reading end 3 sums the first three counts to 5,
  // and reading end 4 sums all of them to 7. The kana and converted ends are the learned ends as
  // they were passed.
  input.typedPerKana = {2, 1, 2, 2};
  CandidateParams params;
  std::vector<int> readingEnds = {3, 4};
  std::vector<int> valueEnds = {2, 3};
  BunsetsuSeiriWithLearnResult(&input, &params, readingEnds, valueEnds);
  EXPECT_EQ(2u, params.segmentCount);
  EXPECT_EQ((std::vector<int16_t>{5, 7}), params.typedEnds);
  EXPECT_EQ((std::vector<int16_t>{3, 4}), params.kanaEnds);
  EXPECT_EQ((std::vector<int16_t>{2, 3}), params.convertedEnds);

  // A reading end past the typed counts sums what there is.
  readingEnds = {9};
  valueEnds = {1};
  BunsetsuSeiriWithLearnResult(&input, &params, readingEnds, valueEnds);
  EXPECT_EQ((std::vector<int16_t>{7}), params.typedEnds);
}

// Each failing row breaks one rule and keeps the others, so a failure points at the missing check.
// Two empty lists pass whatever the lengths are, meaning that no segments were given. The rows for
// 127 and 128 hold the upper limit from both sides.
TEST(CheckUserSegmentTest, Validity) {
  struct Case {
    const char* name;
    std::vector<int> reading, text;
    unsigned readingLength, textLength;
    int want;
  } cases[] = {
      {"both empty", {}, {}, 5, 3, 1},
      {"valid", {2, 5}, {1, 3}, 5, 3, 1},
      {"ends at 127", {127}, {127}, 127, 127, 1},
      {"end of 128", {128}, {3}, 128, 3, 0},
      {"end of 0", {0, 5}, {1, 3}, 5, 3, 0},
      {"equal successive ends", {2, 2, 5}, {1, 2, 3}, 5, 3, 0},
      {"decreasing ends", {2, 5}, {2, 1, 3}, 5, 3, 0},
      {"sizes differ", {2, 5}, {3}, 5, 3, 0},
      {"one list empty", {5}, {}, 5, 0, 0},
      {"reading not at its length", {2, 4}, {1, 3}, 5, 3, 0},
      {"text not at its length", {2, 5}, {1, 3}, 5, 4, 0},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.want, CheckUserSegment(c.reading, c.text, c.readingLength, c.textLength)) << c.name;
  }
}

// Ends count characters, not bytes, and each piece runs from the previous end. In the first row 3,
// 4, 7 cut きょう, 。 and あした, so only the piece behind 。 stays. In the row with two sentence ends,
// the newest three of the five pieces are b, ？ and c, and ？ then drops all but c. A piece counts
// as a sentence end only when it is nothing but the mark: ね。 as one piece is kept.
TEST(SetHistoryProxyTest, KeepsPiecesAfterTheNewestSentenceEnd) {
  struct Case {
    const char* name;
    std::string reading, text;
    std::vector<int> readingEnds, textEnds;
    std::vector<std::string> readings, texts;
  } cases[] = {
      {"sentence end in the middle",
       "きょう。あした",
       "今日。明日",
       {3, 4, 7},
       {2, 3, 5},
       {"あした"},
       {"明日"}},
      {"four pieces keep the last three",
       "abcd",
       "ABCD",
       {1, 2, 3, 4},
       {1, 2, 3, 4},
       {"b", "c", "d"},
       {"B", "C", "D"}},
      {"sentence end last drops all", "はい!", "はい!", {2, 3}, {2, 3}, {}, {}},
      {"newest of two ends", "a.b？c", "a.b？c", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {"c"}, {"c"}},
      {"ends in a longer piece do not count", "ね。", "ね。", {2}, {2}, {"ね。"}, {"ね。"}},
  };
  for (Case& c : cases) {
    HistoryInfoString history;
    // The position ids are not part of this bookkeeping and must come through unchanged, even when
    // every piece is dropped.
    history.posIds = {7};
    EXPECT_EQ(0, SetHistoryProxy(c.reading, c.text, c.readingEnds, c.textEnds, history)) << c.name;
    EXPECT_EQ(c.readings, history.readings) << c.name;
    EXPECT_EQ(c.texts, history.texts) << c.name;
    EXPECT_EQ((std::vector<uint16_t>{7}), history.posIds) << c.name;
  }
}

TEST(SetHistoryProxyTest, InvalidEndsLeaveTheHistory) {
  HistoryInfoString history;
  history.readings = {"まえ"};
  history.texts = {"前"};
  // Equal successive ends fail CheckUserSegment. The check has to come before the first append, or
  // a rejected commit would leave half its pieces behind.
  std::vector<int> readingEnds = {2, 2};
  std::vector<int> textEnds = {1, 2};
  EXPECT_EQ(-1, SetHistoryProxy("ああ", "亜亜", readingEnds, textEnds, history));
  EXPECT_EQ((std::vector<std::string>{"まえ"}), history.readings);

  // Valid ends append behind what is there.
  readingEnds = {1, 2};
  EXPECT_EQ(0, SetHistoryProxy("ああ", "亜亜", readingEnds, textEnds, history));
  // One old piece and two new ones make exactly three, so nothing is dropped yet.
  EXPECT_EQ((std::vector<std::string>{"前", "亜", "亜"}), history.texts);
}

TEST(GetSentenceCandidateTest, SentenceFromTheWords) {
  InputParams input;
  // Only romajiCopy is set, which shows that the candidate's reading is taken from there and not
  // from romaji.
  input.romajiCopy = "kyouha";
  ConverterParams result = Result({{"今日", 3}, {"は", 1}}, {1, -1});
  result.descriptions = {"d1", "d2"};
  result.cost = 500;
  result.rid = 11;
  result.lid = 22;
  result.latticeProperty = 0x1123;
  CandidateParams params;
  EXPECT_EQ(0, GetSentenceCandidate(&input, &result, &params, 2));
  ASSERT_EQ(1u, params.mainList.size());
  const CandidateWord& c = params.mainList[0];
  EXPECT_EQ("今日は", c.word);
  EXPECT_EQ("kyouha", c.reading);
  EXPECT_EQ("", c.hiragana);
  // The passed property 2 comes back with 0x10000 set in it, while the lattice property becomes
  // the term property unchanged.
  EXPECT_EQ(0x10002u, c.property);
  EXPECT_EQ(0x1123u, c.termProperty);
  // Two words have two descriptions and none of them fits the whole sentence, so it gets an empty
  // one.
  EXPECT_EQ("", c.description);
  EXPECT_EQ(500u, c.cost);
  EXPECT_EQ(11, c.rid);
  EXPECT_EQ(22, c.lid);

  // One word brings its description.
  ConverterParams one = Result({{"明日", 3}}, {0, -1});
  one.descriptions = {"あした"};
  one.cost = 300;
  GetSentenceCandidate(&input, &one, &params, 1);
  ASSERT_EQ(2u, params.mainList.size());
  // The list still holds the sentence of cost 500, so the new one of cost 300 is inserted in front
  // of it.
  EXPECT_EQ("明日", params.mainList[0].word);
  EXPECT_EQ("あした", params.mainList[0].description);

  // No words, or an empty sentence, add nothing.
  ConverterParams none;
  GetSentenceCandidate(&input, &none, &params, 1);
  // A word is there but its surface is empty. This is the shape of the result for an empty
  // reading, so such a request adds no candidate.
  ConverterParams empty = Result({{"", 0}}, {0, -1});
  GetSentenceCandidate(&input, &empty, &params, 1);
  EXPECT_EQ(2u, params.mainList.size());
}

TEST(GetSentenceCandidateTest, DuplicateSentenceMergesTakesLowerCostAndMovesToTheEnd) {
  InputParams input;
  CandidateParams params;
  ConverterParams a = Result({{"A", 1}}, {0, -1});
  a.cost = 100;
  ConverterParams b = Result({{"B", 1}}, {0, -1});
  b.cost = 200;
  GetSentenceCandidate(&input, &a, &params, 1);
  GetSentenceCandidate(&input, &b, &params, 1);
  // A is listed with cost 100 and comes again with 50. The two become one entry that takes the
  // lower cost and goes to the end, behind B with 200. After a repeated sentence the list is
  // therefore not in cost order, and callers must not count on it.
  a.cost = 50;
  GetSentenceCandidate(&input, &a, &params, 2);
  ASSERT_EQ(2u, params.mainList.size());
  EXPECT_EQ("B", params.mainList[0].word);
  EXPECT_EQ("A", params.mainList[1].word);
  EXPECT_EQ(50u, params.mainList[1].cost);
}

TEST_F(ConverterResultTest, EmptyReadingBecomesOneUnconvertedWord) {
  InputParams input;
  HistoryInfoString history;
  ConverterParams result;
  EXPECT_EQ(0, GetConverterResult(&input, history, &result, 0));
  // Even the fallback is a complete result: one word, a reading length of 0 and segment lists
  // closed by -1, so the functions that read it need no special case.
  EXPECT_EQ(1u, result.wordCount);
  EXPECT_EQ((std::vector<std::string>{""}), result.surfaces);
  EXPECT_EQ((std::vector<std::string>{""}), result.descriptions);
  EXPECT_EQ((std::vector<int>{0}), result.readingLengths);
  EXPECT_EQ((std::vector<int>{0, -1}), result.segmentEnds);
  EXPECT_EQ((std::vector<int>{0, -1}), result.segmentEnds2);
}

// A request's whole road: conversion, sentence, segments, cache reset,
// result list. The segment arrays must agree with the input and the sentence.
TEST_F(ConverterResultTest, ConversionComesOutAsConsistentCandidateList) {
  // The expectations compare lengths with each other and name no converted word, so they hold
  // whether a conversion was found or the reading came back unconverted.
  for (const char* romaji : {"kyouhaiitenkidesu", "kitte", "a"}) {
    InputParams input = TypedInput(romaji);
    HistoryInfoString history;
    ConverterParams result;
    GetConverterResult(&input, history, &result, 0);
    CandidateParams params;
    GetSentenceCandidate(&input, &result, &params, 1);
    BunsetsuSeiri(&input, &result, &params);
    // Cleared before the output is built: the list must come from what params holds itself, since
    // no Word* is valid after this call.
    EXPECT_EQ(0, ClearCache());

    // The unique_ptr owns the list while a failing ASSERT may still leave the test; at the end
    // release() hands it to FreeCandidateList, so it is freed once.
    std::unique_ptr<kanavoshell::CandidateList> list(new kanavoshell::CandidateList());
    ASSERT_EQ(0, kanavoshell::GetOutputResult(&params, list.get()));
    ASSERT_GE(list->candidateCount, 1) << romaji;
    ASSERT_GE(list->segmentCount, 1) << romaji;
    const int last = list->segmentCount - 1;
    EXPECT_EQ(static_cast<int>(CodeConverter::GetUTF8StrLength(input.romaji)),
              list->typedEnds[last])
        << romaji;
    EXPECT_EQ(static_cast<int>(CodeConverter::GetUTF8StrLength(input.conversionReading)),
              list->kanaEnds[last])
        << romaji;
    EXPECT_EQ(static_cast<int>(CodeConverter::GetUTF8StrLength(list->candidates[0].word)),
              list->convertedEnds[last])
        << romaji;
    // Unlike the hand-built results above, a real conversion must give no empty segment, so the
    // kana ends strictly increase.
    for (int s = 1; s < list->segmentCount; ++s) {
      EXPECT_LT(list->kanaEnds[s - 1], list->kanaEnds[s]) << romaji;
    }
    EXPECT_STREQ(input.romajiCopy.c_str(), list->candidates[0].reading);
    EXPECT_EQ(0, FreeCandidateList(list.release()));
  }
}

// Records the order in which the pools are reset.
struct ResetLog {
  std::vector<std::string> calls;
};

// Only the two resets matter here, and they log different words, so calling the wrong one fails
// the comparison. NewWord gives nullptr because resetting a pool asks for no word. The log belongs
// to the test.
class LoggingWordAllocator : public WordAllocatorInterface {
 public:
  explicit LoggingWordAllocator(ResetLog* log) : log_(log) {}
  Word* NewWord() override { return nullptr; }
  void Recycle(Word*) override {}
  void Reset() override { log_->calls.push_back("words"); }
  void ResetWithoutDelete() override { log_->calls.push_back("words kept"); }

 private:
  ResetLog* log_;
};

// Writes into the same log as the word allocator, which is what makes the order between the two
// pools visible.
class LoggingEdgeAllocator : public EdgeAllocatorInterface {
 public:
  explicit LoggingEdgeAllocator(ResetLog* log) : log_(log) {}
  BackwardEdge* NewEdge() override { return nullptr; }
  void Reset() override { log_->calls.push_back("edges"); }
  void ResetWithoutDelete() override { log_->calls.push_back("edges kept"); }

 private:
  ResetLog* log_;
};

TEST(ClearCacheTest, ResetsWordPoolThenEdgePool) {
  ResetLog log;
  LoggingWordAllocator words(&log);
  LoggingEdgeAllocator edges(&log);
  // The factories are global. Both pools go in before the call and come out right after it,
  // because they live on this test's stack and a later user of the factories would meet dangling
  // pointers.
  WordAllocatorFactory::SetWordAllocator(&words);
  EdgeAllocatorFactory::SetEdgeAllocator(&edges);
  EXPECT_EQ(0, ClearCache());
  WordAllocatorFactory::SetWordAllocator(nullptr);
  EdgeAllocatorFactory::SetEdgeAllocator(nullptr);
  EXPECT_EQ((std::vector<std::string>{"words", "edges"}), log.calls);
}

}  // namespace

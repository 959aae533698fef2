// The fixed parts of the query sequences: the immediate request's choice
// among the converter's results, the long-word rule and the abbreviations
// of a segment request.
#include "ime/shell/kanavo_shell_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/shell/kanavo_shell.h"
#include "ime/shell/shell_test_util.h"

namespace {

using kanavoshell::CandidateList;
using shell_test::Words;

struct ResultRow {
  const char* sentence;
  unsigned cost;
  unsigned latticeProperty;  // part-of-speech id in bits 0-11
  bool singleSegment;
};

std::vector<ConverterParams> Results(const std::vector<ResultRow>& rows) {
  std::vector<ConverterParams> results;
  for (const ResultRow& r : rows) {
    ConverterParams result;
    result.surfaces = {r.sentence};
    result.wordCount = 1;
    result.cost = r.cost;
    result.latticeProperty = r.latticeProperty;
    result.singleSegment = r.singleSegment ? 1 : 0;
    results.push_back(result);
  }
  return results;
}

std::vector<std::string> Chosen(std::vector<ConverterParams>& results, CandidateParams* params) {
  std::vector<ConverterParams*> pointers;
  for (ConverterParams& r : results) pointers.push_back(&r);
  std::vector<std::string> sentences;
  for (const ConverterParams* r : kanavoshell::ChooseImmediateResults(pointers, params)) {
    sentences.push_back(r->surfaces[0]);
  }
  return sentences;
}

TEST(ChooseImmediateResults, MarginsAroundTheLowestCostAndContentIds) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<ResultRow> rows;
    V chosen;
  } const cases[] = {
      {"within 500 of the lowest",
       {{"a", 1000, 500, false}, {"b", 1500, 500, false}, {"c", 1501, 500, false}},
       V{"a", "b"}},
      {"the lowest need not come first",
       {{"a", 1400, 500, false}, {"b", 900, 500, false}, {"c", 1401, 500, false}},
       V{"a", "b"}},
      {"first result of one segment: within 2500",
       {{"a", 1000, 500, true}, {"b", 3500, 500, false}, {"c", 3501, 500, false}},
       V{"a", "b"}},
      {"one segment of a content id: every content result",
       {{"a", 1000, 100, true},
        {"b", 9000, 1, false},
        {"c", 9000, 408, false},
        {"d", 9000, 409, false},
        {"e", 9000, 0, false},
        {"f", 9000, 0x14000 | 200, false}},
       V{"a", "b", "c", "f"}},
      {"content ids without one segment: the margin alone",
       {{"a", 1000, 100, false}, {"b", 9000, 200, false}, {"c", 1600, 200, false}},
       V{"a"}},
      {"one segment of another id: the margin alone",
       {{"a", 1000, 409, true}, {"b", 9000, 200, false}, {"c", 3500, 200, false}},
       V{"a", "c"}},
      {"no results", {}, V{}},
  };
  for (const Case& c : cases) {
    std::vector<ConverterParams> results = Results(c.rows);
    CandidateParams params;
    EXPECT_EQ(c.chosen, Chosen(results, &params)) << c.name;
  }
}

TEST(ChooseImmediateResults, SentencesOfId44MarkTheirCandidates) {
  std::vector<ConverterParams> results = Results({{"今日は", 1000, 44, false},
                                                  {"京は", 1200, 0x1000 | 100, false},
                                                  {"興は", 99999, 0x1000 | 44, false}});
  CandidateParams params;
  for (const char* word : {"今日は", "京は", "興は", "今日"}) {
    params.mainList.push_back(CandidateWord("kyouha", word, 1, 0x1000, "", "", 0, 0));
  }
  EXPECT_EQ((std::vector<std::string>{"今日は", "京は"}), Chosen(results, &params));
  // A result that is not chosen marks its candidate too.
  EXPECT_EQ(0x102cu, params.mainList[0].termProperty);
  EXPECT_EQ(0x1000u, params.mainList[1].termProperty);
  EXPECT_EQ(0x102cu, params.mainList[2].termProperty);
  EXPECT_EQ(0x1000u, params.mainList[3].termProperty);
}

class QuerySequenceTest : public shell_test::EngineTest {
 protected:
  void SetUp() override {
    shell_test::EngineTest::SetUp();
    g_kanavo_shell_properties.enhancedMode = 0;
  }
};

// A word of n characters of four bytes each.
std::string FourByteWord(size_t n) {
  std::string word;
  for (size_t i = 0; i < n; ++i) word += "\xF0\xA0\x80\x8B";  // U+2000B
  return word;
}

// A first candidate of 256 bytes or more gives way to the kana forms.
TEST_F(QuerySequenceTest, LongFirstWordGivesWayToTheKanaForms) {
  struct Case {
    size_t characters;  // of four bytes
    size_t letters;     // ASCII after them
    bool replaced;
  } const cases[] = {{64, 0, true}, {63, 0, false}, {63, 3, false}, {63, 4, true}};
  for (const Case& c : cases) {
    const std::string word = FourByteWord(c.characters) + std::string(c.letters, 'a');
    SCOPED_TRACE(word.size());
    std::vector<std::string> words = Words(GetBunsetsuCandidateList("watashi", 0, word.c_str()));
    if (c.replaced) {
      EXPECT_EQ((std::vector<std::string>{"わたし", "ワタシ"}), words);
    } else {
      ASSERT_FALSE(words.empty());
      EXPECT_EQ(word, words[0]);
    }

    // The immediate list, topped by a custom term.
    CustomTerm term;
    term.reading = "わたし";
    term.word = word;
    term.termProperty = 0;
    ASSERT_EQ(0, CustomDictAdd(&term, true));
    words = Words(GetImmediateCandidateList("watashi", 0, "watashi", 0, nullptr, 0, nullptr, 0, 0));
    if (c.replaced) {
      EXPECT_EQ((std::vector<std::string>{"わたし", "ワタシ"}), words);
    } else {
      ASSERT_FALSE(words.empty());
      EXPECT_EQ(word, words[0]);
    }
    ASSERT_EQ(0, CustomDictDelete({term}, true));
  }
}

// The changed-segment request also describes the kana forms as one segment
// (they are longer than the output takes, so the list stays empty).
TEST_F(QuerySequenceTest, LongChangedSegmentBecomesOneSegment) {
  struct Case {
    int words;  // あなた: 5 typed, 3 kana and 9 bytes of sentence a word
    int segments;
  } const cases[] = {{29, 1}, {28, 28}};
  for (const Case& c : cases) {
    std::string romaji;
    for (int i = 0; i < c.words; ++i) romaji += "anata";
    CandidateList* list = GetChangeBunsetsuCandidateList(romaji.c_str(), 0, 5);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->ret);
    ASSERT_EQ(c.segments, list->segmentCount) << c.words;
    EXPECT_EQ(5 * c.words, list->typedEnds[c.segments - 1]) << c.words;
    EXPECT_EQ(3 * c.words, list->kanaEnds[c.segments - 1]) << c.words;
    EXPECT_EQ(3 * c.words, list->convertedEnds[c.segments - 1]) << c.words;
    if (c.segments > 1) {
      EXPECT_EQ(3, list->kanaEnds[0]);
    }
    FreeCandidateList(list);
  }
}

// A segment request runs the abbreviations only for the romaji of the last
// whole-input conversion.
TEST_F(QuerySequenceTest, SegmentAbbreviationsOnlyAfterTheSameConversion) {
  g_kanavo_shell_properties.learnLevel = 0;
  CustomTerm term;
  term.reading = "わたし";
  term.word = "ワタクシ様";
  term.termProperty = 0x17000;
  ASSERT_EQ(0, CustomDictAdd(&term, true));

  struct Step {
    const char* converted;  // the conversion before the segment request
    bool abbreviation;
  } const steps[] = {{"kyou", false}, {"watashi", true}, {"watashiha", false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.converted);
    FreeCandidateList(GetConvertedCandidateList(s.converted, 0, 0));
    CandidateList* list = GetBunsetsuCandidateList("watashi", 0, nullptr);
    ASSERT_NE(nullptr, list);
    ASSERT_GT(list->candidateCount, 0);
    const std::string first = list->candidates[0].word;
    if (s.abbreviation) {
      EXPECT_EQ("ワタクシ様", first);
      EXPECT_EQ(4u, list->candidates[0].property & 0xff);
      // One segment over the input, as long as the abbreviation.
      ASSERT_EQ(1, list->segmentCount);
      EXPECT_EQ(7, list->typedEnds[0]);
      EXPECT_EQ(3, list->kanaEnds[0]);
      EXPECT_EQ(5, list->convertedEnds[0]);
    } else {
      EXPECT_EQ("私", first);
      EXPECT_EQ(0, list->segmentCount);
      for (int i = 0; i < list->candidateCount; ++i) {
        EXPECT_NE("ワタクシ様", std::string(list->candidates[i].word));
      }
    }
    FreeCandidateList(list);
  }
}

}  // namespace

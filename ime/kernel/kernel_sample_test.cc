// Whole-input conversions of the sample lexicon, from typed romaji to the
// result list that a query hands out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/sample_dict_test_util.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/system_dictionary.h"
#include "ime/kernel/candidate_list.h"
#include "ime/kernel/converter_result.h"
#include "ime/kernel/preprocesser.h"
#include "tools/dictc/dictc.h"

namespace {

using kanavoshell::CandidateList;

// Pieces of text split at cumulative character ends, joined by '|'.
std::string SplitAt(const std::string& text, const int16_t* ends, int count) {
  // The ends are cumulative, so each piece runs from the previous end. 今日はいい天気です with the ends 3,
  // 5, 9 gives 今日は|いい|天気です.
  std::string out;
  int start = 0;
  for (int s = 0; s < count; ++s) {
    if (s > 0) out += "|";
    const int length = ends[s] - start;
    // Checked before the cast below, where a negative length would turn into a huge unsigned one.
    // The marker makes the comparison fail with a readable text.
    if (length < 0) return out + "<ends go back>";
    out += CodeConverter::SubString(text, static_cast<unsigned>(start),
                                    static_cast<unsigned>(length));
    start = ends[s];
  }
  return out;
}

// Segment ends count characters, so lengths are compared in characters too, not in UTF-8 bytes.
// The result is signed like the ends.
int Chars(const std::string& text) {
  return static_cast<int>(CodeConverter::GetUTF8StrLength(text));
}

// Checks that every segment array is there, strictly increases and ends at
// the lengths of the romaji, the conversion reading and the first candidate.
void ExpectConsistentSegments(const CandidateList& list, const InputParams& input,
                              const std::string& label) {
  // A failing ASSERT leaves only this helper, not the test that called it. Callers therefore look
  // at the counts and pointers again before they index the arrays.
  ASSERT_GE(list.segmentCount, 1) << label;
  ASSERT_NE(list.typedEnds, nullptr) << label;
  ASSERT_NE(list.kanaEnds, nullptr) << label;
  ASSERT_NE(list.convertedEnds, nullptr) << label;
  ASSERT_GE(list.candidateCount, 1) << label;
  const int16_t* arrays[] = {list.typedEnds, list.kanaEnds, list.convertedEnds};
  for (const int16_t* ends : arrays) {
    // Starting from 0 means that the first segment may not be empty either.
    int16_t previous = 0;
    for (int s = 0; s < list.segmentCount; ++s) {
      EXPECT_GT(ends[s], previous) << label << " segment " << s;
      previous = ends[s];
    }
  }
  const int last = list.segmentCount - 1;
  // The last ends tie the three arrays to their texts: together the segments must cover all of the
  // romaji, the reading and the first candidate, with nothing left over.
  EXPECT_EQ(list.typedEnds[last], Chars(input.romaji)) << label;
  EXPECT_EQ(list.kanaEnds[last], Chars(input.conversionReading)) << label;
  EXPECT_EQ(list.convertedEnds[last], Chars(list.candidates[0].word)) << label;
}

// The lexicon is built and loaded once for the suite, since all tests only read from it. Each test
// gets its own composite dictionary, installed in SetUp and taken out in TearDown, and the caches
// are cleared between tests so that no conversion sees words of an earlier one.
class KernelSampleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lexicon_ = new sample_dict_test::SampleLexicon("kernel_sample");
    lexicon_->LoadSystemDictionary();
    // The expected segmentations rest on the connector data, so the suite stops here when it did
    // not load.
    ASSERT_TRUE(lexicon_->connector()->loaded());
  }

  static void TearDownTestSuite() {
    // First, because ClearCache also clears the system dictionary's strategy cache and so needs to
    // run while that instance is still there. The lexicon goes last.
    ClearCache();
    SystemDictionary::FreeInstance();
    delete lexicon_;
    lexicon_ = nullptr;
  }

  void SetUp() override { lexicon_->Install(&composite_); }

  void TearDown() override {
    // Done while the lexicon is still installed, so the words and edges of this test are gone
    // before its dictionaries are taken away.
    ClearCache();
    sample_dict_test::SampleLexicon::Uninstall();
  }

  // The conversion request's input fields, filled from typed romaji.
  static InputParams Typed(const std::string& romaji) {
    std::string kana;
    std::vector<uint32_t> counts;
    EXPECT_EQ(kanavoassist::ConvRomajiToHiragana(romaji, kana, counts), 0) << romaji;
    std::vector<short> typed(counts.begin(), counts.end());
    InputParams input;
    input.mode = 1;
    Preprocesser::PreprocessNormal(&input, romaji, romaji, kana, typed.data(), typed.size());
    return input;
  }

  // One whole-input conversion as the conversion query runs it, with the
  // cache cleared before the output is built.
  static CandidateList* ConvertSingle(InputParams* input, int split = 0,
                                      bool singleSegment = false) {
    // An empty history keeps the conversion independent of anything committed before.
    HistoryInfoString history;
    ConverterParams result;
    // The result also carries a request option: this flag has to be set before GetConverterResult
    // is called.
    result.singleSegment = singleSegment ? 1 : 0;
    CandidateParams params;
    EXPECT_EQ(GetConverterResult(input, history, &result, split), 0);
    EXPECT_EQ(GetSentenceCandidate(input, &result, &params, 1), 0);
    // Runs on the same result as the sentence above, so the converted ends count the characters of
    // the candidate just added.
    EXPECT_EQ(BunsetsuSeiri(input, &result, &params), 0);
    EXPECT_EQ(ClearCache(), 0);
    // The caller owns the list and gives it back with FreeCandidateList.
    CandidateList* list = new CandidateList();
    EXPECT_EQ(kanavoshell::GetOutputResult(&params, list), 0);
    return list;
  }

  // A pointer, because the lexicon is created in SetUpTestSuite and not during static
  // initialization.
  inline static sample_dict_test::SampleLexicon* lexicon_ = nullptr;
  sample_dict_test::PropertiesScope properties_;
  CompositeDictionary composite_;
};

TEST_F(KernelSampleTest, SentencesComeOutWithConsistentSegmentArrays) {
  // Segments shown as the pieces of the typed romaji, of the conversion
  // reading and of the first candidate that the three end arrays cut out.
  struct Case {
    // In the first row kyouha, ii and tenkidesu have 6, 2 and 9 letters, so the typed ends are 6,
    // 8, 17. The kana ends are 4, 6, 11 and the converted ends 3, 5, 9. Comparing the cut pieces
    // instead of these numbers shows at once which segment is off.
    const char* romaji;
    const char* typed;
    const char* kana;
    const char* converted;
  };
  const Case cases[] = {
      {"kyouhaiitenkidesu", "kyouha|ii|tenkidesu", "きょうは|いい|てんきです",
       "今日は|いい|天気です"},
      {"ashitatoukyouheikimasu", "ashita|toukyouhe|ikimasu", "あした|とうきょうへ|いきます",
       "明日|東京へ|行きます"},
      // Double consonant: "k" of "kk" types the small tsu.
      {"gakkouniitta", "gakkouni|itta", "がっこうに|いった", "学校に|行った"},
      {"watashihagakuseidesu", "watashiha|gakuseidesu", "わたしは|がくせいです",
       "私は|学生です"},
      // "nn" types one kana.
      {"honnya", "honnya", "ほんや", "本屋"},
      // A trailing unconverted n is read as ん.
      {"hon", "hon", "ほん", "本"},
      // Long vowels.
      {"ko-hi-wonomimasu", "ko-hi-wo|nomimasu", "こーひーを|のみます", "コーヒーを|飲みます"},
      // No path: the reading itself as one segment.
      {"nekogasukidesu", "nekogasukidesu", "ねこがすきです", "ねこがすきです"},
  };
  // The second pass runs after the caches of the first were cleared.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      const std::string label = std::string(c.romaji) + " pass " + std::to_string(pass);
      InputParams input = Typed(c.romaji);
      CandidateList* list = ConvertSingle(&input);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->ret, 0) << label;
      EXPECT_EQ(list->candidateCount, 1) << label;
      EXPECT_EQ(list->mainCount, 1) << label;
      EXPECT_EQ(list->singleKanjiCount, 0) << label;
      EXPECT_EQ(list->personPlaceCount, 0) << label;
      ExpectConsistentSegments(*list, input, label);
      // Repeated here because a failed ASSERT inside ExpectConsistentSegments returns to this
      // loop, and the lines below index the arrays.
      if (list->candidateCount >= 1 && list->segmentCount >= 1 && list->typedEnds != nullptr) {
        const kanavoshell::CandidateInfo& first = list->candidates[0];
        EXPECT_EQ(SplitAt(first.word, list->convertedEnds, list->segmentCount), c.converted)
            << label;
        EXPECT_EQ(SplitAt(input.conversionReading, list->kanaEnds, list->segmentCount), c.kana)
            << label;
        EXPECT_EQ(SplitAt(input.romaji, list->typedEnds, list->segmentCount), c.typed) << label;
        EXPECT_STREQ(first.reading, c.romaji) << label;
        EXPECT_STREQ(first.description, "") << label;
        // The 1 passed to GetSentenceCandidate with 0x10000 set in it.
        EXPECT_EQ(first.property, 0x10001u) << label;
        EXPECT_EQ(first.lid, 0) << label;  // the single form fills no left id
      }
      // Comes after the last use of first, which refers into the list.
      EXPECT_EQ(FreeCandidateList(list), 0) << label;
    }
  }
}

TEST_F(KernelSampleTest, BoundaryConstraintsReachTheSegmentArrays) {
  struct Case {
    // Each hiragana takes 3 bytes in UTF-8, so 9 is the boundary behind わたし. It parts 私 from は,
    // which otherwise share a segment. The constraint is in bytes, while the resulting ends are in
    // characters.
    int split;  // bytes of the conversion reading
    bool singleSegment;
    const char* typed;
    const char* kana;
    const char* converted;
  };
  // In the single-segment row the whole reading has to be one segment. The sample lexicon gives no
  // conversion for that, so the reading itself comes back, as it does for an input without a path.
  const Case cases[] = {
      {0, false, "watashiha|gakuseidesu", "わたしは|がくせいです", "私は|学生です"},
      {9, false, "watashi|ha|gakuseidesu", "わたし|は|がくせいです", "私|は|学生です"},
      // One fixed segment over the whole reading.
      {0, true, "watashihagakuseidesu", "わたしはがくせいです", "わたしはがくせいです"},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.typed) + (c.singleSegment ? " single" : "");
    InputParams input = Typed("watashihagakuseidesu");
    CandidateList* list = ConvertSingle(&input, c.split, c.singleSegment);
    // All three cases must cover the full input, whatever the constraint does to the inner
    // boundaries.
    ExpectConsistentSegments(*list, input, label);
    if (list->segmentCount >= 1 && list->candidateCount >= 1 && list->typedEnds != nullptr) {
      EXPECT_EQ(SplitAt(list->candidates[0].word, list->convertedEnds, list->segmentCount),
                c.converted)
          << label;
      EXPECT_EQ(SplitAt(input.conversionReading, list->kanaEnds, list->segmentCount), c.kana)
          << label;
      EXPECT_EQ(SplitAt(input.romaji, list->typedEnds, list->segmentCount), c.typed) << label;
    }
    EXPECT_EQ(FreeCandidateList(list), 0) << label;
  }
}

TEST_F(KernelSampleTest, SentenceKeepsTheConverterCostAndRightId) {
  InputParams input = Typed("kyouhaiitenkidesu");
  CandidateList* list = ConvertSingle(&input);
  ASSERT_EQ(list->candidateCount, 1);
  EXPECT_STREQ(list->candidates[0].word, "今日はいい天気です");
  // The right id is the one of the sentence's last word, since that is the side a following word
  // would connect to.
  EXPECT_EQ(list->candidates[0].rid, 192);  // です
  // Only checked to be present: a sentence found in the lexicon brings its conversion cost along,
  // and the exact sum is left open.
  EXPECT_GT(list->candidates[0].cost, 0u);
  EXPECT_EQ(FreeCandidateList(list), 0);
}

TEST_F(KernelSampleTest, EveryConversionOfTheListFormBecomesACandidate) {
  struct Case {
    const char* romaji;
    const char* best;  // the first candidate cut at the converted ends
  };
  const Case cases[] = {
      {"kyouhaiitenkidesu", "今日は|いい|天気です"},
      {"watashihagakuseidesu", "私は|学生です"},
      {"gakkouniitta", "学校に|行った"},
  };
  for (const Case& c : cases) {
    InputParams input = Typed(c.romaji);
    HistoryInfoString history;
    std::vector<ConverterParams*> results;
    CandidateParams params;
    // This form appends new records to the list, here without a split or a fixed whole segment and
    // with oneGramCost on.
    EXPECT_EQ(GetConverterResult(&input, history, &results, false, 0, true), 0);
    ASSERT_FALSE(results.empty()) << c.romaji;
    // Different segmentations can spell the same sentence, and GetSentenceCandidate merges those.
    // The candidate count is therefore compared with the distinct sentences, not with the number
    // of results.
    std::set<std::string> sentences;
    for (ConverterParams* result : results) {
      std::string sentence;
      for (const std::string& s : result->surfaces) sentence += s;
      sentences.insert(sentence);
      EXPECT_EQ(GetSentenceCandidate(&input, result, &params, 1), 0);
    }
    // The segments are taken from the first result, so the first candidate must be that result's
    // sentence for the converted ends to fit it. The record is read here, before the loop below
    // deletes it.
    EXPECT_EQ(BunsetsuSeiri(&input, results[0], &params), 0);
    // Merging moves a sentence to the end of the list whatever its cost, so the cost order is
    // checked only when no sentence came twice.
    const bool duplicates = sentences.size() != results.size();
    // The records belong to the caller. They and the pools are gone before the output is built,
    // which shows that params holds all that the list needs.
    for (ConverterParams* result : results) delete result;
    EXPECT_EQ(ClearCache(), 0);

    CandidateList* list = new CandidateList();
    ASSERT_EQ(kanavoshell::GetOutputResult(&params, list), 0);
    EXPECT_EQ(list->candidateCount, static_cast<int32_t>(sentences.size())) << c.romaji;
    EXPECT_EQ(list->mainCount, list->candidateCount) << c.romaji;
    std::set<std::string> words;
    for (int i = 0; i < list->candidateCount; ++i) {
      words.insert(list->candidates[i].word);
      EXPECT_EQ(list->candidates[i].property, 0x10001u) << c.romaji;
      EXPECT_STREQ(list->candidates[i].reading, c.romaji);
      // Without merged duplicates the list stays in cost order.
      if (!duplicates && i > 0) {
        EXPECT_LE(list->candidates[i - 1].cost, list->candidates[i].cost) << c.romaji << " " << i;
      }
    }
    // Equal sets mean that no conversion was lost and that no candidate came from anywhere else.
    EXPECT_EQ(words, sentences) << c.romaji;
    ExpectConsistentSegments(*list, input, c.romaji);
    if (list->segmentCount >= 1 && list->candidateCount >= 1) {
      // The pieces are cut from the first candidate with the ends of the first result, so this
      // fails when the two do not belong together.
      EXPECT_EQ(SplitAt(list->candidates[0].word, list->convertedEnds, list->segmentCount), c.best)
          << c.romaji;
    }
    EXPECT_EQ(FreeCandidateList(list), 0);
  }
}

}  // namespace

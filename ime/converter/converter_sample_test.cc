// Whole-input conversion over the sample lexicon, compiled by dictc.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/converter.h"
#include "ime/converter/graph_builder.h"
#include "ime/converter/lattice_map.h"
#include "ime/converter/onegram.h"
#include "ime/converter/sample_dict_test_util.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/system_dictionary.h"
#include "tools/dictc/dictc.h"

namespace {

// What one IConvert call handed back; count is its return value, and ends is the list of segment
// ends closed by -1.
struct Sentence {
  std::vector<std::string> surfaces;
  std::vector<int> ends;
  unsigned cost = 0;
  bool context = false;
  int count = 0;
};

// Segments joined by '|'.
std::string Segmented(const std::vector<std::string>& surfaces, const std::vector<int>& ends) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < surfaces.size(); ++i) {
    out += surfaces[i];
    // ends holds the index of the last word of each segment. The five words of きょうはいいてんきです with
    // ends {1, 2, 4, -1} come out as 今日は|いい|天気です. The closing -1 equals no index, so next stays on
    // it.
    if (next < ends.size() && ends[next] == static_cast<int>(i)) {
      // No bar follows the last word, so a one-segment result contains none.
      if (i + 1 < surfaces.size()) out += "|";
      ++next;
    }
  }
  return out;
}

// The lexicon is loaded once for the suite, while each test installs it with a composite
// dictionary of its own. TearDown resets the word pools, so no Word pointer may be carried from
// one test to the next.
class SampleConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lexicon_ = new sample_dict_test::SampleLexicon("converter_sample");
    lexicon_->LoadSystemDictionary();
    ASSERT_TRUE(lexicon_->connector()->loaded());
  }

  static void TearDownTestSuite() {
    SystemDictionary::FreeInstance();
    delete lexicon_;
    lexicon_ = nullptr;
  }

  void SetUp() override { lexicon_->Install(&composite_); }

  void TearDown() override {
    Word::ResetMemory();
    sample_dict_test::SampleLexicon::Uninstall();
  }

  // Takes history by value because IConvert wants a non-const pointer; the caller's object stays
  // as it was. The sub-dictionary list is passed as null, and results of several segments are
  // allowed.
  static Sentence Convert(const std::string& reading, HistoryInfoString history = {},
                          std::vector<int> positions = {}, std::vector<int> flags = {}) {
    Sentence s;
    std::vector<std::string> descriptions;
    std::vector<int> lengths, ends2;
    unsigned short rid = 0;
    s.count = Converter::GetInstance()->IConvert(reading.c_str(), &history, &s.surfaces, &s.cost,
                                                 &descriptions, &lengths, &s.ends, &ends2,
                                                 &s.context, positions, flags, nullptr, &rid,
                                                 false);
    return s;
  }

  inline static sample_dict_test::SampleLexicon* lexicon_ = nullptr;
  sample_dict_test::PropertiesScope properties_;
  CompositeDictionary composite_;
};

TEST_F(SampleConversionTest, SentencesConvertIntoWordsAndSegments) {
  struct Case {
    const char* reading;
    const char* expected;
  };
  const Case cases[] = {
      {"きょうはいいてんきです", "今日は|いい|天気です"},
      {"あしたとうきょうへいきます", "明日|東京へ|行きます"},
      {"がっこうにいった", "学校に|行った"},
      {"わたしはがくせいです", "私は|学生です"},
      {"ほんや", "本屋"},
  };
  for (const Case& c : cases) {
    Sentence s = Convert(c.reading);
    EXPECT_EQ(Segmented(s.surfaces, s.ends), c.expected) << c.reading;
    EXPECT_EQ(s.count, static_cast<int>(s.surfaces.size()));
    // back() on an empty vector is undefined, so the test has to stop here when no segment ends
    // came back.
    ASSERT_FALSE(s.ends.empty());
    EXPECT_EQ(s.ends.back(), -1);
    EXPECT_EQ(s.ends[s.ends.size() - 2], static_cast<int>(s.surfaces.size()) - 1) << c.reading;
    EXPECT_GT(s.cost, 0u) << c.reading;
    EXPECT_FALSE(s.context);
  }
}

TEST_F(SampleConversionTest, ReadingWithoutAPathGivesNothing) {
  Sentence s = Convert("ねこがすきです");  // no word for すき
  EXPECT_EQ(s.count, 0);
  EXPECT_TRUE(s.surfaces.empty());
}

TEST_F(SampleConversionTest, HistoryContextChangesTheResult) {
  // With a single word the hand-written ends don't affect the text. A second word would appear
  // after a bar and fail the comparison.
  EXPECT_EQ(Segmented(Convert("や").surfaces, {0, -1}), "や");
  HistoryInfoString history;
  history.readings = {"honn"};
  history.texts = {"本"};
  // With 本 already committed, や becomes 屋, the rest of the 本屋 that ほんや gives in the sentence test.
  history.posIds = {550};
  Sentence s = Convert("や", history);
  EXPECT_EQ(s.surfaces, (std::vector<std::string>{"屋"}));
  EXPECT_TRUE(s.context);
}

// Positions are byte offsets into the UTF-8 reading, three bytes a kana: わたし ends at 9, わたしは at 12
// and the whole reading at 30. Flag 1 fixes the stretch that ends at its position.
TEST_F(SampleConversionTest, SegmentConstraintsShapeTheResult) {
  // "わたし" fixed as a segment of its own.
  Sentence fixed_first = Convert("わたしはがくせいです", {}, {9}, {1});
  EXPECT_EQ(Segmented(fixed_first.surfaces, fixed_first.ends), "私|は|学生です");
  // One fixed segment over the whole reading: one segment, here the
  // out-of-vocabulary word since 私は|学生です has a boundary inside.
  Sentence whole = Convert("わたしはがくせいです", {}, {30}, {1});
  EXPECT_EQ(whole.ends, (std::vector<int>{0, -1}));
  EXPECT_EQ(whole.surfaces, (std::vector<std::string>{"わたしはがくせいです"}));
  // A fixed segment that the dictionary fills.
  Sentence filled = Convert("わたしはがくせいです", {}, {12, 30}, {1, 1});
  EXPECT_EQ(Segmented(filled.surfaces, filled.ends), "私は|学生です");
}

TEST_F(SampleConversionTest, KeyCorrectionFindsTheMeantWord) {
  Sentence plain = Convert("こんいちは");
  EXPECT_NE(Segmented(plain.surfaces, plain.ends), "こんにちは");
  g_kanavo_shell_properties.keyCorrection = 1;
  Sentence corrected = Convert("こんいちは");
  EXPECT_EQ(corrected.surfaces, (std::vector<std::string>{"こんにちは"}));
}

TEST_F(SampleConversionTest, RecordFormAgreesWithTheBestSentence) {
  Sentence best = Convert("きょうはいいてんきです");
  HistoryInfoString history;
  std::vector<ConverterParams*> results;
  ASSERT_GE(Converter::GetInstance()->IConvert("きょうはいいてんきです", &history, &results, {}, {},
                                               false, true),
            1);
  // The first record has to agree with the string-list form in words and segment ends; the costs
  // aren't compared.
  EXPECT_EQ(results[0]->surfaces, best.surfaces);
  EXPECT_EQ(results[0]->segmentEnds, best.ends);
  // Lengths count characters, not bytes: きょう is 3 although it takes 9 bytes.
  EXPECT_EQ(results[0]->readingLengths, (std::vector<int>{3, 1, 2, 3, 2}));
  EXPECT_EQ(results[0]->rid, 192);
  EXPECT_EQ(results[0]->lid, 550);
  for (ConverterParams* p : results) delete p;
}

TEST_F(SampleConversionTest, PredictionHistoryFindsThePartsOfTheCommittedText) {
  // "わたしは" / "私は": the long rest comes from the composite dictionary,
  // the short rest "は" from the kernel dictionary.
  HistoryInfoString history;
  history.readings = {"watashiha"};
  history.texts = {"私は"};
  // KShortestPath takes no lattice argument: it searches the converter's shared one, so the graph
  // must be built first.
  BuildGraphForPredictionHistory(history, 100);
  std::vector<std::vector<Word*>> paths;
  std::vector<double> costs;
  ASSERT_EQ(KShortestPath(1, paths, costs), 1);
  std::vector<Lattice> lattices;
  ExtractLattices(paths, costs, lattices, 0, nullptr, nullptr, true);
  ASSERT_EQ(lattices.size(), 1u);
  // A path may begin at any word: the best one is the final particle.
  const std::vector<Word*>& words = lattices[0].words;
  // BOS, one word and EOS at the least, which makes the entry before the last a real word.
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(words[words.size() - 2]->surface, "は");
  EXPECT_EQ(words[words.size() - 2]->rid, 119);
  bool has_watashi = false;
  // 私 needn't be on the best path, so the lattice itself is searched: nextBegin chains the words
  // that begin at the same position, here 0.
  for (Word* w = GetConverterLatticeMap().BeginWords(0); w != nullptr; w = w->nextBegin) {
    has_watashi = has_watashi || w->surface == "私";
  }
  EXPECT_TRUE(has_watashi);
  // This lattice was built by hand, so the test also releases it, before TearDown resets the
  // pools.
  ReleaseConverterGraph();
}

}  // namespace

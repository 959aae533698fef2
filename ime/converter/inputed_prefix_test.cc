// Next-word prediction: the sample lexicon and small dictionaries compiled
// by dictc beside the sample connection matrix and one-gram table.
#include "ime/converter/inputed_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/converter.h"
#include "ime/converter/sample_dict_test_util.h"

namespace {

using Contexts = std::map<unsigned short, unsigned short>;

struct Predictions {
  std::vector<std::string> readings;
  std::vector<std::string> surfaces;
  std::vector<unsigned> props;
  std::vector<unsigned> costs;
  std::vector<std::string> descriptions;
  std::vector<unsigned short> rids;
  std::vector<unsigned short> lids;

  // "reading/surface/cost" per entry.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < surfaces.size(); ++i) {
      out.push_back(readings[i] + "/" + surfaces[i] + "/" + std::to_string(costs[i]));
    }
    return out;
  }
};

Predictions Predict(const std::string& reading, const std::string& text, unsigned short ctx) {
  Predictions p;
  Converter::GetInstance()->SystemCandInputedPrefix(reading, text, ctx, &p.readings, &p.surfaces,
                                                    &p.props, &p.costs, &p.descriptions, &p.rids,
                                                    &p.lids);
  EXPECT_EQ(p.readings.size(), p.surfaces.size());
  EXPECT_EQ(p.props.size(), p.surfaces.size());
  EXPECT_EQ(p.costs.size(), p.surfaces.size());
  EXPECT_EQ(p.descriptions.size(), p.surfaces.size());
  EXPECT_EQ(p.rids.size(), p.surfaces.size());
  EXPECT_EQ(p.lids.size(), p.surfaces.size());
  return p;
}

// The prediction words of the sample after a noun (connection 550 -> lid
// plus word cost), cheapest first.
const std::vector<std::string> kAfterNoun = {
    "は/は/1700",   "を/を/1800", "ます/ます/1800", "です/です/1800",       "ございます/ございます/2100",
    "よ/よ/2200",   "ね/ね/2200", "から/から/2400", "ください/ください/6800"};

class SamplePredictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dicts_.CompileSample();
    dicts_.Load();
  }
  sample_dict_test::ScopedDictionaries dicts_;
};

TEST_F(SamplePredictionTest, ContextIdPredictsTheWordsThatFollowIt) {
  Predictions p = Predict("ほん", "本", 550);
  EXPECT_EQ(p.Shown(), kAfterNoun);
  EXPECT_EQ(p.rids[0], 119);
  EXPECT_EQ(p.lids[0], 119);
  EXPECT_EQ(p.rids[2], 192);
}

TEST_F(SamplePredictionTest, CommittedWordGivesItsContextByConversion) {
  // 本 converts as a noun: the contexts carry its path cost (2500 + one-gram
  // 150) on top of every prediction.
  EXPECT_EQ(MakePredictionContexts("ほん", "本", 0), (Contexts{{550, 2650}}));
  Predictions p = Predict("ほん", "本", 0);
  ASSERT_EQ(p.surfaces.size(), kAfterNoun.size());
  EXPECT_EQ(p.Shown()[0], "は/は/4350");
  EXPECT_EQ(p.Shown()[8], "ください/ください/9450");
  // After a particle a verb comes first: the history path may begin at any
  // of its words, and the best one is the particle alone.
  EXPECT_EQ(MakePredictionContexts("わたしは", "私は", 0), (Contexts{{119, 1200}}));
  EXPECT_EQ(Predict("わたしは", "私は", 0).Shown()[0], "ください/ください/4000");
  EXPECT_EQ(MakePredictionContexts("はしる", "走る", 0), (Contexts{{246, 3600}}));
}

TEST_F(SamplePredictionTest, ContinuationsFollowThePredictions) {
  struct Case {
    unsigned short ctx;
    const char* continuation;
  };
  const Case cases[] = {
      // One-gram: 3200 + 150.
      {0, "ご/語/3350"},
      // By context: (3200 / 12) * (12 - 9), dividing first.
      {551, "ご/語/798"},
  };
  for (const Case& c : cases) {
    Predictions p = Predict("にほん", "日本", c.ctx);
    ASSERT_EQ(p.surfaces.size(), kAfterNoun.size() + 1) << c.ctx;
    // 日本 itself, whose surface equals the text, is no continuation.
    EXPECT_EQ(p.Shown().back(), c.continuation) << c.ctx;
    EXPECT_EQ(p.rids.back(), 550);
    EXPECT_EQ(p.lids.back(), 550);
    EXPECT_EQ(p.props.back(), 0x1000u);
  }
}

TEST_F(SamplePredictionTest, WithoutReadingOrTextOnlyContinuationsAreListed) {
  // Every predictive word of the reading continues an empty text.
  Predictions no_text = Predict("にほん", "", 0);
  EXPECT_EQ(no_text.Shown(), (std::vector<std::string>{"/日本/3050", "ご/日本語/3350"}));
  EXPECT_TRUE(Predict("", "本", 0).surfaces.empty());
}

TEST_F(SamplePredictionTest, ShortReadingsContinueFromTheKernelDictionary) {
  // ほん|や is only in the main dictionary: two characters go to the kernel
  // one, unless enhancedMode restricts that to one character.
  EXPECT_EQ(Predict("ほん", "本", 550).surfaces.size(), kAfterNoun.size());
  g_kanavo_shell_properties.enhancedMode = 1;
  Predictions p = Predict("ほん", "本", 550);
  ASSERT_EQ(p.surfaces.size(), kAfterNoun.size() + 1);
  EXPECT_EQ(p.Shown().back(), "や/屋/1266");
}

TEST_F(SamplePredictionTest, RequiredListsAndAppendedLists) {
  Predictions p;
  p.readings = {"x"};
  p.surfaces = {"x"};
  p.props = {1};
  p.costs = {7};
  p.descriptions = {"x"};
  p.rids = {9};
  p.lids = {9};
  Converter* c = Converter::GetInstance();
  // A missing required list changes nothing.
  c->SystemCandInputedPrefix("ほん", "本", 550, nullptr, &p.surfaces, &p.props, &p.costs,
                             &p.descriptions, &p.rids, &p.lids);
  c->SystemCandInputedPrefix("ほん", "本", 550, &p.readings, &p.surfaces, &p.props, nullptr,
                             &p.descriptions, &p.rids, &p.lids);
  c->SystemCandInputedPrefix("ほん", "本", 550, &p.readings, &p.surfaces, &p.props, &p.costs,
                             nullptr, &p.rids, &p.lids);
  EXPECT_EQ(p.surfaces, (std::vector<std::string>{"x"}));
  EXPECT_EQ(p.costs, (std::vector<unsigned>{7}));
  // The costs and ids are appended to, the rest emptied first.
  c->SystemCandInputedPrefix("ほん", "本", 550, &p.readings, &p.surfaces, &p.props, &p.costs,
                             &p.descriptions, &p.rids, &p.lids);
  EXPECT_EQ(p.surfaces.size(), kAfterNoun.size());
  ASSERT_EQ(p.costs.size(), kAfterNoun.size() + 1);
  EXPECT_EQ(p.costs[0], 7u);
  EXPECT_EQ(p.costs[1], 1700u);
  EXPECT_EQ(p.rids.front(), 9);
  // The id lists are optional.
  Predictions q;
  c->SystemCandInputedPrefix("ほん", "本", 550, &q.readings, &q.surfaces, &q.props, &q.costs,
                             &q.descriptions, nullptr, nullptr);
  EXPECT_EQ(q.surfaces.size(), kAfterNoun.size());
}

// Small dictionaries beside the sample matrix and one-gram table.
class FixturePredictionTest : public ::testing::Test {
 protected:
  void Build(const std::string& kernel, const std::string& predict) {
    dicts_.CompileText("dict", "ほんや 本屋 3800 550 p\n", "dict.bin");
    dicts_.CompileText("kernel", kernel, "kernel_dict.bin");
    dicts_.CompileText("predict", predict, "predict.bin");
    dicts_.Compile("matrix", sample_dict_test::SampleSource("matrix.txt"), "matrix.bin");
    dicts_.Compile("onegram", sample_dict_test::SampleSource("onegram.txt"), "onegram.bin");
    dicts_.Load();
  }
  sample_dict_test::ScopedDictionaries dicts_;
};

TEST_F(FixturePredictionTest, HistoryPathsWithinTheWindowGiveContexts) {
  struct Case {
    const char* name;
    const char* kernel;
    Contexts expected;
  };
  const Case cases[] = {
      // Path costs 3150 and 5250: 2100 apart, both enter.
      {"close", "はし 橋 3000 550\nはし 橋 5000 551\n", {{550, 3150}, {551, 5250}}},
      // 3150 and 5750: 2600 apart, only the better one.
      {"far", "はし 橋 3000 550\nはし 橋 5500 551\n", {{550, 3150}}},
      // A word of another surface is no reading of the text.
      {"other surface", "はし 橋 3000 550\nはし 箸 2000 551\n", {{550, 3150}}},
      // A right id in 573..579 gives context 0.
      {"neutral", "はし 橋 2000 575\n", {{0, 2000}}},
      {"no word", "はな 花 3000 550\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sample_dict_test::ScopedDictionaries scope;
    scope.CompileText("dict", "ほんや 本屋 3800 550 p\n", "dict.bin");
    scope.CompileText("kernel", c.kernel, "kernel_dict.bin");
    scope.Compile("matrix", sample_dict_test::SampleSource("matrix.txt"), "matrix.bin");
    scope.Compile("onegram", sample_dict_test::SampleSource("onegram.txt"), "onegram.bin");
    scope.Load();
    EXPECT_EQ(MakePredictionContexts("はし", "橋", 0), c.expected);
    EXPECT_EQ(MakePredictionContexts("はし", "橋", 246), (Contexts{{246, 0}}));
    EXPECT_TRUE(MakePredictionContexts("はし", "", 0).empty());
  }
}

TEST_F(FixturePredictionTest, PredictionPathsAreListedOncePerSurface) {
  Build("はし 橋 3000 550\n",
        "は は 1500 119 p\n"
        "わ は 1600 119 p\n"              // same surface, dearer: skipped
        "して|ください して|ください 1800 247,246 p\n"
        "いけ 行け 1000 250 p\n"          // extensible right id: never ends a path
        "かな かな 1000 575 p\n"
        "はい はい 2000 410 p class=1\n");  // a completion, not a next word
  struct Case {
    unsigned short ctx;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {550, {"は/は/1700", "かな/かな/6000", "してください/してください/6800"}},
      // No edge when both the context and the word lie in 573..579.
      {575, {"は/は/6500", "してください/してください/6800"}},
  };
  for (const Case& c : cases) {
    Predictions p = Predict("はし", "橋", c.ctx);
    EXPECT_EQ(p.Shown(), c.expected) << c.ctx;
    const auto it = std::find(p.surfaces.begin(), p.surfaces.end(), "してください");
    ASSERT_NE(it, p.surfaces.end());
    // The compound's parts: right id of the last, left id of the first.
    const size_t i = static_cast<size_t>(it - p.surfaces.begin());
    EXPECT_EQ(p.rids[i], 246);
    EXPECT_EQ(p.lids[i], 247);
  }
}

}  // namespace

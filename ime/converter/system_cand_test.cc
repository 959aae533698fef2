// The system-dictionary candidate producers: segment candidates over the
// sample lexicon, exact and predictive candidates over small dictionaries
// compiled by dictc with cost doubles.
#include "ime/converter/system_cand.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/converter/converter.h"
#include "ime/converter/converter_test_util.h"
#include "ime/converter/key_correction_table.h"
#include "ime/converter/key_corrector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/sample_dict_test_util.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/correct_dict.h"
#include "ime/dict/system_dictionary.h"
#include "tools/dictc/correct_writer.h"
#include "tools/dictc/dictc.h"

namespace {

using sample_dict_test::CompileSource;
using sample_dict_test::MakeTempDir;

// Loads the system dictionaries of dir, quietly.
void LoadSystemDictionaries(const std::string& dir) {
  // The instance is shared by the whole process, so the old one goes first and the next call loads
  // from dir. Callers may therefore switch dictionaries in the middle of a test.
  SystemDictionary::FreeInstance();
  // What the loader prints to stderr is captured and dropped, so a failure to load shows only in
  // the candidates a test then gets.
  testing::internal::CaptureStderr();
  SystemDictionary::GetInstance(dir.c_str());
  testing::internal::GetCapturedStderr();
}

// Receives one SystemCand call; index i of all six lists belongs to the same candidate.
struct SegmentList {
  std::vector<std::string> surfaces;
  std::vector<unsigned> props;
  std::vector<std::string> descriptions;
  std::vector<SubDictWord> subs;
  std::vector<unsigned short> rids;
  std::vector<unsigned short> lids;
};

// Runs the converter with every optional list given and checks that all six lists end up equally
// long, which must hold for an empty result too. The checks are EXPECTs, so the lists are still
// returned and the calling test can report its own differences.
SegmentList SystemCand(const std::string& reading) {
  SegmentList l;
  Converter::GetInstance()->SystemCand(reading.c_str(), &l.surfaces, &l.props, &l.descriptions,
                                       &l.subs, &l.rids, &l.lids);
  EXPECT_EQ(l.props.size(), l.surfaces.size());
  EXPECT_EQ(l.descriptions.size(), l.surfaces.size());
  EXPECT_EQ(l.subs.size(), l.surfaces.size());
  EXPECT_EQ(l.rids.size(), l.surfaces.size());
  EXPECT_EQ(l.lids.size(), l.surfaces.size());
  return l;
}

// Segment candidates over the sample lexicon.
class SampleSystemCandTest : public ::testing::Test {
 protected:
  // The lexicon object is made once for the suite; SetUp then loads and installs it anew for each
  // test.
  static void SetUpTestSuite() {
    lexicon_ = new sample_dict_test::SampleLexicon("system_cand_sample");
  }
  static void TearDownTestSuite() {
    delete lexicon_;
    lexicon_ = nullptr;
  }
  // Loading comes before installing. The composite itself holds no words: it asks for the current
  // system dictionary at each lookup.
  void SetUp() override {
    lexicon_->LoadSystemDictionary();
    lexicon_->Install(&composite_);
  }
  // The converter graph is released before the word pool is reset, so that no graph outlives the
  // words it was built from. The dictionary goes last.
  void TearDown() override {
    ReleaseConverterGraph();
    Word::ResetMemory();
    sample_dict_test::SampleLexicon::Uninstall();
    SystemDictionary::FreeInstance();
  }

  // An inline static member needs no definition outside the class, unlike dir_ of the fixture
  // below.
  inline static sample_dict_test::SampleLexicon* lexicon_ = nullptr;
  sample_dict_test::PropertiesScope properties_;
  CompositeDictionary composite_;
};

// Each case reads as one segment. A particle stays attached to every alternative (川が, 皮が), and a
// number is offered both in kanji and with a digit (三本, 3本).
TEST_F(SampleSystemCandTest, ListsTheAlternativesOfOneSegment) {
  struct Case {
    const char* reading;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"かわ", {"川", "皮"}},
      {"かわが", {"川が", "皮が"}},
      {"あめ", {"雨", "飴"}},
      {"さんぼん", {"三本", "3本"}},
      {"てんきです", {"天気です"}},
      {"いきます", {"行きます"}},
  };
  for (const Case& c : cases) {
    SegmentList l = SystemCand(c.reading);
    EXPECT_EQ(l.surfaces, c.expected) << c.reading;
    // Surfaces never repeat, even where paths spell them differently.
    EXPECT_EQ(std::set<std::string>(l.surfaces.begin(), l.surfaces.end()).size(),
              l.surfaces.size())
        << c.reading;
  }
}

// The candidate spans two words, 川 or 皮 and the particle, so its left id (550) and right id (119)
// come from different ends of the path. The property works out as 4096 + 550 = 4646.
TEST_F(SampleSystemCandTest, CandidatesCarryTheirPathsIdsAndProperty) {
  SegmentList l = SystemCand("かわが");
  ASSERT_EQ(l.surfaces.size(), 2u);
  // Lattice property: the term property plus the first word's left id.
  EXPECT_EQ(l.props, (std::vector<unsigned>{0x1000 + 550, 0x1000 + 550}));
  EXPECT_EQ(l.lids, (std::vector<unsigned short>{550, 550}));
  EXPECT_EQ(l.rids, (std::vector<unsigned short>{119, 119}));
  // These words come from no sub-dictionary, so each record stays in its empty state with -1 in
  // both numbers, while the list still gets one record per candidate.
  for (const SubDictWord& sub : l.subs) {
    EXPECT_EQ(sub.surface, "");
    EXPECT_EQ(sub.subDictId, -1);
    EXPECT_EQ(sub.value, -1);
  }
}

// The reading splits into several segments, and the result is empty rather than the alternatives
// of the first segment.
TEST_F(SampleSystemCandTest, ReadingOfSeveralSegmentsListsNothing) {
  SegmentList l = SystemCand("きょうはいいてんきです");
  EXPECT_TRUE(l.surfaces.empty());
  EXPECT_TRUE(l.subs.empty());
}

// Required arguments are checked before any list is cleared: a call that lacks one leaves even the
// lists it was given as they were.
TEST_F(SampleSystemCandTest, MissingRequiredListTouchesNothing) {
  std::vector<std::string> surfaces = {"kept"}, descriptions = {"kept"};
  std::vector<unsigned> props = {7};
  Converter* c = Converter::GetInstance();
  c->SystemCand("かわ", &surfaces, nullptr, &descriptions, nullptr, nullptr, nullptr);
  c->SystemCand(nullptr, &surfaces, &props, &descriptions, nullptr, nullptr, nullptr);
  EXPECT_EQ(surfaces, std::vector<std::string>{"kept"});
  EXPECT_EQ(props, std::vector<unsigned>{7});
  // Optional lists may be left out.
  c->SystemCand("かわ", &surfaces, &props, &descriptions, nullptr, nullptr, nullptr);
  // The old entry is gone, so an accepted call replaces the contents of its lists instead of
  // adding to them.
  EXPECT_EQ(surfaces, (std::vector<std::string>{"川", "皮"}));
}

// Exact and predictive candidates over a small compiled dictionary, with
// cost doubles for the connection and one-gram costs.
class SystemCandFixtureTest : public ::testing::Test {
 protected:
  // Compiles the dictionaries and the correction file once for all tests of the fixture. The kana
  // setup has to succeed before the key corrector receives its tables; a failed ASSERT leaves the
  // function early.
  static void SetUpTestSuite() {
    ASSERT_EQ(kanavoassist::KanavoAssistInitialize(), 0);
    KeyCorrector::Initialize(kana_toggle_table, kana_voiced_table, kana_fuzzy_table);
    dir_ = new std::string(MakeTempDir("system_cand_fixture"));
    // Each line gives reading, surface, cost, id and a flag. The costs are spaced so that the
    // order shows which rule applied: 皮 is cheaper than 川 although it is listed later, and 釜子 is
    // so cheap that it would lead if its reading were ever tried. The two かお entries have no id
    // and serve the strategy lookup.
    const std::string main_text =
        "かわ 川 3000 550 p\n"
        "かわ 皮 2500 550 p\n"
        "かわい 河合 3500 551 p\n"
        "かわいい 可愛い 3000 300 p\n"
        "かわいそう 可哀想 4000 550 p\n"
        "こんいちは 紺市場 5000 550 p\n"
        "こんいちは 混 4000 550 p\n"
        "こんにちは 今日は 3000 410 p\n"
        "こんにちは こんにちは 3500 410 p\n"
        "ほんや 本屋 3800 550 p\n"
        "ほんやく 翻訳 3600 550 p\n"
        "ほんやさん 本屋さん 4000 550 p\n"
        "かば 河馬 3000 550 p\n"
        "たなこ 棚子 3000 550 p\n"
        "たなこやき 棚子焼き 3600 550 p\n"
        "たなこどんぶり 棚子丼 20000 550 p\n"
        "かまこ 釜子 1000 551 p\n"
        "かお (^_^) 1 - p\n"
        "かお (;_;) 1 - p\n";
    // The small dictionary differs from the main one on purpose: it has no 皮, so the list for かわ
    // tells which of the two answered. The two ねこ words cost the same and provide a tie.
    const std::string kernel_text =
        "か 蚊 3000 550 p\n"
        "かわ 川 3100 550 p\n"
        "ねこ 猫 3000 550 p\n"
        "ねこ ネコ 3000 550 p\n";
    std::ofstream(*dir_ + "/dict.txt") << main_text;
    std::ofstream(*dir_ + "/kernel_dict.txt") << kernel_text;
    CompileSource("dict", *dir_ + "/dict.txt", *dir_ + "/dict.bin");
    CompileSource("kernel", *dir_ + "/kernel_dict.txt", *dir_ + "/kernel_dict.bin");
    std::string error;
    // Two corrections for the keystroke tests: ま may stand for な at cost 100, and た for か at cost
    // 2500. The second is dear enough to be cut off.
    ASSERT_TRUE(dictc::WriteCorrectFile({{1, "ま", "な", 100}, {1, "た", "か", 2500}},
                                        *dir_ + "/correct.dat", &error))
        << error;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  // Puts the global settings into a known state with key correction, enhanced mode and kana input
  // off; tests switch on what they need. The dictionaries are reloaded each time because a test
  // may have replaced them.
  void SetUp() override {
    saved_ = g_kanavo_shell_properties;
    g_kanavo_shell_properties.keyCorrection = 0;
    g_kanavo_shell_properties.enhancedMode = 0;
    g_kanavo_shell_properties.inputMode = 0;
    g_kanavo_shell_properties.switch9 = 1;
    LoadSystemDictionaries(*dir_);
    CorrectorDictionary::FreeInstance();
    CorrectorDictionary::GetInstance(dir_->c_str());
    // Only left id 300 has a one-gram cost. Among the かわい words that is 可愛い, so the 100 appears in
    // its cost alone.
    onegram_.values = {{300, 100}};
    // The factories are given the addresses of members of this fixture, so TearDown has to take
    // them back before the fixture is destroyed.
    ConnectorFactory::SetConnector(&connector_);
    OneGramFactory::SetOneGram(&onegram_);
    DictionaryFactory::SetDictionary(&composite_);
  }
  // Runs after a failed assertion too, so changed settings and pointers to this fixture's doubles
  // do not reach the next test.
  void TearDown() override {
    ReleaseConverterGraph();
    Word::ResetMemory();
    ConnectorFactory::SetConnector(nullptr);
    OneGramFactory::SetOneGram(nullptr);
    DictionaryFactory::SetDictionary(nullptr);
    SystemDictionary::FreeInstance();
    CorrectorDictionary::FreeInstance();
    g_kanavo_shell_properties = saved_;
  }

  // The lists of one exact lookup. Unlike Prefix it has no romaji and no sub-dictionary records.
  struct Exact {
    std::vector<std::string> surfaces;
    std::vector<unsigned> props;
    std::vector<unsigned> costs;
    std::vector<std::string> descriptions;
    std::vector<unsigned short> rids;
    std::vector<unsigned short> lids;
  };
  // Does not check that the lists are equally long; tests that depend on this compare the lists
  // themselves.
  static Exact SystemCandExact(const std::string& reading) {
    Exact e;
    Converter::GetInstance()->SystemCandExact(reading.c_str(), &e.surfaces, &e.props, &e.costs,
                                              &e.descriptions, &e.rids, &e.lids);
    return e;
  }

  // The lists of one prediction call and its scoring flag, which starts false so that a true value
  // must have been written by the call.
  struct Prefix {
    std::vector<std::string> romaji;
    std::vector<std::string> surfaces;
    std::vector<unsigned> props;
    std::vector<unsigned> costs;
    std::vector<std::string> descriptions;
    std::vector<SubDictWord> subs;
    std::vector<unsigned short> rids;
    std::vector<unsigned short> lids;
    bool oneGram = false;
  };
  // The history is passed by pointer because the call may empty it, and some tests look at it
  // afterwards. The length checks cover results cut by limit or shortened by the committed text,
  // where a list left out of the cut would no longer match.
  static Prefix SystemCandPrefix(const std::string& reading, HistoryInfoString* history,
                                 unsigned limit = 100, const char* keystrokes = nullptr) {
    Prefix p;
    Converter::GetInstance()->SystemCandPrefix(reading.c_str(), keystrokes, history, &p.romaji,
                                               &p.surfaces, &p.props, &p.costs, &p.descriptions,
                                               &p.subs, p.oneGram, limit, &p.rids, &p.lids);
    const size_t n = p.surfaces.size();
    EXPECT_EQ(p.romaji.size(), n);
    EXPECT_EQ(p.props.size(), n);
    EXPECT_EQ(p.costs.size(), n);
    EXPECT_EQ(p.descriptions.size(), n);
    EXPECT_EQ(p.subs.size(), n);
    EXPECT_EQ(p.rids.size(), n);
    EXPECT_EQ(p.lids.size(), n);
    return p;
  }
  // Predicts without context, using a history that is thrown away. A literal 0 as the limit would
  // fit the history pointer of the other overload equally well and not compile, so pass zero in an
  // unsigned variable.
  static Prefix SystemCandPrefix(const std::string& reading, unsigned limit = 100) {
    HistoryInfoString history;
    return SystemCandPrefix(reading, &history, limit);
  }

  static std::string* dir_;
  converter_test::FakeConnector connector_;
  converter_test::FakeOneGram onegram_;
  CompositeDictionary composite_;
  // The settings as they were before SetUp; TearDown writes them back.
  KanavoShellProperties saved_;
};

// Allocated in SetUpTestSuite and deleted in TearDownTestSuite, so it is valid only while the
// suite runs.
std::string* SystemCandFixtureTest::dir_ = nullptr;

// 皮 (2500) comes before 川 (3000) against their order in the source. かわいいい finds nothing although
// the word かわいい is its beginning: only the whole reading counts.
TEST_F(SystemCandFixtureTest, ExactWordsAreSortedByCost) {
  Exact e = SystemCandExact("かわ");
  EXPECT_EQ(e.surfaces, (std::vector<std::string>{"皮", "川"}));
  EXPECT_EQ(e.costs, (std::vector<unsigned>{2500, 3000}));
  EXPECT_EQ(e.rids, (std::vector<unsigned short>{550, 550}));
  EXPECT_EQ(e.lids, (std::vector<unsigned short>{550, 550}));
  EXPECT_EQ(e.props.size(), 2u);
  EXPECT_EQ(e.descriptions.size(), 2u);
  EXPECT_TRUE(SystemCandExact("かわいいい").surfaces.empty());
}

// The two groups are sorted separately and joined, so the costs run 4000, 5000 and then 3000,
// 3500. Sorting the joined list would put the corrected words ahead of what was typed.
TEST_F(SystemCandFixtureTest, ExactWordsOfTheCorrectedKeyFollowInTheirOwnOrder) {
  EXPECT_EQ(SystemCandExact("こんいちは").surfaces,
            (std::vector<std::string>{"混", "紺市場"}));
  g_kanavo_shell_properties.keyCorrection = 1;
  Exact e = SystemCandExact("こんいちは");
  EXPECT_EQ(e.surfaces, (std::vector<std::string>{"混", "紺市場", "今日は", "こんにちは"}));
  EXPECT_EQ(e.costs, (std::vector<unsigned>{4000, 5000, 3000, 3500}));
  // Kana input is never corrected.
  g_kanavo_shell_properties.inputMode = 1;
  EXPECT_EQ(SystemCandExact("こんいちは").surfaces.size(), 2u);
}

// The first call lacks the required costs and must leave the lists alone. The second leaves out
// only the two id lists, so it succeeds and e.rids, which it never sees, keeps its old value.
TEST_F(SystemCandFixtureTest, ExactRequiredListsAndClearing) {
  Exact e;
  e.surfaces = {"old"};
  e.rids = {1};
  Converter* c = Converter::GetInstance();
  c->SystemCandExact("かわ", &e.surfaces, &e.props, nullptr, &e.descriptions, &e.rids, &e.lids);
  EXPECT_EQ(e.surfaces, std::vector<std::string>{"old"});
  EXPECT_EQ(e.rids, std::vector<unsigned short>{1});
  c->SystemCandExact("かわ", &e.surfaces, &e.props, &e.costs, &e.descriptions, nullptr, nullptr);
  EXPECT_EQ(e.surfaces, (std::vector<std::string>{"皮", "川"}));
  EXPECT_EQ(e.rids, std::vector<unsigned short>{1});
}

// Costs are cut to whole numbers: 3100 - 346.6 gives 2753 and 4000 - 693.1 gives 3306. 河合 has
// exactly the typed reading and gets no discount for length, which places it last although 可哀想
// costs more in the dictionary.
TEST_F(SystemCandFixtureTest, PredictionsScoreByOneGramAndLength) {
  Prefix p = SystemCandPrefix("かわい");
  // 可愛い: 3000 + 100 - 500 ln 2; 可哀想: 4000 - 500 ln 4; 河合: 3500.
  EXPECT_EQ(p.surfaces, (std::vector<std::string>{"可愛い", "可哀想", "河合"}));
  EXPECT_EQ(p.costs, (std::vector<unsigned>{2753, 3306, 3500}));
  EXPECT_EQ(p.romaji, (std::vector<std::string>{"kawaii", "kawaisou", "kawai"}));
  EXPECT_EQ(p.lids, (std::vector<unsigned short>{300, 550, 551}));
  EXPECT_TRUE(p.oneGram);
  for (const SubDictWord& sub : p.subs) EXPECT_EQ(sub.subDictId, -1);
}

// A limit beyond the number of words found returns them all, and 0 returns none.
TEST_F(SystemCandFixtureTest, PredictionLimits) {
  struct Case {
    unsigned limit;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, {}},
      {1, {"可愛い"}},
      {2, {"可愛い", "可哀想"}},
      {3, {"可愛い", "可哀想", "河合"}},
      {50, {"可愛い", "可哀想", "河合"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemCandPrefix("かわい", c.limit).surfaces, c.expected) << c.limit;
  }
  // Of several lowest costs, limit 1 takes the first found.
  Prefix all = SystemCandPrefix("ねこ");
  ASSERT_EQ(all.costs.size(), 2u);
  // The tie is checked first; with different costs the next line would not test which of two
  // equals is taken.
  ASSERT_EQ(all.costs[0], all.costs[1]);
  EXPECT_EQ(SystemCandPrefix("ねこ", 1).surfaces, std::vector<std::string>{all.surfaces[0]});
}

// In the small dictionary 川 is one kana longer than the key か, so it scores 3100 - 346.6 = 2753
// and passes 蚊 at 3000. For かわ enhanced mode changes the dictionary, and the main one lists five
// words, led by 可愛い at 3100 - 693.1 = 2406.
TEST_F(SystemCandFixtureTest, ShortKeysUseTheKernelDictionary) {
  struct Case {
    bool enhanced;
    const char* key;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, "か", {"川", "蚊"}},
      {false, "かわ", {"川"}},  // kernel: 2 characters
      {true, "か", {"川", "蚊"}},
      {true, "かわ", {"可愛い", "皮", "川", "河合", "可哀想"}},  // main
  };
  for (const Case& c : cases) {
    g_kanavo_shell_properties.enhancedMode = c.enhanced;
    EXPECT_EQ(SystemCandPrefix(c.key).surfaces, c.expected) << c.key << " " << c.enhanced;
  }
}

// Context scoring adds the connection costs before and after the word in place of the one-gram
// cost. For 可愛い that is 100 + 3000 + 50 - 346.6 = 2803. It needs both enhanced mode and an
// accepted id. A refused id also empties the history, while without enhanced mode the history is
// left alone.
TEST_F(SystemCandFixtureTest, HistoryContextChoosesTheScoring) {
  // The key is the right id of the word before and the left id of the word after. The {300, 0}
  // entry is therefore charged after 可愛い.
  connector_.costs = {{{456, 300}, 100}, {{300, 0}, 50}, {{456, 550}, 5000}, {{456, 551}, 200}};
  struct Case {
    const char* name;
    bool enhanced;
    uint16_t posId;
    bool oneGram;
    std::vector<unsigned> costs;  // 可愛い, 可哀想, 河合 in that order
    bool historyKept;
  };
  const Case cases[] = {
      {"accepted context id", true, 456, false, {2803, 8306, 3700}, true},
      {"other context id", true, 300, true, {2753, 3306, 3500}, false},
      {"context without enhanced mode", false, 456, true, {2753, 3306, 3500}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_kanavo_shell_properties.enhancedMode = c.enhanced;
    HistoryInfoString history;
    history.readings = {"kawa"};
    history.texts = {"川"};
    history.posIds = {c.posId};
    Prefix p = SystemCandPrefix("かわい", &history);
    EXPECT_EQ(p.oneGram, c.oneGram);
    std::vector<unsigned> costs;
    // The words are looked up by surface because their order changes with the scoring: 可哀想 rises
    // from 3306 to 8306 in the first case.
    for (const char* s : {"可愛い", "可哀想", "河合"}) {
      const auto it = std::find(p.surfaces.begin(), p.surfaces.end(), s);
      ASSERT_NE(it, p.surfaces.end()) << s;
      costs.push_back(p.costs[static_cast<size_t>(it - p.surfaces.begin())]);
    }
    EXPECT_EQ(costs, c.costs);
    // The three history lists are kept or emptied together.
    EXPECT_EQ(!history.readings.empty(), c.historyKept);
    EXPECT_EQ(!history.texts.empty(), c.historyKept);
    EXPECT_EQ(!history.posIds.empty(), c.historyKept);
  }
}

// The sum is 68500, which would wrap to 2964 in 16 bits and place 河合 between 可愛い (2653) and 可哀想
// (3306). It has to stop at 65535.
TEST_F(SystemCandFixtureTest, ContextScoresSaturateInsteadOfWrapping) {
  g_kanavo_shell_properties.enhancedMode = 1;
  connector_.costs = {{{456, 551}, 65000}};
  HistoryInfoString history;
  history.readings = {"kawa"};
  history.texts = {"川"};
  history.posIds = {456};
  Prefix p = SystemCandPrefix("かわい", &history);
  // 65000 + 3500 does not fit 16 bits: 河合 stays the dearest.
  ASSERT_FALSE(p.surfaces.empty());
  EXPECT_EQ(p.surfaces.back(), "河合");
  EXPECT_EQ(p.costs.back(), 65535u);
}

// The committed reading and the key are joined to ほんや, words written with 本 in front are kept, and
// that part is removed from surface and romaji. The cost shrinks to the share of the reading still
// to be typed, in bytes: 屋 keeps 3 of 9, so 3800 becomes 1266.
TEST_F(SystemCandFixtureTest, HistoryContinuationsLoseTheCommittedPart) {
  g_kanavo_shell_properties.enhancedMode = 1;
  // Charged after a word with right id 550, and only in context scoring; this is the 300 that
  // separates the two cases.
  connector_.costs = {{{550, 0}, 300}};
  struct Case {
    const char* name;
    std::vector<uint16_t> posIds;
    std::vector<unsigned> costs;  // 屋, 屋さん
    bool oneGram;
  };
  const Case cases[] = {
      // (3800) * 3/9 and (4000 - 500 ln 4) * 9/15.
      {"one-gram", {}, {1266, 1983}, true},
      // (300 + 3800) * 3/9 and (300 + 4000 - 500 ln 4) * 9/15.
      {"context", {456}, {1366, 2163}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryInfoString history;
    history.readings = {"honn"};
    history.texts = {"本"};
    history.posIds = c.posIds;
    Prefix p = SystemCandPrefix("や", &history);
    // 翻訳 reads ほんやく but is not written after 本.
    EXPECT_EQ(p.surfaces, (std::vector<std::string>{"屋", "屋さん"}));
    EXPECT_EQ(p.costs, c.costs);
    EXPECT_EQ(p.romaji, (std::vector<std::string>{"ya", "yasann"}));
    EXPECT_EQ(p.oneGram, c.oneGram);
    // With no id to score by, the one-gram case empties the history, while the context case keeps
    // it.
    EXPECT_EQ(history.readings.empty(), c.oneGram);
  }
  // Without enhanced mode the history only sets nothing.
  g_kanavo_shell_properties.enhancedMode = 0;
  HistoryInfoString history;
  history.readings = {"honn"};
  history.texts = {"本"};
  EXPECT_TRUE(SystemCandPrefix("や", &history).surfaces.empty());
  // The history was neither used to find 本屋 nor emptied.
  EXPECT_EQ(history.readings.size(), 1u);
}

// Key correction turns こんいち into こんにち and lists the words of both keys in one order by cost,
// unlike the exact lookup, which keeps the groups apart. Each word here is one kana longer than
// its key, so each loses 346.6: 3000 becomes 2653 and 4000 becomes 3653.
TEST_F(SystemCandFixtureTest, KeyCorrectedAndFuzzyPredictions) {
  EXPECT_EQ(SystemCandPrefix("こんいち").surfaces, (std::vector<std::string>{"混", "紺市場"}));
  g_kanavo_shell_properties.keyCorrection = 1;
  Prefix p = SystemCandPrefix("こんいち");
  // The corrected key's words are scored against its own length.
  EXPECT_EQ(p.surfaces, (std::vector<std::string>{"今日は", "こんにちは", "混", "紺市場"}));
  EXPECT_EQ(p.costs, (std::vector<unsigned>{2653, 3153, 3653, 4653}));
  // The property bit belongs to corrected keystrokes; words found through a corrected reading do
  // not carry it.
  for (unsigned prop : p.props) EXPECT_EQ(prop & kKeyCorrectedProperty, 0u);

  // Fuzzy forms of the last kana: kana input in enhanced mode only.
  g_kanavo_shell_properties.inputMode = 1;
  EXPECT_TRUE(SystemCandPrefix("かは").surfaces.empty());
  g_kanavo_shell_properties.enhancedMode = 1;
  p = SystemCandPrefix("かは");
  // は is also tried as ば, which finds かば. Its word costs 3000 in the dictionary and is listed at
  // 4000, so a fuzzy match is charged 1000.
  EXPECT_EQ(p.surfaces, std::vector<std::string>{"河馬"});
  EXPECT_EQ(p.costs, std::vector<unsigned>{4000});
  // Key correction is needed as well: turning it off ends the fuzzy forms even in enhanced mode
  // with kana input.
  g_kanavo_shell_properties.keyCorrection = 0;
  EXPECT_TRUE(SystemCandPrefix("かは").surfaces.empty());
}

// No word starts with たまこ, so everything listed comes from the corrected keys. The best word costs
// 3100, and 0.75 of that is 2325: the correction to かまこ at 2500 is over it, and 釜子 stays out
// despite its low cost of 1000.
TEST_F(SystemCandFixtureTest, CorrectedKeystrokePredictions) {
  g_kanavo_shell_properties.keyCorrection = 1;
  g_kanavo_shell_properties.enhancedMode = 1;
  g_kanavo_shell_properties.inputMode = 1;
  // The keystrokes are separated by tabs, one kana each, and spell the same text as the reading.
  const char* keys = "た\tま\tこ";
  HistoryInfoString history;
  Prefix p = SystemCandPrefix("たまこ", &history, 100, keys);
  // たなこ costs 100; かまこ (2500) is above 0.75 of the best word found.
  // Nothing but corrections: no word is dropped for its distance.
  EXPECT_EQ(p.surfaces, (std::vector<std::string>{"棚子", "棚子焼き", "棚子丼"}));
  // 棚子: 3000 + 100; 棚子焼き: 3600 - 500 ln 4 + 100 + 4000 (longer
  // reading).
  ASSERT_EQ(p.costs.size(), 3u);
  EXPECT_EQ(p.costs[0], 3100u);
  EXPECT_EQ(p.costs[1], 7006u);
  for (unsigned prop : p.props) EXPECT_EQ(prop & kKeyCorrectedProperty, kKeyCorrectedProperty);

  // Without keystrokes, or off switch9, the stage does not run.
  EXPECT_TRUE(SystemCandPrefix("たまこ", &history, 100, nullptr).surfaces.empty());
  g_kanavo_shell_properties.switch9 = 0;
  EXPECT_TRUE(SystemCandPrefix("たまこ", &history, 100, keys).surfaces.empty());
}

// With a plain prediction present, corrected words are measured against it. At 12500 the bound is
// 14500: 棚子 (3100) and 棚子焼き (7006) pass, while 棚子丼 at 20000 - 500 ln 7 + 100 + 4000 = 23127 is
// dropped.
TEST_F(SystemCandFixtureTest, CorrectedKeystrokesStayNearThePlainPredictions) {
  g_kanavo_shell_properties.keyCorrection = 1;
  g_kanavo_shell_properties.enhancedMode = 1;
  g_kanavo_shell_properties.inputMode = 1;
  struct Case {
    const char* name;
    int plainCost;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Plain 12500: 棚子丼 (23127) is more than 2000 above it.
      {"expensive plain word", 12500, {"棚子", "棚子焼き", "玉子"}},
      // Below 12000 the stage does not run.
      {"cheap plain word", 11000, {"玉子"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own directory, since the cost of the plain word is compiled into the
    // dictionary.
    const std::string dir = MakeTempDir("system_cand_plain");
    std::ofstream(dir + "/dict.txt") << "たなこ 棚子 3000 550 p\nたなこやき 棚子焼き 3600 550 p\n"
                                     << "たなこどんぶり 棚子丼 20000 550 p\n"
                                     << "たまこ 玉子 " << c.plainCost << " 550 p\n";
    std::filesystem::copy_file(*dir_ + "/kernel_dict.bin", dir + "/kernel_dict.bin");
    CompileSource("dict", dir + "/dict.txt", dir + "/dict.bin");
    // Replaces only the system dictionaries. The correction file loaded in SetUp stays in use, and
    // TearDown frees whichever dictionary is current.
    LoadSystemDictionaries(dir);
    HistoryInfoString history;
    Prefix p = SystemCandPrefix("たまこ", &history, 100, "た\tま\tこ");
    EXPECT_EQ(p.surfaces, c.expected);
    std::filesystem::remove_all(dir);
  }
}

// Looks the same strategy words up before and after two conversions that reuse the word pool. The
// second lookup must give the same surfaces, which fails if the dictionary keeps pointers to
// pooled words across a reset.
TEST_F(SystemCandFixtureTest, NoStrategyEntryOutlivesThePoolReset) {
  SystemDictionary* dict = SystemDictionary::GetInstance();
  ASSERT_NE(dict, nullptr);
  std::vector<Word*> before;
  dict->LookupStrategyExact("かお", before, 10);
  std::vector<std::string> expected;
  // The surfaces are copied now because the pointers in before must not be followed once a
  // conversion has reset the pool.
  for (const Word* w : before) expected.push_back(w->surface);
  ASSERT_EQ(expected, (std::vector<std::string>{"(^_^)", "(;_;)"}));
  SystemCand("かわ");
  // New words reuse the pool; a cached word would now read differently.
  SystemCand("かわい");
  std::vector<Word*> after;
  dict->LookupStrategyExact("かお", after, 10);
  std::vector<std::string> surfaces;
  for (const Word* w : after) surfaces.push_back(w->surface);
  EXPECT_EQ(surfaces, expected);
}

// Leaves out the history, the costs and the reading in turn; each call must return before it
// clears anything. The keystrokes, sub-dictionary records and id lists are null in the accepted
// call too, which shows that they are optional.
TEST_F(SystemCandFixtureTest, PrefixRequiredArguments) {
  Prefix p;
  p.surfaces = {"kept"};
  HistoryInfoString history;
  Converter* c = Converter::GetInstance();
  c->SystemCandPrefix("かわい", nullptr, nullptr, &p.romaji, &p.surfaces, &p.props, &p.costs,
                      &p.descriptions, nullptr, p.oneGram, 10, nullptr, nullptr);
  c->SystemCandPrefix("かわい", nullptr, &history, &p.romaji, &p.surfaces, &p.props, nullptr,
                      &p.descriptions, nullptr, p.oneGram, 10, nullptr, nullptr);
  c->SystemCandPrefix(nullptr, nullptr, &history, &p.romaji, &p.surfaces, &p.props, &p.costs,
                      &p.descriptions, nullptr, p.oneGram, 10, nullptr, nullptr);
  EXPECT_EQ(p.surfaces, std::vector<std::string>{"kept"});
  c->SystemCandPrefix("かわい", nullptr, &history, &p.romaji, &p.surfaces, &p.props, &p.costs,
                      &p.descriptions, nullptr, p.oneGram, 10, nullptr, nullptr);
  EXPECT_EQ(p.surfaces.size(), 3u);
}
}  // namespace

/*
 * Checks the script classes, the labels, the annotation lookup and the formatting of single
 * candidates and lists, with enhancedMode off and on. Sample annotations are written to a scratch
 * directory and loaded through LoadAnnotationDict, so lookups pass through a real file. The mode
 * and the dictionary pointer are global, so the fixture starts each test in plain mode without a
 * dictionary and restores the mode and frees the dictionary afterwards. Output strings often start
 * as stale or kept, to tell a cleared text from one left alone.
 */
#include "ime/kernel/candidate_format.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/dict/side_dict_test_util.h"
#include "ime/dict/translation_dictionary.h"
#include "tools/dictc/annotation_writer.h"

namespace {

// These two repeat values private to candidate_format.cc and must change together with them.
constexpr uint32_t kKeyCorrected = 0x400000;
constexpr uint32_t kKaomoji = 0x08070000;

// Takes the word first, while the CandidateWord constructor takes the reading first. The default
// property 0x110002 gives 0x00010000 under the kaomoji mask, so it does not count as kaomoji.
CandidateWord Cand(const std::string& word, const std::string& reading = "",
                   const std::string& description = "", uint32_t property = 0x110002,
                   uint32_t termProperty = 0) {
  return CandidateWord(reading, word, property, termProperty, description, "", 0, 0);
}

class CandidateFormatTest : public ::testing::Test {
 protected:
  // The candidate overload turns readings into hiragana through kanavoassist, so this is set up
  // before the first test of the suite.
  static void SetUpTestSuite() { ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize()); }
  static void TearDownTestSuite() { kanavoassist::KanavoAssistFinalize(); }

  void SetUp() override {
    saved_enhanced_ = g_kanavo_shell_properties.enhancedMode;
    g_kanavo_shell_properties.enhancedMode = 0;
  }
  void TearDown() override {
    g_kanavo_shell_properties.enhancedMode = saved_enhanced_;
    // Without this, a test that expects no dictionary would depend on which tests ran before it.
    CandidateFormat::FreeAnnotationDict();
  }

  // annotation.bin of the sample entries in a scratch directory, loaded.
  void LoadSampleAnnotations() {
    // Each entry serves a different rule: カメラ has no readings and two texts to join, 空 has two
    // readings for one item, and 書く has two items of which only the first may answer.
    const std::vector<dictc::AnnotationEntry> entries = {
        {"カメラ", {{1, {}, {"写真機", "の一種"}}}},
        {"ドア", {{1, {"どあ"}, {"扉"}}}},
        {"缶", {{1, {"かん"}, {"入れ物"}}}},
        {"書く", {{1, {"かく"}, {"文字を記す"}}, {2, {"しょ"}, {"書道"}}}},
        {"空", {{1, {"そら", "くう"}, {"天"}}}},
    };
    std::string error;
    ASSERT_TRUE(dictc::WriteAnnotationFile(entries, dir_.File("annotation.bin"),
                                           dictc::AnnotationOptions(), &error))
        << error;
    ASSERT_EQ(1, CandidateFormat::LoadAnnotationDict(dir_.path().c_str()));
    ASSERT_NE(nullptr, CandidateFormat::annotation_dict);
    // LoadAnnotationDict returns 1 even when the file is missing, so the loading itself needs its
    // own check.
    ASSERT_TRUE(CandidateFormat::annotation_dict->loaded());
  }

  static std::string Described(const std::string& word, const std::string& reading = "") {
    std::string out = "stale";
    CandidateFormat::SetDescription(word, reading, out);
    return out;
  }

  // A new directory for each test, so it holds no annotation.bin until LoadSampleAnnotations
  // writes one.
  side_dict_test::ScratchDir dir_;
  uint8_t saved_enhanced_ = 0;
};

TEST(CandidateFormatClassTest, ClassTests) {
  // The loop numbers are the enum values: 0 to 2 are the katakana classes, 3 and 4 hiragana, 7 and
  // 8 digits.
  for (int i = 0; i <= 14; ++i) {
    const auto s = static_cast<Util::DescriptionScript>(i);
    EXPECT_EQ(i == 3 || i == 4, CandidateFormat::IsHiragana(s)) << i;
    EXPECT_EQ(i <= 2, CandidateFormat::IsKatakana(s)) << i;
    EXPECT_EQ(i == 7 || i == 8, CandidateFormat::IsNumber(s)) << i;
  }
}

TEST(CandidateFormatClassTest, NumberPrefix) {
  // ① is no digit for this test, neither at the start nor after 1, whereas letters and kana after
  // a digit do no harm.
  struct Case {
    const char* word;
    bool prefix;
  } cases[] = {
      {"123", true},  {"１２３", true}, {"12時", true}, {"1a", true},  {"３かい", true},
      {"1２", false}, {"１2", false},   {"", false},     {"a1", false}, {"時12", false},
      {"1①", false},  {"①", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.prefix, CandidateFormat::IsNumberPrefixCand(c.word)) << c.word;
}

TEST_F(CandidateFormatTest, LabelTableForBothModes) {
  // The rows 15 and 200 lie past the end of the label table and must still clear the stale text.
  struct Case {
    int script;
    const char* plain;
    const char* enhanced;
  } cases[] = {
      {0, "[全]カタカナ", ""},       {1, "[半]カタカナ", "[半]"},
      {2, "[全]カタカナ[小]", ""},   {3, "ひらがな[小]", ""},
      {4, "ひらがな", ""},           {5, "[全]アルファベット", "[全]"},
      {6, "[半]アルファベット", ""}, {7, "[全]数字", "[全]"},
      {8, "[半]数字", "[半]"},       {9, "漢字", ""},
      {10, "機種依存文字", ""},      {11, "", ""},
      {12, "", ""},                  {13, "", "[全]"},
      {14, "", "[半]"},              {15, "", ""},
      {200, "", ""},
  };
  for (const Case& c : cases) {
    for (uint8_t enhanced : {0, 1}) {
      g_kanavo_shell_properties.enhancedMode = enhanced;
      std::string out = "stale";
      CandidateFormat::FillDescription(out, static_cast<Util::DescriptionScript>(c.script));
      // The mode is printed as int because a uint8_t would go out as a character.
      EXPECT_EQ(enhanced ? c.enhanced : c.plain, out) << c.script << " " << int(enhanced);
    }
  }
}

TEST_F(CandidateFormatTest, GuessedScriptOfWords) {
  // The columns differ only for words that mix scripts: plain mode gives OTHER (11), enhanced mode
  // the class of the last character. So カa gives 11 and 6, and ab! gives 11 and 14. In a① the
  // circled digit ends the loop at once, which gives 10 in both modes.
  struct Case {
    const char* word;
    int plain;     // class with enhancedMode off
    int enhanced;  // and on
  } cases[] = {
      {"カメラ", 0, 0},  {"ｶﾒﾗ", 1, 1},    {"ァィ", 2, 2},    {"カァ", 0, 0},
      {"ァカ", 0, 0},    {"ぁ", 3, 3},      {"かめら", 11, 11}, {"漢字", 11, 11},
      {"abc", 6, 6},     {"ＡＢＣ", 5, 5},  {"123", 8, 8},     {"１２３", 7, 7},
      {"12時", 8, 8},    {"1２", 11, 7},    {"", 11, 11},      {"カｶ", 11, 1},
      {"カa", 11, 6},    {"ab!", 11, 14},   {"！", 13, 13},    {"①", 10, 10},
      {"a①", 10, 10},    {"aé", 11, 11},    {"カメラー", 0, 0}, {"aか", 11, 11},
  };
  for (const Case& c : cases) {
    g_kanavo_shell_properties.enhancedMode = 0;
    EXPECT_EQ(c.plain, CandidateFormat::GuessDescription(c.word)) << c.word;
    g_kanavo_shell_properties.enhancedMode = 1;
    EXPECT_EQ(c.enhanced, CandidateFormat::GuessDescription(c.word)) << c.word;
  }
}

TEST_F(CandidateFormatTest, WordsWithoutAnnotationsGetTheirLabel) {
  // No annotation dictionary loaded.
  struct Case {
    const char* word;
    const char* label;
  } cases[] = {
      {"カメラ", "[全]カタカナ"}, {"ｶﾒﾗ", "[半]カタカナ"}, {"123", "[半]数字"},
      {"１２３", "[全]数字"},     {"12時", "[半]数字"},    {"1２", ""},
      {"かめら", ""},             {"ぁ", "ひらがな[小]"},  {"ＡＢＣ", "[全]アルファベット"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.label, Described(c.word)) << c.word;
}

TEST_F(CandidateFormatTest, AnnotationsMatchTheReadingOfTheirFirstItem) {
  LoadSampleAnnotations();
  // When the reading does not match, the label takes over. For ドア that is the katakana label; for
  // 空 it is empty too, since a kanji word is guessed as OTHER.
  struct Case {
    const char* word;
    const char* reading;
    const char* out;
  } cases[] = {
      {"カメラ", "かめら", "写真機の一種"},  // no readings: always applies
      {"カメラ", "", "写真機の一種"},
      {"ドア", "どあ", "扉"},
      {"ドア", "とびら", "[全]カタカナ"},  // other reading: the label
      {"空", "くう", "天"},
      {"空", "から", ""},
      {"書く", "かく", "文字を記す"},
      {"書く", "しょ", ""},  // only the first item counts
      {"テレビ", "てれび", "[全]カタカナ"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, Described(c.word, c.reading)) << c.word;

  std::string out = "stale";
  // Called directly, the lookup clears the text for an unknown word and adds no label; the label
  // comes only from SetDescription.
  CandidateFormat::GetAnnotation("テレビ", "てれび", out);
  EXPECT_EQ("", out);
}

TEST_F(CandidateFormatTest, AnnotationDictionaryLifecycle) {
  // The same call behaves in three ways in this test: with no instance the text stays, with an
  // empty instance it is cleared, and with loaded data it is filled.
  std::string out = "kept";
  CandidateFormat::GetAnnotation("カメラ", "", out);
  EXPECT_EQ("kept", out);

  // A directory without the file: an empty instance.
  EXPECT_EQ(1, CandidateFormat::LoadAnnotationDict(dir_.path().c_str()));
  ASSERT_NE(nullptr, CandidateFormat::annotation_dict);
  EXPECT_FALSE(CandidateFormat::annotation_dict->loaded());
  CandidateFormat::GetAnnotation("カメラ", "", out);
  EXPECT_EQ("", out);
  CandidateFormat::FreeAnnotationDict();
  EXPECT_EQ(nullptr, CandidateFormat::annotation_dict);

  // Loading must work again after the instance was freed.
  LoadSampleAnnotations();
  CandidateFormat::GetAnnotation("カメラ", "", out);
  EXPECT_EQ("写真機の一種", out);
  CandidateFormat::FreeAnnotationDict();
  out = "kept";
  CandidateFormat::GetAnnotation("カメラ", "", out);
  EXPECT_EQ("kept", out);
  EXPECT_EQ("[全]カタカナ", Described("カメラ"));
}

TEST_F(CandidateFormatTest, CandidateReadingsBecomeHiraganaForTheLookup) {
  LoadSampleAnnotations();
  // doa, ﾄﾞｱ and どあ must lead to the same entry. かめら gets nothing although its reading fits カメラ,
  // because the lookup goes by the word and the reading only filters.
  struct Case {
    CandidateWord candidate;
    const char* description;
  } cases[] = {
      {Cand("ドア", "doa"), "扉"},
      {Cand("ドア", "ﾄﾞｱ"), "扉"},    // half-width kana reading
      {Cand("缶", "ｶn"), "入れ物"},   // a final n becomes ん
      {Cand("缶", "kan"), "入れ物"},
      {Cand("ドア", "tobira"), "[全]カタカナ"},
      {Cand("ドア", "doa", "old"), "old"},  // a description is kept
      {Cand("かめら", "kamera"), ""},
  };
  // Not const, since SetDescription writes into the candidate held by the row.
  for (Case& c : cases) {
    CandidateFormat::SetDescription(&c.candidate);
    EXPECT_EQ(c.description, c.candidate.description) << c.candidate.word << " " << c.candidate.reading;
  }
}

TEST_F(CandidateFormatTest, EnhancedModeReplacesEveryDescription) {
  LoadSampleAnnotations();
  g_kanavo_shell_properties.enhancedMode = 1;
  // The kaomoji rows show that an empty text wins over the correction mark and that bit 0x100000
  // lies outside the mask. 0x08060000 misses the kaomoji value, so the exclamation mark keeps its
  // half-width label.
  struct Case {
    CandidateWord candidate;
    const char* description;
  } cases[] = {
      {Cand("カメラ", "kamera", "old"), ""},  // no annotation in this mode
      {Cand("123", "123", "old"), "[半]"},
      {Cand("１２３", "123"), "[全]"},
      {Cand("ｶﾒﾗ", "kamera"), "[半]"},
      {Cand("かめら", "kamera", "", 0x110002, kKeyCorrected), "[校]"},
      {Cand("(^_^)", "kao", "old", kKaomoji | 0x10, kKeyCorrected), ""},
      {Cand("(^_^)", "kao", "old", kKaomoji | 0x100000 | 0x10), ""},
      {Cand("!", "!", "", 0x08060000), "[半]"},
  };
  for (Case& c : cases) {
    CandidateFormat::SetDescription(&c.candidate);
    EXPECT_EQ(c.description, c.candidate.description) << c.candidate.word;
  }
}

TEST_F(CandidateFormatTest, ListFormattingStopsAtTheCount) {
  std::vector<CandidateWord> list;
  for (int i = 0; i < 130; ++i) list.push_back(Cand("カメラ", "kamera"));
  list[129].description = "old";
  CandidateFormat::SetDescription(&list, 128);
  EXPECT_EQ("[全]カタカナ", list[0].description);
  EXPECT_EQ("[全]カタカナ", list[127].description);
  // With a count of 128 the last index treated is 127. This entry had no description, so a label
  // here would mean that the loop ran one too far.
  EXPECT_EQ("", list[128].description);
  EXPECT_EQ("old", list[129].description);

  std::vector<CandidateWord> short_list = {Cand("123")};
  // A count above the size stops at the end of the list.
  CandidateFormat::SetDescription(&short_list, 128);
  EXPECT_EQ("[半]数字", short_list[0].description);
  // The casts choose the overload; a bare nullptr in the one-argument call could not be told from
  // a string.
  CandidateFormat::SetDescription(static_cast<std::vector<CandidateWord>*>(nullptr), 5);
  CandidateFormat::SetDescription(static_cast<CandidateWord*>(nullptr));
}

TEST_F(CandidateFormatTest, ParallelListFormatting) {
  LoadSampleAnnotations();
  const std::vector<std::string> words = {"ドア", "123", "カメラ"};
  const std::vector<std::string> readings = {"どあ", "", ""};
  std::vector<std::string> outs(3, "stale");
  // A count of 2 leaves the third output stale; the later count of 99 is cut to the three words
  // and fills it.
  CandidateFormat::SetDescription(&words, &readings, &outs, 2);
  EXPECT_EQ((std::vector<std::string>{"扉", "[半]数字", "stale"}), outs);
  CandidateFormat::SetDescription(&words, &readings, &outs, 99);
  EXPECT_EQ("写真機の一種", outs[2]);

  // Each call has a different null pointer and must return without using the others.
  CandidateFormat::SetDescription(&words, nullptr, &outs, 3);
  CandidateFormat::SetDescription(nullptr, &readings, &outs, 3);
  CandidateFormat::SetDescription(&words, &readings, nullptr, 3);

  const std::vector<std::string> few = {"どあ"};
  // One reading for three words: the first word is formatted, then at(1) throws. The short output
  // list below fails at the same index.
  EXPECT_THROW(CandidateFormat::SetDescription(&words, &few, &outs, 3), std::out_of_range);
  std::vector<std::string> one(1);
  EXPECT_THROW(CandidateFormat::SetDescription(&words, &readings, &one, 3), std::out_of_range);
}

}  // namespace

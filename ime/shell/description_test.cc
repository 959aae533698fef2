/*
 * Exercises the description lookup through Describe, which turns the C record into wide strings,
 * checks its shape and frees it before the tests compare values. The interface takes no handle, so
 * the loaded dictionary is state shared by the whole process: the fixture compiles entries into a
 * scratch file, loads that file, and unloads it again after each test. The cases cover refused
 * words, the choice among the items of a word, dropped strings, and the order of load, lookup and
 * unload.
 */
#include "ime/shell/description.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ime/dict/dict_test_util.h"
#include "tools/dictc/annotation_writer.h"

namespace {

using dictc::AnnotationEntry;

struct Described {
  int result = 0;
  std::vector<std::wstring> readings;
  std::vector<std::wstring> texts;
};

// Copies the record out, checks its shape and frees it.
Described Describe(const wchar_t* word, const wchar_t* reading) {
  DescriptionInfo* info = GetDescription(word, reading, nullptr);
  Described d;
  EXPECT_NE(info, nullptr);
  // EXPECT_NE records a failure but goes on, so this return is what keeps a null record from being
  // dereferenced.
  if (info == nullptr) return d;
  d.result = info->result;
  auto copy = [&](wchar_t** array, int32_t count, std::vector<std::wstring>* out) {
    // Null array and zero count must go together: an allocated but empty array fails here, and so
    // does a null one with a positive count.
    EXPECT_EQ(array == nullptr, count == 0);
    for (int32_t i = 0; i < count; ++i) {
      const wchar_t* buf = array[i];
      // At a width of 256 this reads index 255, so 255 characters are the most a buffer can hold
      // beside the terminator.
      EXPECT_EQ(buf[info->bufferWidth - 1], L'\0');  // whole buffer present
      out->push_back(buf);
    }
  };
  copy(info->readings, info->readingCount, &d.readings);
  copy(info->texts, info->textCount, &d.texts);
  // Without a result the width is 0, and bufferWidth - 1 would wrap around; the zero counts keep
  // the loop in copy from getting there.
  EXPECT_EQ(info->bufferWidth, d.result == 0 ? 256u : 0u);
  EXPECT_EQ(FreeDescription(info), 0);
  return d;
}

class DescriptionTest : public ::testing::Test {
 protected:
  // Runs even when a test stopped at a failed ASSERT, so no dictionary leaks into the next test.
  // LifeCycle needs this: it expects to start with nothing loaded.
  void TearDown() override { FinalizeTranslationDict(); }

  // Compiles entries and loads them as the translation dictionary.
  void LoadEntries(const std::vector<AnnotationEntry>& entries) {
    // The counter gives each load within a test its own file: translation0.bin, then
    // translation1.bin.
    const std::string path = dir_.File("translation" + std::to_string(files_++) + ".bin");
    dictc::AnnotationOptions options;
    options.build_time = 1700000000;
    std::string error;
    // A failed ASSERT leaves this helper but not the calling test, which then goes on without the
    // new dictionary.
    ASSERT_TRUE(dictc::WriteAnnotationFile(entries, path, options, &error)) << error;
    FinalizeTranslationDict();
    ASSERT_EQ(InitializeTranslationDict(path.c_str()), 0);
  }

  dict_test::ScratchDir dir_;
  int files_ = 0;
};

// The word decides before the reading does: null gives -3 and empty gives -2, with or without a
// reading, although a dictionary is loaded.
TEST_F(DescriptionTest, NoWordOrEmptyWord) {
  LoadEntries({{"川", {{1, {"かわ"}, {"流れ"}}}}});
  EXPECT_EQ(Describe(nullptr, L"かわ").result, -3);
  EXPECT_EQ(Describe(nullptr, nullptr).result, -3);
  EXPECT_EQ(Describe(L"", L"かわ").result, -2);
  EXPECT_EQ(Describe(L"", nullptr).result, -2);
  EXPECT_EQ(FreeDescription(nullptr), 0);
}

TEST_F(DescriptionTest, SampleWords) {
  ASSERT_EQ(InitializeTranslationDict(KESTU_SAMPLE_DICT_DIR "/annotation.bin"), 0);
  struct Case {
    const wchar_t* word;
    const wchar_t* reading;
    int result;
    std::vector<std::wstring> readings;
    std::vector<std::wstring> texts;
  };
  const Case cases[] = {
      {L"川", L"かわ", 0, {L"かわ"}, {L"流れる水"}},
      {L"川", nullptr, 0, {L"かわ"}, {L"流れる水"}},
      {L"風邪", L"かぜ", 0, {L"かぜ"}, {L"病気"}},
      {L"東京", L"とうきょう", 0, {L"とうきょう"}, {L"日本の首都"}},
      // Known word, reading that its item does not list.
      {L"川", L"あめ", -1, {}, {}},
      {L"山", L"やま", -1, {}, {}},
      {L"山", nullptr, -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "word " << c.word << " reading "
                                    << (c.reading ? c.reading : L"(null)"));
    const Described d = Describe(c.word, c.reading);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.readings, c.readings);
    EXPECT_EQ(d.texts, c.texts);
  }
}

// Without a reading each item of the word is eligible, so 書く with its items かく and しょ gives しょ,
// the later one. A reading narrows the choice to items that list it.
TEST_F(DescriptionTest, ReadingChoosesItemsAndLastWithContentWins) {
  LoadEntries({
      {"書く", {{1, {"かく"}, {"文字を記す"}}, {2, {"しょ"}, {"文章を作る"}}}},
      {"描く", {{1, {"えがく"}, {"絵にする"}}, {2, {}, {}}}},
      {"机", {{1, {"Tsukue"}, {"台"}}}},
      {"空", {{7, {}, {}}}},
      {"海", {{1, {}, {"水の広がり"}}}},
  });
  struct Case {
    const wchar_t* word;
    const wchar_t* reading;
    int result;
    std::vector<std::wstring> readings;
    std::vector<std::wstring> texts;
  };
  const Case cases[] = {
      {L"書く", nullptr, 0, {L"しょ"}, {L"文章を作る"}},
      {L"書く", L"かく", 0, {L"かく"}, {L"文字を記す"}},
      {L"書く", L"しょ", 0, {L"しょ"}, {L"文章を作る"}},
      {L"書く", L"かか", -1, {}, {}},
      // A trailing item without content does not replace an earlier one.
      {L"描く", nullptr, 0, {L"えがく"}, {L"絵にする"}},
      // Readings compare with ASCII case folding.
      {L"机", L"TSUKUE", 0, {L"Tsukue"}, {L"台"}},
      {L"机", L"tsukue", 0, {L"Tsukue"}, {L"台"}},
      {L"空", nullptr, -1, {}, {}},
      // An item with texts only; a reading then finds nothing to match.
      {L"海", nullptr, 0, {}, {L"水の広がり"}},
      {L"海", L"うみ", -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "word " << c.word << " reading "
                                    << (c.reading ? c.reading : L"(null)"));
    const Described d = Describe(c.word, c.reading);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.readings, c.readings);
    EXPECT_EQ(d.texts, c.texts);
  }
}

// For words of letters, digits and spaces, in half or full width, a reading that does not match is
// no obstacle: りんご still finds the item listed under あっぷる.
TEST_F(DescriptionTest, LatinWordIgnoresReading) {
  LoadEntries({
      {"Apple 2", {{1, {"あっぷる"}, {"果物"}}}},
      {"ＡＢ１　ｚ", {{1, {"えーびー"}, {"全角"}}}},
      {"A-B", {{1, {"えーびー"}, {"記号入り"}}}},
  });
  EXPECT_EQ(Describe(L"Apple 2", L"りんご").texts, std::vector<std::wstring>{L"果物"});
  EXPECT_EQ(Describe(L"ＡＢ１　ｚ", L"x").texts, std::vector<std::wstring>{L"全角"});
  // A hyphen is not Latin: the reading applies.
  EXPECT_EQ(Describe(L"A-B", L"x").result, -1);
  EXPECT_EQ(Describe(L"A-B", L"えーびー").texts, std::vector<std::wstring>{L"記号入り"});
}

// Strings that do not fit are left out whole, not cut: 255 letters stay, 256 go. A repeated string
// is kept once, at its first place.
TEST_F(DescriptionTest, DropsLongAndRepeatedStrings) {
  const std::string fits(255, 'a');
  const std::string too_long(256, 'b');
  const std::string kana_too_long = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += "あ";
    return s;
  }();
  LoadEntries({
      {"長", {{1, {"ちょう", "ちょう", kana_too_long}, {fits, too_long, "説明", "説明"}}}},
      {"短", {{1, {"たん"}, {"前"}}, {2, {too_long}, {kana_too_long}}}},
  });
  const Described d = Describe(L"長", nullptr);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.readings, std::vector<std::wstring>{L"ちょう"});
  EXPECT_EQ(d.texts, (std::vector<std::wstring>{std::wstring(255, L'a'), L"説明"}));
  // An item left with nothing after dropping gives way to an earlier one.
  EXPECT_EQ(Describe(L"短", nullptr).texts, std::vector<std::wstring>{L"前"});
}

TEST_F(DescriptionTest, LifeCycle) {
  // The refused path loads nothing, and the lookup that follows answers -1, the same result as for
  // an unknown word.
  EXPECT_EQ(InitializeTranslationDict(nullptr), -3);
  // Never initialized: nothing is found.
  EXPECT_EQ(Describe(L"川", nullptr).result, -1);

  LoadEntries({{"川", {{1, {"かわ"}, {"流れ"}}}}});
  EXPECT_EQ(Describe(L"川", nullptr).result, 0);
  EXPECT_EQ(FinalizeTranslationDict(), 0);
  EXPECT_EQ(Describe(L"川", nullptr).result, -1);
  // Finalizing with nothing loaded is allowed; LoadEntries and TearDown both rely on that.
  EXPECT_EQ(FinalizeTranslationDict(), 0);

  // A fresh load after finalizing serves the new file.
  LoadEntries({{"雨", {{1, {"あめ"}, {"降る水"}}}}});
  EXPECT_EQ(Describe(L"川", nullptr).result, -1);
  EXPECT_EQ(Describe(L"雨", nullptr).texts, std::vector<std::wstring>{L"降る水"});
  FinalizeTranslationDict();

  // A missing file leaves the dictionary empty but is no failure.
  const std::string missing = dir_.File("missing.bin");
  // Capture has to start before the load, since the message is printed during it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(InitializeTranslationDict(missing.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open file " + missing + "\n");
  EXPECT_EQ(Describe(L"雨", nullptr).result, -1);
}

}  // namespace

/*
 * Checks the property masks, prefix test, kana and multibyte conversions and mapping names against
 * literal results. The multibyte tests first convert text that must succeed and skip themselves if
 * it comes back empty, since that means the locale is not installed. One test compares the process
 * and thread locales before and after the conversions to show that the switch does not leak.
 */
#include "ime/dict/dictionary_utility.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <thread>

#include "ime/dict/dict_test_util.h"

namespace {

TEST(DictionaryUtilityTest, TermPropertyParts) {
  EXPECT_EQ(DictionaryUtility::TermPartOfSpeechProp(0x12345u), 0x345u);
  // The mask 0xff000 drops the leading 1 and the low 456 of 0x123456, which leaves 0x23000.
  EXPECT_EQ(DictionaryUtility::TermDictDetailProp(0x123456u), 0x23000u);
}

TEST(DictionaryUtilityTest, StartsWith) {
  struct Case {
    const char* s;
    const char* prefix;
    bool result;
  } cases[] = {
      {"かいしゃ", "かい", true}, {"かい", "かいしゃ", false}, {"かい", "", true},
      {"", "", true},            {"abc", "abd", false},      {"abc", "abc", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DictionaryUtility::StartsWith(c.s, c.prefix), c.result) << c.s << " " << c.prefix;
  }
}

TEST(DictionaryUtilityTest, KanaConversions) {
  dict_test::EnsureKana();
  EXPECT_EQ(DictionaryUtility::HiraToKata("がっこう"), "ガッコウ");
  EXPECT_EQ(DictionaryUtility::KataToHira("ガッコウ"), "がっこう");
  // Kanji pass through unchanged.
  EXPECT_EQ(DictionaryUtility::KataToHira("猫ネコ"), "猫ねこ");
  EXPECT_EQ(DictionaryUtility::HiraToRoma("かな"), "kana");
  EXPECT_EQ(DictionaryUtility::RomaToHira("kana"), "かな");
}

TEST(DictionaryUtilityTest, MultibyteRoundTripInGb18030) {
  const std::wstring wide = L"\u4e2d\u6587abc";
  const std::string mb = DictionaryUtility::wcstombs_string(wide);
  if (mb.empty()) GTEST_SKIP() << "no zh_CN.gb18030 locale";
  // The literal is split because abc are hex digits and would otherwise be read as part of the
  // \xC4 escape.
  EXPECT_EQ(mb, "\xD6\xD0\xCE\xC4"
                "abc");
  EXPECT_EQ(DictionaryUtility::mbstowcs_string(mb), wide);
  EXPECT_EQ(DictionaryUtility::mbstowcs_string(""), L"");
}

// A failure discards the whole string, including the good ab before the bad byte.
TEST(DictionaryUtilityTest, FailedConversionsGiveEmptyStrings) {
  if (DictionaryUtility::wcstombs_string(L"a").empty()) GTEST_SKIP() << "no gb18030 locale";
  // A lone lead byte is no character; a lone surrogate has no encoding.
  EXPECT_EQ(DictionaryUtility::mbstowcs_string("ab\x81"), L"");
  EXPECT_EQ(DictionaryUtility::wcstombs_string(std::wstring(1, wchar_t(0xD800))), "");
}

TEST(DictionaryUtilityTest, LocaleSwitchStaysOnTheCallingThread) {
  const std::string before = setlocale(LC_CTYPE, nullptr);
  // A zero argument only asks for the thread's locale and does not change it.
  const locale_t thread_before = uselocale((locale_t)0);
  DictionaryUtility::wcstombs_string(L"\u4e2d");
  DictionaryUtility::mbstowcs_string("abc");
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
  EXPECT_EQ(uselocale((locale_t)0), thread_before);
  std::thread other([] { DictionaryUtility::wcstombs_string(L"x"); });
  other.join();
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
}

TEST(DictionaryUtilityTest, MappingName) {
  // The expected text is the epoch in UTC, so the zone is set before ctime_r formats it.
  setenv("TZ", "UTC", 1);
  tzset();
  const long t = 0;
  EXPECT_EQ(Common_Dict::create_memory_mapping_name("C:\\dic\\dict.bin", &t),
            "C:/dic/dict.binThu Jan  1 00:00:00 1970\n");
  EXPECT_EQ(Common_Dict::create_memory_mapping_name(nullptr, nullptr),
            "(EMPTY NAME)(EMPTY BUILD TIME)");
  // The year of this time is too large for ctime_r, so the name stays alone.
  const long huge = 0x7FFFFFFFFFFFFFFFL;
  EXPECT_EQ(Common_Dict::create_memory_mapping_name("/d", &huge), "/d");
}

}  // namespace

/*
 * Checks the keyword table and the date formatting against a clock and a time zone that the tests
 * control. At() sets the fake time, Lookup() runs one keyword through the dictionary, and tables
 * compare the full list of texts. The fixture installs the clock and zone before each test and
 * restores them afterwards, as both are process-wide. At() has to come before Lookup(), because
 * the dictionary reads the clock during the lookup.
 */
#include "ime/kernel/time_mirage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The clock is a plain function pointer and cannot carry state, so the fake time lives in a
// global.
time_t g_now = 0;
time_t FixedClock() { return g_now; }

// Runs with the local time zone fixed to UTC+9 and the clock set by At().
class TimeMirageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Records whether TZ existed at all, so that TearDown can remove it again instead of leaving
    // it set to an empty value.
    had_tz_ = tz != nullptr;
    // Copied before setenv below, which may invalidate the pointer that getenv returned.
    if (had_tz_) old_tz_ = tz;
    // POSIX writes the offset as what is added to local time to get UTC, so a zone nine hours
    // ahead is -9.
    setenv("TZ", "JST-9", 1);
    // localtime_r need not look at TZ again by itself; tzset makes the new zone take effect.
    tzset();
    TimeMirageMaker::SetClock(FixedClock);
  }
  void TearDown() override {
    TimeMirageMaker::SetClock(nullptr);
    if (had_tz_) setenv("TZ", old_tz_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }

  // Takes a local date with the usual month numbers. mktime reads it in the current zone, so this
  // works as intended only after SetUp. The default of 14:05 gives a one-digit minute, which tells
  // the padded form 14:05 from 14時5分.
  static void At(int year, int month, int day, int hour = 14, int minute = 5) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 30;
    t.tm_isdst = 0;
    g_now = mktime(&t);
  }

  static Texts Lookup(const std::string& reading) {
    Texts readings, texts;
    TimeMirageDict::GetInstance()->GetTimeMirageCandidates(reading, &readings, &texts);
    // Both vectors must receive the same texts, so each lookup checks this and returns just one of
    // them.
    EXPECT_EQ(readings, texts) << reading;
    return texts;
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

// One keyword and its complete list of texts in order; an extra or missing text fails the
// comparison.
struct KeywordCase {
  const char* reading;
  Texts texts;
};

// Thursday 16 May 2013, 14:05.
TEST_F(TimeMirageTest, EveryKeywordOnAThursday) {
  // Thursday is weekday 4. すいよう (3) is therefore (3 + 7 - 4) % 7 = 6 days ahead, 22 May, while
  // もくよう gives 0 and stays on the 16th. The era year is 2013 - 1988 = 25.
  const KeywordCase cases[] = {
      {"いま", {"14:05", "14時5分", "午後2時5分"}},
      {"さきおととい", {"2013/05/13", "2013-05-13", "2013年5月13日", "平成25年5月13日", "月曜日"}},
      {"おととい", {"2013/05/14", "2013-05-14", "2013年5月14日", "平成25年5月14日", "火曜日"}},
      {"きのう", {"2013/05/15", "2013-05-15", "2013年5月15日", "平成25年5月15日", "水曜日"}},
      {"さくじつ", {"2013/05/15", "2013-05-15", "2013年5月15日", "平成25年5月15日", "水曜日"}},
      {"きょう", {"2013/05/16", "2013-05-16", "2013年5月16日", "平成25年5月16日", "木曜日"}},
      {"あす", {"2013/05/17", "2013-05-17", "2013年5月17日", "平成25年5月17日", "金曜日"}},
      {"あした", {"2013/05/17", "2013-05-17", "2013年5月17日", "平成25年5月17日", "金曜日"}},
      {"あさって", {"2013/05/18", "2013-05-18", "2013年5月18日", "平成25年5月18日", "土曜日"}},
      {"しあさって", {"2013/05/19", "2013-05-19", "2013年5月19日", "平成25年5月19日", "日曜日"}},
      // Weekday keywords: the next such day, today when it is today; no weekday text.
      {"げつよう", {"2013/05/20", "2013-05-20", "2013年5月20日", "平成25年5月20日"}},
      {"げつようび", {"2013/05/20", "2013-05-20", "2013年5月20日", "平成25年5月20日"}},
      {"かようび", {"2013/05/21", "2013-05-21", "2013年5月21日", "平成25年5月21日"}},
      {"すいよう", {"2013/05/22", "2013-05-22", "2013年5月22日", "平成25年5月22日"}},
      {"もくよう", {"2013/05/16", "2013-05-16", "2013年5月16日", "平成25年5月16日"}},
      {"もくようび", {"2013/05/16", "2013-05-16", "2013年5月16日", "平成25年5月16日"}},
      {"きんようび", {"2013/05/17", "2013-05-17", "2013年5月17日", "平成25年5月17日"}},
      {"どよう", {"2013/05/18", "2013-05-18", "2013年5月18日", "平成25年5月18日"}},
      {"にちようび", {"2013/05/19", "2013-05-19", "2013年5月19日", "平成25年5月19日"}},
      {"せんげつ", {"4", "4月"}},
      {"こんげつ", {"5", "5月"}},
      {"らいげつ", {"6", "6月"}},
      {"さらいげつ", {"7", "7月"}},
      {"さきおととし", {"2010", "2010年", "平成22年"}},
      {"おととし", {"2011", "2011年", "平成23年"}},
      {"きょねん", {"2012", "2012年", "平成24年"}},
      {"ことし", {"2013", "2013年", "平成25年"}},
      {"らいねん", {"2014", "2014年", "平成26年"}},
      {"さらいねん", {"2015", "2015年", "平成27年"}},
  };
  At(2013, 5, 16);
  for (const KeywordCase& c : cases) EXPECT_EQ(Lookup(c.reading), c.texts) << c.reading;
}

// A keyword case that brings its own clock time, for results that depend on the hour, the month or
// the era.
struct ClockCase {
  int year, month, day, hour, minute;
  const char* reading;
  Texts texts;
};

TEST_F(TimeMirageTest, WrapsAndHours) {
  // Covers both ends of each half of the day and the month wrap: January minus 1 is 0 and becomes
  // 12, November plus 2 is 13 and becomes 1, December plus 2 is 14 and becomes 2.
  const ClockCase cases[] = {
      {2013, 5, 16, 0, 5, "いま", {"00:05", "0時5分", "午前0時5分"}},
      {2013, 5, 16, 11, 59, "いま", {"11:59", "11時59分", "午前11時59分"}},
      {2013, 5, 16, 12, 30, "いま", {"12:30", "12時30分", "午後0時30分"}},
      {2013, 5, 16, 23, 0, "いま", {"23:00", "23時0分", "午後11時0分"}},
      {2014, 1, 10, 9, 0, "せんげつ", {"12", "12月"}},
      {2013, 12, 20, 9, 0, "らいげつ", {"1", "1月"}},
      {2013, 12, 20, 9, 0, "さらいげつ", {"2", "2月"}},
      {2013, 11, 20, 9, 0, "さらいげつ", {"1", "1月"}},
      // Day offsets cross the month and the year.
      {2013, 1, 1, 9, 0, "きのう",
       {"2012/12/31", "2012-12-31", "2012年12月31日", "平成24年12月31日", "月曜日"}},
      {2013, 12, 31, 23, 59, "あした",
       {"2014/01/01", "2014-01-01", "2014年1月1日", "平成26年1月1日", "水曜日"}},
      // The next Monday after Thursday 30 May lies in June.
      {2013, 5, 30, 9, 0, "げつようび", {"2013/06/03", "2013-06-03", "2013年6月3日", "平成25年6月3日"}},
      // Sunday is weekday 7; on a Sunday it is today.
      {2013, 5, 19, 9, 0, "にちよう", {"2013/05/19", "2013-05-19", "2013年5月19日", "平成25年5月19日"}},
      // Just after midnight local time (still the day before in UTC).
      {2013, 5, 16, 0, 5, "きょう",
       {"2013/05/16", "2013-05-16", "2013年5月16日", "平成25年5月16日", "木曜日"}},
  };
  for (const ClockCase& c : cases) {
    // Sets the clock anew for each row; otherwise the row would be answered with the time of the
    // row before.
    At(c.year, c.month, c.day, c.hour, c.minute);
    EXPECT_EQ(Lookup(c.reading), c.texts) << c.reading << " at " << c.year << "-" << c.month << "-"
                                         << c.day << " " << c.hour << ":" << c.minute;
  }
}

TEST_F(TimeMirageTest, EraInForceOnTheDate) {
  // The era follows the shifted date, not today's. きょねん asked in March 2020 means March 2019,
  // still 平成31年, but asked in June 2020 it means June 2019, already 令和1年. The day keywords cross
  // the same border in both directions.
  const ClockCase cases[] = {
      {2019, 4, 30, 12, 0, "きょう",
       {"2019/04/30", "2019-04-30", "2019年4月30日", "平成31年4月30日", "火曜日"}},
      {2019, 5, 1, 12, 0, "きょう",
       {"2019/05/01", "2019-05-01", "2019年5月1日", "令和1年5月1日", "水曜日"}},
      {2019, 5, 1, 12, 0, "きのう",
       {"2019/04/30", "2019-04-30", "2019年4月30日", "平成31年4月30日", "火曜日"}},
      {2019, 4, 30, 12, 0, "あした",
       {"2019/05/01", "2019-05-01", "2019年5月1日", "令和1年5月1日", "水曜日"}},
      {2019, 4, 30, 12, 0, "ことし", {"2019", "2019年", "平成31年"}},
      {2019, 5, 1, 12, 0, "ことし", {"2019", "2019年", "令和1年"}},
      {2020, 3, 1, 12, 0, "ことし", {"2020", "2020年", "令和2年"}},
      {2020, 3, 1, 12, 0, "きょねん", {"2019", "2019年", "平成31年"}},
      {2020, 6, 1, 12, 0, "きょねん", {"2019", "2019年", "令和1年"}},
      {2024, 8, 9, 12, 0, "らいねん", {"2025", "2025年", "令和7年"}},
  };
  for (const ClockCase& c : cases) {
    At(c.year, c.month, c.day, c.hour, c.minute);
    EXPECT_EQ(Lookup(c.reading), c.texts) << c.reading << " at " << c.year << "-" << c.month << "-"
                                         << c.day;
  }
}

// The whole reading has to equal a key: longer and shorter strings, the katakana form and a
// trailing space all find nothing.
TEST_F(TimeMirageTest, OnlyWholeKeywordsMatch) {
  At(2013, 5, 16);
  for (const char* reading : {"いまから", "きのうの", "", "イマ", "いま ", "ま", "げつ", "ようび"}) {
    EXPECT_TRUE(Lookup(reading).empty()) << reading;
  }
}

TEST_F(TimeMirageTest, MakersAppendAndNullVectorsAreIgnored) {
  At(2013, 5, 16);
  // The "x" entries show that makers append behind what is there and clear nothing.
  Texts readings = {"x"}, texts = {"x"};
  TimeMirageDict* dict = TimeMirageDict::GetInstance();
  EXPECT_EQ(dict, TimeMirageDict::GetInstance());
  dict->GetTimeMirageCandidates("こんげつ", &readings, &texts);
  dict->GetTimeMirageCandidates("いま", &readings, &texts);
  EXPECT_EQ(texts, (Texts{"x", "5", "5月", "14:05", "14時5分", "午後2時5分"}));
  EXPECT_EQ(readings, texts);
  // With either vector null the call returns before the maker runs, so the other vector gains
  // nothing. The size stays at 6: the "x", two month texts and three time texts.
  dict->GetTimeMirageCandidates("いま", nullptr, &texts);
  dict->GetTimeMirageCandidates("いま", &readings, nullptr);
  EXPECT_EQ(texts.size(), 6u);
  EXPECT_EQ(readings.size(), 6u);
}

TEST_F(TimeMirageTest, FormattersOfOneMaker) {
  At(2013, 5, 16);
  TimeMirageMaker maker(0, 0, 0, 0);
  // The same strings are passed to one formatter after another, since each call replaces their
  // contents.
  std::string a, b;
  maker.GetNumberDateBackslash(a, b);
  EXPECT_EQ(a, "2013/05/16");
  EXPECT_EQ(b, a);
  maker.GetWeekDay(a, b);
  EXPECT_EQ(a, "木曜日");
  EXPECT_EQ(b, a);
  // Offsets combine: a year and a month back, three days on, then the next Sunday.
  TimeMirageMaker shifted(-1, -1, 3, 7);
  shifted.GetFormalDate(a, b);
  // Three days after Thursday the 16th is Sunday the 19th, so the weekday step adds 0 days. The
  // month then goes from 5 to 4 and the year from 2013 to 2012.
  EXPECT_EQ(a, "2012年4月19日");
  shifted.GetWeekDay(a, b);
  EXPECT_EQ(a, "日曜日");
}

// The year is printed in a field four wide and filled with a space, so 999 starts with a blank in
// both the slash and the 年月日 form.
TEST_F(TimeMirageTest, YearsBeforeOneThousandArePadded) {
  At(999, 5, 16);
  EXPECT_EQ(Lookup("きょう").at(0), " 999/05/16");
  EXPECT_EQ(Lookup("きょう").at(2), " 999年5月16日");
}

}  // namespace

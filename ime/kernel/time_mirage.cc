/*
 * Maps a keyword such as きのう to a list of date or time texts. The table, built once, pairs each
 * keyword with a maker function and an offset; a lookup calls that function, which creates one
 * TimeMirageMaker and runs a fixed list of its formatters in order. The maker reads the clock when
 * it is constructed and stores the shifted date, so the formatters only print stored fields. The
 * clock is a process-wide function pointer that tests can replace, and it has to be set before the
 * lookup.
 */
#include "ime/kernel/time_mirage.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

const char* const kAmPm[2] = {"午前", "午後"};
// Indexed by tm_wday, which is why Sunday comes first.
const char* const kWeekday[7] = {"日曜日", "月曜日", "火曜日", "水曜日",
                                 "木曜日", "金曜日", "土曜日"};

const char* const TimeHira[] = {"いま"};
// Each keyword array is paired by index with a number array further down. A keyword added here
// needs its number at the same index there.
const char* const DateHira[] = {"げつよう", "げつようび", "かよう",   "かようび", "すいよう",
                                "すいようび", "もくよう", "もくようび", "きんよう", "きんようび",
                                "どよう",   "どようび", "にちよう", "にちようび"};
const char* const DateAndWeekdayHira[] = {"さきおととい", "おととい", "さくじつ", "きのう",
                                          "きょう",       "あす",     "あした",   "あさって",
                                          "しあさって"};
const char* const MonthHira[] = {"せんげつ", "こんげつ", "らいげつ", "さらいげつ"};
const char* const YearHira[] = {"さきおととし", "おととし", "きょねん",
                                "ことし",       "らいねん", "さらいねん"};

// Monday is 1 and Sunday 7, since 0 already means that no weekday is wanted.
const int32_t kDateWeekdays[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
const int32_t kDateAndWeekdayDays[] = {-3, -2, -1, -1, 0, 1, 1, 2, 3};
const int32_t kMonthMonths[] = {-1, 0, 1, 2};
const int32_t kYearYears[] = {-3, -2, -1, 0, 1, 2};

constexpr time_t kSecondsPerDay = 24 * 3600;

TimeMirageDict* g_instance = nullptr;
TimeMirageMaker::Clock g_clock = nullptr;

time_t Now() { return g_clock != nullptr ? g_clock() : time(nullptr); }

// Lets the compiler check the arguments against the format: parameter 3 is the format and the
// values start at 4.
void Set(std::string& a, std::string& b, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Formats once into a fixed buffer and copies the text to both strings. Output longer than 127
// bytes would be cut, and an error or empty result gives empty strings, which Make skips.
void Set(std::string& a, std::string& b, const char* format, ...) {
  char buf[128];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  a = n > 0 ? std::string(buf) : std::string();
  b = a;
}

using Formatter = void (TimeMirageMaker::*)(std::string&, std::string&) const;

// All formatters share one maker and so one reading of the clock; the texts of a lookup cannot
// disagree when a minute or day passes in between. The order of the list is the order of the
// candidates.
void Make(std::vector<std::string>* readings, std::vector<std::string>* texts, TimeOffset offset,
          std::initializer_list<Formatter> formatters) {
  TimeMirageMaker maker(offset.years, offset.months, offset.days, offset.weekday);
  for (Formatter f : formatters) {
    std::string a, b;
    (maker.*f)(a, b);
    // Skipping both pushes together keeps readings and texts the same length, entry for entry.
    if (a.empty()) continue;
    readings->push_back(a);
    texts->push_back(b);
  }
}

}  // namespace

void GetTimeCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                       TimeOffset offset) {
  Make(readings, texts, offset,
       {&TimeMirageMaker::GetNumberTime, &TimeMirageMaker::Get24FormalTime,
        &TimeMirageMaker::Get12FormalTime});
}

// Serves the weekday keywords and gives no weekday text; GetDateAndWeekdayCandidates adds it for
// the words that count days.
void GetDateCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                       TimeOffset offset) {
  Make(readings, texts, offset,
       {&TimeMirageMaker::GetNumberDateBackslash, &TimeMirageMaker::GetNumberDateDash,
        &TimeMirageMaker::GetFormalDate, &TimeMirageMaker::GetJapanDate});
}

void GetDateAndWeekdayCandidates(std::vector<std::string>* readings,
                                 std::vector<std::string>* texts, TimeOffset offset) {
  Make(readings, texts, offset,
       {&TimeMirageMaker::GetNumberDateBackslash, &TimeMirageMaker::GetNumberDateDash,
        &TimeMirageMaker::GetFormalDate, &TimeMirageMaker::GetJapanDate,
        &TimeMirageMaker::GetWeekDay});
}

void GetMonthCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                        TimeOffset offset) {
  Make(readings, texts, offset, {&TimeMirageMaker::GetNumberMonth, &TimeMirageMaker::GetFormalMonth});
}

void GetYearCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                       TimeOffset offset) {
  Make(readings, texts, offset,
       {&TimeMirageMaker::GetNumberYear, &TimeMirageMaker::GetFormalYear,
        &TimeMirageMaker::GetJapanYear});
}

TimeMirageDict::TimeMirageDict() {
  for (const char* k : TimeHira) table_.emplace(k, TimeInfo{GetTimeCandidates, {0, 0, 0, 0}});
  // The bound comes from the keyword array, so the number array must have at least as many
  // entries. The braces hold years, months, days and weekday in that order.
  for (size_t i = 0; i < sizeof(DateHira) / sizeof(DateHira[0]); ++i) {
    table_.emplace(DateHira[i], TimeInfo{GetDateCandidates, {0, 0, 0, kDateWeekdays[i]}});
  }
  for (size_t i = 0; i < sizeof(DateAndWeekdayHira) / sizeof(DateAndWeekdayHira[0]); ++i) {
    table_.emplace(DateAndWeekdayHira[i],
                   TimeInfo{GetDateAndWeekdayCandidates, {0, 0, kDateAndWeekdayDays[i], 0}});
  }
  for (size_t i = 0; i < sizeof(MonthHira) / sizeof(MonthHira[0]); ++i) {
    table_.emplace(MonthHira[i], TimeInfo{GetMonthCandidates, {0, kMonthMonths[i], 0, 0}});
  }
  for (size_t i = 0; i < sizeof(YearHira) / sizeof(YearHira[0]); ++i) {
    table_.emplace(YearHira[i], TimeInfo{GetYearCandidates, {kYearYears[i], 0, 0, 0}});
  }
}

TimeMirageDict* TimeMirageDict::GetInstance() {
  if (g_instance == nullptr) g_instance = new TimeMirageDict();
  return g_instance;
}

void TimeMirageDict::GetTimeMirageCandidates(std::string reading,
                                             std::vector<std::string>* readings,
                                             std::vector<std::string>* texts) {
  if (readings == nullptr || texts == nullptr) return;
  auto it = table_.find(reading);
  if (it == table_.end()) return;
  // The table stores offsets, not dates, and the clock is read during this call, so the answers
  // stay current in a process that runs past midnight.
  it->second.maker(readings, texts, it->second.offset);
}

// Affects makers constructed afterwards; an existing one keeps the time it has read.
void TimeMirageMaker::SetClock(Clock clock) { g_clock = clock; }

// The order of the shifts matters: days first, then the weekday counted from that new date, and
// years and months last, on the calendar fields.
TimeMirageMaker::TimeMirageMaker(int years, int months, int days, int weekday) {
  time_t t = Now();
  if (days != 0) t += static_cast<time_t>(days) * kSecondsPerDay;
  struct tm local = {};
  localtime_r(&t, &local);
  if (weekday != 0) {
    // Days to the next wanted weekday, 0 when it is that day already. On a Thursday (4), Monday
    // gives (1 + 7 - 4) % 7 = 4 and Sunday, 7 % 7 = 0, gives 3. Adding 7 keeps the difference from
    // going negative.
    t += static_cast<time_t>(((weekday % 7) + 7 - local.tm_wday) % 7) * kSecondsPerDay;
    localtime_r(&t, &local);
  }
  // tm_year counts from 1900 and tm_mon from 0.
  year_ = local.tm_year + 1900 + years;
  month_ = local.tm_mon + 1 + months;
  // A single wrap is enough for offsets of up to 12 months either way; the table uses -1 to 2.
  // December plus 2 is 14, which becomes February of the next year.
  if (month_ < 1) {
    month_ += 12;
    --year_;
  } else if (month_ > 12) {
    month_ -= 12;
    ++year_;
  }
  day_ = local.tm_mday;
  hour_ = local.tm_hour;
  minute_ = local.tm_min;
  second_ = local.tm_sec;
  weekday_ = local.tm_wday;
}

// Works on the shifted year and month. The change fell on the first of a month, so the day is not
// needed. April 2019 gives 2019 - 1988 = 31 and May 2019 gives 2019 - 2018 = 1. The name points to
// a string literal, so the caller has nothing to free.
void TimeMirageMaker::Era(const char** name, int* year) const {
  // The era changed on 2019-05-01.
  bool reiwa = year_ > 2019 || (year_ == 2019 && month_ >= 5);
  *name = reiwa ? "令和" : "平成";
  *year = reiwa ? year_ - 2018 : year_ - 1988;
}

void TimeMirageMaker::GetNumberDateBackslash(std::string& a, std::string& b) const {
  // %4d pads a short year with spaces, while %02d pads month and day with zeros.
  Set(a, b, "%4d/%02d/%02d", year_, month_, day_);
}

void TimeMirageMaker::GetNumberDateDash(std::string& a, std::string& b) const {
  Set(a, b, "%4d-%02d-%02d", year_, month_, day_);
}

void TimeMirageMaker::GetFormalDate(std::string& a, std::string& b) const {
  Set(a, b, "%4d年%d月%d日", year_, month_, day_);
}

void TimeMirageMaker::GetJapanDate(std::string& a, std::string& b) const {
  const char* era;
  int year;
  Era(&era, &year);
  Set(a, b, "%s%d年%d月%d日", era, year, month_, day_);
}

void TimeMirageMaker::GetWeekDay(std::string& a, std::string& b) const {
  // A value outside the array gives an empty text, which Make then leaves out.
  a = weekday_ >= 0 && weekday_ < 7 ? kWeekday[weekday_] : "";
  b = a;
}

void TimeMirageMaker::GetNumberTime(std::string& a, std::string& b) const {
  Set(a, b, "%02d:%02d", hour_, minute_);
}

void TimeMirageMaker::Get24FormalTime(std::string& a, std::string& b) const {
  Set(a, b, "%d時%d分", hour_, minute_);
}

void TimeMirageMaker::Get12FormalTime(std::string& a, std::string& b) const {
  // Hours run from 0 to 11 in each half: 14 prints as 午後2時, noon as 午後0時 and midnight as 午前0時.
  Set(a, b, "%s%d時%d分", kAmPm[hour_ / 12 != 0], hour_ < 12 ? hour_ : hour_ - 12, minute_);
}

void TimeMirageMaker::GetNumberMonth(std::string& a, std::string& b) const {
  Set(a, b, "%d", month_);
}

void TimeMirageMaker::GetFormalMonth(std::string& a, std::string& b) const {
  Set(a, b, "%d月", month_);
}

void TimeMirageMaker::GetNumberYear(std::string& a, std::string& b) const {
  Set(a, b, "%d", year_);
}

void TimeMirageMaker::GetFormalYear(std::string& a, std::string& b) const {
  Set(a, b, "%d年", year_);
}

void TimeMirageMaker::GetJapanYear(std::string& a, std::string& b) const {
  const char* era;
  int year;
  // The month decides the era in 2019, so the same year can print as 平成31年 or 令和1年.
  Era(&era, &year);
  Set(a, b, "%s%d年", era, year);
}

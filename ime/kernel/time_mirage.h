// Candidates for words of a moment in time (いま, きのう, らいげつ, もくようび):
// the keyword table and the maker that reads the clock and formats it.
#ifndef IME_KERNEL_TIME_MIRAGE_H_
#define IME_KERNEL_TIME_MIRAGE_H_

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// What to add to the current date: years, months, days, and a weekday
// (0 none; 1 Monday .. 6 Saturday, 7 Sunday) whose next occurrence is wanted.
struct TimeOffset {
  int32_t years;
  int32_t months;
  int32_t days;
  int32_t weekday;
};

using TimeCandidateMaker = void (*)(std::vector<std::string>* readings,
                                    std::vector<std::string>* texts, TimeOffset offset);

struct TimeInfo {
  TimeCandidateMaker maker;
  TimeOffset offset;
};

// Makers: append each non-empty formatted text to both vectors.
void GetTimeCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                       TimeOffset offset);
void GetDateCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                       TimeOffset offset);
void GetDateAndWeekdayCandidates(std::vector<std::string>* readings,
                                 std::vector<std::string>* texts, TimeOffset offset);
void GetMonthCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                        TimeOffset offset);
void GetYearCandidates(std::vector<std::string>* readings, std::vector<std::string>* texts,
                       TimeOffset offset);

// Process-wide keyword table, built on the first GetInstance and never freed.
class TimeMirageDict {
 public:
  static TimeMirageDict* GetInstance();

  // Calls the maker of `reading` when it is a whole keyword; otherwise, or
  // with a null vector, does nothing. Nothing is cleared.
  void GetTimeMirageCandidates(std::string reading, std::vector<std::string>* readings,
                               std::vector<std::string>* texts);

 private:
  TimeMirageDict();
  std::map<std::string, TimeInfo> table_;
};

// The local date and time at the clock plus an offset.
class TimeMirageMaker {
 public:
  TimeMirageMaker(int years, int months, int days, int weekday);

  // Each sets both strings to the same text.
  void GetNumberDateBackslash(std::string& a, std::string& b) const;  // 2013/05/16
  void GetNumberDateDash(std::string& a, std::string& b) const;       // 2013-05-16
  void GetFormalDate(std::string& a, std::string& b) const;           // 2013年5月16日
  void GetJapanDate(std::string& a, std::string& b) const;            // 平成25年5月16日
  void GetWeekDay(std::string& a, std::string& b) const;              // 木曜日
  void GetNumberTime(std::string& a, std::string& b) const;           // 14:05
  void Get24FormalTime(std::string& a, std::string& b) const;         // 14時5分
  void Get12FormalTime(std::string& a, std::string& b) const;         // 午後2時5分
  void GetNumberMonth(std::string& a, std::string& b) const;          // 5
  void GetFormalMonth(std::string& a, std::string& b) const;          // 5月
  void GetNumberYear(std::string& a, std::string& b) const;           // 2013
  void GetFormalYear(std::string& a, std::string& b) const;           // 2013年
  void GetJapanYear(std::string& a, std::string& b) const;            // 平成25年

  // The clock that makers read; null restores the C library clock.
  using Clock = time_t (*)();
  static void SetClock(Clock clock);

 private:
  // Era name and era year of the date.
  void Era(const char** name, int* year) const;

  int32_t year_;
  int32_t month_;  // 1-12
  int32_t day_;
  int32_t hour_;
  int32_t minute_;
  int32_t second_;
  int32_t weekday_;  // 0 Sunday .. 6 Saturday
};

#endif  // IME_KERNEL_TIME_MIRAGE_H_

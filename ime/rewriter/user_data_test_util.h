// Fixtures of the rewriter tests that read the user's data: a temporary
// user directory with the process-wide custom and learned dictionaries.
#ifndef IME_REWRITER_USER_DATA_TEST_UTIL_H_
#define IME_REWRITER_USER_DATA_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/candidate_info.h"
#include "ime/base/word.h"
#include "ime/dict/custom_dict.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/user_dict_test_util.h"

namespace rewriter_test {

// Custom and learned dictionaries of a fresh directory, freed at the end.
class UserData {
 public:
  UserData() {
    CustomDictionary::FreeInstance();
    LearnDict::FreeInstance();
    CustomDictionary::GetInstance(dir_.path().c_str());
    CustomDictionary::GetEnglishCustomDictInstance(dir_.path().c_str());
    LearnDict::GetInstance(dir_.path());
    LearnDict::GetEnglishLearnDictInstance(dir_.path());
  }
  ~UserData() {
    Word::ResetMemory();
    CustomDictionary::FreeInstance();
    LearnDict::FreeInstance();
  }
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;

  const std::string& dir() const { return dir_.path(); }

  static void AddCustom(const std::string& reading, const std::string& word,
                        unsigned termProperty, uint64_t timeStamp, bool japanese = true) {
    CustomTerm t;
    t.reading = reading;
    t.word = word;
    t.termProperty = termProperty;
    t.timeStamp = timeStamp;
    CustomDictionary* dict = japanese ? CustomDictionary::GetInstance()
                                      : CustomDictionary::GetEnglishCustomDictInstance();
    ASSERT_EQ(1, dict->AddToMap(t)) << word;
  }

  // Learns reading/value at the time stamp, after prev (reading, value)
  // when given.
  static void Learn(const std::string& reading, const std::string& value, uint64_t timeStamp,
                    unsigned property = 1, const std::string& prevReading = "",
                    const std::string& prevValue = "", bool japanese = true) {
    candidate_info c(reading, value, 0, timeStamp, property, 0, 0, "", nullptr, nullptr, nullptr,
                     nullptr);
    int connections = 0;
    LearnDict* dict =
        japanese ? LearnDict::GetInstance() : LearnDict::GetEnglishLearnDictInstance();
    dict->UserCandLearn(c, prevReading, prevValue, "", false, false, connections);
  }

 private:
  user_dict_test::ScratchDir dir_;
};

}  // namespace rewriter_test

#endif  // IME_REWRITER_USER_DATA_TEST_UTIL_H_

// Learned entries and custom-dictionary terms.
#ifndef IME_BASE_CANDIDATE_INFO_H_
#define IME_BASE_CANDIDATE_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

struct candidate_info {
  candidate_info() = default;
  // The end lists are copied only when both are given, and the
  // connected-word lists only when both are given.
  candidate_info(const std::string& reading, const std::string& value,
                 unsigned count, unsigned long long timeStamp,
                 unsigned property, unsigned short rid, unsigned short lid,
                 const std::string& extra, std::vector<int>* readingEnds,
                 std::vector<int>* valueEnds,
                 std::vector<std::string>* nextReadings,
                 std::vector<std::string>* nextValues);
  // rid, lid 0 and no extra text.
  candidate_info(const std::string& reading, const std::string& value,
                 unsigned count, unsigned long long timeStamp,
                 unsigned property, std::vector<int>* readingEnds,
                 std::vector<int>* valueEnds,
                 std::vector<std::string>* nextReadings,
                 std::vector<std::string>* nextValues);

  // Empties the texts and lists and zeroes the numbers; deleted is kept.
  void Clear();

  std::string reading;
  std::string value;
  uint32_t count = 0;
  uint64_t timeStamp = 0;
  uint32_t property = 0;
  uint16_t rid = 0;
  uint16_t lid = 0;
  uint8_t deleted = 0;
  std::string extra;
  std::vector<int32_t> readingEnds;
  std::vector<int32_t> valueEnds;
  std::vector<std::string> nextReadings;
  std::vector<std::string> nextValues;
};

// Newer first.
struct candidate_info_timestamp_greater {
  bool operator()(const candidate_info& a, const candidate_info& b) const {
    return a.timeStamp > b.timeStamp;
  }
};

// Older first.
struct candidate_info_timestamp_less {
  bool operator()(const candidate_info& a, const candidate_info& b) const {
    return a.timeStamp < b.timeStamp;
  }
};

// Higher count first.
struct candidate_info_freq_greater {
  bool operator()(const candidate_info& a, const candidate_info& b) const {
    return a.count > b.count;
  }
};

// Matches an entry whose value equals the given text.
struct candidate_info_value_equal {
  explicit candidate_info_value_equal(const std::string& value)
      : value_(value) {}
  bool operator()(const candidate_info& info) const {
    return info.value == value_;
  }

 private:
  std::string value_;
};

struct CustomTerm {
  std::string reading;
  std::string word;
  uint32_t termProperty = 0;
  uint16_t cost = 0;
  uint64_t timeStamp = 0;

  // By reading, then by word, both byte-wise.
  bool operator<(const CustomTerm& other) const;
};

#endif  // IME_BASE_CANDIDATE_INFO_H_

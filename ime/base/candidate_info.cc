/*
 * Builds learned entries, empties them for reuse and orders custom-dictionary terms. The shorter
 * constructor delegates to the longer one, so the rule for taking the paired lists is kept in one
 * place.
 */
#include "ime/base/candidate_info.h"

candidate_info::candidate_info(
    const std::string& reading, const std::string& value, unsigned count,
    unsigned long long timeStamp, unsigned property, unsigned short rid,
    unsigned short lid, const std::string& extra,
    std::vector<int>* readingEnds, std::vector<int>* valueEnds,
    std::vector<std::string>* nextReadings,
    std::vector<std::string>* nextValues)
    : reading(reading),
      value(value),
      count(count),
      timeStamp(timeStamp),
      property(property),
      rid(rid),
      lid(lid),
      deleted(0),
      extra(extra) {
  if (readingEnds != nullptr && valueEnds != nullptr) {
    // The parameters hide the members of the same name, hence this->. The vectors are copied, so
    // the caller's lists may change or go away afterwards.
    this->readingEnds = *readingEnds;
    this->valueEnds = *valueEnds;
  }
  if (nextReadings != nullptr && nextValues != nullptr) {
    this->nextReadings = *nextReadings;
    this->nextValues = *nextValues;
  }
}

candidate_info::candidate_info(
    const std::string& reading, const std::string& value, unsigned count,
    unsigned long long timeStamp, unsigned property,
    std::vector<int>* readingEnds, std::vector<int>* valueEnds,
    std::vector<std::string>* nextReadings,
    std::vector<std::string>* nextValues)
    : candidate_info(reading, value, count, timeStamp, property, 0, 0,
                     std::string(), readingEnds, valueEnds, nextReadings,
                     nextValues) {}

// The member initializers do not run again here, so a field added to the struct needs its own
// line.
void candidate_info::Clear() {
  reading.clear();
  value.clear();
  extra.clear();
  readingEnds.clear();
  valueEnds.clear();
  nextReadings.clear();
  nextValues.clear();
  count = 0;
  timeStamp = 0;
  property = 0;
  rid = 0;
  lid = 0;
}

bool CustomTerm::operator<(const CustomTerm& other) const {
  // std::string compares bytes as unsigned char, shorter first on a prefix.
  int c = reading.compare(other.reading);
  // The word decides only between equal readings: ("a", "z") sorts before ("b", "a"). Terms that
  // differ only in cost, property or time are equivalent in this order.
  if (c != 0) {
    return c < 0;
  }
  return word.compare(other.word) < 0;
}

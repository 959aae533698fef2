// Part-of-speech id sets used by graph building.
#ifndef IME_CONVERTER_POS_MATCHER_H_
#define IME_CONVERTER_POS_MATCHER_H_

class POSMatcher {
 public:
  // A word with this rid should not end a sentence.
  static bool IsUnSuitableSuffix(unsigned short rid);
  // A word with this rid expects a continuation.
  static bool IsExtensible(unsigned short rid);
};

#endif  // IME_CONVERTER_POS_MATCHER_H_

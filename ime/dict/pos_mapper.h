// The legacy part-of-speech ids of sub-dictionary files, mapped to the
// engine's ids.
#ifndef IME_DICT_POS_MAPPER_H_
#define IME_DICT_POS_MAPPER_H_

class POSMapper {
 public:
  // The engine id of a legacy id; 464 for every id without a pair.
  static unsigned short GetIdFromLegacy(unsigned short legacyId);
  static const unsigned short kDefaultId = 464;
};

#endif  // IME_DICT_POS_MAPPER_H_

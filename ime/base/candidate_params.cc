/*
 * Fills a candidate from its parts and picks single fields out of a packed property word.
 */
#include "ime/base/candidate_params.h"

CandidateWord::CandidateWord(const std::string& reading,
                             const std::string& word, unsigned property,
                             unsigned termProperty,
                             const std::string& description,
                             const std::string& hiragana, unsigned short rid,
                             unsigned short lid)
    : reading(reading),
      hiragana(hiragana),
      word(word),
      cost(0),
      property(property),
      termProperty(termProperty),
      description(description),
      rid(rid),
      lid(lid) {}

// For 0x250003 the type is 3, the source 0x50000 and the sub-source 0x200000, so compare with
// unshifted constants. No mask includes the sign bit, so -1 cannot be a field's value.
int GetDetailProp(int value, int kind) {
  switch (kind) {
    case kDetailPropType:
      return value & 0xff;
    case kDetailPropSource:
      return value & 0xf0000;
    case kDetailPropSubSource:
      return value & 0x300000;
    case kDetailPropCorrection:
      return value & 0x400000;
    case kDetailPropSync:
      return value & 0x800000;
    default:
      return -1;
  }
}

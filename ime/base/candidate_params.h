// The records of one request in the candidate pipeline: the preprocessed
// input, the candidate lists and one candidate.
#ifndef IME_BASE_CANDIDATE_PARAMS_H_
#define IME_BASE_CANDIDATE_PARAMS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ime/base/converter_params.h"

struct CandidateWord {
  CandidateWord() = default;
  // Note the order: word second, hiragana sixth.
  CandidateWord(const std::string& reading, const std::string& word,
                unsigned property, unsigned termProperty,
                const std::string& description, const std::string& hiragana,
                unsigned short rid, unsigned short lid);

  // Candidates are the same when their words are equal.
  bool operator==(const CandidateWord& other) const {
    return word == other.word;
  }
  bool operator!=(const CandidateWord& other) const {
    return !(*this == other);
  }

  std::string reading;
  std::string hiragana;
  std::string word;
  uint32_t cost = 0;
  uint32_t property = 0;
  uint32_t termProperty = 0;
  std::string description;
  std::vector<SubDictWord> subDictWords;
  uint16_t rid = 0;
  uint16_t lid = 0;
};

// Kinds of GetDetailProp.
enum DetailPropKind {
  kDetailPropType = 0,         // bits 0-7
  kDetailPropSource = 1,       // bits 16-19
  kDetailPropSubSource = 2,    // bits 20-21
  kDetailPropCorrection = 3,   // bit 22
  kDetailPropSync = 5,         // bit 23
};

// The field of a property word selected by kind, in place (not shifted);
// -1 for an unknown kind.
int GetDetailProp(int value, int kind);

struct CandidateParams {
  uint32_t segmentCount = 0;
  std::vector<int16_t> typedEnds;
  std::vector<int16_t> kanaEnds;
  std::vector<int16_t> convertedEnds;
  std::vector<CandidateWord> mainList;
  std::vector<CandidateWord> singleKanjiList;
  std::vector<CandidateWord> personPlaceList;
  uint32_t singleKanjiMerged = 0;
  uint32_t personPlaceMerged = 0;
};

// Request kinds of InputParams::mode.
enum InputMode {
  kInputModeImmediate = 0,  // immediate and next-word prediction
  kInputModeConvert = 1,
  kInputModeSegment = 2,
  kInputModeChangeSegment = 3,
  kInputModeEnglish = 4,
};

struct InputParams {
  std::string input;
  std::string romaji;
  std::string kana;
  std::string romajiCopy;
  std::string conversionReading;
  std::string lookupReading;
  std::string precedingText;
  uint16_t contextId = 0;
  std::vector<int16_t> typedPerKana;
  uint32_t mode = 0;
};

#endif  // IME_BASE_CANDIDATE_PARAMS_H_

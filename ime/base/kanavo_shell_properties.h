// The engine-wide settings record. Written only by SetKanavoShellProperties
// (start-up stores the defaults) and, for inputMode, by the query entry
// points; read everywhere else.
#ifndef IME_BASE_KANAVO_SHELL_PROPERTIES_H_
#define IME_BASE_KANAVO_SHELL_PROPERTIES_H_

#include <cstdint>

#include "ime/base/export.h"

struct KanavoShellProperties {
  uint8_t keyCorrection;            // look the input up through the key corrector too
  uint8_t immediateDictCandidates;  // dictionary rewriters of the immediate request
  uint8_t switch3;                  // stored, unused
  uint8_t immediateConversion;      // converter results in the immediate request
  uint8_t firstSegmentCandidates;   // FirstBunsetsuRewriter
  uint8_t englishCandidates;        // English words in the lists
  uint8_t switch7;                  // always 1
  uint8_t mailAddressCandidates;    // always 1
  uint8_t switch9;                  // always 1: corrected-keystroke prefix stage
  uint8_t kaomojiCandidates;        // KaomojiRewriter
  uint8_t enhancedMode;             // key-correction tables, englishcost.dat, ...
  uint32_t learnLevel;              // 0-2; Learn learns at 2
  uint32_t punctuationStyle;        // 0-3
  uint32_t symbolStyle;             // 0-3
  uint32_t spareSetting;            // 0-1, stored, unused
  uint32_t inputMode;               // 0 romaji, 1 kana; set by each query
};

extern "C" {

KESTU_EXPORT extern KanavoShellProperties g_kanavo_shell_properties;

// Validates and stores a full set of settings; returns 0, or -1 (nothing
// stored) when a number is out of range. Fields 7-9 always become 1;
// inputMode is left alone.
KESTU_EXPORT int SetKanavoShellProperties(uint8_t s1, uint8_t s2, uint8_t s3, uint8_t s4,
                                          uint8_t s5, uint8_t s6, uint8_t s7,
                                          uint32_t learnLevel, uint32_t punctuationStyle,
                                          uint32_t symbolStyle, uint32_t spareSetting,
                                          uint8_t s8);
}

#endif  // IME_BASE_KANAVO_SHELL_PROPERTIES_H_

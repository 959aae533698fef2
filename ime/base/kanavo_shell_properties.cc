/*
 * Checks a full set of settings and copies it into the one global record that the engine reads.
 */
#include "ime/base/kanavo_shell_properties.h"

KanavoShellProperties g_kanavo_shell_properties = {};

extern "C" int SetKanavoShellProperties(uint8_t s1, uint8_t s2, uint8_t s3, uint8_t s4,
                                        uint8_t s5, uint8_t s6, uint8_t s7,
                                        uint32_t learnLevel, uint32_t punctuationStyle,
                                        uint32_t symbolStyle, uint32_t spareSetting,
                                        uint8_t s8) {
  // The checks come before the first store, so a rejected call changes nothing. The numbers are
  // unsigned, so a -1 arrives as 4294967295 and fails as well.
  if (learnLevel > 2 || punctuationStyle > 3 || symbolStyle > 3 || spareSetting > 1) return -1;
  KanavoShellProperties& p = g_kanavo_shell_properties;
  p.keyCorrection = s1;
  p.immediateDictCandidates = s2;
  p.switch3 = s3;
  p.immediateConversion = s4;
  p.firstSegmentCandidates = s5;
  p.englishCandidates = s6;
  // s7 goes to kaomojiCandidates below, not here.
  p.switch7 = 1;
  p.mailAddressCandidates = 1;
  p.switch9 = 1;
  p.kaomojiCandidates = s7;
  p.enhancedMode = s8;
  p.learnLevel = learnLevel;
  p.punctuationStyle = punctuationStyle;
  p.symbolStyle = symbolStyle;
  p.spareSetting = spareSetting;
  return 0;
}

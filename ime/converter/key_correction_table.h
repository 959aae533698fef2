// Constant kana tables of the twelve-key pad, read by the key corrector.
// Cells without a value are empty strings; every table ends with a row
// whose first cell is empty.
#ifndef IME_CONVERTER_KEY_CORRECTION_TABLE_H_
#define IME_CONVERTER_KEY_CORRECTION_TABLE_H_

#include <string>

// Row r: the characters of the r-th key in the order of repeated presses.
constexpr int kKanaToggleRows = 12;
constexpr int kKanaToggleColumns = 10;
extern const std::string kana_toggle_table[kKanaToggleRows][kKanaToggleColumns];

// Base kana, small form, voiced form, semi-voiced form.
constexpr int kKanaVoicedRows = 30;
constexpr int kKanaVoicedColumns = 4;
extern const std::string kana_voiced_table[kKanaVoicedRows][kKanaVoicedColumns];

// A reading and the reading it is confused with.
constexpr int kKanaFuzzyRows = 26;
constexpr int kKanaFuzzyColumns = 2;
extern const std::string kana_fuzzy_table[kKanaFuzzyRows][kKanaFuzzyColumns];

#endif  // IME_CONVERTER_KEY_CORRECTION_TABLE_H_

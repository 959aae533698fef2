// The system-dictionary candidate producers behind Converter::SystemCand,
// SystemCandExact and SystemCandPrefix. Each fills caller-owned parallel
// lists (index i of every list describes one candidate); a null required
// list ends the call at once, null optional lists are skipped.
#ifndef IME_CONVERTER_SYSTEM_CAND_H_
#define IME_CONVERTER_SYSTEM_CAND_H_

#include <string>
#include <vector>

#include "ime/base/converter_params.h"

// Conversions of reading taken as one segment, the segment's own
// conversion first. Required: reading, surfaces, termProperties,
// descriptions.
void InnerSystemCand(const char* reading, std::vector<std::string>* surfaces,
                     std::vector<unsigned>* termProperties, std::vector<std::string>* descriptions,
                     std::vector<SubDictWord>* subDictWords, std::vector<unsigned short>* rids,
                     std::vector<unsigned short>* lids);

// Main-dictionary words of exactly reading by cost, then (with key
// correction) those of its corrected form. Required: reading and the first
// four lists.
void InnerSystemCandExact(const char* reading, std::vector<std::string>* surfaces,
                          std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                          std::vector<std::string>* descriptions,
                          std::vector<unsigned short>* rids, std::vector<unsigned short>* lids);

// Predictions that start with reading, scored after history, with the
// key-corrected, fuzzy and corrected-keystroke variants; at most limit.
// Required: reading, history and the lists from romajiReadings to
// descriptions. keystrokes may be null. oneGramScored receives whether the
// scores are one-gram (true) or by context. May empty *history.
void InnerSystemCandPrefix(const char* reading, const char* keystrokes,
                           HistoryInfoString* history, std::vector<std::string>* romajiReadings,
                           std::vector<std::string>* surfaces,
                           std::vector<unsigned>* termProperties, std::vector<unsigned>* costs,
                           std::vector<std::string>* descriptions,
                           std::vector<SubDictWord>* subDictWords, bool& oneGramScored,
                           unsigned limit, std::vector<unsigned short>* rids,
                           std::vector<unsigned short>* lids);

// Term-property bit of a candidate found through corrected keystrokes.
const unsigned kKeyCorrectedProperty = 1u << 22;

#endif  // IME_CONVERTER_SYSTEM_CAND_H_

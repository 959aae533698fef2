// The exact-reading candidate producers behind Converter::StrategyCand and
// Converter::ExtSystemCand. Both fill caller-owned parallel lists (index i
// of every list describes one word). Required: reading, surfaces,
// termProperties, descriptions and recordClasses (a null one ends the call
// before anything is cleared); detailFilter, subDictWords, rids and lids are
// optional. subDictWords is only appended to.
#ifndef IME_CONVERTER_STRATEGY_CAND_H_
#define IME_CONVERTER_STRATEGY_CAND_H_

#include <string>
#include <vector>

#include "ime/base/converter_params.h"

// Lookup limit of both producers.
const unsigned kStrategyCandLimit = 512;

// The strategy entries of the main system dictionary for reading; with key
// correction and no filter, then the words of the corrected reading in the
// whole dictionary set.
void InnerStrategyCand(const char* reading, std::vector<std::string>* surfaces,
                       std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                       std::vector<std::string>* descriptions,
                       std::vector<SubDictWord>* subDictWords,
                       std::vector<unsigned char>* recordClasses,
                       std::vector<unsigned short>* rids, std::vector<unsigned short>* lids);

// The same over the whole dictionary set (main system dictionary and
// sub-dictionaries) from the first lookup on.
void InnerExtSystemCand(const char* reading, std::vector<std::string>* surfaces,
                        std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                        std::vector<std::string>* descriptions,
                        std::vector<SubDictWord>* subDictWords,
                        std::vector<unsigned char>* recordClasses,
                        std::vector<unsigned short>* rids, std::vector<unsigned short>* lids);

#endif  // IME_CONVERTER_STRATEGY_CAND_H_

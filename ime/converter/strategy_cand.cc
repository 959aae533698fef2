/*
 * Fills the caller's parallel candidate lists with dictionary words whose reading equals a given
 * one. Both public paths run through Produce and differ only in the lookup function they hand it:
 * one asks the system dictionary for strategy entries, the other asks the dictionary set. Produce
 * checks and clears the lists, looks up, filters and appends, then may repeat the last steps for a
 * corrected reading. The correction switch and the input mode come from g_kanavo_shell_properties
 * on each call, so they must be set beforehand.
 */
#include "ime/converter/strategy_cand.h"

#include <algorithm>

#include "ime/base/factory.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/converter.h"
#include "ime/converter/key_corrector.h"
#include "ime/converter/word_lists.h"
#include "ime/dict/dictionary_interface.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/system_dictionary.h"

namespace {

// A null filter accepts every word, while a filter that is given but empty accepts none.
bool Passes(const Word& w, const std::vector<unsigned>* filter) {
  if (filter == nullptr) return true;
  // The filter is matched against the detail class drawn from termProperty, not against
  // termProperty itself.
  const unsigned detail = DictionaryUtility::TermDictDetailProp(w.termProperty);
  return std::find(filter->begin(), filter->end(), detail) != filter->end();
}

// Lists the words that pass the filter, in lookup order.
void List(const std::vector<Word*>& words, const std::vector<unsigned>* filter,
          const WordLists& out) {
  // out is const, but it only points to the caller's lists, so Append can still grow them.
  for (const Word* w : words) {
    if (w != nullptr && Passes(*w, filter)) out.Append(*w);
  }
}

void LookupStrategyEntries(const std::string& key, std::vector<Word*>& words) {
  // Without an instance words stays empty, and Produce goes on to the corrected reading as it does
  // after a lookup with no match.
  if (SystemDictionary* system = SystemDictionary::GetInstance()) {
    system->LookupStrategyExact(key, words, kStrategyCandLimit);
  }
}

void LookupDictionarySet(const std::string& key, std::vector<Word*>& words) {
  if (DictionaryInterface* dict = DictionaryFactory::GetDictionary()) {
    dict->LookupExact(key, words, kStrategyCandLimit);
  }
}

// The shared body; firstLookup fills the words of the reading itself.
void Produce(void (*firstLookup)(const std::string&, std::vector<Word*>&), const char* reading,
             std::vector<std::string>* surfaces, std::vector<unsigned>* termProperties,
             std::vector<unsigned>* detailFilter, std::vector<std::string>* descriptions,
             std::vector<SubDictWord>* subDictWords, std::vector<unsigned char>* recordClasses,
             std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  // This has to precede the clearing, so that a refused call leaves the caller's lists as they
  // were.
  if (!AllGiven(reading, surfaces, termProperties, descriptions, recordClasses)) return;
  ClearGiven(surfaces, termProperties, descriptions, recordClasses, rids, lids);
  // The members are set by position. The two null slots are the lists for readings and costs,
  // which these producers don't deliver.
  const WordLists out{nullptr,      surfaces,      termProperties, nullptr, descriptions,
                      subDictWords, recordClasses, rids,           lids};

  // Built only after the null check, since a std::string must not be made from a null pointer.
  const std::string key(reading);
  std::vector<Word*> words;
  firstLookup(key, words);
  List(words, detailFilter, out);

  // The test is on the pointer, so even an empty filter ends the call here.
  if (detailFilter != nullptr || !g_kanavo_shell_properties.keyCorrection) return;
  // Any input mode other than KANA is treated as ROMAN.
  const KeyCorrector::InputMode mode = g_kanavo_shell_properties.inputMode == KeyCorrector::KANA
                                           ? KeyCorrector::KANA
                                           : KeyCorrector::ROMAN;
  KeyCorrector corrector(key, mode);
  if (!corrector.IsAvailable()) return;
  std::vector<Word*> corrected;
  // The corrected reading goes to the dictionary set even when firstLookup asked for strategy
  // entries only. Nothing removes duplicates, so a surface already listed for the typed reading
  // can appear again.
  LookupDictionarySet(corrector.corrected_key(), corrected);
  // detailFilter is null by now, so this drops nothing but null entries.
  List(corrected, detailFilter, out);
}

}  // namespace

void InnerStrategyCand(const char* reading, std::vector<std::string>* surfaces,
                       std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                       std::vector<std::string>* descriptions,
                       std::vector<SubDictWord>* subDictWords,
                       std::vector<unsigned char>* recordClasses,
                       std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  Produce(&LookupStrategyEntries, reading, surfaces, termProperties, detailFilter, descriptions,
          subDictWords, recordClasses, rids, lids);
}

void InnerExtSystemCand(const char* reading, std::vector<std::string>* surfaces,
                        std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                        std::vector<std::string>* descriptions,
                        std::vector<SubDictWord>* subDictWords,
                        std::vector<unsigned char>* recordClasses,
                        std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  Produce(&LookupDictionarySet, reading, surfaces, termProperties, detailFilter, descriptions,
          subDictWords, recordClasses, rids, lids);
}

void Converter::StrategyCand(const char* reading, std::vector<std::string>* surfaces,
                             std::vector<unsigned>* termProperties,
                             std::vector<unsigned>* detailFilter,
                             std::vector<std::string>* descriptions,
                             std::vector<SubDictWord>* subDictWords,
                             std::vector<unsigned char>* recordClasses,
                             std::vector<unsigned short>* rids,
                             std::vector<unsigned short>* lids) {
  InnerStrategyCand(reading, surfaces, termProperties, detailFilter, descriptions, subDictWords,
                    recordClasses, rids, lids);
}

void Converter::ExtSystemCand(const char* reading, std::vector<std::string>* surfaces,
                              std::vector<unsigned>* termProperties,
                              std::vector<unsigned>* detailFilter,
                              std::vector<std::string>* descriptions,
                              std::vector<SubDictWord>* subDictWords,
                              std::vector<unsigned char>* recordClasses,
                              std::vector<unsigned short>* rids,
                              std::vector<unsigned short>* lids) {
  InnerExtSystemCand(reading, surfaces, termProperties, detailFilter, descriptions, subDictWords,
                     recordClasses, rids, lids);
}

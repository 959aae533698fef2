#include "ime/converter/strategy_cand.h"

#include <algorithm>

#include "ime/base/factory.h"
#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/word.h"
#include "ime/converter/converter.h"
#include "ime/converter/key_corrector.h"
#include "ime/dict/dictionary_interface.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/dict/system_dictionary.h"

namespace {

struct Outputs {
  std::vector<std::string>* surfaces;
  std::vector<unsigned>* termProperties;
  std::vector<unsigned>* detailFilter;
  std::vector<std::string>* descriptions;
  std::vector<SubDictWord>* subDictWords;
  std::vector<unsigned char>* recordClasses;
  std::vector<unsigned short>* rids;
  std::vector<unsigned short>* lids;
};

bool Passes(const Word& w, const std::vector<unsigned>* filter) {
  if (filter == nullptr) return true;
  const unsigned detail = DictionaryUtility::TermDictDetailProp(w.termProperty);
  return std::find(filter->begin(), filter->end(), detail) != filter->end();
}

// Lists the words that pass the filter, in lookup order.
void List(const std::vector<Word*>& words, const Outputs& out) {
  for (const Word* w : words) {
    if (w == nullptr || !Passes(*w, out.detailFilter)) continue;
    out.surfaces->push_back(w->surface);
    out.termProperties->push_back(w->termProperty);
    out.descriptions->push_back(w->description);
    if (out.subDictWords != nullptr) {
      SubDictWord sub;
      if (w->subDictId != -1) {
        sub.surface = w->surface;
        sub.subDictId = w->subDictId;
        sub.value = 0;
      }
      out.subDictWords->push_back(sub);
    }
    out.recordClasses->push_back(w->recordClass);
    if (out.rids != nullptr) out.rids->push_back(w->rid);
    if (out.lids != nullptr) out.lids->push_back(w->lid);
  }
}

// The shared body; firstLookup fills the words of the reading itself.
template <typename Lookup>
void Produce(const char* reading, const Outputs& out, Lookup firstLookup) {
  if (reading == nullptr || out.surfaces == nullptr || out.termProperties == nullptr ||
      out.descriptions == nullptr || out.recordClasses == nullptr) {
    return;
  }
  out.surfaces->clear();
  out.termProperties->clear();
  out.descriptions->clear();
  out.recordClasses->clear();
  if (out.rids != nullptr) out.rids->clear();
  if (out.lids != nullptr) out.lids->clear();

  const std::string key(reading);
  std::vector<Word*> words;
  firstLookup(key, words);
  List(words, out);

  if (out.detailFilter != nullptr || !g_kanavo_shell_properties.keyCorrection) return;
  const KeyCorrector::InputMode mode = g_kanavo_shell_properties.inputMode == KeyCorrector::KANA
                                           ? KeyCorrector::KANA
                                           : KeyCorrector::ROMAN;
  KeyCorrector corrector(key, mode);
  if (!corrector.IsAvailable()) return;
  DictionaryInterface* dict = DictionaryFactory::GetDictionary();
  if (dict == nullptr) return;
  std::vector<Word*> corrected;
  dict->LookupExact(corrector.corrected_key(), corrected, kStrategyCandLimit);
  List(corrected, out);
}

}  // namespace

void InnerStrategyCand(const char* reading, std::vector<std::string>* surfaces,
                       std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                       std::vector<std::string>* descriptions,
                       std::vector<SubDictWord>* subDictWords,
                       std::vector<unsigned char>* recordClasses,
                       std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  const Outputs out{surfaces, termProperties, detailFilter, descriptions,
                    subDictWords, recordClasses, rids, lids};
  Produce(reading, out, [](const std::string& key, std::vector<Word*>& words) {
    if (SystemDictionary* system = SystemDictionary::GetInstance()) {
      system->LookupStrategyExact(key, words, kStrategyCandLimit);
    }
  });
}

void InnerExtSystemCand(const char* reading, std::vector<std::string>* surfaces,
                        std::vector<unsigned>* termProperties, std::vector<unsigned>* detailFilter,
                        std::vector<std::string>* descriptions,
                        std::vector<SubDictWord>* subDictWords,
                        std::vector<unsigned char>* recordClasses,
                        std::vector<unsigned short>* rids, std::vector<unsigned short>* lids) {
  const Outputs out{surfaces, termProperties, detailFilter, descriptions,
                    subDictWords, recordClasses, rids, lids};
  Produce(reading, out, [](const std::string& key, std::vector<Word*>& words) {
    if (DictionaryInterface* dict = DictionaryFactory::GetDictionary()) {
      dict->LookupExact(key, words, kStrategyCandLimit);
    }
  });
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

// What the converter looks words up in: the main system dictionary, then
// the sub-dictionaries. The default of DictionaryFactory::GetDictionary().
#ifndef IME_DICT_COMPOSITE_DICTIONARY_H_
#define IME_DICT_COMPOSITE_DICTIONARY_H_

#include "ime/dict/dictionary_interface.h"

class CompositeDictionary : public DictionaryInterface {
 public:
  // The number of keys that predictive lookups visit, whatever maxKeys is.
  static const unsigned kPredictiveMaxKeys = 200;

  void Load(const char* path) override;
  void LookupPredictive(const std::string& key, std::vector<Word*>& out, unsigned limit,
                        unsigned maxKeys) const override;
  // The caller's limit applies to each dictionary.
  void LookupExact(const std::string& key, std::vector<Word*>& out,
                   unsigned limit) const override;
  void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                    unsigned limit) const override;
  void LookupReverse(const std::string& text, std::vector<Word*>& out,
                     unsigned limit) const override;
  void PrefetchData() const override;
};

#endif  // IME_DICT_COMPOSITE_DICTIONARY_H_

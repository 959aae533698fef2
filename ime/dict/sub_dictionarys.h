// The set of sub-dictionaries: at most one per file id, in slots 1-127,
// asked in ascending id order. Files of both kinds load into it.
#ifndef IME_DICT_SUB_DICTIONARYS_H_
#define IME_DICT_SUB_DICTIONARYS_H_

#include <string>
#include <vector>

#include "ime/dict/dictionary_interface.h"

class SubDictionarys : public DictionaryInterface {
 public:
  static const int kSlotCount = 128;
  // Predictive lookups ask each sub-dictionary for this many keys.
  static const unsigned kPredictiveMaxKeys = 200;

  SubDictionarys();
  ~SubDictionarys() override;

  // Creates the set on the first call and loads paths; later calls return
  // it unchanged.
  static SubDictionarys* GetInstance(const std::vector<std::string>& paths);
  // The set, or null.
  static SubDictionarys* GetInstance();
  static void FreeInstance();

  // Empties the set, then loads each path as a trie-kind file or else as a
  // double-array file; a path that neither accepts is skipped, and a later
  // file with the same id replaces an earlier one. A file whose id names no
  // slot (0, or above 127) is skipped after a "[subdict] " line.
  void Load(const std::vector<std::string>& paths);
  void Clear();

  // The sub-dictionary of slot id, or null.
  const DictionaryInterface* Get(int id) const;
  // The number of loaded sub-dictionaries.
  int size() const;

  void Load(const char* path) override;
  // Each lookup asks the loaded sub-dictionaries in id order with the same
  // key, out and limit, and stops once out holds limit words or more
  // (counting the words that were there before the call).
  void LookupPredictive(const std::string& key, std::vector<Word*>& out, unsigned limit,
                        unsigned maxKeys) const override;
  void LookupExact(const std::string& key, std::vector<Word*>& out,
                   unsigned limit) const override;
  void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                    unsigned limit) const override;
  void LookupReverse(const std::string& text, std::vector<Word*>& out,
                     unsigned limit) const override;
  void PrefetchData() const override;

 private:
  SubDictionarys(const SubDictionarys&) = delete;
  SubDictionarys& operator=(const SubDictionarys&) = delete;

  // Rebuilds loaded_ from the slots.
  void IndexSlots();

  DictionaryInterface* slots_[kSlotCount];
  // The loaded sub-dictionaries in ascending id order: the lookups ask
  // these.
  std::vector<const DictionaryInterface*> loaded_;

  static SubDictionarys* instance_;
};

#endif  // IME_DICT_SUB_DICTIONARYS_H_

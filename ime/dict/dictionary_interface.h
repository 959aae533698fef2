// The lookup contract of every word dictionary. Lookups append pooled words
// to the caller's vector (it is not cleared); limit bounds the words a
// dictionary appends per matched key. The words die at the next pool reset.
// A dictionary that is not loaded appends nothing.
#ifndef IME_DICT_DICTIONARY_INTERFACE_H_
#define IME_DICT_DICTIONARY_INTERFACE_H_

#include <string>
#include <vector>

class Word;

class DictionaryInterface {
 public:
  virtual void Load(const char* path) = 0;
  // Words whose reading starts with key.
  virtual void LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                unsigned limit, unsigned maxKeys) const = 0;
  // Words whose reading is key.
  virtual void LookupExact(const std::string& key, std::vector<Word*>& out,
                           unsigned limit) const = 0;
  // Words whose reading is a prefix of key.
  virtual void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                            unsigned limit) const = 0;
  // Words found from their surface, for reconversion.
  virtual void LookupReverse(const std::string& text, std::vector<Word*>& out,
                             unsigned limit) const = 0;
  // Reads the dictionary's mapping through once.
  virtual void PrefetchData() const = 0;
  virtual ~DictionaryInterface() {}
};

// Default: CompositeDictionary (composite_dictionary.cc).
class DictionaryFactory {
 public:
  static DictionaryInterface* GetDictionary();
  static void SetDictionary(DictionaryInterface* dictionary);
};

#endif  // IME_DICT_DICTIONARY_INTERFACE_H_

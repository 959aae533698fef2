// The words the candidate producers offer by rule, over "/strategy.bin" in
// the system-dictionary directory. Its words have lid and rid 0 and term
// property cost << 12 whatever their part data.
#ifndef IME_DICT_STRATEGY_DICTIONARY_H_
#define IME_DICT_STRATEGY_DICTIONARY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ime/dict/dict_file.h"

class Word;

class StrategyDictionary {
 public:
  // The magic of the dictionary file family.
  static const uint32_t kVersion1_0_0 = 0xBE3F925Cu;

  StrategyDictionary();
  virtual ~StrategyDictionary();

  // Creates the instance and loads dir + "/strategy.bin" on the first call.
  static StrategyDictionary* GetInstance(const char* dir);
  static StrategyDictionary* GetInstance();
  static void FreeInstance();

  // Readings that start with key (at most maxKeys); records with the
  // predictive flag.
  virtual void LookupPredictive(const std::string& key, std::vector<Word*>& out,
                                unsigned limit, unsigned maxKeys) const;
  virtual void LookupExact(const std::string& key, std::vector<Word*>& out,
                           unsigned limit) const;
  // Readings that are prefixes of key, at most 256.
  virtual void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                            unsigned limit) const;
  virtual void PrefetchData() const;

  // Skipped when loaded; messages as the system dictionary's.
  void Load(const char* path);
  bool loaded() const { return file_.loaded(); }

  static StrategyDictionary* g_strategydict_instance;

 private:
  void GetValue(uint32_t readingId, const std::string& reading, std::vector<Word*>& out,
                unsigned limit, int mode) const;

  DictFile file_;
};

#endif  // IME_DICT_STRATEGY_DICTIONARY_H_

// Completions of a typed prefix (records of class 1-3) and the candidate
// words of next-word prediction (records of class 0, kept as permanent
// words that survive pool resets), over "/predict.bin".
#ifndef IME_DICT_PREDICT_DICTIONARY_H_
#define IME_DICT_PREDICT_DICTIONARY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/dict/dict_file.h"
#include "ime/dict/dictionary_interface.h"

class PredictDictionary : public DictionaryInterface {
 public:
  // Readings a predictive lookup visits, and the per-key limit when the
  // permanent words are gathered.
  static const unsigned kMaxReadings = 20000;
  static const unsigned kPermanentLimit = 2000;

  PredictDictionary();
  ~PredictDictionary() override;

  // Creates the instance and loads dir + "/predict.bin" on the first call;
  // every call then rebuilds the permanent words and resets the word pools.
  static PredictDictionary* GetInstance(const char* dir);
  static PredictDictionary* GetInstance();
  static void FreeInstance();

  // Skipped when loaded; messages as the system dictionary's.
  void Load(const char* path) override;
  // The empty key: every permanent word, its search state reset (limit and
  // maxKeys unused). Otherwise up to 20000 readings that start with key,
  // their predictive records of class 1-3.
  void LookupPredictive(const std::string& key, std::vector<Word*>& out, unsigned limit,
                        unsigned maxKeys) const override;
  void LookupExact(const std::string& key, std::vector<Word*>& out,
                   unsigned limit) const override;
  // Append nothing.
  void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                    unsigned limit) const override;
  void LookupReverse(const std::string& text, std::vector<Word*>& out,
                     unsigned limit) const override;
  void PrefetchData() const override;

  // Gathers the class-0 words into the permanent words, then resets the
  // word pools.
  void RebuildPermanentWords();
  const std::vector<Word>& permanent_words() const { return permanent_; }
  bool loaded() const { return file_.loaded(); }

 private:
  void GetValue(uint32_t readingId, const std::string& reading, std::vector<Word*>& out,
                unsigned limit, int mode) const;
  // A walk over many readings is charged the record count of each: a sound
  // file stores every record once, in 3 bytes at least, so no walk of it
  // meets more than a third of the record area. False, charging nothing,
  // when the records of id would pass what *left allows (groups that
  // overlap: the walk ends).
  bool Charge(uint32_t readingId, size_t* left) const;

  DictFile file_;
  mutable std::vector<Word> permanent_;

  static PredictDictionary* instance_;
};

#endif  // IME_DICT_PREDICT_DICTIONARY_H_

// Descriptive records by word: for a key, items of a 16-bit value, readings
// and texts. One instance reads annotation.bin (candidate annotations), the
// other the translation file of the description requests.
#ifndef IME_DICT_TRANSLATION_DICTIONARY_H_
#define IME_DICT_TRANSLATION_DICTIONARY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/mmfile.h"
#include "ime/dict/marisa_trie.h"

struct DictionaryItem {
  std::string key;    // the looked-up key
  int32_t value = 0;  // the item's 16-bit value, sign-extended
  std::vector<std::string> readings;
  std::vector<std::string> texts;
};

class TranslationDictionary {
 public:
  // The translation instance, created empty on the first call.
  static TranslationDictionary* GetInstance();
  // The annotation instance, likewise.
  static TranslationDictionary* GetInstance_AnnotationDict();
  static void FreeInstance();
  static void FreeInstance_AnnotationDict();

  TranslationDictionary() = default;
  TranslationDictionary(const TranslationDictionary&) = delete;
  TranslationDictionary& operator=(const TranslationDictionary&) = delete;

  // Appends the items of key to out (not cleared); nothing when the
  // instance is not loaded or the key is not in it.
  virtual void LookupExact(const std::string& key, std::vector<DictionaryItem>& out) const;
  // Touches the mapping when loaded.
  virtual void PrefetchData() const;
  virtual ~TranslationDictionary();

  // Maps path into an instance that is not yet loaded; does nothing on a
  // loaded one. The magic is not compared. A file that cannot be opened is
  // reported ("Can't open file %s\n"); one that cannot be mapped or whose
  // tables do not fit it is reported too, and the instance stays unloaded.
  void Load(const char* path);

  // Appends the items of the record at offset in the record area, each
  // with key; stops at the first item that does not fit the area or names
  // a reading or text that does not exist.
  void GetValue(const std::string& key, int offset, std::vector<DictionaryItem>& out) const;

  bool loaded() const { return loaded_; }
  uint32_t magic() const { return magic_; }
  uint32_t build_time() const { return build_time_; }

 private:
  bool ReadTables();
  void Unload();

  bool loaded_ = false;
  std::unique_ptr<MMFile> file_;
  uint32_t magic_ = 0;
  uint32_t build_time_ = 0;
  MarisaTrie keys_;
  MarisaTrie readings_;
  MarisaTrie texts_;
  const unsigned char* offsets_ = nullptr;  // num_offsets_ u32
  uint32_t num_offsets_ = 0;
  const unsigned char* records_ = nullptr;
  size_t records_size_ = 0;
};

#endif  // IME_DICT_TRANSLATION_DICTIONARY_H_

// The main word dictionary over "/dict.bin" and the kernel dictionary over
// "/kernel_dict.bin", both in the system-dictionary directory.
#ifndef IME_DICT_SYSTEM_DICTIONARY_H_
#define IME_DICT_SYSTEM_DICTIONARY_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ime/dict/dict_file.h"
#include "ime/dict/dictionary_interface.h"

// The words of one strategy lookup, kept until ClearCache.
struct StrategyCacheItem {
  uint32_t limit;
  std::vector<Word*> words;
};

class SystemDictionary : public DictionaryInterface {
 public:
  // Which records a lookup accepts.
  enum LookupMode {
    kPartRecords = DictFile::kPartRecords,
    kNoPartRecords = DictFile::kNoPartRecords,
    kAllRecords = DictFile::kAllRecords,
    kPredictiveRecords = DictFile::kPredictiveRecords,
  };

  // proof: what the tries of its file must show. The main dictionary is
  // trusted on its seals (proving it would cost too much at start-up), with
  // or without keys; the kernel dictionary's tries must carry their keys.
  explicit SystemDictionary(MarisaTrie::Proof proof = MarisaTrie::kSealIsEnough);
  ~SystemDictionary() override;

  // Creates and loads whichever of the main (dir + "/dict.bin") and kernel
  // (dir + "/kernel_dict.bin") instances does not exist; returns the main.
  static SystemDictionary* GetInstance(const char* dir);
  static SystemDictionary* GetInstance();
  static SystemDictionary* GetKernelInstance();
  static void FreeInstance();

  // Skipped when loaded; a missing, foreign or damaged file leaves the
  // dictionary empty after a message.
  void Load(const char* path) override;
  // Readings that start with key (at most maxKeys, trie order); their
  // predictive records.
  void LookupPredictive(const std::string& key, std::vector<Word*>& out, unsigned limit,
                        unsigned maxKeys) const override;
  // All records of the reading key.
  void LookupExact(const std::string& key, std::vector<Word*>& out,
                   unsigned limit) const override;
  // Readings that are prefixes of key (at most 256, shortest first); their
  // records with part data.
  void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                    unsigned limit) const override;
  // Only after CacheReconvertDict; limit counts over the whole call.
  void LookupReverse(const std::string& text, std::vector<Word*>& out,
                     unsigned limit) const override;
  void PrefetchData() const override;

  // Records of the reading key with part data.
  virtual void LookupSystemExact(const std::string& key, std::vector<Word*>& out,
                                 unsigned limit) const;
  // Records of the reading key without part data, through the strategy
  // cache.
  virtual void LookupStrategyExact(const std::string& key, std::vector<Word*>& out,
                                   unsigned limit) const;
  // Empties the strategy cache; its words live in the word pool.
  virtual void ClearCache();

  void GetSystemExactWord(const std::string& key, std::vector<Word*>& out,
                          unsigned limit) const;
  void GetStrategyExactWord(const std::string& key, std::vector<Word*>& out,
                            unsigned limit) const;

  // True when the reading has a word with that surface.
  bool IsSystemWord(const std::string& reading, const std::string& surface) const;

  // Builds the reverse indexes for one text (scans every record once).
  void CacheReconvertDict(const std::string& text);
  void UnloadReconvertCache();

  bool loaded() const { return file_.loaded(); }
  const DictFile& file() const { return file_; }

 private:
  // A record found by the reverse indexes: its reading id and its place in
  // the record area.
  struct RecordRef {
    uint32_t readingId;
    DictFile::Cursor cursor;
  };

  // Appends the accepted records of one reading, at most limit.
  void GetValue(uint32_t readingId, const std::string& reading, std::vector<Word*>& out,
                unsigned limit, LookupMode mode) const;
  void LookupWithMode(const std::string& key, std::vector<Word*>& out, unsigned limit,
                      LookupMode mode) const;
  // Appends the word of one indexed record; false when none could be made.
  bool AppendRecord(const RecordRef& ref, std::vector<Word*>& out) const;

  DictFile file_;
  bool reconvert_ = false;
  std::multimap<uint32_t, RecordRef> reverse_by_id_;
  std::multimap<std::string, RecordRef> reverse_by_text_;
  size_t longest_text_key_ = 0;  // bytes of the longest key of reverse_by_text_
  mutable std::map<std::string, StrategyCacheItem> strategy_cache_;
  // Scratch of LookupPrefix, kept for its buffers.
  mutable std::vector<MarisaTrie::Prefix> prefixes_;
  mutable std::string prefix_;

  static SystemDictionary* instance_;
  static SystemDictionary* kernel_instance_;
};

#endif  // IME_DICT_SYSTEM_DICTIONARY_H_

// A trie-kind sub-dictionary: readings and surfaces in marisa-trie images,
// records of (surface id, attribute index, frequency) per reading. Every
// word it returns carries the file's id and its name as description.
#ifndef IME_DICT_SUB_DICTIONARY_H_
#define IME_DICT_SUB_DICTIONARY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/mmfile.h"
#include "ime/dict/dictionary_interface.h"
#include "ime/dict/sub_dictionary_format.h"
#include "ime/dict/marisa_trie.h"

class SubDictionary : public DictionaryInterface {
 public:
  enum LookupMode { kExact = 0, kPrefix = 1, kPredictive = 2 };

  ~SubDictionary() override;

  // Opens, checks and maps one file; null when it cannot be opened ("Can't
  // open file %s\n"), has another magic (no message), cannot be mapped, its
  // tables do not fit it or a trie is not proved by its keys (a "[subdict] "
  // line). Owned by the caller.
  static SubDictionary* GetSubDictionary(const char* path);

  void Load(const char* path) override;
  // Readings that start with key (at most 200, trie order); maxKeys is
  // not used.
  void LookupPredictive(const std::string& key, std::vector<Word*>& out, unsigned limit,
                        unsigned maxKeys) const override;
  void LookupExact(const std::string& key, std::vector<Word*>& out,
                   unsigned limit) const override;
  // Readings that are prefixes of key (at most 256, shortest first); entries
  // of the skipped detail classes are left out.
  void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                    unsigned limit) const override;
  void LookupReverse(const std::string& text, std::vector<Word*>& out,
                     unsigned limit) const override;
  void PrefetchData() const override;

  // Decodes the record at offset of the record area for the reading key,
  // adding at most limit words. An offset or entry outside the file adds
  // nothing.
  void GetValue(const std::string& key, int offset, std::vector<Word*>& out, unsigned limit,
                unsigned lookupMode) const;

  uint32_t magic() const { return head_.magic; }
  uint32_t build_time() const { return head_.buildTime; }
  uint8_t id() const { return head_.id; }
  const char* name() const { return head_.name.get(); }
  uint32_t entry_count() const { return entry_count_; }

 private:
  SubDictionary() = default;
  SubDictionary(const SubDictionary&) = delete;
  SubDictionary& operator=(const SubDictionary&) = delete;

  // Reads the header and tables from the mapping; false when they do not
  // fit it or a trie is not proved, with *unkeyed set when a trie region is
  // sealed but carries no keys (a file of the format before keys).
  bool Parse(bool* unkeyed);
  // Maps the trie region the cursor is at, preceded by its size.
  static bool MapTrie(subdictformat::ByteCursor* c, MarisaTrie* trie, bool* unkeyed);
  // The record of key id, as an offset into the record area.
  bool RecordOffset(uint32_t keyId, uint32_t* offset) const;

  std::unique_ptr<MMFile> file_;
  subdictformat::Head head_;
  uint32_t entry_count_ = 0;
  uint32_t attribute_count_ = 0;
  MarisaTrie keys_;
  MarisaTrie surfaces_;
  const unsigned char* attributes_ = nullptr;
  const unsigned char* key_offsets_ = nullptr;
  uint32_t key_offset_count_ = 0;
  const unsigned char* records_ = nullptr;
  size_t records_size_ = 0;
};

#endif  // IME_DICT_SUB_DICTIONARY_H_

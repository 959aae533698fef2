// A double-array sub-dictionary: GB18030 readings as keys of a double array
// (the darts library) whose values locate each reading's record of (term
// id, attribute) pairs; term texts with their frequencies in a term area.
// Keys and results are UTF-8 at the interface.
#ifndef IME_DICT_DARTS_SUB_DICTIONARY_H_
#define IME_DICT_DARTS_SUB_DICTIONARY_H_

#include <darts.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/mmfile.h"
#include "ime/dict/dictionary_interface.h"
#include "ime/dict/sub_dictionary_format.h"

class SubDictionary_Darts : public DictionaryInterface {
 public:
  ~SubDictionary_Darts() override;

  // Opens, checks and maps one file; null, without a message, when it
  // cannot be opened or has another magic; null after a "[subdict] " line
  // when it cannot be mapped or its tables or double array do not fit it.
  // Owned by the caller.
  static SubDictionary_Darts* GetSubDictionary(const char* path);

  void Load(const char* path) override;
  // Breadth-first over the double array below key: the key's own entries,
  // then completions one byte longer in ascending byte order, and so on,
  // until out holds limit words. Entries of frequency 0 are left out.
  void LookupPredictive(const std::string& key, std::vector<Word*>& out, unsigned limit,
                        unsigned maxKeys) const override;
  // Every entry of the reading key (limit is not applied).
  void LookupExact(const std::string& key, std::vector<Word*>& out,
                   unsigned limit) const override;
  // Every entry of the first limit readings that are prefixes of key,
  // shortest first, except the skipped detail classes.
  void LookupPrefix(const std::string& key, std::vector<Word*>& out,
                    unsigned limit) const override;
  void LookupReverse(const std::string& text, std::vector<Word*>& out,
                     unsigned limit) const override;
  void PrefetchData() const override;

  // A term's text (GB18030) or null; its frequency or 0.
  const char* Term(unsigned id) const;
  unsigned TermFreq(unsigned id) const;

  uint32_t magic() const { return head_.magic; }
  uint32_t build_time() const { return head_.buildTime; }
  uint8_t id() const { return head_.id; }
  // The name as stored (GB18030) and as UTF-8.
  const char* name() const { return head_.name.get(); }
  const std::string& utf8_name() const { return utf8_name_; }
  uint32_t entry_count() const { return entry_count_; }

 private:
  struct Entry {
    uint32_t termId;
    uint32_t attribute;
  };

  SubDictionary_Darts() = default;
  SubDictionary_Darts(const SubDictionary_Darts&) = delete;
  SubDictionary_Darts& operator=(const SubDictionary_Darts&) = delete;

  bool Parse();
  // True when every search over the units stays inside them and the nodes
  // reached from the root form a tree; *nodes receives their number.
  static bool UnitsAreSafe(const int32_t* units, size_t count, size_t* nodes);
  // The term record of id: its frequency, and its text or null.
  bool TermRecord(unsigned id, uint32_t* frequency, const char** text) const;
  // The entries of the record at value, clipped to the record area.
  bool Record(int value, const unsigned char** entries, uint32_t* count) const;
  static Entry EntryAt(const unsigned char* entries, uint32_t i);
  // A result word without reading and cost; false when the term has no
  // text.
  bool FillWord(const Entry& entry, Word* word, uint32_t* frequency) const;

  std::unique_ptr<MMFile> file_;
  subdictformat::Head head_;
  std::string utf8_name_;
  uint32_t entry_count_ = 0;
  uint32_t term_count_ = 0;
  const unsigned char* term_offsets_ = nullptr;
  uint32_t term_area_size_ = 0;
  const unsigned char* term_area_ = nullptr;
  uint32_t unused_before_array_ = 0;
  uint32_t array_size_ = 0;
  uint32_t image_size_ = 0;
  // The units, in place when the image is aligned, else in aligned_.
  std::vector<int32_t> aligned_;
  std::unique_ptr<Darts::DoubleArray> array_;
  size_t node_count_ = 0;  // nodes reached from the root
  uint32_t unused_after_array_ = 0;
  const unsigned char* records_ = nullptr;
  size_t records_size_ = 0;
};

#endif  // IME_DICT_DARTS_SUB_DICTIONARY_H_

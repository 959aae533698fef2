// The English words proposed for Latin input, read from english.dat (or
// englishcost.dat when the enhancedMode switch is set). For a lower-case key
// a record lists the words to show (the key as it is, upper-cased,
// capitalised, or an explicit form) with two numbers each.
#ifndef IME_DICT_ENGLISH_DICT_H_
#define IME_DICT_ENGLISH_DICT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/mmfile.h"
#include "ime/dict/file_cursor.h"
#include "ime/dict/marisa_trie.h"

class EnglishDict {
 public:
  static constexpr uint32_t kMagic = 0x8F1D0A37u;
  // Keys taken from one predictive lookup at most.
  static constexpr size_t kMaxPredictiveKeys = 1000000;

  struct EngWord {
    std::string key;   // the dictionary key (lower case)
    std::string word;  // the word to show
    uint32_t numA = 0;  // used as the candidate's cost
    uint32_t numB = 0;
  };

  // The first call creates the instance and loads dir + "/englishcost.dat"
  // when enhancedMode is set, else dir + "/english.dat"; later calls return
  // it unchanged.
  static EnglishDict* GetInstance(const std::string& dir);
  // The instance, or null.
  static EnglishDict* GetInstance();
  static void FreeInstance();

  EnglishDict() = default;
  ~EnglishDict();
  EnglishDict(const EnglishDict&) = delete;
  EnglishDict& operator=(const EnglishDict&) = delete;

  // Loads path into an instance that is not yet loaded. A missing file or
  // a wrong magic leaves it unloaded without a message; a file that cannot
  // be mapped or whose tables do not fit it is reported.
  void LoadEnglishwithCost(const char* path);

  // Clears *out; then the entries of the lower-cased key.
  void EngWordCand(const std::string& key, std::vector<EngWord>* out);
  // Clears *out; then the entries of every key that starts with the
  // lower-cased key, in trie order, or sorted by CompareEngWord when
  // enhancedMode is set.
  void EngWordCandPredictive(const std::string& key, std::vector<EngWord>* out);

  // Appends the entries of one key's record; stops at an entry that does
  // not fit the record area.
  void GetWord(unsigned keyId, std::vector<EngWord>& out);
  // The record offset of keyId, or kNoOffset when the index does not
  // cover it.
  static constexpr unsigned kNoOffset = BlockIndex::kNoOffset;
  unsigned GetOffset(unsigned keyId) const;

  void PrefetchData() const;

  bool loaded() const { return loaded_; }

 private:
  bool ReadTables();
  void Unload();

  bool loaded_ = false;
  std::unique_ptr<MMFile> file_;
  BlockIndex index_;  // A, B, block offsets, C, u8 deltas
  MarisaTrie keys_;
  const unsigned char* records_ = nullptr;
  size_t records_size_ = 0;
};

// Greater numB first; then greater numA; then word in ascending byte order.
bool CompareEngWord(const EnglishDict::EngWord& a, const EnglishDict::EngWord& b);

#endif  // IME_DICT_ENGLISH_DICT_H_

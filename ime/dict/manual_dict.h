// Hand-written placement rules for candidates, read from rules.bin: for a
// reading, the texts (in pieces that belong to consecutive segments) to put
// at a 1-based place of the candidate list, or to remove, in a given kind
// of request.
#ifndef IME_DICT_MANUAL_DICT_H_
#define IME_DICT_MANUAL_DICT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/mmfile.h"
#include "ime/dict/file_cursor.h"
#include "ime/dict/marisa_trie.h"

// The kind of request a rule applies to. A rule of MANUAL_TAG_BOTH also
// answers sentence and immediate requests.
enum ManualTag : int {
  MANUAL_TAG_DELETE = -1,    // remove the named candidate
  MANUAL_TAG_PLACE = 0,      // plain placement
  MANUAL_TAG_SENTENCE = 1,   // whole-input conversion
  MANUAL_TAG_IMMEDIATE = 2,  // immediate candidates
  MANUAL_TAG_BOTH = 3,
};

struct ManualWord {
  std::string reading;  // the reading pieces joined
  std::string value;    // the value pieces joined
  std::string extra;    // always empty
  // Per piece, the cumulative length in characters up to and including it.
  std::vector<int> readingEnds;
  std::vector<int> valueEnds;
  ManualTag tag = MANUAL_TAG_PLACE;
  uint32_t position = 0;  // 1-based place in the candidate list
};

class ManualDict {
 public:
  static constexpr uint32_t kMagic = 0x6C8A3C59u;
  static constexpr unsigned kNoOffset = BlockIndex::kNoOffset;

  // The first call creates the instance and loads dir + "/rules.bin";
  // later calls return it unchanged.
  static ManualDict* GetInstance(const std::string& dir);
  // The instance, or null.
  static ManualDict* GetInstance();
  static void FreeInstance();

  ManualDict() = default;
  ~ManualDict();
  ManualDict(const ManualDict&) = delete;
  ManualDict& operator=(const ManualDict&) = delete;

  // Loads path into an instance that is not yet loaded. A missing file or
  // a wrong magic leaves it unloaded without a message; a file that cannot
  // be mapped or whose tables do not fit it is reported.
  void Load(const char* path);

  // Clears out; then the words of key's entries that match tag.
  void ManualCand(const std::string& key, ManualTag tag, std::vector<ManualWord>& out);

  // True when equal, or when entry is MANUAL_TAG_BOTH and request is a
  // sentence or immediate request.
  static bool TagMatch(ManualTag request, ManualTag entry);

  // Appends the words of keyId's entries that match tag and parse; an
  // entry naming a string that does not exist is skipped.
  void GetWord(unsigned keyId, ManualTag tag, std::vector<ManualWord>& out);
  // The record offset of keyId, or kNoOffset.
  unsigned GetOffset(unsigned keyId) const;

  // Splits text at every "||" and appends the trimmed pieces; false at the
  // first empty piece.
  static bool ParseItem(const std::string& text, std::vector<std::string>& pieces);
  // Appends the pieces of reading and value to word with their cumulative
  // character ends; false when either is empty or does not parse, or their
  // piece counts differ (word is then unchanged).
  static bool ParseReadingAndValue(const std::string& reading, const std::string& value,
                                   ManualWord& word);

  void PrefetchData() const;

  bool loaded() const { return loaded_; }

 private:
  bool ReadTables();
  void Unload();

  bool loaded_ = false;
  std::unique_ptr<MMFile> file_;
  BlockIndex index_;  // A, B, block offsets, C, u16 deltas
  MarisaTrie keys_;
  MarisaTrie strings_;
  const unsigned char* records_ = nullptr;
  size_t records_size_ = 0;
  const unsigned char* base_ = nullptr;
};

#endif  // IME_DICT_MANUAL_DICT_H_

// The reader shared by the system, kernel, strategy and prediction
// dictionaries: one file mapped whole, holding a surface trie, a reading
// trie, an index from reading id to that reading's records, up to three
// part tables and a packed record area. Every count, offset, table index
// and surface id is checked against the file before use; a record that runs
// past the record area, or names a table entry or surface that does not
// exist, ends that reading's records.
#ifndef IME_DICT_DICT_FILE_H_
#define IME_DICT_DICT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/mmfile.h"
#include "ime/base/word.h"
#include "ime/dict/marisa_trie.h"

// While one lives, lookups in the dictionary files leave the surface of a
// word of one part to be restored when it is needed (Word::ResolveSurface):
// the converter's graph building shows only the words of its best paths.
class DeferredSurfaces {
 public:
  DeferredSurfaces();
  ~DeferredSurfaces();
  DeferredSurfaces(const DeferredSurfaces&) = delete;
  DeferredSurfaces& operator=(const DeferredSurfaces&) = delete;
  static bool active() { return depth_ > 0; }

 private:
  static int depth_;
};

class DictFile : public SurfaceSource {
 public:
  // How reading ids find their records.
  enum Layout {
    kIntervalIndex,  // dict.bin, kernel_dict.bin: base offsets every X ids plus 16-bit deltas
    kOffsetTable,    // strategy.bin, predict.bin: one 32-bit offset per id
  };

  // The records of one reading, in file order.
  struct Cursor {
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;  // end of the record area
    unsigned remaining = 0;
  };

  // Which records of a reading a lookup takes.
  enum RecordFilter {
    kPartRecords = 0,        // records with part-of-speech data
    kNoPartRecords = 1,      // records without
    kAllRecords = 2,
    kPredictiveRecords = 3,  // records with the predictive flag
  };

  // proof: what the two tries must show (MarisaTrie::map).
  DictFile(Layout layout, MarisaTrie::Proof proof) : layout_(layout), proof_(proof) {}

  // Opens, checks and maps path. Writes "Can't open file %s\n" for a file
  // that cannot be opened, "[Error] Dict version match failed!\n" for a
  // wrong magic, and a "[dict] " line for a file that cannot be mapped or
  // whose tables do not fit it; in each case the file stays unloaded.
  bool Load(const char* path);
  void Unload();
  bool loaded() const { return loaded_; }

  uint32_t magic() const { return magic_; }
  int64_t build_time() const { return build_time_; }
  const MarisaTrie& surfaces() const { return surfaces_; }
  const MarisaTrie& readings() const { return readings_; }
  // The number of reading ids the index covers.
  uint32_t num_indexed() const { return num_indexed_; }
  // Bytes of the record area.
  size_t records_size() const { return records_size_; }

  // Positions *cursor on the records of reading id; false when it has none.
  bool Records(uint32_t id, Cursor* cursor) const;
  // The flags byte of the record at the cursor and its encoded length;
  // false when the record does not fit the area (the cursor is then
  // exhausted).
  bool Peek(Cursor* cursor, uint8_t* flags, size_t* length) const;
  // Steps over the record Peek described.
  static void Skip(Cursor* cursor, size_t length);
  // Decodes the record at the cursor into *word with reading as its key:
  // surface, flags, cost, parts; lid and rid from the first and last part
  // and term property 0x1000, or for a record without parts part count 0,
  // lid and rid 0 and term property cost << 12. Steps over it. False, with
  // the cursor exhausted, for a record that is damaged.
  bool Decode(Cursor* cursor, const std::string& reading, Word* word) const;

  // True when a record with these flags passes filter.
  static bool Accepts(uint8_t flags, RecordFilter filter);
  // Appends the records of reading id that pass filter as pooled words,
  // at most limit; stops at a damaged record or when the pool is empty.
  void AppendWords(uint32_t id, const std::string& reading, RecordFilter filter, unsigned limit,
                   std::vector<Word*>* out) const;

  // The reading of id, or false.
  bool Reading(uint32_t id, std::string* reading) const { return readings_.restore(id, reading); }

  // A deferred surface: a surface-trie id, the reading itself or its
  // katakana form.
  bool RestoreSurface(uint32_t id, const std::string& reading,
                      std::string* surface) const override;

  int Prefetch() const { return file_ ? file_->Prefetch() : 0; }

 private:
  DictFile(const DictFile&) = delete;
  DictFile& operator=(const DictFile&) = delete;

  // Decode of the record that Peek just described.
  bool DecodePeeked(Cursor* cursor, uint8_t flags, size_t length, const std::string& reading,
                    Word* word) const;
  // Reads the tables from the mapping; false when they do not fit it.
  bool ReadTables();
  bool ReadPartTable(const unsigned char** p, const unsigned char* end, unsigned slots,
                     const unsigned char** table, uint32_t* count);
  uint16_t PartId(const unsigned char* table, uint32_t entry, unsigned slots,
                  unsigned slot) const;

  const Layout layout_;
  const MarisaTrie::Proof proof_;
  bool loaded_ = false;
  std::unique_ptr<MMFile> file_;
  uint32_t magic_ = 0;
  int64_t build_time_ = 0;
  MarisaTrie surfaces_;
  MarisaTrie readings_;
  // kIntervalIndex: X, C base offsets, D deltas. kOffsetTable: K offsets.
  uint32_t interval_ = 0;
  uint32_t num_bases_ = 0;
  const unsigned char* bases_ = nullptr;
  const unsigned char* deltas_ = nullptr;
  const unsigned char* offsets_ = nullptr;
  uint32_t num_indexed_ = 0;
  const unsigned char* tables_[3] = {nullptr, nullptr, nullptr};
  uint32_t table_sizes_[3] = {0, 0, 0};
  const unsigned char* records_ = nullptr;
  size_t records_size_ = 0;
};

#endif  // IME_DICT_DICT_FILE_H_

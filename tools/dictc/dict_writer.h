// dict.bin, kernel_dict.bin, strategy.bin and predict.bin: a surface trie and
// a reading trie (marisa-trie regions), an index from reading id to
// its records, up to three part tables and the packed records. The writer
// picks each record's encoding itself: the surface as the reading, as its
// katakana form or as a surface-trie id, and the parts through a part table
// when their ids have an entry there, else as an explicit list.
//
// Needs the kanavoassist schemes (KanavoAssistInitialize) to tell katakana
// surfaces.
#ifndef TOOLS_DICTC_DICT_WRITER_H_
#define TOOLS_DICTC_DICT_WRITER_H_

#include <cstdint>
#include <ctime>
#include <istream>
#include <string>
#include <vector>

#include "ime/dict/dict_format.h"

namespace dictc {

struct DictPart {
  uint16_t id;
  // Bytes of this part's piece of the reading and of the surface; not
  // stored for the last part.
  uint16_t reading_length = 0;
  uint16_t surface_length = 0;
};

struct DictEntry {
  std::string reading;
  std::string surface;
  // For a word without parts the cost field carries its class value.
  uint16_t cost = 0;
  std::vector<DictPart> parts;  // empty: no part-of-speech data
  bool predictive = false;
  uint8_t record_class = 0;     // 0-3
  bool explicit_parts = false;  // write the parts as an explicit list
};

enum class DictLayout {
  kIntervalIndex,  // dict.bin, kernel_dict.bin
  kOffsetTable,    // strategy.bin, predict.bin
};

struct DictOptions {
  DictLayout layout = DictLayout::kIntervalIndex;
  uint32_t magic = dictformat::kMagic;
  uint64_t build_time = static_cast<uint64_t>(std::time(nullptr));
  // Index interval; 0 picks the largest of 64, 32, ... 1 whose deltas fit.
  uint32_t interval = 0;
  // kSurfaceId or kSurfaceIdAlt for surfaces stored by id.
  uint8_t surface_id_kind = dictformat::kSurfaceId;
  // Carry the keys of both tries, so that the loader can prove them: every
  // kind but dict.bin requires it (dict.bin is trusted on its seals and
  // does without).
  bool trie_keys = true;
};

struct DictSource {
  uint32_t interval = 0;  // from an "@interval N" line; 0 when absent
  std::vector<DictEntry> entries;
};

// Where the parts of a written file lie, for tests that damage them.
struct DictImageLayout {
  size_t surface_trie_offset = 0, surface_trie_size = 0;
  size_t reading_trie_offset = 0, reading_trie_size = 0;
  size_t index_offset = 0;
  size_t tables_offset = 0;
  size_t records_offset = 0;
  uint32_t interval = 0;
};

// Reads the text form (see kDictHelp).
bool ParseDictText(std::istream& in, DictSource* source, std::string* error);

// Builds the file image. Records of one reading keep their order.
bool BuildDictImage(const std::vector<DictEntry>& entries, const DictOptions& options,
                    std::string* image, std::string* error, DictImageLayout* layout = nullptr);

bool WriteDictFile(const std::vector<DictEntry>& entries, const std::string& path,
                   const DictOptions& options, std::string* error);

// A trie region over keys, carrying them when keyed (ime/dict/trie_region.h);
// ids[i] is the key id of keys[i].
bool BuildTrieRegion(const std::vector<std::string>& keys, bool keyed, std::string* region,
                     std::vector<uint32_t>* ids, std::string* error);

extern const char kDictHelp[];
extern const char kKernelHelp[];
extern const char kStrategyHelp[];
extern const char kPredictHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_DICT_WRITER_H_

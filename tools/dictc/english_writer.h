// english.dat and englishcost.dat (one format): a trie of lower-case keys
// (a sealed marisa-trie image), a block index of record offsets with u8
// deltas, and per key a record of entries: a kind (the key as it is,
// upper-cased, capitalised, or an explicit word) and two numbers.
#ifndef TOOLS_DICTC_ENGLISH_WRITER_H_
#define TOOLS_DICTC_ENGLISH_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <istream>
#include <string>
#include <vector>

namespace dictc {

constexpr uint32_t kEnglishMagic = 0x8F1D0A37u;

struct EnglishEntry {
  std::string key;   // lower case
  std::string word;  // the word to show
  uint32_t num_a = 0;  // the candidate's cost
  uint32_t num_b = 0;
  // -1: the writer picks 0 (word is the key), 1 (upper-cased key),
  // 2 (capitalised key) or 3 (explicit word). 3-255 store the word.
  int kind = -1;
};

struct EnglishOptions {
  uint32_t magic = kEnglishMagic;
  uint64_t build_time = static_cast<uint64_t>(std::time(nullptr));
  // Keys per index block; 0 picks the largest of 64, 32, ... 1 that fits.
  uint32_t block_size = 0;
};

// Where the parts of a written file lie, for tests that damage them.
struct EnglishImageLayout {
  size_t trie_offset = 0;     // of the u32 size before the region
  size_t index_offset = 0;    // of A
  size_t deltas_offset = 0;   // of C
  size_t records_offset = 0;
  uint32_t block_size = 0;
  std::vector<uint32_t> key_ids;         // per entry, in the order given
  std::vector<uint32_t> record_offsets;  // per key id
};

// Reads the text form (see kEnglishHelp).
bool ParseEnglishText(std::istream& in, std::vector<EnglishEntry>* entries, std::string* error);

// Builds the file image. Entries of one key keep their order.
bool BuildEnglishImage(const std::vector<EnglishEntry>& entries, const EnglishOptions& options,
                       std::string* image, std::string* error,
                       EnglishImageLayout* layout = nullptr);

bool WriteEnglishFile(const std::vector<EnglishEntry>& entries, const std::string& path,
                      const EnglishOptions& options, std::string* error);

// The "english" sub-command.
bool RunEnglish(std::istream& in, const std::string& out, std::string* error);

extern const char kEnglishHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_ENGLISH_WRITER_H_

// rules.bin: the manual placement rules. A trie of lookup readings and a
// trie of reading and value strings (marisa-trie regions with their keys),
// a block index of record offsets with u16 deltas, and per reading a record
// of 11-byte entries: tag, position, reading string id, value string id.
#ifndef TOOLS_DICTC_MANUAL_WRITER_H_
#define TOOLS_DICTC_MANUAL_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <istream>
#include <string>
#include <vector>

namespace dictc {

constexpr uint32_t kManualMagic = 0x6C8A3C59u;

struct ManualRule {
  // The lookup reading; empty: the pieces of reading joined.
  std::string key;
  // Pieces separated by "||"; blanks around a piece are not part of it.
  std::string reading;
  std::string value;
  int tag = 0;            // -128 to 127; the engine knows -1 to 3
  uint32_t position = 0;  // 1-based place, at most 65535
};

struct ManualOptions {
  uint32_t magic = kManualMagic;
  uint64_t build_time = static_cast<uint64_t>(std::time(nullptr));
  // Keys per index block; 0 picks the largest of 64, 32, ... 1 that fits.
  uint32_t block_size = 0;
};

// Where the parts of a written file lie, for tests that damage them.
struct ManualImageLayout {
  size_t key_trie_offset = 0;     // of the u32 size before each region
  size_t string_trie_offset = 0;
  size_t index_offset = 0;        // of A
  size_t records_offset = 0;
  uint32_t block_size = 0;
  std::vector<uint32_t> key_ids;  // per rule, in the order given
};

// The pieces of a reading string, trimmed, joined (empty pieces dropped).
std::string ManualKey(const std::string& reading);

// Reads the text form (see kManualHelp).
bool ParseManualText(std::istream& in, std::vector<ManualRule>* rules, std::string* error);

// Builds the file image. Rules of one key keep their order. Rules whose
// strings the engine cannot parse are written as given.
bool BuildManualImage(const std::vector<ManualRule>& rules, const ManualOptions& options,
                      std::string* image, std::string* error,
                      ManualImageLayout* layout = nullptr);

bool WriteManualFile(const std::vector<ManualRule>& rules, const std::string& path,
                     const ManualOptions& options, std::string* error);

// The "manual" sub-command.
bool RunManual(std::istream& in, const std::string& out, std::string* error);

extern const char kManualHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_MANUAL_WRITER_H_

// annotation.bin and the translation dictionary (one format): a key trie, a
// reading trie and a text trie (marisa-trie regions with their keys), one
// record offset per key id, and per key a record of items, each a 16-bit
// value with reading ids and text ids.
#ifndef TOOLS_DICTC_ANNOTATION_WRITER_H_
#define TOOLS_DICTC_ANNOTATION_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <istream>
#include <string>
#include <vector>

namespace dictc {

// The engine accepts any magic; this is the one the compiler writes.
constexpr uint32_t kAnnotationMagic = 0x4E544B41u;

struct AnnotationItem {
  int32_t value = 0;  // -32768 to 65535, stored as 16 bits
  std::vector<std::string> readings;
  std::vector<std::string> texts;
};

struct AnnotationEntry {
  std::string key;
  std::vector<AnnotationItem> items;
};

struct AnnotationOptions {
  uint32_t magic = kAnnotationMagic;
  uint64_t build_time = static_cast<uint64_t>(std::time(nullptr));
};

// Where the parts of a written file lie, for tests that damage them.
struct AnnotationImageLayout {
  size_t key_trie_offset = 0;      // of the u32 size before each region
  size_t reading_trie_offset = 0;
  size_t text_trie_offset = 0;
  size_t offsets_offset = 0;       // of the count K
  size_t records_offset = 0;
  std::vector<uint32_t> key_ids;   // per entry, in the order given
};

// Reads the text form (see kAnnotationHelp). Lines of one key, adjacent
// or not, make one entry with the items in the order given.
bool ParseAnnotationText(std::istream& in, std::vector<AnnotationEntry>* entries,
                         std::string* error);

// Builds the file image. Entries with the same key are merged.
bool BuildAnnotationImage(const std::vector<AnnotationEntry>& entries,
                          const AnnotationOptions& options, std::string* image,
                          std::string* error, AnnotationImageLayout* layout = nullptr);

bool WriteAnnotationFile(const std::vector<AnnotationEntry>& entries, const std::string& path,
                         const AnnotationOptions& options, std::string* error);

// The "annotate" sub-command.
bool RunAnnotation(std::istream& in, const std::string& out, std::string* error);

extern const char kAnnotationHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_ANNOTATION_WRITER_H_

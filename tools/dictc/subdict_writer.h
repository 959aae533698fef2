// Sub-dictionary files of the trie kind (readings and surfaces in marisa-trie
// regions that carry their keys), and the text source that both
// sub-dictionary kinds compile from.
#ifndef TOOLS_DICTC_SUBDICT_WRITER_H_
#define TOOLS_DICTC_SUBDICT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <istream>
#include <string>
#include <vector>

namespace dictc {

struct SubDictEntry {
  std::string reading;     // UTF-8 hiragana
  std::string surface;     // UTF-8
  uint32_t legacy_pos = 0; // legacy part-of-speech id, 0-4095
  uint32_t detail = 0;     // detail class as it sits in the attribute word (0xNN000)
  uint32_t frequency = 0;
};

struct SubDictSource {
  // 1-127 from the text form; the writers take any byte, so that files
  // naming no slot can be made.
  uint32_t id = 1;
  std::string name;  // UTF-8
  uint64_t build_time = static_cast<uint64_t>(std::time(nullptr));
  // The count the header reports; the number of entries when not set.
  bool has_entry_count = false;
  uint32_t entry_count = 0;
  std::vector<SubDictEntry> entries;
};

// Where the tables of a written trie-kind file start (byte offsets).
struct SubDictLayout {
  size_t attributes = 0;
  size_t surface_trie = 0;  // the region after its size
  size_t key_trie = 0;
  size_t key_offsets = 0;
  size_t records = 0;
  uint32_t attribute_count = 0;
};

class ByteWriter;

// Reads the text form shared by both kinds (see kSubDictHelp).
bool ParseSubDictText(std::istream& in, SubDictSource* source, std::string* error);

// The head both kinds start with: magic, build time, id, name (as given,
// padding included), NUL, entry count.
void WriteSubDictHead(uint32_t magic, const SubDictSource& source, const std::string& name,
                      ByteWriter* w);

// Reads the text form from in and writes it to out with write.
using SubDictFileWriter = bool (*)(const SubDictSource& source, const std::string& path,
                                   std::string* error);
bool RunSubDictText(std::istream& in, const std::string& out, SubDictFileWriter write,
                    std::string* error);

// The file image of the trie kind. Entries of one reading form its record
// in source order; every trie image starts 8-byte aligned in the file.
bool BuildSubDictImage(const SubDictSource& source, std::string* image, std::string* error,
                       SubDictLayout* layout = nullptr);

bool WriteSubDictFile(const SubDictSource& source, const std::string& path,
                      std::string* error);

// The "subdict" sub-command.
bool RunSubDict(std::istream& in, const std::string& out, std::string* error);

extern const char kSubDictHelp[];

// The text form, in the help of both kinds.
#define DICTC_SUBDICT_SOURCE_HELP                                                   \
  "  One record a line; '#' starts a comment, blank lines are skipped:\n"          \
  "    @id N              the file's id, 1-127 (default 1)\n"                       \
  "    @name TEXT...      the dictionary's name, its description (default empty)\n" \
  "    @time N            build time, seconds since 1970 (default now)\n"           \
  "    @entries N         entry count the header reports (default: the entries)\n"  \
  "    READING SURFACE POS CLASS FREQ\n"                                           \
  "                       one word: hiragana reading, surface, legacy\n"           \
  "                       part-of-speech id (0-4095), detail class as it sits in\n" \
  "                       the attribute word (0x00000-0xFF000, low 12 bits zero;\n" \
  "                       decimal or 0x hex) and frequency (0-4294967295)\n"       \
  "  Words of one reading are kept in the order given.\n"

}  // namespace dictc

#endif  // TOOLS_DICTC_SUBDICT_WRITER_H_

// Pieces shared by the writers of annotation.bin, english.dat and
// rules.bin: their line-based sources and their block record index.
#ifndef TOOLS_DICTC_SIDE_DICT_UTIL_H_
#define TOOLS_DICTC_SIDE_DICT_UTIL_H_

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "tools/dictc/byte_writer.h"

namespace dictc {

// Lines of a source: blank lines and lines whose first non-blank byte is
// '#' are skipped; a trailing CR is dropped.
class SourceLines {
 public:
  explicit SourceLines(std::istream& in) : in_(in) {}
  bool Next(std::string* line);
  int line() const { return line_; }
  std::string Error(const std::string& what) const;

 private:
  std::istream& in_;
  int line_ = 0;
};

// Fields separated by tabs (empty fields kept).
std::vector<std::string> SplitTabs(const std::string& line);
// Fields separated by runs of blanks and tabs.
std::vector<std::string> SplitBlanks(const std::string& line);

// A decimal integer in [min, max], with an optional '-'.
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value);

// Writes the index "A, B, B u32 block offsets, C, C deltas" of records
// that start at offsets (one per key id, ascending). block_size 0 picks the
// largest of 64, 32, ... 1 whose deltas fit delta_width bytes; *chosen gets
// the size used. Fails when an offset needs more than 32 bits or a given
// block size cannot hold the deltas.
bool WriteBlockIndex(const std::vector<uint64_t>& offsets, unsigned delta_width,
                     uint32_t block_size, ByteWriter* out, uint32_t* chosen, std::string* error);

}  // namespace dictc

#endif  // TOOLS_DICTC_SIDE_DICT_UTIL_H_

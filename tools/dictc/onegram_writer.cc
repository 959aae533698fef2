/*
 * Reads 'ID VALUE' records into a vector indexed by id and writes it out as bare 32-bit words. A
 * value's position is its id, so gaps have to be filled, and only the length of the image tells
 * how many ids there are. WriteOneGramFile takes values that were parsed beforehand.
 */
#include "tools/dictc/onegram_writer.h"

#include "tools/dictc/byte_writer.h"
#include "tools/dictc/text_source.h"

namespace dictc {

const char kOneGramHelp[] =
    "dictc onegram IN OUT\n"
    "  Writes the one-gram table (onegram.bin) from the text file IN.\n"
    "  One record a line; '#' starts a comment, blank lines are skipped:\n"
    "    ID VALUE         the one-gram value (0-4294967295) of id ID (0-65535)\n"
    "  The table runs from id 0 to the largest id given; ids not given are 0.\n"
    "  Each id at most once.\n";

bool ParseOneGramText(std::istream& in, std::vector<uint32_t>* values, std::string* error) {
  TextSource text(in);
  std::vector<std::string> f;
  std::vector<uint32_t> out;
  // Zero is both a valid value and the filler for gaps, so only this flag can show a repeat.
  std::vector<bool> seen;
  while (text.Next(&f)) {
    uint64_t id, value;
    if (f.size() != 2) {
      *error = text.Error("expected 'ID VALUE'");
      return false;
    }
    if (!ParseNumber(f[0], 65535, &id)) {
      *error = text.Error("id '" + f[0] + "' is not 0-65535");
      return false;
    }
    if (!ParseNumber(f[1], 0xffffffffu, &value)) {
      *error = text.Error("value '" + f[1] + "' is not 0-4294967295");
      return false;
    }
    // Both vectors grow together: id 3 first makes 4 entries, and a later id 0 just fills its
    // place. The range check above caps them at 65536 entries.
    if (id >= out.size()) {
      out.resize(id + 1, 0);
      seen.resize(id + 1, false);
    }
    if (seen[id]) {
      *error = text.Error("id " + f[0] + " is given twice");
      return false;
    }
    seen[id] = true;
    out[id] = static_cast<uint32_t>(value);
  }
  *values = std::move(out);
  return true;
}

std::string BuildOneGramImage(const std::vector<uint32_t>& values) {
  ByteWriter w;
  for (uint32_t v : values) w.U32(v);
  return w.data();
}

bool WriteOneGramFile(const std::vector<uint32_t>& values, const std::string& path,
                      std::string* error) {
  return WriteFileBytes(path, BuildOneGramImage(values), error);
}

}  // namespace dictc

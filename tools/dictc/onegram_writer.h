// onegram.bin: one 32-bit little-endian value per part-of-speech id from
// id 0, no header.
#ifndef TOOLS_DICTC_ONEGRAM_WRITER_H_
#define TOOLS_DICTC_ONEGRAM_WRITER_H_

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace dictc {

// Reads the text form (see kOneGramHelp) into values indexed by id.
bool ParseOneGramText(std::istream& in, std::vector<uint32_t>* values, std::string* error);

std::string BuildOneGramImage(const std::vector<uint32_t>& values);

bool WriteOneGramFile(const std::vector<uint32_t>& values, const std::string& path,
                      std::string* error);

extern const char kOneGramHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_ONEGRAM_WRITER_H_

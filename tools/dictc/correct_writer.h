// correct.dat: the reading-correction pairs, one text line "TYPE FROM TO
// VALUE" per pair, each line scrambled by the user-file line scrambler.
#ifndef TOOLS_DICTC_CORRECT_WRITER_H_
#define TOOLS_DICTC_CORRECT_WRITER_H_

#include <istream>
#include <string>
#include <vector>

namespace dictc {

struct CorrectEntry {
  int type = 1;      // 1 or 2; the engine files any other value as 2
  std::string from;  // piece of reading
  std::string to;    // its replacement
  int value = 0;     // weight
};

// Reads the text form (see kCorrectHelp).
bool ParseCorrectText(std::istream& in, std::vector<CorrectEntry>* entries, std::string* error);

// The text line of one entry, without line feed.
std::string CorrectLine(const CorrectEntry& entry);

// Writes the lines scrambled, in order, replacing the file. Refuses a line
// that the engine's reader cannot take (too long, or holding a line feed).
bool WriteCorrectLines(const std::vector<std::string>& lines, const std::string& path,
                       std::string* error);

bool WriteCorrectFile(const std::vector<CorrectEntry>& entries, const std::string& path,
                      std::string* error);

// The "correct" sub-command: ParseCorrectText, then WriteCorrectFile.
bool RunCorrect(std::istream& in, const std::string& out, std::string* error);

extern const char kCorrectHelp[];

}  // namespace dictc

#endif  // TOOLS_DICTC_CORRECT_WRITER_H_

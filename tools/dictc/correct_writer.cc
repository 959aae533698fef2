/*
 * Turns correction records from text into scrambled lines that the engine can read one at a time
 * into a fixed buffer. Parsing checks field count, integers and line length, and the writer
 * formats each entry again as one line. The length limit and the line form are shared by both
 * halves through CorrectLine, so a record that parses also fits when written. Lines pass through
 * one running counter, which makes their order part of the file's contents.
 */
#include "tools/dictc/correct_writer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ime/base/user_file.h"
#include "ime/base/util.h"
#include "tools/dictc/text_source.h"

namespace dictc {

const char kCorrectHelp[] =
    "dictc correct IN OUT\n"
    "  Writes the correction list (correct.dat) from the text file IN.\n"
    "  One record a line; '#' starts a comment, blank lines are skipped:\n"
    "    TYPE FROM TO VALUE   replace the reading piece FROM by TO at cost VALUE;\n"
    "                         TYPE 1 for toggled keys, 2 for the others (the\n"
    "                         engine files any other type as 2); TYPE and VALUE\n"
    "                         are integers that may be negative\n"
    "  Pairs with the same TYPE and FROM are offered in the order given.\n"
    "  Each output line holds at most 1022 bytes.\n";

namespace {

// The first character is tested because strtoll itself would accept leading spaces and a plus
// sign. A lone "-" passes that test but leaves end on the dash, so it fails below.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

bool ParseCorrectText(std::istream& in, std::vector<CorrectEntry>* entries, std::string* error) {
  TextSource text(in);
  std::vector<std::string> f;
  // Records gather here and reach the caller only when the whole input is good, so a failure
  // leaves *entries as it was.
  std::vector<CorrectEntry> out;
  while (text.Next(&f)) {
    if (f.size() != 4) {
      *error = text.Error("expected 'TYPE FROM TO VALUE'");
      return false;
    }
    CorrectEntry e;
    if (!ParseInt(f[0], &e.type)) {
      *error = text.Error("type '" + f[0] + "' is not an integer");
      return false;
    }
    if (!ParseInt(f[3], &e.value)) {
      *error = text.Error("value '" + f[3] + "' is not an integer");
      return false;
    }
    e.from = f[1];
    e.to = f[2];
    // The two extra bytes are for the line feed and the terminating zero, which share the reader's
    // buffer with the text.
    if (CorrectLine(e).size() + 2 > kCorrectDictLineBufferSize) {
      *error = text.Error("the record is longer than " +
                          std::to_string(kCorrectDictLineBufferSize - 2) + " bytes");
      return false;
    }
    out.push_back(e);
  }
  *entries = std::move(out);
  return true;
}

std::string CorrectLine(const CorrectEntry& entry) {
  return std::to_string(entry.type) + " " + entry.from + " " + entry.to + " " +
         std::to_string(entry.value);
}

bool WriteCorrectLines(const std::vector<std::string>& lines, const std::string& path,
                       std::string* error) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() + 2 > kCorrectDictLineBufferSize ||
        lines[i].find_first_of(std::string("\n\0", 2)) != std::string::npos) {
      *error = "line " + std::to_string(i + 1) + " cannot be read back";
      return false;
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // One counter serves the whole file and starts at 0, as a reader's must.
  unsigned int counter = 0;
  bool ok = true;
  for (const std::string& line : lines) {
    if (Util::UserWriteLine(line.c_str(), counter, f, kCorrectDictLineBufferSize) != 0) {
      ok = false;
      break;
    }
  }
  // Closing also flushes, so its result counts even when every line was accepted.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

bool WriteCorrectFile(const std::vector<CorrectEntry>& entries, const std::string& path,
                      std::string* error) {
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (const CorrectEntry& e : entries) lines.push_back(CorrectLine(e));
  return WriteCorrectLines(lines, path, error);
}

bool RunCorrect(std::istream& in, const std::string& out, std::string* error) {
  std::vector<CorrectEntry> entries;
  return ParseCorrectText(in, &entries, error) && WriteCorrectFile(entries, out, error);
}

}  // namespace dictc

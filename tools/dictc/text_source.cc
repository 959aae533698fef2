/*
 * Splits a stream into records of blank-separated fields and parses decimal numbers. Next counts
 * the lines it skips too, so Error, called before the next Next, names the record's own line.
 */
#include "tools/dictc/text_source.h"

#include <sstream>

namespace dictc {

bool TextSource::Next(std::vector<std::string>* fields) {
  std::string text;
  while (std::getline(in_, text)) {
    ++line_;
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    fields->clear();
    std::istringstream split(text);
    std::string field;
    while (split >> field) fields->push_back(field);
    if (!fields->empty()) return true;
  }
  return false;
}

std::string TextSource::Error(const std::string& what) const {
  return "line " + std::to_string(line_) + ": " + what;
}

bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Keeps max - digit from wrapping when max is below 9. With max 127 and v 12, digit 8 then
    // fails, as 12 > 11.
    if (digit > max) return false;
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

}  // namespace dictc

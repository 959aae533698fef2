// Reading the compiler's plain-text sources: one record a line, fields
// separated by blanks, '#' starts a comment.
#ifndef TOOLS_DICTC_TEXT_SOURCE_H_
#define TOOLS_DICTC_TEXT_SOURCE_H_

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace dictc {

class TextSource {
 public:
  explicit TextSource(std::istream& in) : in_(in) {}

  // Reads the next line that holds a record into *fields; false at the end.
  bool Next(std::vector<std::string>* fields);

  // Number of the line that Next returned last, from 1.
  int line() const { return line_; }

  // "line N: what" for an error in the current record.
  std::string Error(const std::string& what) const;

 private:
  std::istream& in_;
  int line_ = 0;
};

// Parses a decimal number no larger than max; false on anything else.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value);

}  // namespace dictc

#endif  // TOOLS_DICTC_TEXT_SOURCE_H_

// The dictc command line: one sub-command per file format.
#ifndef TOOLS_DICTC_DICTC_H_
#define TOOLS_DICTC_DICTC_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace dictc {

struct Command {
  const char* name;     // the sub-command, e.g. "matrix"
  const char* summary;  // one line for the command list
  const char* help;     // usage and input format
  // Compiles the text in `in` into the file `out`.
  bool (*run)(std::istream& in, const std::string& out, std::string* error);
};

const std::vector<Command>& Commands();

// Runs dictc with the arguments after the program name; returns the exit
// status (0 done, 1 failed, 2 bad usage).
int RunDictc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dictc

#endif  // TOOLS_DICTC_DICTC_H_

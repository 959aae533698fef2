#include "tools/dictc/dictc.h"

#include <fstream>
#include <iostream>

#include "tools/dictc/correct_writer.h"
#include "tools/dictc/matrix_writer.h"
#include "tools/dictc/onegram_writer.h"

namespace dictc {

namespace {

bool RunMatrix(std::istream& in, const std::string& out, std::string* error) {
  MatrixSource source;
  return ParseMatrixText(in, &source, error) &&
         WriteMatrixFile(source, out, MatrixOptions(), error);
}

bool RunOneGram(std::istream& in, const std::string& out, std::string* error) {
  std::vector<uint32_t> values;
  return ParseOneGramText(in, &values, error) && WriteOneGramFile(values, out, error);
}

const Command* Find(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

void Usage(std::ostream& os) {
  os << "usage: dictc FORMAT IN OUT   compile the text file IN ('-' for the standard\n"
        "                             input) into the binary file OUT\n"
        "       dictc FORMAT --help   the input format of FORMAT\n"
        "formats:\n";
  for (const Command& c : Commands()) {
    os << "  " << c.name << std::string(10 - std::string(c.name).size(), ' ') << c.summary
       << "\n";
  }
}

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"matrix", "connection-cost matrix (matrix.bin)", kMatrixHelp, RunMatrix},
      {"onegram", "one-gram table (onegram.bin)", kOneGramHelp, RunOneGram},
      {"correct", "reading-correction list (correct.dat)", kCorrectHelp, RunCorrect},
  };
  return commands;
}

int RunDictc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    Usage(err);
    return 2;
  }
  if (IsHelp(args[0])) {
    if (args.size() == 1) {
      Usage(out);
      out << "\n";
      for (const Command& c : Commands()) out << c.help << "\n";
      return 0;
    }
    if (const Command* c = Find(args[1])) {
      out << c->help;
      return 0;
    }
    err << "dictc: unknown format '" << args[1] << "'\n";
    return 2;
  }
  const Command* command = Find(args[0]);
  if (command == nullptr) {
    err << "dictc: unknown format '" << args[0] << "'\n";
    Usage(err);
    return 2;
  }
  if (args.size() == 2 && IsHelp(args[1])) {
    out << command->help;
    return 0;
  }
  if (args.size() != 3) {
    err << command->help;
    return 2;
  }
  const std::string& in_path = args[1];
  const std::string& out_path = args[2];
  std::string error;
  bool ok;
  if (in_path == "-") {
    ok = command->run(std::cin, out_path, &error);
  } else {
    std::ifstream in(in_path);
    if (!in) {
      err << "dictc: cannot open " << in_path << "\n";
      return 1;
    }
    ok = command->run(in, out_path, &error);
  }
  if (!ok) {
    err << "dictc: " << in_path << ": " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace dictc

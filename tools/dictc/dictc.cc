/*
 * Maps a format name on the command line to the function that compiles it. Commands() holds the
 * table that lookup, usage text and help all read, so a new format needs a row there and a
 * function of the Command::run signature. RunDictc settles help and usage errors first, then opens
 * the input and hands the stream and output path to the chosen function. The adapters here parse
 * the whole text before they write, and report failure through the error string, which RunDictc
 * prints with the input path.
 */
#include "tools/dictc/dictc.h"

#include <fstream>
#include <iostream>

#include "tools/dictc/annotation_writer.h"
#include "tools/dictc/correct_writer.h"
#include "tools/dictc/darts_subdict_writer.h"
#include "tools/dictc/english_writer.h"
#include "tools/dictc/manual_writer.h"
#include "ime/base/kana_assist.h"
#include "tools/dictc/dict_writer.h"
#include "tools/dictc/matrix_writer.h"
#include "tools/dictc/onegram_writer.h"

namespace dictc {

namespace {

bool RunMatrix(std::istream& in, const std::string& out, std::string* error) {
  MatrixSource source;
  // The && keeps the writer from running after a parse error, so bad input does not touch an
  // existing output file.
  return ParseMatrixText(in, &source, error) &&
         WriteMatrixFile(source, out, MatrixOptions(), error);
}

bool RunOneGram(std::istream& in, const std::string& out, std::string* error) {
  std::vector<uint32_t> values;
  return ParseOneGramText(in, &values, error) && WriteOneGramFile(values, out, error);
}

// The katakana test of the dictionary writer needs the kana schemes.
void InitializeKana() {
  // A static local runs its initializer on the first call only, so repeated RunDictc calls in one
  // process load the schemes once.
  static const bool done = kanavoassist::KanavoAssistInitialize() == 0;
  (void)done;
}

bool RunDictFormat(std::istream& in, const std::string& out, DictLayout layout, bool trie_keys,
                   std::string* error) {
  DictSource source;
  if (!ParseDictText(in, &source, error)) return false;
  // The parser accepts '@interval' whatever the format, so the layout is checked here, before
  // anything is written. An interval of 0 means the text had no such line.
  if (source.interval != 0 && layout != DictLayout::kIntervalIndex) {
    *error = "'@interval' applies to dict and kernel files only";
    return false;
  }
  // Must come before WriteDictFile, which tests surfaces for katakana while encoding.
  InitializeKana();
  DictOptions options;
  options.layout = layout;
  // Passing 0 through lets the writer choose the interval itself; "@interval 4" forces 4. Magic,
  // build time and surface id kind keep their defaults.
  options.interval = source.interval;
  options.trie_keys = trie_keys;
  return WriteDictFile(source.entries, out, options, error);
}

// The main dictionary's tries are trusted on their seals; the other kinds
// carry their keys to be proved at load.
bool RunDict(std::istream& in, const std::string& out, std::string* error) {
  return RunDictFormat(in, out, DictLayout::kIntervalIndex, false, error);
}

bool RunKernel(std::istream& in, const std::string& out, std::string* error) {
  return RunDictFormat(in, out, DictLayout::kIntervalIndex, true, error);
}

// Serves both strategy and predict, whose table rows differ in name, summary and help text only.
bool RunOffsetTable(std::istream& in, const std::string& out, std::string* error) {
  return RunDictFormat(in, out, DictLayout::kOffsetTable, true, error);
}

// The pointer stays valid for the life of the program, since it refers into the static table.
// Returns null for an unknown name, which callers turn into status 2.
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
    // Pads names to a column of 10: "matrix" gets 4 spaces, "dasubdict" gets 1. A name longer than
    // 10 characters would wrap the unsigned subtraction and make the string constructor throw, so
    // widen the column before adding one.
    os << "  " << c.name << std::string(10 - std::string(c.name).size(), ' ') << c.summary
       << "\n";
  }
}

}  // namespace

// Row order is the order in which usage and the full help list the formats.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"matrix", "connection-cost matrix (matrix.bin)", kMatrixHelp, RunMatrix},
      {"onegram", "one-gram table (onegram.bin)", kOneGramHelp, RunOneGram},
      {"dict", "system dictionary (dict.bin)", kDictHelp, RunDict},
      {"kernel", "kernel dictionary (kernel_dict.bin)", kKernelHelp, RunKernel},
      {"strategy", "strategy dictionary (strategy.bin)", kStrategyHelp, RunOffsetTable},
      {"predict", "prediction dictionary (predict.bin)", kPredictHelp, RunOffsetTable},
      {"correct", "reading-correction list (correct.dat)", kCorrectHelp, RunCorrect},
      {"subdict", "trie-kind sub-dictionary", kSubDictHelp, RunSubDict},
      {"dasubdict", "double-array sub-dictionary", kDartsSubDictHelp, RunDartsSubDict},
      {"annotate", "annotation/translation dictionary (annotation.bin)", kAnnotationHelp,
       RunAnnotation},
      {"english", "English dictionary (english.dat, englishcost.dat)", kEnglishHelp, RunEnglish},
      {"manual", "manual placement rules (rules.bin)", kManualHelp, RunManual},
  };
  return commands;
}

int RunDictc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    Usage(err);
    return 2;
  }
  // Tested before the format lookup, so "dictc help matrix" prints that format's help, while
  // "dictc help" alone prints the usage and then the help of every format.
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
  // Has to precede the argument count check, which would otherwise reject "dictc matrix --help" as
  // bad usage with status 2.
  if (args.size() == 2 && IsHelp(args[1])) {
    out << command->help;
    return 0;
  }
  // The format is known at this point, so its own help is shown instead of the general usage.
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
      // Status 1, not 2: the arguments were well formed but the work could not be done.
      return 1;
    }
    ok = command->run(in, out_path, &error);
  }
  if (!ok) {
    // For standard input the path printed here is "-".
    err << "dictc: " << in_path << ": " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace dictc

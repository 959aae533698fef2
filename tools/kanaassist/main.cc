// kanaassist ROMAJI...: for each argument prints one line
// "<romaji>\t<hiragana>\t<typed count of each kana>".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"

// The exit status is 2 when no argument is given, 1 when set-up or at least one argument fails,
// and 0 otherwise.
int main(int argc, char** argv) {
  const bool asked =
      argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  if (argc < 2 || asked) {
    std::fprintf(asked ? stdout : stderr, "usage: %s ROMAJI...\n", argv[0]);
    return asked ? 0 : 2;
  }
  if (kanavoassist::KanavoAssistInitialize() != 0) {
    std::fprintf(stderr, "cannot set up the kana schemes\n");
    return 1;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string romaji = argv[i];
    // Every character of the argument starts with a count of 1, so "ka" goes in as {1, 1}. The
    // loop below prints whatever the vector holds after the conversion.
    std::vector<uint32_t> counts(CodeConverter::GetUTF8StrLength(romaji), 1);
    std::string kana;
    if (kanavoassist::ConvRomajiToHiragana(romaji, kana, counts) != 0) {
      std::fprintf(stderr, "%s: not valid UTF-8 text\n", argv[i]);
      status = 1;
      // A failed argument prints nothing on standard output, and the ones after it are still
      // converted.
      continue;
    }
    std::string line = romaji + "\t" + kana + "\t";
    for (size_t j = 0; j < counts.size(); ++j) {
      if (j > 0) line += ' ';
      line += std::to_string(counts[j]);
    }
    std::printf("%s\n", line.c_str());
  }
  kanavoassist::KanavoAssistFinalize();
  return status;
}

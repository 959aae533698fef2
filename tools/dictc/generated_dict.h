// The generated system-dictionary directory of the benchmarks and the
// answer record: the sample directory's files with a dict.bin of 200,000
// readings (every plain kana of a 62-kana alphabet, then random readings of
// 2-6 kana), one to three words each, surfaces "語N".
#ifndef TOOLS_DICTC_GENERATED_DICT_H_
#define TOOLS_DICTC_GENERATED_DICT_H_

#include <string>
#include <vector>

namespace dictc {

// The first readings are the single kana, this many.
constexpr int kGeneratedSingleKana = 62;

struct GeneratedReading {
  std::string kana;
  std::string romaji;
};

// Copies the files of sampleDir into dir (which must exist) and writes the
// generated dict.bin over the copy; the readings, in order, go to
// *readings when it is given. False, with a message in *error, when a file
// cannot be written.
bool WriteGeneratedDictDir(const std::string& sampleDir, const std::string& dir,
                           std::vector<GeneratedReading>* readings, std::string* error);

}  // namespace dictc

#endif  // TOOLS_DICTC_GENERATED_DICT_H_

// golden_gendict SAMPLE_DIR OUT_DIR: writes the generated system-dictionary
// directory of the benchmarks (the sample files with a dict.bin of 200,000
// readings) into OUT_DIR, which must exist.
#include <iostream>
#include <string>

#include "tools/dictc/generated_dict.h"

const char kUsage[] = "usage: golden_gendict SAMPLE_DIR OUT_DIR\n";

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  std::string error;
  if (!dictc::WriteGeneratedDictDir(argv[1], argv[2], nullptr, &error)) {
    std::cerr << "golden_gendict: " << error << "\n";
    return 1;
  }
  return 0;
}

// dictc: compiles the engine's dictionary files from plain text.
#include <iostream>
#include <string>
#include <vector>

#include "tools/dictc/dictc.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return dictc::RunDictc(args, std::cout, std::cerr);
}

// libFuzzer target: the bytes as a double-array sub-dictionary, loaded
// through the set as the shell loads it and asked every lookup. The kind
// has no seals, so there is no reseal mode: every mutation reaches the
// loader's own checks of the units.
#include <cstdint>
#include <string>

#include "ime/dict/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzing::WriteScratch(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  fuzzing::ProbeSubDictionaries();
  return 0;
}

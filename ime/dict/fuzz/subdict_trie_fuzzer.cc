// libFuzzer target: the bytes as a trie-kind sub-dictionary, loaded through
// the set as the shell loads it and asked every lookup. In reseal mode
// (fuzz_common.h) both trie regions are rebuilt from their mutated keys
// first, so the records are read through sound tries of any keys.
#include <cstdint>
#include <string>

#include "ime/dict/fuzz/fuzz_common.h"

namespace {

// Magic, time, id, name length, the name and its NUL, entry count, N and
// the attribute table: the surface trie's size follows.
bool FirstRegion(const std::string& file, size_t* at) {
  if (file.size() < 14) return false;
  const size_t name = static_cast<unsigned char>(file[13]);
  uint32_t n;
  if (!fuzzing::U32At(file, 14 + name + 1 + 4, &n)) return false;
  *at = 14 + name + 1 + 8 + 4 * size_t{n};
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  size_t at;
  if (fuzzing::ResealMode() && FirstRegion(file, &at) && fuzzing::RepairTrieRegion(&file, &at)) {
    fuzzing::RepairTrieRegion(&file, &at);
  }
  if (!fuzzing::WriteScratch(file)) return 0;
  fuzzing::ProbeSubDictionaries();
  return 0;
}

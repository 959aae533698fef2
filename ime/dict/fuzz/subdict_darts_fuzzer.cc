// libFuzzer target: the bytes as a double-array sub-dictionary, loaded
// through the set as the shell loads it and asked every lookup. The kind
// has no seals, so there is no reseal mode: every mutation reaches the
// loader's own checks of the units.
#include <cstdint>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/dict/fuzz/fuzz_common.h"
#include "ime/dict/sub_dictionarys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzing::WriteScratch(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  SubDictionarys set;
  set.Load(std::vector<std::string>{fuzzing::ScratchPath()});
  std::vector<Word*> words;
  for (const char* key : {"", "に", "わたし", "かいしゃいん", "ねこ"}) {
    set.LookupExact(key, words, 10);
    set.LookupPrefix(std::string(key) + "はね", words, 10);
    set.LookupPredictive(key, words, 10, 200);
    words.clear();
  }
  set.PrefetchData();
  Word::ResetMemory();
  return 0;
}

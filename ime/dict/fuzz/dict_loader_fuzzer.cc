// libFuzzer target: the bytes as dict.bin, strategy.bin and predict.bin.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/word.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/strategy_dictionary.h"
#include "ime/dict/system_dictionary.h"

namespace {

std::string ScratchPath() {
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/dict_loader_fuzzer.XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    path = tmpl;
    kanavoassist::KanavoAssistInitialize();
  }
  return path;
}

void Probe(const DictionaryInterface& d) {
  std::vector<Word*> words;
  for (const char* key : {"", "あ", "わたし", "ねこ"}) {
    d.LookupExact(key, words, 10);
    d.LookupPrefix(std::string(key) + "は", words, 10);
    d.LookupPredictive(key, words, 10, 50);
    d.LookupReverse("私はネコ", words, 10);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchPath();
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return 0;
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);
  {
    SystemDictionary d;
    d.Load(path.c_str());
    d.CacheReconvertDict("私はネコ");
    Probe(d);
    std::vector<Word*> words;
    d.LookupStrategyExact("わたし", words, 512);
  }
  {
    StrategyDictionary d;
    d.Load(path.c_str());
    std::vector<Word*> words;
    d.LookupExact("あ", words, 10);
    d.LookupPrefix("わたし", words, 10);
    d.LookupPredictive("", words, 10, 50);
  }
  {
    PredictDictionary d;
    d.Load(path.c_str());
    d.RebuildPermanentWords();
    Probe(d);
  }
  Word::ResetMemory();
  return 0;
}

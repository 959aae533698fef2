// libFuzzer target: the bytes as each system file with trie regions
// (dict.bin and kernel_dict.bin, strategy.bin, predict.bin, annotation.bin,
// rules.bin, english.dat) and as matrix.bin, every lookup run on whatever
// loads. In reseal mode (fuzz_common.h) each kind gets the bytes with its
// regions repaired; the files trusted on their seals (dict.bin, english.dat)
// are then left out, since a made-up image behind a recomputed seal is what
// they are trusted not to hold.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ime/base/word.h"
#include "ime/converter/connector.h"
#include "ime/dict/english_dict.h"
#include "ime/dict/fuzz/fuzz_common.h"
#include "ime/dict/manual_dict.h"
#include "ime/dict/predict_dictionary.h"
#include "ime/dict/strategy_dictionary.h"
#include "ime/dict/system_dictionary.h"
#include "ime/dict/translation_dictionary.h"

namespace {

void Probe(const DictionaryInterface& d) {
  std::vector<Word*> words;
  for (const char* key : {"", "あ", "わたし", "ねこ"}) {
    d.LookupExact(key, words, 10);
    d.LookupPrefix(std::string(key) + "は", words, 10);
    d.LookupPredictive(key, words, 10, 50);
    d.LookupReverse("私はネコ", words, 10);
  }
}

void RunSystem(MarisaTrie::Proof proof) {
  SystemDictionary d(proof);
  d.Load(fuzzing::ScratchPath().c_str());
  d.CacheReconvertDict("私はネコ");
  Probe(d);
  std::vector<Word*> words;
  d.LookupStrategyExact("わたし", words, 512);
  d.IsSystemWord("ねこ", "猫");
}

void RunStrategy() {
  StrategyDictionary d;
  d.Load(fuzzing::ScratchPath().c_str());
  std::vector<Word*> words;
  d.LookupExact("あ", words, 10);
  d.LookupPrefix("わたし", words, 10);
  d.LookupPredictive("", words, 10, 50);
}

void RunPredict() {
  PredictDictionary d;
  d.Load(fuzzing::ScratchPath().c_str());
  d.RebuildPermanentWords();
  Probe(d);
}

void RunTranslation() {
  TranslationDictionary d;
  d.Load(fuzzing::ScratchPath().c_str());
  std::vector<DictionaryItem> items;
  for (const char* key : {"", "猫", "ねこ", "a"}) d.LookupExact(key, items);
}

void RunManual() {
  ManualDict d;
  d.Load(fuzzing::ScratchPath().c_str());
  std::vector<ManualWord> words;
  for (const char* key : {"", "あ", "わたし"}) {
    d.ManualCand(key, MANUAL_TAG_SENTENCE, words);
    d.ManualCand(key, MANUAL_TAG_IMMEDIATE, words);
  }
}

void RunEnglish() {
  EnglishDict d;
  d.LoadEnglishwithCost(fuzzing::ScratchPath().c_str());
  std::vector<EnglishDict::EngWord> words;
  for (const char* key : {"", "a", "the"}) {
    d.EngWordCand(key, &words);
    d.EngWordCandPredictive(key, &words);
  }
}

void RunMatrix() {
  CompressedConnector c;
  c.Load(fuzzing::ScratchPath().c_str());
  // Every pair of a small matrix, and a sample of a large one.
  for (unsigned l = 0; l < 64; ++l) {
    for (unsigned r = 0; r < 64; ++r) c.GetConnectionCost(l, r);
  }
  for (unsigned i = 0; i < 4096; ++i) {
    c.GetConnectionCost(static_cast<uint16_t>(i * 7919), static_cast<uint16_t>(i * 104729));
  }
}

// The bytes with `count` trie regions from offset `first` repaired.
std::string RepairTries(const std::string& bytes, size_t first, int count) {
  std::string file = bytes;
  size_t at = first;
  for (int i = 0; i < count && fuzzing::RepairTrieRegion(&file, &at); ++i) {
  }
  return file;
}

// The bytes with the matrix's hash region resealed.
std::string RepairMatrix(const std::string& bytes) {
  std::string file = bytes;
  uint32_t n, b;
  if (!fuzzing::U32At(file, 12, &n)) return file;
  size_t at = 16 + 2 * size_t{n};
  if (!fuzzing::U32At(file, at, &b)) return file;
  at += 4 + 4 * size_t{b};
  fuzzing::ResealRegion(&file, &at);
  return file;
}

// Writes file once and runs each target on it.
void Run(const std::string& file, std::initializer_list<void (*)()> runs) {
  if (!fuzzing::WriteScratch(file)) return;
  for (void (*run)() : runs) {
    run();
    Word::ResetMemory();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!fuzzing::ResealMode()) {
    if (!fuzzing::WriteScratch(bytes)) return 0;
    RunSystem(MarisaTrie::kSealIsEnough);
    RunSystem(MarisaTrie::kKeysRequired);
    RunStrategy();
    RunPredict();
    RunTranslation();
    RunManual();
    RunEnglish();
    RunMatrix();
    Word::ResetMemory();
    return 0;
  }
  // Magic and build time come first in every kind.
  Run(RepairTries(bytes, 12, 2),
      {[] { RunSystem(MarisaTrie::kKeysRequired); }, RunStrategy, RunPredict, RunManual});
  Run(RepairTries(bytes, 12, 3), {RunTranslation});
  Run(RepairMatrix(bytes), {RunMatrix});
  return 0;
}

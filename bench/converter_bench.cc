// Whole-input conversion (Converter::IConvert) of readings of 5, 10, 20 and
// 40 kana, on the sample dictionary and on a generated one of 200,000
// readings, with the process's own pools. Counters: the heap allocations of
// one conversion (the mean over the run), and the words and edges that the
// worst conversion of the readings takes from the pools with the memory
// they occupy (its peak pool use), counted in a pass of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "ime/base/code_converter.h"
#include "ime/base/factory.h"
#include "ime/base/kana_assist.h"
#include "ime/base/word.h"
#include "ime/base/word_allocator.h"
#include "ime/converter/connector.h"
#include "ime/converter/converter.h"
#include "ime/converter/onegram.h"
#include "ime/dict/composite_dictionary.h"
#include "ime/dict/system_dictionary.h"
#include "tools/dictc/dict_writer.h"

namespace {

const char kSampleDir[] = KESTU_SAMPLE_DICT_DIR;

// A reading of n hiragana from an alphabet of 80.
std::string RandomReading(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) CodeConverter::UCS4ToUTF8Append(0x3042 + rng() % 80, &s);
  return s;
}

// 200,000 readings: every single kana, then random readings of 2-6 kana;
// one to three words each.
struct GeneratedDir {
  std::string dir;
  std::vector<std::string> keys;
  GeneratedDir() {
    kanavoassist::KanavoAssistInitialize();
    char tmpl[] = "/tmp/converter_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    std::mt19937 rng(11);
    std::vector<dictc::DictEntry> entries;
    for (int i = 0; keys.size() < 200000; ++i) {
      std::string reading;
      if (i < 80) {
        CodeConverter::UCS4ToUTF8Append(0x3042 + i, &reading);
      } else {
        reading = RandomReading(rng, 2 + static_cast<int>(rng() % 5));
      }
      keys.push_back(reading);
      const int words = 1 + static_cast<int>(rng() % 3);
      for (int w = 0; w < words; ++w) {
        dictc::DictEntry e;
        e.reading = reading;
        e.surface = "語" + std::to_string(entries.size());
        e.cost = static_cast<uint16_t>((i < 80 ? 6000 : 2000) + rng() % 3000);
        e.parts = {{static_cast<uint16_t>(rng() % 3 == 0 ? 119 : 550), 0, 0}};
        entries.push_back(e);
      }
    }
    std::string error;
    dictc::DictOptions options;
    if (!dictc::WriteDictFile(entries, dir + "/dict.bin", options, &error) ||
        !dictc::WriteDictFile({entries.front()}, dir + "/kernel_dict.bin", options, &error)) {
      dir.clear();
    }
  }
  ~GeneratedDir() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

const GeneratedDir& Generated() {
  static GeneratedDir g;
  return g;
}

// Counts what a conversion takes from a pool: wraps the process's allocator
// of one kind and forwards to it.
template <typename Interface>
class CountingPool : public Interface {
 public:
  explicit CountingPool(Interface* inner) : inner_(inner) {}
  void Reset() override {
    count = 0;
    inner_->Reset();
  }
  void ResetWithoutDelete() override {
    count = 0;
    inner_->ResetWithoutDelete();
  }
  size_t count = 0;

 protected:
  Interface* inner_;
};

class CountingWords : public CountingPool<WordAllocatorInterface> {
 public:
  using CountingPool::CountingPool;
  Word* NewWord() override {
    ++count;
    return inner_->NewWord();
  }
  void Recycle(Word* word) override { inner_->Recycle(word); }
};

class CountingEdges : public CountingPool<EdgeAllocatorInterface> {
 public:
  using CountingPool::CountingPool;
  BackwardEdge* NewEdge() override {
    ++count;
    return inner_->NewEdge();
  }
};

CountingWords& Words() {
  static CountingWords words(WordAllocatorFactory::GetWordAllocator());
  return words;
}

CountingEdges& Edges() {
  static CountingEdges edges(EdgeAllocatorFactory::GetEdgeAllocator());
  return edges;
}

// Loads dictionary `which` (0 sample, 1 generated) as the main instance.
bool UseDictionary(int which) {
  static int loaded = -1;
  static CompressedConnector connector;
  static RealOneGram onegram;
  static CompositeDictionary composite;
  if (loaded == which) return true;
  kanavoassist::KanavoAssistInitialize();
  if (loaded == -1) {
    connector.Load((std::string(kSampleDir) + "/matrix.bin").c_str());
    onegram.Load((std::string(kSampleDir) + "/onegram.bin").c_str());
    Words();
    Edges();
    ConnectorFactory::SetConnector(&connector);
    OneGramFactory::SetOneGram(&onegram);
    DictionaryFactory::SetDictionary(&composite);
  }
  const std::string dir = which == 0 ? std::string(kSampleDir) : Generated().dir;
  if (dir.empty()) return false;
  Word::ResetMemory();
  SystemDictionary::FreeInstance();
  SystemDictionary::GetInstance(dir.c_str());
  loaded = which;
  return SystemDictionary::GetInstance()->loaded();
}

// Sample readings built from sentences the sample lexicon converts.
std::string SampleReading(int chars) {
  if (chars == 5) return "ほんやです";
  std::string s;
  for (int i = 0; i < chars / 10; ++i) s += "わたしはがくせいです";
  return s;
}

std::vector<std::string> Readings(int which, int chars) {
  if (which == 0) return {SampleReading(chars)};
  // Dictionary readings run together, cut to the length.
  std::mt19937 rng(static_cast<unsigned>(chars));
  const std::vector<std::string>& keys = Generated().keys;
  std::vector<std::string> out;
  for (int i = 0; i < 16; ++i) {
    std::string s;
    while (CodeConverter::GetUTF8StrLength(s) < static_cast<unsigned>(chars)) {
      s += keys[80 + rng() % (keys.size() - 80)];
    }
    out.push_back(CodeConverter::SubString(s, 0, static_cast<unsigned>(chars)));
  }
  return out;
}

// One conversion of reading; the number of words it converted into.
int Convert(const std::string& reading) {
  std::vector<std::string> surfaces, descriptions;
  std::vector<int> lengths, ends, ends2;
  unsigned cost = 0;
  bool context = false;
  unsigned short rid = 0;
  HistoryInfoString history;
  return Converter::GetInstance()->IConvert(reading.c_str(), &history, &surfaces, &cost,
                                            &descriptions, &lengths, &ends, &ends2, &context, {},
                                            {}, nullptr, &rid, false);
}

void BM_IConvert(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const int chars = static_cast<int>(state.range(1));
  if (!UseDictionary(which)) {
    state.SkipWithError("dictionary not available");
    return;
  }
  const std::vector<std::string> readings = Readings(which, chars);
  size_t i = 0;
  int64_t found = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    found += Convert(readings[i++ % readings.size()]) > 0;
    allocations += bench::AllocationCount() - before;
    state.PauseTiming();
    Word::ResetMemory();
    state.ResumeTiming();
  }
  // Pool use, counted apart from the timed conversions (the counting pools
  // stand between the converter and the process's pools): the worst of the
  // readings. Nothing is freed during a conversion: this is its peak.
  WordAllocatorFactory::SetWordAllocator(&Words());
  EdgeAllocatorFactory::SetEdgeAllocator(&Edges());
  size_t peak_words = 0;
  size_t peak_edges = 0;
  for (const std::string& reading : readings) {
    Convert(reading);
    peak_words = std::max(peak_words, Words().count);
    peak_edges = std::max(peak_edges, Edges().count);
    Word::ResetMemory();
  }
  WordAllocatorFactory::SetWordAllocator(nullptr);
  EdgeAllocatorFactory::SetEdgeAllocator(nullptr);
  state.counters["words"] = static_cast<double>(peak_words);
  state.counters["edges"] = static_cast<double>(peak_edges);
  state.counters["pool_bytes"] =
      static_cast<double>(peak_words * sizeof(Word) + peak_edges * sizeof(BackwardEdge));
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["converted"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
  state.SetLabel(which == 0 ? "sample" : "200k readings");
}

BENCHMARK(BM_IConvert)
    ->ArgsProduct({{0, 1}, {5, 10, 20, 40}})
    ->ArgNames({"dict", "kana"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

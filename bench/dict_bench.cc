// Lookups and load time of the system dictionary: the sample dictionary and
// a generated one of 200,000 readings.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/kana_assist.h"
#include "ime/base/word.h"
#include "ime/dict/darts_sub_dictionary.h"
#include "ime/dict/marisa_trie.h"
#include "ime/dict/sub_dictionary.h"
#include "ime/dict/system_dictionary.h"
#include "ime/dict/trie_region.h"
#include "tools/dictc/darts_subdict_writer.h"
#include "tools/dictc/dict_writer.h"
#include "tools/dictc/subdict_writer.h"

namespace {

// The lookup benchmarks share RunLookups, which takes a dictionary from Loaded and query keys from
// KeysOf and does one lookup per iteration, cycling through the keys. Gen builds the generated
// dictionary on its first call and keeps the file and keys until the process exits, so a run on
// the sample alone does not pay for it. BM_Load reads the same files afresh in each iteration. The
// trie and sub-dictionary benchmarks need only the generated keys and build their own images
// before the timed loop.
const char kSampleDict[] = KESTU_SAMPLE_DICT_DIR "/dict.bin";

// A reading of 2-6 hiragana from the numbered alphabet.
std::string Reading(std::mt19937& rng) {
  std::string s;
  const int n = 2 + static_cast<int>(rng() % 5);
  // The code points run from U+3042 to U+3091 (0x3042 + 79), each three bytes long in UTF-8;
  // BM_LookupPredictive relies on that width.
  for (int i = 0; i < n; ++i) CodeConverter::UCS4ToUTF8Append(0x3042 + rng() % 80, &s);
  return s;
}

// The fixed seed gives the same data on each run. Readings are not made unique: about a fifth of
// the draws have two kana, and only 6,400 such readings exist, so keys holds duplicates, each with
// a surface of its own.
struct Generated {
  std::string path;
  std::vector<std::string> keys;
  Generated() {
    kanavoassist::KanavoAssistInitialize();
    std::mt19937 rng(7);
    std::vector<dictc::DictEntry> entries;
    while (keys.size() < 200000) {
      dictc::DictEntry e;
      e.reading = Reading(rng);
      e.surface = "語" + std::to_string(keys.size());
      e.cost = static_cast<uint16_t>(rng() % 8000);
      e.parts = {{static_cast<uint16_t>(550 + rng() % 3), 0, 0}};
      e.predictive = rng() % 2 == 0;
      entries.push_back(e);
      keys.push_back(e.reading);
    }
    char tmpl[] = "/tmp/dict_bench.XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    // Copied only after mkstemp has replaced the X's with the unique name. The descriptor is
    // already closed, since the writer opens the file by its path.
    path = tmpl;
    std::string error;
    dictc::DictOptions options;
    // A failed write leaves path empty but keys filled; BM_MapTrieRegion and BM_LoadSubDictionary
    // work from the keys alone.
    if (!dictc::WriteDictFile(entries, path, options, &error)) path.clear();
  }
  ~Generated() { unlink(path.c_str()); }
};

const Generated& Gen() {
  static Generated g;
  return g;
}

// Dictionary 0 is the sample, 1 the generated one.
std::string PathOf(int which) { return which == 0 ? kSampleDict : Gen().path; }

std::vector<std::string> KeysOf(int which) {
  if (which == 1) {
    // These keys are in random order and all stored in the dictionary, so successive lookups land
    // far apart and the exact ones have something to find.
    return std::vector<std::string>(Gen().keys.begin(), Gen().keys.begin() + 4096);
  }
  return {"わたし", "がっこう", "たべる", "ねこ", "いく", "きょう", "あめ", "でんしゃ"};
}

// Each dictionary is loaded on first request and kept for the life of the process. The library may
// call a benchmark function several times to settle the iteration count, and the later calls reuse
// the loaded instance.
SystemDictionary* Loaded(int which) {
  static std::unique_ptr<SystemDictionary> dicts[2];
  if (!dicts[which]) {
    kanavoassist::KanavoAssistInitialize();
    dicts[which].reset(new SystemDictionary());
    dicts[which]->Load(PathOf(which).c_str());
  }
  return dicts[which].get();
}

template <typename Lookup>
void RunLookups(benchmark::State& state, Lookup lookup) {
  SystemDictionary* dict = Loaded(static_cast<int>(state.range(0)));
  const std::vector<std::string> keys = KeysOf(static_cast<int>(state.range(0)));
  std::vector<Word*> words;
  size_t i = 0;
  for (auto _ : state) {
    words.clear();
    lookup(*dict, keys[i++ % keys.size()], words);
    benchmark::DoNotOptimize(words.data());
    // Words are not freed one by one: their shared memory is reset after every 256 lookups, which
    // bounds its growth and spreads the cost over the iterations. The pointers left in words must
    // not be used after this; the clear() of the next iteration drops them.
    if (i % 256 == 0) Word::ResetMemory();
  }
  Word::ResetMemory();
  state.SetLabel(state.range(0) == 0 ? "sample" : "200k readings");
}

void BM_LookupExact(benchmark::State& state) {
  RunLookups(state, [](const SystemDictionary& d, const std::string& k, std::vector<Word*>& w) {
    d.LookupExact(k, w, 200);
  });
}

void BM_LookupPrefix(benchmark::State& state) {
  RunLookups(state, [](const SystemDictionary& d, const std::string& k, std::vector<Word*>& w) {
    // The added kana makes the query longer than the stored key, so a generated key is itself a
    // proper prefix of its query.
    d.LookupPrefix(k + "の", w, 200);
  });
}

void BM_LookupPredictive(benchmark::State& state) {
  RunLookups(state, [](const SystemDictionary& d, const std::string& k, std::vector<Word*>& w) {
    // substr counts bytes, and three bytes are one kana: "わたし" (9 bytes) is cut to "わ". Another
    // length could split a character.
    d.LookupPredictive(k.substr(0, 3), w, 20, 200);
  });
}

void BM_Load(benchmark::State& state) {
  const std::string path = PathOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The dictionary is built and destroyed inside the loop, so the time covers the tear-down as
    // well as the load.
    SystemDictionary dict;
    dict.Load(path.c_str());
    benchmark::DoNotOptimize(dict.loaded());
  }
  state.SetLabel(state.range(0) == 0 ? "sample" : "200k readings");
}

// Mapping a trie region over the first N generated readings: sealed only
// (range 1 = 0), or carrying its keys and proved (range 1 = 1), which is
// what loading a sub-dictionary or a small system file costs per trie.
void BM_MapTrieRegion(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const bool keyed = state.range(1) == 1;
  // n must not exceed the 200,000 generated keys, or the end iterator would pass the end of the
  // vector.
  const std::vector<std::string> keys(Gen().keys.begin(), Gen().keys.begin() + n);
  std::string region, error;
  std::vector<uint32_t> ids;
  if (!trieregion::Build(keys, keyed, &region, &ids, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The uint64_t storage starts the region on an 8-byte boundary, which a string's buffer does not
  // promise. The extra word covers the remainder: 17 bytes need 3 words, and 17 / 8 + 1 is 3.
  std::vector<uint64_t> aligned(region.size() / 8 + 1);
  std::memcpy(aligned.data(), region.data(), region.size());
  for (auto _ : state) {
    MarisaTrie trie;
    benchmark::DoNotOptimize(
        trie.map(aligned.data(), region.size(),
                 keyed ? MarisaTrie::kKeysRequired : MarisaTrie::kSealIsEnough));
  }
  state.SetLabel(keyed ? "keys, proved" : "sealed");
}

// Loading a sub-dictionary of the first N generated readings, with its
// proof: of both tries for the trie kind (range 1 = 0), of the units for
// the double-array kind (range 1 = 1).
void BM_LoadSubDictionary(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const bool darts = state.range(1) == 1;
  dictc::SubDictSource source;
  source.id = 5;
  source.name = "bench";
  for (size_t i = 0; i < n; ++i) {
    dictc::SubDictEntry e;
    e.reading = Gen().keys[i];
    e.surface = "語" + std::to_string(i);
    e.legacy_pos = 829;
    e.frequency = static_cast<uint32_t>(i);
    source.entries.push_back(e);
  }
  std::string image, error;
  if (!(darts ? dictc::BuildDartsSubDictImage(source, &image, &error)
              : dictc::BuildSubDictImage(source, &image, &error))) {
    state.SkipWithError(error.c_str());
    return;
  }
  char tmpl[] = "/tmp/dict_bench_sub.XXXXXX";
  const int fd = mkstemp(tmpl);
  // A short write counts as a failure too, so the loop does not time the loading of a truncated
  // image.
  if (fd < 0 || write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
    state.SkipWithError("cannot write the file");
    return;
  }
  close(fd);
  for (auto _ : state) {
    // Owned by the iteration: the dictionary is deleted at its end, within the measured time.
    std::unique_ptr<DictionaryInterface> dict;
    if (darts) {
      dict.reset(SubDictionary_Darts::GetSubDictionary(tmpl));
    } else {
      dict.reset(SubDictionary::GetSubDictionary(tmpl));
    }
    benchmark::DoNotOptimize(dict.get());
  }
  unlink(tmpl);
  state.SetLabel(darts ? "double array" : "trie kind");
}

BENCHMARK(BM_LookupExact)->Arg(0)->Arg(1);
BENCHMARK(BM_LookupPrefix)->Arg(0)->Arg(1);
BENCHMARK(BM_LookupPredictive)->Arg(0)->Arg(1);
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSubDictionary)
    ->ArgsProduct({{1000, 20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapTrieRegion)
    ->ArgsProduct({{1000, 20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

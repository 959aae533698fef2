// Romaji slip correction of a sentence, and twelve-key corrected readings
// as the correction table grows denser.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ime/base/code_converter.h"
#include "ime/converter/key_correction_table.h"
#include "ime/converter/key_corrector.h"
#include "ime/dict/correct_dict.h"

namespace {

// Runs KeyCorrector on two workloads: correcting a long text held in one object, and enumerating
// corrected readings through the static interface. The second depends on shared state, the kana
// tables and the CorrectorDictionary singleton, which must be filled before the loop and is
// released after it.
const char kSlips[] = "こんいちはわたしはきゅかにしmぶんをかんんじでよみました";

void BM_CorrectKey(benchmark::State& state) {
  std::string key;
  for (int i = 0; i < state.range(0); ++i) key += kSlips;
  KeyCorrector kc;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kc.CorrectKey(key, KeyCorrector::ROMAN));
    // Reads the result that CorrectKey has just left in kc, so it has to follow that call.
    unsigned int length = 0;
    benchmark::DoNotOptimize(kc.GetCorrectedPrefix(0, &length));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(key.size()));
}
BENCHMARK(BM_CorrectKey)->Arg(1)->Arg(4);

// Every toggle-row kana gets range(0) corrections of small, similar costs,
// the worst case for the enumeration.
void BM_GetCorrectWords(benchmark::State& state) {
  KeyCorrector::Initialize(kana_toggle_table, kana_voiced_table, kana_fuzzy_table);
  const int per_kana = static_cast<int>(state.range(0));
  std::vector<CorrectorPair> pairs;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 5; ++c) {
      for (int k = 0; k < per_kana; ++k) {
        // With 64 corrections per kana the costs run from 100 to 730 in steps of 10, and the table
        // holds 10 * 5 * 64 = 3200 pairs.
        pairs.push_back({1, kana_toggle_table[r][c], CodeConverter::UCS4ToUTF8(0x30A1 + k),
                         100 + 10 * k});
      }
    }
  }
  // Drops an instance left by earlier use, so that this run's pairs go into a new one.
  CorrectorDictionary::FreeInstance();
  CorrectorDictionary* dict = CorrectorDictionary::GetInstance(nullptr);
  dict->InitForTest(pairs.data(), static_cast<unsigned>(pairs.size()));
  const std::string key = "あかさたなはまやらわ";
  // The same ten kana as key, in the same order, separated by tabs.
  const std::string keys = "あ\tか\tさ\tた\tな\tは\tま\tや\tら\tわ";
  for (auto _ : state) {
    std::vector<std::string> words;
    std::vector<int> costs;
    benchmark::DoNotOptimize(
        KeyCorrector::GetCorrectWords(key, keys, KeyCorrector::KANA, 10000, words, costs));
  }
  CorrectorDictionary::FreeInstance();
}
BENCHMARK(BM_GetCorrectWords)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

}  // namespace

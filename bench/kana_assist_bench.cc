// Typing and uniform-romaji conversions of a sentence-length input.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ime/base/kana_assist.h"

namespace {

// Times conversion in both directions on fixed text, and a full restart of the conversion module.
// The fixture initializes the module before each benchmark run and finalizes it afterwards, so the
// conversion loops contain no set-up cost.
const char kRomaji[] = "watashihakinoukyoutonokonnnichihagakkouniikimashita";
const char kKana[] = "わたしはきのうきょうとのこんにちはがっこうにいきました";

class KanaAssistFixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override { kanavoassist::KanavoAssistInitialize(); }
  void TearDown(const benchmark::State&) override { kanavoassist::KanavoAssistFinalize(); }
};

BENCHMARK_F(KanaAssistFixture, TypingConversion)(benchmark::State& state) {
  const std::string romaji = kRomaji;
  std::string out;
  std::vector<uint32_t> counts;
  for (auto _ : state) {
    // Restores one count of 1 per romaji byte, whatever the previous conversion left in the
    // vector.
    counts.assign(romaji.size(), 1);
    kanavoassist::ConvRomajiToHiragana(romaji, out, counts);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK_F(KanaAssistFixture, UniformRomaji)(benchmark::State& state) {
  const std::string kana = kKana;
  std::string out;
  for (auto _ : state) {
    kanavoassist::ConvHiraganaToUniRomaji(kana, out);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK_F(KanaAssistFixture, StartUp)(benchmark::State& state) {
  for (auto _ : state) {
    // SetUp has already initialized the module, so finalizing comes first; each pass then ends
    // initialized, as TearDown expects.
    kanavoassist::KanavoAssistFinalize();
    kanavoassist::KanavoAssistInitialize();
  }
}

}  // namespace

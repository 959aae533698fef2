// Number forms and time/date candidates of one request.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ime/kernel/number_form.h"
#include "ime/kernel/time_mirage.h"

// Each benchmark asks one candidate generator for the same input over and over, with the output
// vectors kept outside the loop so that their buffers can be reused.
static void BM_GetNumericCand(benchmark::State& state) {
  const char* const inputs[] = {"12", "2013", "120000", "999999999999999", "3.5"};
  // The argument indexes inputs, so the DenseRange below has to end at its last element, 4.
  const std::string number = inputs[state.range(0)];
  std::vector<std::string> words;
  std::vector<unsigned int> codes;
  for (auto _ : state) {
    NumberCandidate::GetNumericCand(number, &words, &codes);
    benchmark::DoNotOptimize(words.data());
  }
  state.SetLabel(number);
}
BENCHMARK(BM_GetNumericCand)->DenseRange(0, 4);

static void BM_TimeMirageCandidates(benchmark::State& state) {
  TimeMirageDict* dict = TimeMirageDict::GetInstance();
  std::vector<std::string> readings, texts;
  for (auto _ : state) {
    // Emptied in each pass so that candidates cannot pile up over the iterations.
    readings.clear();
    texts.clear();
    dict->GetTimeMirageCandidates("きのう", &readings, &texts);
    benchmark::DoNotOptimize(texts.data());
  }
}
BENCHMARK(BM_TimeMirageCandidates);

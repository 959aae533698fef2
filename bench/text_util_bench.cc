// Character loops of the engine: decoding, classes and transforms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/base/util.h"

namespace {

// One repetition is 21 bytes and 11 characters: five of three bytes each and six ASCII ones. The
// 64 repetitions give 1344 bytes and 704 characters, which sets the scale of the byte and item
// rates below.
std::string SampleText() {
  std::string s;
  for (int i = 0; i < 64; ++i) {
    s += "\xE3\x81\x8B\xE3\x82\xAB\xE6\xBC\xA2 Abc12\xEF\xBC\xA1\xEF\xBC\x91";
  }
  return s;
}

void BM_DecodeWalk(benchmark::State& state) {
  const std::string s = SampleText();
  for (auto _ : state) {
    // The decoded values are summed and the sum is handed to DoNotOptimize, since otherwise the
    // compiler could drop the decoding. The walk ends because UTF8ToUCS4 reports a length of at
    // least 1 whenever p is before end.
    unsigned int sum = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
      unsigned int len = 0;
      sum += CodeConverter::UTF8ToUCS4(p, end, &len);
      p += len;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.size());
}
BENCHMARK(BM_DecodeWalk);

void BM_StrLength(benchmark::State& state) {
  const std::string s = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(CodeConverter::GetUTF8StrLength(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.size());
}
BENCHMARK(BM_StrLength);

void BM_Classify(benchmark::State& state) {
  std::vector<unsigned int> codes;
  // Decoded before the timed loop, so that the rate covers the two class lookups and not the
  // decoding.
  CodeConverter::UTF8ToUCS4List(SampleText(), codes);
  for (auto _ : state) {
    int sum = 0;
    for (unsigned int c : codes) sum += Util::GetWCharScript(c) + Util::GetCharacterSet(c);
    benchmark::DoNotOptimize(sum);
  }
  // Items are characters here, 704 a pass, so this rate does not compare with the byte rates.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * codes.size());
}
BENCHMARK(BM_Classify);

void BM_WideLowerString(benchmark::State& state) {
  const std::string s = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(Util::WideLowerString(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.size());
}
BENCHMARK(BM_WideLowerString);

void BM_UTF8ToWide(benchmark::State& state) {
  const std::string s = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(CodeConverter::UTF8ToWide(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.size());
}
BENCHMARK(BM_UTF8ToWide);

}  // namespace

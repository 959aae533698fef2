// Word and edge pools over one request, and the segmenter's cached answers.
#include <benchmark/benchmark.h>

#include "ime/base/factory.h"
#include "ime/base/word.h"
#include "ime/converter/segmenter.h"

static void BM_WordRequest(benchmark::State& state) {
  const int words = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Each step takes one word and one edge, yet the item count below adds one for the pair.
    for (int i = 0; i < words; ++i) {
      Word* w = Word::NewWord();
      w->reading = "よみ";
      benchmark::DoNotOptimize(w);
      benchmark::DoNotOptimize(Word::NewEdge());
    }
    // Inside the timed loop, so releasing the records is part of the cost of a request.
    Word::ResetMemory();
  }
  state.SetItemsProcessed(state.iterations() * words);
}
BENCHMARK(BM_WordRequest)->Arg(100)->Arg(1000)->Arg(10000);

static void BM_SegmenterHolder(benchmark::State& state) {
  SegmenterInterface* seg = SegmenterFactory::GetSegmenter();
  int rid = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(seg->IsBoundary(rid, 41));
    // Runs through 1 to 16 and back to 1, so the same 16 pairs keep coming back.
    rid = rid % 16 + 1;
  }
}
BENCHMARK(BM_SegmenterHolder);

static void BM_InternalSegmenter(benchmark::State& state) {
  InternalSegmenter seg;
  int rid = 700;
  for (auto _ : state) {
    benchmark::DoNotOptimize(seg.IsBoundary(rid, 41));
    // Starts at 700, reaches 773, wraps to 1 and from then on covers 1 to 773.
    rid = rid % 773 + 1;
  }
}
BENCHMARK(BM_InternalSegmenter);

// The engine on the real lexicon (the default system-dictionary directory
// that the build generates from the IPA dictionary sources): whole-input
// conversion of 10, 20 and 40-kana readings through the exported interface,
// start-up with all dictionaries, and resident memory after start-up (from
// /proc/self/statm).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/engine_bench_util.h"
#include "ime/shell/kanavo_shell.h"

namespace {

using bench_util::Quiet;
using bench_util::ResidentBytes;

const char kSysDict[] = KESTU_SYSDICT_DIR;

// Everyday sentences of 10, 20 and 40 kana.
const char* const kReadings[] = {
    "わたしはがくせいです",
    "あしたのかいぎはごごさんじからになります",
    "きのうはともだちとえきのちかくのみせでばんごはんをたべてからえいがをみましたよね",
};

// A user directory of the process, removed at exit.
const std::string& User() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "lexicon_bench.XXXXXX").string();
    if (mkdtemp(&d[0]) == nullptr) return std::string();
    atexit([] { std::filesystem::remove_all(User()); });
    return d;
  }();
  return dir;
}

bool Start() {
  return !User().empty() &&
         Quiet([] { return KanavoShellInitialize(kSysDict, User().c_str(), nullptr, 0, 0); }) == 0;
}

void BM_Convert(benchmark::State& state) {
  const char* reading = kReadings[state.range(0)];
  if (!Start()) {
    state.SkipWithError("engine did not start");
    return;
  }
  std::string first;
  for (auto _ : state) {
    kanavoshell::CandidateList* list =
        GetConvertedCandidateListKanaMode(reading, static_cast<int>(std::strlen(reading)), 0);
    if (first.empty() && list != nullptr && list->candidateCount > 0) {
      first = list->candidates[0].word;
    }
    FreeCandidateList(list);
  }
  KanavoShellFinalize();
  state.SetLabel(first);
}

BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Arg(2)->ArgName("reading")->Unit(benchmark::kMicrosecond);

void BM_Startup(benchmark::State& state) {
  if (User().empty()) {
    state.SkipWithError("no user directory");
    return;
  }
  double resident = 0;
  for (auto _ : state) {
    if (!Start()) {
      state.SkipWithError("engine did not start");
      break;
    }
    state.PauseTiming();
    resident = ResidentBytes();
    KanavoShellFinalize();
    state.ResumeTiming();
  }
  state.counters["resident_bytes"] = resident;
}

BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);

}  // namespace

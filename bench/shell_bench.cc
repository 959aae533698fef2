// The engine's exported requests, one request per iteration, on the sample
// dictionaries and on a directory whose main dictionary has 200,000
// generated readings; start-up time, and resident memory after start-up
// (from /proc/self/statm).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/engine_bench_util.h"
#include "ime/shell/kanavo_shell.h"
#include "tools/dictc/dict_writer.h"

namespace {

using bench_util::Quiet;
using bench_util::ResidentBytes;

// The engine is a single instance per process, so Use records which dictionary it runs on and
// restarts it only when another is asked for. BM_Request gets the engine from Use and its texts
// from Inputs, sends one exported call per iteration through Request and frees the returned list.
// BM_Startup makes the initialize and finalize calls itself, so it first stops the engine through
// Use and leaves it stopped. The generated dictionary and the user directory are created on first
// need and kept until exit.
const char kSampleDir[] = KESTU_SAMPLE_DICT_DIR;

// Kana with their romaji, so that every generated reading has both forms.
const char* const kKana[][2] = {
    {"あ", "a"},   {"い", "i"},   {"う", "u"},   {"え", "e"},   {"お", "o"},   {"か", "ka"},
    {"き", "ki"},  {"く", "ku"},  {"け", "ke"},  {"こ", "ko"},  {"さ", "sa"},  {"し", "si"},
    {"す", "su"},  {"せ", "se"},  {"そ", "so"},  {"た", "ta"},  {"ち", "ti"},  {"つ", "tu"},
    {"て", "te"},  {"と", "to"},  {"な", "na"},  {"に", "ni"},  {"ぬ", "nu"},  {"ね", "ne"},
    {"の", "no"},  {"は", "ha"},  {"ひ", "hi"},  {"ふ", "hu"},  {"へ", "he"},  {"ほ", "ho"},
    {"ま", "ma"},  {"み", "mi"},  {"む", "mu"},  {"め", "me"},  {"も", "mo"},  {"や", "ya"},
    {"ゆ", "yu"},  {"よ", "yo"},  {"ら", "ra"},  {"り", "ri"},  {"る", "ru"},  {"れ", "re"},
    {"ろ", "ro"},  {"わ", "wa"},  {"が", "ga"},  {"ぎ", "gi"},  {"ぐ", "gu"},  {"げ", "ge"},
    {"ご", "go"},  {"ざ", "za"},  {"じ", "zi"},  {"ず", "zu"},  {"ぜ", "ze"},  {"ぞ", "zo"},
    {"だ", "da"},  {"で", "de"},  {"ど", "do"},  {"ば", "ba"},  {"び", "bi"},  {"ぶ", "bu"},
    {"べ", "be"},  {"ぼ", "bo"},
};
// 62 rows. The first 62 generated readings are these single kana in table order, and Inputs skips
// that many.
const int kKanaCount = sizeof(kKana) / sizeof(kKana[0]);

// For generated readings both spellings come from the same rows of kKana, so the romaji and kana
// variants of a request ask for the same text.
struct Reading {
  std::string kana;
  std::string romaji;
};

// A system-dictionary directory: the sample files with a generated
// dict.bin of 200,000 readings of 2-6 kana, one to three words each.
struct GeneratedDir {
  // Empty when the directory could not be made or the dictionary not written; Use and BM_Startup
  // test for that.
  std::string dir;
  std::vector<Reading> readings;
  GeneratedDir() {
    char tmpl[] = "/tmp/shell_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(kSampleDir, ec)) {
      // The sample files are copied first, so that the generated dict.bin written below takes the
      // place of the sample's. Copy errors go to ec instead of being thrown.
      std::filesystem::copy_file(f.path(), dir + "/" + f.path().filename().string(), ec);
    }
    std::mt19937 rng(23);
    std::vector<dictc::DictEntry> entries;
    for (int i = 0; readings.size() < 200000; ++i) {
      Reading r;
      // Rounds 0 to 61 give one kana each, row i of the table; later rounds draw 2 to 6 random
      // rows.
      const int n = i < kKanaCount ? 1 : 2 + static_cast<int>(rng() % 5);
      for (int k = 0; k < n; ++k) {
        const int c = i < kKanaCount ? i : static_cast<int>(rng() % kKanaCount);
        r.kana += kKana[c][0];
        r.romaji += kKana[c][1];
      }
      const int words = 1 + static_cast<int>(rng() % 3);
      for (int w = 0; w < words; ++w) {
        dictc::DictEntry e;
        e.reading = r.kana;
        // Numbered by the entries so far, so no two words share a surface, even under one reading.
        e.surface = "語" + std::to_string(entries.size());
        // Single kana cost 6000 to 8999 and longer readings 2000 to 4999, so a single kana is
        // dearer than any longer word: a draw of 500 gives 6500 against 2500.
        e.cost = static_cast<uint16_t>((i < kKanaCount ? 6000 : 2000) + rng() % 3000);
        e.parts = {{static_cast<uint16_t>(rng() % 3 == 0 ? 119 : 550), 0, 0}};
        entries.push_back(e);
      }
      readings.push_back(r);
    }
    std::string error;
    dictc::DictOptions options;
    if (!dictc::WriteDictFile(entries, dir + "/dict.bin", options, &error)) dir.clear();
  }
  ~GeneratedDir() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

const GeneratedDir& Generated() {
  static GeneratedDir g;
  return g;
}

// A fresh, empty directory for the engine's user data, so that results do not depend on what an
// earlier run stored.
struct UserDir {
  std::string dir;
  UserDir() {
    char tmpl[] = "/tmp/shell_bench_user.XXXXXX";
    if (mkdtemp(tmpl) != nullptr) dir = tmpl;
  }
  ~UserDir() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

const std::string& User() {
  static UserDir u;
  return u.dir;
}

// Asking for dictionary 1 the first time generates it, which is slow; callers do this outside
// their timed loops.
std::string DictDir(int which) { return which == 0 ? std::string(kSampleDir) : Generated().dir; }

// Starts the engine on dictionary `which` (0 sample, 1 generated), once;
// -1 stops it.
bool Use(int which) {
  // The dictionary the engine runs on, or -1 while it is stopped. It stays true only if code that
  // calls the engine's start and stop functions directly leaves the engine stopped.
  static int running = -1;
  if (running == which) return true;
  KanavoShellFinalize();
  // Set before the new start is tried, so that a failed start is remembered as stopped and the
  // next call tries again.
  running = -1;
  if (which < 0) return true;
  const std::string dir = DictDir(which);
  if (dir.empty() || User().empty()) return false;
  if (Quiet([&] { return KanavoShellInitialize(dir.c_str(), User().c_str(), nullptr, 0, 0); }) !=
      0) {
    return false;
  }
  running = which;
  return true;
}

// Query inputs: sentences the sample lexicon converts, or runs of generated
// readings of about ten kana.
std::vector<Reading> Inputs(int which) {
  if (which == 0) {
    return {{"わたしはがくせいです", "watashihagakuseidesu"}, {"ほんやです", "honyadesu"}};
  }
  std::mt19937 rng(5);
  const std::vector<Reading>& all = Generated().readings;
  std::vector<Reading> out;
  for (int i = 0; i < 16; ++i) {
    Reading r;
    for (int k = 0; k < 3; ++k) {
      // Skips the single kana at the front of the list. Three readings of 2 to 6 kana make an
      // input of 6 to 18 kana, and the fixed seed gives each request kind the same 16 inputs.
      const Reading& p = all[kKanaCount + rng() % (all.size() - kKanaCount)];
      r.kana += p.kana;
      r.romaji += p.romaji;
    }
    out.push_back(r);
  }
  return out;
}

// The values index kKindNames, and RequestArgs counts from kConvert to kEnglish. A new kind needs
// a name at the same position, a case in Request, and a place before kEnglish unless that loop
// bound changes.
enum Kind { kConvert, kConvertKana, kSegment, kSegmentKana, kChange, kImmediate, kImmediateKana,
            kPredict, kPredictKana, kEnglish };
const char* const kKindNames[] = {"convert",   "convert-kana",   "segment", "segment-kana",
                                  "change",    "immediate",      "immediate-kana",
                                  "predict",   "predict-kana",   "english"};

kanavoshell::CandidateList* Request(Kind kind, const Reading& r) {
  // Both pointers refer to the strings inside r and are valid only while r lives and is unchanged.
  const char* ro = r.romaji.c_str();
  const char* ka = r.kana.c_str();
  switch (kind) {
    case kConvert: return GetConvertedCandidateList(ro, 0, 0);
    case kConvertKana: return GetConvertedCandidateListKanaMode(ka, 0, 0);
    case kSegment: return GetBunsetsuCandidateList(ro, 0, nullptr);
    case kSegmentKana: return GetBunsetsuCandidateListKanaMode(ka, 0, nullptr);
    case kChange: return GetChangeBunsetsuCandidateList(ro, 0, 4);
    case kImmediate: return GetImmediateCandidateList(ro, 0, ro, 0, "", 0, "", 0, 0);
    case kImmediateKana: return GetImmediateCandidateListKanaMode(ka, 0, ka, 0, "", 0, "", 0, 0);
    // The prediction and English requests send fixed texts and ignore r, so their iterations are
    // all alike.
    case kPredict: return GetPredictCandidateList("ha", 0, "私", 0, 550);
    case kPredictKana: return GetPredictCandidateListKanaMode("は", 0, "私", 0, 550);
    case kEnglish: return GetEngCandidateList("hel", 0);
  }
  return nullptr;
}

void BM_Request(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  // Any start-up happens here, before the timed loop; repeated calls with the same dictionary
  // return at once.
  if (!Use(which)) {
    state.SkipWithError("engine did not start");
    return;
  }
  const std::vector<Reading> inputs = Inputs(which);
  size_t i = 0;
  int64_t candidates = 0;
  for (auto _ : state) {
    kanavoshell::CandidateList* list = Request(kind, inputs[i++ % inputs.size()]);
    // The count has to be read before the list is freed.
    candidates += list->candidateCount;
    FreeCandidateList(list);
  }
  // kAvgIterations divides the sum by the iterations, giving the mean number of candidates per
  // request.
  state.counters["candidates"] =
      benchmark::Counter(static_cast<double>(candidates), benchmark::Counter::kAvgIterations);
  state.SetLabel(std::string(kKindNames[kind]) + (which == 0 ? " / sample" : " / 200k readings"));
}

// Every kind on one dictionary before the other, so the engine starts twice.
void RequestArgs(benchmark::internal::Benchmark* b) {
  for (int which = 0; which < 2; ++which) {
    // Two dictionaries by ten kinds give 20 runs.
    for (int kind = kConvert; kind <= kEnglish; ++kind) b->Args({which, kind});
  }
}

BENCHMARK(BM_Request)->Apply(RequestArgs)->ArgNames({"dict", "kind"})->Unit(benchmark::kMicrosecond);

void BM_Startup(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  // Generates the dictionary if needed, so that this work stays out of the start-up time.
  const std::string dir = DictDir(which);
  // BM_Request may have left the engine running. Stopping it through Use also resets the record
  // there, which the paired calls in the loop then keep true.
  Use(-1);  // the engine stopped
  if (dir.empty() || User().empty()) {
    state.SkipWithError("dictionary not available");
    return;
  }
  double resident = 0;
  double growth = 0;
  for (auto _ : state) {
    // Reading the memory figures and shutting down are kept out of the time; only the initialize
    // call, with its redirection of standard error, is measured.
    state.PauseTiming();
    const double before = ResidentBytes();
    state.ResumeTiming();
    const int r = Quiet([&] {
      return KanavoShellInitialize(dir.c_str(), User().c_str(), nullptr, 0, 0);
    });
    state.PauseTiming();
    if (r != 0) {
      state.SkipWithError("engine did not start");
      break;
    }
    // Taken while the engine is still loaded, since finalizing may give memory back.
    resident = ResidentBytes();
    // Pages that an earlier pass left with the process can be reused, so the growth may be smaller
    // than on a first start.
    growth = resident - before;
    KanavoShellFinalize();
    state.ResumeTiming();
  }
  // The whole process (the benchmark's own generated data included), and
  // what the last start-up added to it.
  state.counters["resident_bytes"] = resident;
  state.counters["startup_growth_bytes"] = growth;
  state.SetLabel(which == 0 ? "sample" : "200k readings");
}

BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->ArgName("dict")->Unit(benchmark::kMillisecond);

}  // namespace

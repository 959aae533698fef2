// What durable learning costs: a learning (its record and the connection to
// the word before it, appended with one write) with and without the sync
// that makes it durable before it returns, on the file system of the
// working directory and on a memory file system; and replaying full logs at
// start-up.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ime/dict/learn_dict.h"
#include "ime/dict/queue_file.h"

namespace {

// A fresh directory under base, removed at the end.
class BenchDir {
 public:
  explicit BenchDir(const std::string& base) {
    std::string tmpl = base + "/user_data_bench.XXXXXX";
    if (mkdtemp(&tmpl[0]) != nullptr) path_ = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

candidate_info Entry(int i) {
  candidate_info c;
  c.reading = "よみ" + std::to_string(i % 500);
  c.value = "語" + std::to_string(i % 500);
  c.timeStamp = static_cast<uint64_t>(i);
  c.property = 1;
  return c;
}

// Args: sync (0, 1), file system (0 the working directory's, 1 /dev/shm).
void BM_Learn(benchmark::State& state) {
  const bool sync = state.range(0) != 0;
  const char* base = state.range(1) != 0 ? "/dev/shm" : ".";
  struct stat st;
  if (stat(base, &st) != 0) {
    state.SkipWithError("no such file system here");
    return;
  }
  BenchDir dir(base);
  LearnDict dict;
  dict.LoadUserDict(dir.path(), true);
  int i = 0;
  for (auto _ : state) {
    candidate_info previous = Entry(i);
    candidate_info c = Entry(i + 1);
    int n = 0;
    if (dict.UserCandLearn(c, previous.reading, previous.value, "", true, true, n) !=
        LearnDict::kChanged) {
      state.SkipWithError("learning failed");
      break;
    }
    if (sync && dict.SyncLog() != 0) {
      state.SkipWithError("sync failed");
      break;
    }
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Learn)
    ->ArgNames({"sync", "shm"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// Start-up: replaying two full logs (40000 records).
void BM_Replay(benchmark::State& state) {
  BenchDir dir(".");
  {
    QueueFile::CreateEmptyLog(QueueFile::LogPath(dir.path(), "learn.dat", 0));
    QueueFile q(dir.path(), "learn.dat", 2);
    for (int i = 0; i < static_cast<int>(2 * QueueFile::kRecordsPerFile) - 1; ++i) {
      candidate_info c = Entry(i);
      q.SyncItemToFile(c, CONTENT_LEVEL_FULL);
    }
  }
  for (auto _ : state) {
    LearnDict dict;
    dict.LoadUserDict(dir.path(), true);
    benchmark::DoNotOptimize(dict.WindowSize());
  }
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond);

}  // namespace

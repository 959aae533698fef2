// libFuzzer target: the bytes as the learn logs and custom.dat of a user
// directory, with the header kept or not. Whatever the files hold, loading
// must not crash, learning and adding must go on, a restart must find what
// was learned and added, and damage must be set aside once only.
//
// The loads report damage on the standard error stream: run it with
// -close_fd_mask=2. First byte: bit 0 puts the user-file magic in front of the learn log
// (else the bytes are the whole file, header included); bit 1 splits the
// rest into learn.dat0 and learn.dat1 at the point the second byte names;
// bit 2 gives custom.dat the magic too.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/user_file.h"
#include "ime/dict/custom_dict.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/queue_file.h"

namespace {

const std::string& Dir() {
  static std::string dir;
  if (dir.empty()) {
    // A memory file system where there is one: the files are synced often.
    char shm[] = "/dev/shm/user_file_fuzzer.XXXXXX";
    char tmp[] = "/tmp/user_file_fuzzer.XXXXXX";
    const char* made = mkdtemp(shm);
    if (made == nullptr) made = mkdtemp(tmp);
    if (made == nullptr) abort();
    dir = made;
  }
  return dir;
}

void Put(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string Get(const std::string& path) {
  std::string bytes;
  ReadUserFile(path, bytes);
  return bytes;
}

std::string Magic() {
  std::string m(4, '\0');
  for (int i = 0; i < 4; ++i) m[i] = static_cast<char>((kUserFileMagic >> (8 * i)) & 0xFFu);
  return m;
}

void Clean(const std::string& dir) {
  for (const char* name : {"learn.dat0", "learn.dat1", "learn.dat0.damaged", "learn.dat1.damaged",
                           "learn.dat0.tmp", "learn.dat1.tmp", "custom.dat", "custom.dat.damaged",
                           "custom.tmp.dat"}) {
    std::remove((dir + "/" + name).c_str());
  }
}

std::set<std::pair<std::string, std::string>> Terms(const CustomDictionary& d) {
  std::vector<CustomTerm> all;
  d.GetAllCustomTerm(all, false);
  std::set<std::pair<std::string, std::string>> out;
  for (const CustomTerm& t : all) out.insert({t.reading, t.word});
  return out;
}

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string& dir = Dir();
  Clean(dir);
  const unsigned mode = data[0];
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string head = (mode & 1) ? Magic() : std::string();
  const std::string log0 = QueueFile::LogPath(dir, "learn.dat", 0);
  const std::string log1 = QueueFile::LogPath(dir, "learn.dat", 1);
  if (mode & 2) {
    const size_t cut = rest.size() * data[1] / 255;
    Put(log0, head + rest.substr(0, cut));
    Put(log1, head + rest.substr(cut));
  } else {
    Put(log0, head + rest);
  }
  Put(dir + "/custom.dat", ((mode & 4) ? Magic() : std::string()) + rest);

  candidate_info probe;
  probe.reading = "ぷろーぶ";
  probe.value = "探査";
  probe.timeStamp = 1;
  std::string damaged0, damaged1;
  {
    LearnDict d;
    d.LoadUserDict(dir, true);
    int n = 0;
    candidate_info c = probe;
    Check(d.UserCandLearn(c, "", "", "", true, true, n) == LearnDict::kChanged);
    damaged0 = Get(QueueFile::DamagedPath(log0));
    damaged1 = Get(QueueFile::DamagedPath(log1));
  }
  {
    // What was set aside is not set aside again, and the probe is there.
    LearnDict d;
    d.LoadUserDict(dir, true);
    candidate_info c = probe;
    Check(d.GetTimeStamp(c) != 0);
    Check(damaged0 == Get(QueueFile::DamagedPath(log0)));
    Check(damaged1 == Get(QueueFile::DamagedPath(log1)));
  }

  CustomTerm term;
  term.reading = "ぷろーぶ";
  term.word = "探査";
  std::set<std::pair<std::string, std::string>> before;
  {
    CustomDictionary d(true);
    d.Load(dir.c_str());
    Check(!d.LoadFailed());
    before = Terms(d);
    Check(d.Add({term}) >= 0);
  }
  {
    // Nothing that was read is lost by the edit.
    CustomDictionary d(true);
    d.Load(dir.c_str());
    std::set<std::pair<std::string, std::string>> after = Terms(d);
    Check(after.count({term.reading, term.word}) == 1);
    for (const auto& t : before) Check(after.count(t) == 1);
  }
  return 0;
}

/*
 * Gives the fuzz targets one scratch file per process and repairs mutated bytes before they are
 * written to it. Each repair function reads a u32 size at *at, fixes the region behind it and
 * moves *at to the next one, so a caller can walk consecutive regions by repeating the call.
 */
#include "ime/dict/fuzz/fuzz_common.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/region_seal.h"
#include "ime/base/word.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/trie_region.h"

namespace fuzzing {

const std::string& ScratchPath() {
  static std::string path;
  if (path.empty()) {
    const char* dir = getenv("TMPDIR");
    std::string tmpl =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kestu_dict_fuzz.XXXXXX";
    // mkstemp replaces the X's in tmpl and creates the file; only the name is kept, because
    // WriteScratch reopens it by path.
    int fd = mkstemp(&tmpl[0]);
    if (fd >= 0) close(fd);
    path = tmpl;
    kanavoassist::KanavoAssistInitialize();
  }
  return path;
}

bool WriteScratch(const std::string& bytes) {
  FILE* fp = std::fopen(ScratchPath().c_str(), "wb");
  if (fp == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::fclose(fp);
  return true;
}

bool ResealMode() {
  // The environment is read once, on the first call, so the mode cannot change during a run.
  static const bool on = [] {
    const char* v = getenv("KESTU_FUZZ_RESEAL");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  return on;
}

void ProbeSubDictionaries() {
  SubDictionarys set;
  set.Load(std::vector<std::string>{ScratchPath()});
  std::vector<Word*> words;
  for (const char* key : {"", "に", "わたし", "かいしゃいん", "ねこ"}) {
    set.LookupExact(key, words, 10);
    set.LookupPrefix(std::string(key) + "はね", words, 10);
    set.LookupPredictive(key, words, 10, 200);
    words.clear();
  }
  set.PrefetchData();
  Word::ResetMemory();
}

bool U32At(const std::string& file, size_t p, uint32_t* v) {
  // p is compared first because the unsigned subtraction would wrap if p lay past the end.
  if (p > file.size() || file.size() - p < 4) return false;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(file.data()) + p;
  *v = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

namespace {

void PutU32(std::string* file, size_t p, uint32_t v) {
  // There is no bounds check here: the caller must know that four bytes exist at p.
  for (int i = 0; i < 4; ++i) (*file)[p + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

bool ResealRegion(std::string* file, size_t* at) {
  uint32_t size;
  if (!U32At(*file, *at, &size) || file->size() - *at - 4 < size) return false;
  regionseal::Reseal(&(*file)[*at + 4], size);
  *at += 4 + size_t{size};
  return true;
}

bool RepairTrieRegion(std::string* file, size_t* at) {
  uint32_t size;
  if (!U32At(*file, *at, &size) || file->size() - *at - 4 < size) return false;
  const size_t begin = *at + 4;
  trieregion::Parts parts;
  const unsigned char* region = reinterpret_cast<const unsigned char*>(file->data()) + begin;
  // Resealing comes before the split and keeps the length, so a region that cannot be rebuilt is
  // still left with a fresh seal.
  regionseal::Reseal(&(*file)[begin], size);
  std::vector<std::string> keys;
  std::string rebuilt, error;
  std::vector<uint32_t> ids;
  if (trieregion::Split(region, size, &parts) && trieregion::Keys(parts, &keys) &&
      trieregion::Build(keys, true, &rebuilt, &ids, &error)) {
    // The new region may differ in length, so the size prefix and *at must follow it. A 100-byte
    // region with its prefix at 12, rebuilt as 80 bytes, gets prefix 80 and moves *at to 96. The
    // replacement also makes region stale.
    file->replace(begin, size, rebuilt);
    PutU32(file, *at, static_cast<uint32_t>(rebuilt.size()));
    size = static_cast<uint32_t>(rebuilt.size());
  }
  *at = begin + size_t{size};
  return true;
}

}  // namespace fuzzing

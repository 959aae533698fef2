// Fixtures of the dictionary tests: a temporary directory and dictionary
// files written by the compiler's writers.
#ifndef IME_DICT_DICT_TEST_UTIL_H_
#define IME_DICT_DICT_TEST_UTIL_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/word.h"
#include "tools/dictc/dict_writer.h"

namespace dict_test {

// The static makes the initialization run once per process, and its result is kept. A failed
// ASSERT_TRUE returns from this function only, so the caller carries on with the failure recorded.
inline void EnsureKana() {
  static const bool ok = kanavoassist::KanavoAssistInitialize() == 0;
  ASSERT_TRUE(ok);
}

// A fresh directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
    // copy. If it fails, path_ stays empty and the destructor has nothing to remove.
    std::string pattern = ::testing::TempDir() + "/ime_dict_test.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    // Gives the owner full access back first; a directory that a test had made read-only could not
    // be emptied.
    chmod(path_.c_str(), 0700);
    // The error_code overload reports failure without throwing, which would end the program from a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to the named file and gives its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = File(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(f, nullptr) << p;
    if (f != nullptr) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
      std::fclose(f);
    }
    return p;
  }
  // Names of the directory's entries, sorted.
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened sets ec and yields no entries. The iteration order is
    // unspecified, hence the sort below.
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};
using TempDir = ScratchDir;

// True for directories too; a link counts only if its target exists.
inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Little-endian patches and reads of file images.
inline void PutU16(std::string* image, size_t at, uint16_t v) {
  for (int i = 0; i < 2; ++i) (*image)[at + i] = static_cast<char>(v >> (8 * i));
}
inline void PutU32(std::string* image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*image)[at + i] = static_cast<char>(v >> (8 * i));
}
inline uint32_t GetU32(const std::string& image, size_t at) {
  uint32_t v = 0;
  // Starts at the top byte and shifts down. The unsigned cast keeps bytes from 0x80 up from being
  // sign-extended over the others.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(image[at + i]);
  return v;
}

// A missing file and an empty one both give an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so a loader can open the file
  // right after the call.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Entries from the compiler's text form.
inline std::vector<dictc::DictEntry> Entries(const std::string& text) {
  std::istringstream in(text);
  dictc::DictSource source;
  std::string error;
  EXPECT_TRUE(dictc::ParseDictText(in, &source, &error)) << error;
  return source.entries;
}

inline std::string Image(const std::vector<dictc::DictEntry>& entries,
                         const dictc::DictOptions& options,
                         dictc::DictImageLayout* layout = nullptr) {
  EnsureKana();
  std::string image, error;
  EXPECT_TRUE(dictc::BuildDictImage(entries, options, &image, &error, layout)) << error;
  return image;
}

inline dictc::DictOptions Layout(dictc::DictLayout layout) {
  dictc::DictOptions options;
  options.layout = layout;
  // A constant build time keeps the image independent of the clock.
  options.build_time = 1700000000;
  return options;
}

// Surfaces of words, in order.
inline std::vector<std::string> Surfaces(const std::vector<Word*>& words) {
  std::vector<std::string> s;
  for (const Word* w : words) s.push_back(w->surface);
  return s;
}

inline std::vector<std::string> Readings(const std::vector<Word*>& words) {
  std::vector<std::string> s;
  for (const Word* w : words) s.push_back(w->reading);
  return s;
}

}  // namespace dict_test

#endif  // IME_DICT_DICT_TEST_UTIL_H_

// Fixtures of the dictionary tests: a temporary directory and dictionary
// files written by the compiler's writers.
#ifndef IME_DICT_DICT_TEST_UTIL_H_
#define IME_DICT_DICT_TEST_UTIL_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ime/base/kana_assist.h"
#include "ime/base/word.h"
#include "tools/dictc/dict_writer.h"

namespace dict_test {

inline void EnsureKana() {
  static const bool ok = kanavoassist::KanavoAssistInitialize() == 0;
  ASSERT_TRUE(ok);
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ime_dict_test.XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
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

// Fixtures of the translation, English and manual dictionary tests: a
// scratch directory for the compiled files and byte patches of them.
#ifndef IME_DICT_SIDE_DICT_TEST_UTIL_H_
#define IME_DICT_SIDE_DICT_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "ime/dict/dict_test_util.h"

namespace side_dict_test {

using dict_test::Exists;
using dict_test::GetU32;
using dict_test::PutU16;
using dict_test::PutU32;
using dict_test::ScratchDir;

// Writes each image to a new file in a scratch directory (a loaded
// dictionary keeps its file mapped) and loads it.
class ImageFiles {
 public:
  ImageFiles(std::string stem, std::string extension)
      : stem_(std::move(stem)), extension_(std::move(extension)) {}

  // Calls load with the new file's path; gives what it wrote to stderr.
  std::string Load(const std::string& image, const std::function<void(const char*)>& load) {
    const std::string path =
        dir_.Write(stem_ + std::to_string(files_++) + extension_, image);
    testing::internal::CaptureStderr();
    load(path.c_str());
    return testing::internal::GetCapturedStderr();
  }
  const ScratchDir& dir() const { return dir_; }

 private:
  std::string stem_, extension_;
  ScratchDir dir_;
  int files_ = 0;
};

}  // namespace side_dict_test

#endif  // IME_DICT_SIDE_DICT_TEST_UTIL_H_

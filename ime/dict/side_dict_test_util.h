// Fixtures of the translation, English and manual dictionary tests: a
// scratch directory for the compiled files and byte patches of them.
#ifndef IME_DICT_SIDE_DICT_TEST_UTIL_H_
#define IME_DICT_SIDE_DICT_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace side_dict_test {

// A fresh directory, removed with its files.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = ::testing::TempDir() + "/side_dict_test.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Writes bytes to the named file and gives its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = File(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr) << p;
    if (f != nullptr) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
      std::fclose(f);
    }
    return p;
  }

 private:
  std::string path_;
};

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline void PutU16(std::string* image, size_t at, uint16_t v) {
  for (int i = 0; i < 2; ++i) (*image)[at + i] = static_cast<char>(v >> (8 * i));
}
inline void PutU32(std::string* image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*image)[at + i] = static_cast<char>(v >> (8 * i));
}
inline uint32_t GetU32(const std::string& image, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(image[at + i]);
  return v;
}

}  // namespace side_dict_test

#endif  // IME_DICT_SIDE_DICT_TEST_UTIL_H_

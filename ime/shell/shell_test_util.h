// Test fixture of the shell: the engine started on the sample dictionary
// directory with a fresh user directory, shut down at the end.
#ifndef IME_SHELL_SHELL_TEST_UTIL_H_
#define IME_SHELL_SHELL_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/converter/sample_dict_test_util.h"
#include "ime/dict/dict_test_util.h"
#include "ime/shell/kanavo_shell.h"

namespace shell_test {

// A temporary directory removed with everything in it.
using ScratchDir = dict_test::ScratchDir;

// Compiles text with a dictc sub-command into dir/out; the output's path.
inline std::string Compile(const ScratchDir& dir, const char* format, const std::string& text,
                           const std::string& out) {
  const std::string src = dir.File(out + ".txt");
  std::ofstream(src) << text;
  sample_dict_test::CompileSource(format, src, dir.File(out));
  return dir.File(out);
}

// The words of a list, in order; the list is freed.
inline std::vector<std::string> Words(kanavoshell::CandidateList* list) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  for (int i = 0; i < list->candidateCount; ++i) out.push_back(list->candidates[i].word);
  FreeCandidateList(list);
  return out;
}

inline bool Contains(const std::vector<std::string>& words, const std::string& word) {
  for (const std::string& w : words) {
    if (w == word) return true;
  }
  return false;
}

inline std::string First(const std::vector<std::string>& words) {
  return words.empty() ? std::string() : words.front();
}

// The engine running on the sample dictionaries with its own user
// directory; the dictionary loaders' progress lines are swallowed.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_kanavo_shell_properties;
    ASSERT_EQ(Start(), 0);
  }
  void TearDown() override {
    KanavoShellFinalize();
    g_kanavo_shell_properties = saved_;
  }
  int Start() {
    testing::internal::CaptureStderr();
    const int r = KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, user_.path().c_str(), nullptr, 0, 0);
    testing::internal::GetCapturedStderr();
    return r;
  }
  // Shuts the engine down and starts it again on the same directories.
  void Restart() {
    KanavoShellFinalize();
    ASSERT_EQ(Start(), 0);
  }

  ScratchDir user_;
  KanavoShellProperties saved_;
};

}  // namespace shell_test

#endif  // IME_SHELL_SHELL_TEST_UTIL_H_

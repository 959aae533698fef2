// Helpers for the tests of the user dictionaries: scratch directories,
// whole-file reads and a child process for cases that need lowered limits
// or privileges.
#ifndef IME_DICT_USER_DICT_TEST_UTIL_H_
#define IME_DICT_USER_DICT_TEST_UTIL_H_

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/dict/dict_test_util.h"

namespace user_dict_test {

using dict_test::Exists;
using dict_test::ScratchDir;

inline std::string ReadAll(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f) << path;
  ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
  ASSERT_EQ(0, std::fclose(f));
}

inline long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

inline unsigned FileMode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Copies every file of one directory into another.
inline void CopyFiles(const ScratchDir& from, const ScratchDir& to) {
  for (const std::string& name : from.List()) WriteAll(to.File(name), ReadAll(from.File(name)));
}

// Runs body in a forked child and gives its exit code (-1 when it did not
// exit normally). The child's own expectations are not seen by the parent;
// body reports through its result.
inline int RunInChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(body());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// In a child: files may not grow past bytes; a write beyond fails (EFBIG).
inline void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim;
  getrlimit(RLIMIT_FSIZE, &lim);
  lim.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &lim);
}

inline void UnlimitFileSize() {
  struct rlimit lim;
  getrlimit(RLIMIT_FSIZE, &lim);
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_FSIZE, &lim);
}

// In a child: makes dir read-only for this process (as root, by becoming
// an unprivileged user, since root ignores permissions). False on failure.
inline bool MakeReadOnly(const std::string& dir) {
  if (chmod(dir.c_str(), 0555) != 0) return false;
  if (geteuid() == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) return false;
  }
  return access(dir.c_str(), W_OK) != 0;
}

}  // namespace user_dict_test

#endif  // IME_DICT_USER_DICT_TEST_UTIL_H_

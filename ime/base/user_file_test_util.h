// Tests of the user files: a file layer whose calls fail on demand, and a
// child process that runs a case without privileges.
#ifndef IME_BASE_USER_FILE_TEST_UTIL_H_
#define IME_BASE_USER_FILE_TEST_UTIL_H_

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "ime/base/user_file.h"

namespace user_file_test {

// Installed for its lifetime. Each hook returns an errno to fail the call,
// 0 to let it run; a missing hook lets every call run.
class FaultyIo : public UserFileIo {
 public:
  FaultyIo() : previous_(SetUserFileIoForTest(this)) {}
  ~FaultyIo() override { SetUserFileIoForTest(previous_); }
  FaultyIo(const FaultyIo&) = delete;
  FaultyIo& operator=(const FaultyIo&) = delete;

  // Bytes the disk still takes: a write writes what fits, then fails with
  // ENOSPC. -1: no limit.
  long space = -1;
  // When set, every call that would change a file or the directory fails
  // with this errno (EACCES, EROFS, ...).
  int readOnly = 0;
  // Syncs only count, so that tests stay fast.
  bool realSync = false;

  std::function<int(const std::string& path, int flags)> open;
  std::function<int(const std::string& from, const std::string& to)> rename;
  std::function<int(const std::string& path)> unlink;
  std::function<int()> read;
  std::function<int()> sync;
  std::function<int()> truncate;

  int syncs = 0;
  int opens = 0;

  int Open(const char* path, int flags, mode_t mode) override {
    ++opens;
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
    if (writes && Fail(readOnly)) return -1;
    if (open && Fail(open(path, flags))) return -1;
    return UserFileIo::Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* buf, size_t size) override {
    if (read && Fail(read())) return -1;
    return UserFileIo::Read(fd, buf, size);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (Fail(readOnly)) return -1;
    if (space >= 0) {
      if (space == 0) return Fail(ENOSPC) ? -1 : 0;
      if (size > static_cast<size_t>(space)) size = static_cast<size_t>(space);
    }
    const ssize_t n = UserFileIo::Write(fd, data, size);
    if (n > 0 && space >= 0) space -= n;
    return n;
  }
  int Sync(int fd) override {
    ++syncs;
    if (sync && Fail(sync())) return -1;
    return realSync ? UserFileIo::Sync(fd) : 0;
  }
  int Truncate(int fd, off_t size) override {
    if (Fail(readOnly)) return -1;
    if (truncate && Fail(truncate())) return -1;
    return UserFileIo::Truncate(fd, size);
  }
  int Rename(const char* from, const char* to) override {
    if (Fail(readOnly)) return -1;
    if (rename && Fail(rename(from, to))) return -1;
    return UserFileIo::Rename(from, to);
  }
  int Unlink(const char* path) override {
    if (Fail(readOnly)) return -1;
    if (unlink && Fail(unlink(path))) return -1;
    return UserFileIo::Unlink(path);
  }
  int MakeDir(const char* path, mode_t mode) override {
    if (Fail(readOnly)) return -1;
    return UserFileIo::MakeDir(path, mode);
  }

 private:
  static bool Fail(int error) {
    if (error == 0) return false;
    errno = error;
    return true;
  }

  UserFileIo* previous_;
};

inline bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Results that a forked child hands back: a shared, zeroed array.
class SharedInts {
 public:
  explicit SharedInts(size_t n) : n_(n) {
    void* p = mmap(nullptr, n * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                   -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<int*>(p);
  }
  ~SharedInts() {
    if (data_ != nullptr) munmap(data_, n_ * sizeof(int));
  }
  SharedInts(const SharedInts&) = delete;
  SharedInts& operator=(const SharedInts&) = delete;
  int& operator[](size_t i) { return data_[i]; }
  bool ok() const { return data_ != nullptr; }

 private:
  size_t n_;
  int* data_;
};

// Runs body in a forked child whose working directory is dir (so that the
// directories above it need not be searchable), without privileges when the
// test runs as root; body names its files relative to dir. Its result is the
// child's exit code: -1 when the child did not exit normally, 99 when it
// could not be set up.
inline int RunUnprivilegedIn(const std::string& dir, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace user_file_test

#endif  // IME_BASE_USER_FILE_TEST_UTIL_H_

/*
 * Tests the mapping functions and MMFile against real files in a temporary directory. Most tests
 * write a file, map it, and compare the mapped bytes or the file left behind with what was
 * written. Permission cases run in a forked child without root, since root may open files whatever
 * their mode, and the child reports back through its exit status. The protection of a mapping is
 * read from /proc/self/maps, which ties that check to Linux.
 */
#include "ime/base/mmfile.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "gtest/gtest.h"

namespace {

const uid_t kUnprivileged = 65534;

// Runs body in a child process that dropped root (when it had it), so that
// file permissions apply; returns the child's exit status (body's result),
// or -1 when it could not run.
int RunUnprivileged(const std::function<int()>& body) {
  // Pending stdio output is flushed first so that the child does not start with its own copy of
  // it.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0) {
      // The groups and the group id go first, because after setuid the process no longer has the
      // privilege to change them.
      if (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 ||
          setuid(kUnprivileged) != 0) {
        _exit(100);
      }
    }
    // 100 and 101 lie outside the 0 to 4 that the bodies here return, so a failed drop of root
    // cannot pass for a test result.
    if (geteuid() == 0) _exit(101);
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The permission bits of the mapping that starts at address, e.g. "r--s".
std::string MappingPerms(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const unsigned long want = reinterpret_cast<unsigned long>(address);
  while (std::getline(maps, line)) {
    // A line begins with "start-end perms" in hex, and strtoul stops at the dash, so only the
    // start is compared. An address inside a mapping therefore finds nothing.
    unsigned long start = std::strtoul(line.c_str(), nullptr, 16);
    if (start == want) {
      std::istringstream in(line);
      std::string range, perms;
      in >> range >> perms;
      return perms;
    }
  }
  return "";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

// Gives each test its own directory, removed with its contents afterwards, so file names such as
// old.bin can be reused between tests.
class MMFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/mmfile_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The unprivileged child must reach the files.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  std::string Write(const std::string& name, const std::string& bytes,
                    mode_t mode = 0644) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes the file at the end of this statement. The mode is set only
    // afterwards, so 0444 or 0000 does not hinder the writing.
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
    return path;
  }

  std::string dir_;
};

TEST_F(MMFileTest, MapsTheWholeFile) {
  // The length is given because the bytes start with a zero, which would end a plain C string at
  // once: three bytes, five letters and 0xff make 9.
  const std::string bytes("\x00\x01\x02hello\xff", 9);
  const std::string path = Write("dict.bin", bytes);
  MMFile file(path.c_str(), "dict.bin@0");
  ASSERT_EQ(file.size(), bytes.size());
  EXPECT_EQ(file.end(), file.begin() + bytes.size());
  EXPECT_EQ(std::string(file.begin(), file.end()), bytes);
}

// A mapping listed as "r--s" passes: the first character must be r and the second, the write bit,
// must be a dash.
TEST_F(MMFileTest, MappingIsReadOnly) {
  const std::string path = Write("dict.bin", "abcdef");
  MMFile file(path.c_str(), "name");
  const std::string perms = MappingPerms(file.begin());
  ASSERT_EQ(perms.size(), 4u);
  EXPECT_EQ(perms[0], 'r');
  EXPECT_EQ(perms[1], '-');
}

TEST_F(MMFileTest, MissingFileThrows) {
  const std::string path = dir_ + "/absent.bin";
  EXPECT_THROW(MMFile(path.c_str(), "name"), MMFileException);
  EXPECT_THROW(MMFile(nullptr, "name"), MMFileException);
  // Nothing was created.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(MMFileTest, EmptyFileGivesAnEmptyRange) {
  const std::string path = Write("empty.bin", "");
  MMFile file(path.c_str(), "name");
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(file.begin(), file.end());
  // begin() and end() are both null here, so the summing loop does not run.
  EXPECT_EQ(file.Prefetch(), 0);
}

TEST_F(MMFileTest, ReadOnlyFileLoadsWithoutWriteAccess) {
  const std::string bytes = "system dictionary";
  const std::string path = Write("ro.bin", bytes, 0444);
  // The status tells which step failed: 2 when the file opened for writing, 3 when the bytes
  // differ, 4 when the constructor threw.
  const int status = RunUnprivileged([&]() {
    // Without write access the file cannot be opened for writing...
    if (open(path.c_str(), O_RDWR) >= 0) return 2;
    // ...but it still maps.
    try {
      MMFile file(path.c_str(), "name");
      if (std::string(file.begin(), file.end()) != bytes) return 3;
    } catch (const MMFileException&) {
      return 4;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(path), bytes);
}

TEST_F(MMFileTest, UnreadableFileThrows) {
  // Mode 0000 does not stop stat, which needs only search permission on the directory. The
  // constructor gets past its first check and throws when the read-only open fails.
  const std::string path = Write("locked.bin", "secret", 0000);
  const int status = RunUnprivileged([&]() {
    try {
      MMFile file(path.c_str(), "name");
    } catch (const MMFileException&) {
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(MMFileTest, PrefetchSumsSignedBytes) {
  struct Case {
    std::string bytes;
    int sum;
  };
  // Bytes from 0x80 up count as negative: 0x01 and 0xff give 1 - 1 = 0, and 0x80 alone gives -128.
  const Case cases[] = {
      {std::string("\x01\xff", 2), 0},
      {std::string("\x7f\x7f", 2), 254},
      {std::string("\x80", 1), -128},
      {std::string(5000, '\x02'), 10000},  // more than one page
  };
  int n = 0;
  for (const Case& c : cases) {
    // n is raised here, so the failure message below counts cases from 1.
    const std::string path = Write("p" + std::to_string(n++), c.bytes);
    MMFile file(path.c_str(), "name");
    EXPECT_EQ(file.Prefetch(), c.sum) << "case " << n;
  }
}

TEST_F(MMFileTest, MemmapOfMissingFileCreatesZeros) {
  const std::string path = dir_ + "/new.bin";
  void* address = memmap(path.c_str(), 4096, 0);
  ASSERT_NE(address, nullptr);
  memunmap(address, 4096);
  // The file is read back after unmapping; nothing was stored through the mapping, so the zeros
  // come from the extension alone.
  const std::string contents = ReadAll(path);
  EXPECT_EQ(contents, std::string(4096, '\0'));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(MMFileTest, MemmapOfExistingFileWithLengthZeroMapsItAsItIs) {
  const std::string path = Write("old.bin", "0123456789");
  // The length of 0 is replaced by the file's size, 10, which is also what memunmap must be given.
  void* address = memmap(path.c_str(), 0, 0);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(address), 10), "0123456789");
  memunmap(address, 10);
  EXPECT_EQ(ReadAll(path), "0123456789");
}

TEST_F(MMFileTest, MemmapModeMinusOneTruncatesAndExtends) {
  const std::string path = Write("old.bin", "0123456789");
  // Truncation drops the ten old digits before the file grows to 4 bytes, so none of "0123"
  // survives.
  void* address = memmap(path.c_str(), 4, -1);
  ASSERT_NE(address, nullptr);
  memunmap(address, 4);
  EXPECT_EQ(ReadAll(path), std::string(4, '\0'));
}

TEST_F(MMFileTest, MemmapRefusesWhatItCannotMap) {
  EXPECT_EQ(memmap(nullptr, 16, 0), nullptr);
  // A missing file of unknown length.
  const std::string path = dir_ + "/none.bin";
  EXPECT_EQ(memmap(path.c_str(), 0, 0), nullptr);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  // An empty file.
  const std::string empty = Write("empty.bin", "");
  // The file exists, so it is opened, but its size of 0 leaves nothing to map.
  EXPECT_EQ(memmap(empty.c_str(), 0, 0), nullptr);
}

TEST_F(MMFileTest, MemmapReadOnlyNeverCreates) {
  // Starting from 99 shows that the length is reset to 0 even when the call fails.
  size_t length = 99;
  const std::string path = dir_ + "/none.bin";
  EXPECT_EQ(memmap_readonly(path.c_str(), &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  const std::string present = Write("some.bin", "xyz");
  void* address = memmap_readonly(present.c_str(), &length);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::string(static_cast<char*>(address), 3), "xyz");
  memunmap(address, length);
}

}  // namespace

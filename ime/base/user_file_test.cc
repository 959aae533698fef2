/*
 * Checks the hash against fixed values and the file layer against real files in the temporary
 * directory. One fixture covers a single path and the modes it is opened with. The other makes a
 * scratch directory and a victim file outside it, whose unchanged text shows that no link was
 * written through. Failures of single system calls come from a FaultyIo that is installed for one
 * loop pass.
 */
#include "ime/base/user_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ime/base/user_file_test_util.h"

namespace {

TEST(MurmurHash2, KnownValues) {
  struct Case {
    // A std::string and not a pointer, because two cases contain NUL bytes and need their length
    // kept.
    std::string data;
    unsigned int seed;
    unsigned int hash;
  } cases[] = {
      {"", 0, 0x00000000u},
      {"", 1, 0x5bd15e36u},
      {"a", 0, 0x92685f5eu},
      {"ab", 0, 0x1aa14063u},
      {"abc", 0, 0x13577c9bu},
      {"abcd", 0, 0x26873021u},
      {"abcde", 0x9747b28cu, 0x1b897eddu},
      {"Hello, world!", 0x9747b28cu, 0xbeba9b12u},
      {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x1d84d036u},
      {std::string("\0\0\0\0", 4), 0x1f6b3a97u, 0x76cdbc0au},
      {std::string("\1\0\0\0", 4), 0x1f6b3a97u, 0xe058fee0u},
  };
  // The short inputs cover the paths through the hash: "abc" is tail only, "abcd" one block
  // without a tail, "abcde" one block and a tail of one byte.
  for (const Case& c : cases) {
    EXPECT_EQ(c.hash, MurmurHash2(c.data.data(), static_cast<int>(c.data.size()), c.seed))
        << ::testing::PrintToString(c.data);
  }
}

class OpenUserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time from sharing a file.
    path_ = ::testing::TempDir() + "/user_file_test." + std::to_string(getpid());
    std::remove(path_.c_str());
    old_mask_ = umask(0);  // the 0600 must come from the opener itself
  }
  void TearDown() override {
    // The umask belongs to the whole process, so it has to be put back for the tests that follow.
    umask(old_mask_);
    std::remove(path_.c_str());
  }
  mode_t Mode() const {
    struct stat st;
    // Stands for a missing file; no test expects it of a file that exists.
    if (stat(path_.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
  }
  std::string Contents() const {
    // Reads with plain stdio, so the check does not depend on the layer being tested.
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    std::string out;
    // An int, because a char could not tell EOF from a byte of 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    std::fclose(f);
    return out;
  }

  std::string path_;
  mode_t old_mask_ = 0;
};

TEST_F(OpenUserFileTest, CreatesOwnerOnlyFiles) {
  for (const char* mode : {"wb", "ab", "w+b", "a+"}) {
    // Each mode has to create the file anew, since the mode of an existing file would not change.
    std::remove(path_.c_str());
    FILE* f = OpenUserFile(path_.c_str(), mode);
    ASSERT_NE(nullptr, f) << mode;
    std::fclose(f);
    EXPECT_EQ(0600u, Mode()) << mode;
  }
}

TEST_F(OpenUserFileTest, WriteTruncatesAndAppendAppends) {
  FILE* f = OpenUserFile(path_.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("first", f);
  // Closing flushes the buffered text, so the next open and Contents find it in the file.
  std::fclose(f);
  f = OpenUserFile(path_.c_str(), "ab");
  ASSERT_NE(nullptr, f);
  std::fputs("+more", f);
  std::fclose(f);
  EXPECT_EQ("first+more", Contents());
  f = OpenUserFile(path_.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ("new", Contents());
  f = OpenUserFile(path_.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ('n', std::fgetc(f));
  std::fclose(f);
}

TEST_F(OpenUserFileTest, ExistingFileKeepsItsMode) {
  FILE* f = std::fopen(path_.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  ASSERT_EQ(0, chmod(path_.c_str(), 0644));
  // The 0600 passed to open applies only when a file is created, so the 0644 set above must
  // survive.
  f = OpenUserFile(path_.c_str(), "ab");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  EXPECT_EQ(0644u, Mode());
}

TEST_F(OpenUserFileTest, Failures) {
  errno = 0;
  EXPECT_EQ(nullptr, OpenUserFile(path_.c_str(), "rb"));
  EXPECT_EQ(ENOENT, errno);
  // The mode letter is rejected before any open, so errno changes from ENOENT to EINVAL.
  EXPECT_EQ(nullptr, OpenUserFile(path_.c_str(), "xb"));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(nullptr, OpenUserFile(nullptr, "wb"));
  // path_ does not exist here, so neither do the directories below it, and the layer creates no
  // parents.
  EXPECT_EQ(nullptr, OpenUserFile((path_ + "/no/such/dir").c_str(), "wb"));
  EXPECT_EQ(07777u, Mode());  // nothing was created
}

// A scratch directory with a victim file outside it.
class UserFileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeDir("user");
    outside_ = MakeDir("outside");
    victim_ = outside_ + "/victim";
    Write(victim_, "victim");
  }
  void TearDown() override {
    // The flag is process-wide; a test that stops at a failed ASSERT would otherwise leave it set
    // for the next ones.
    SetUserFilesReadOnly(false);
    std::system(("rm -rf '" + dir_ + "' '" + outside_ + "'").c_str());
  }
  static std::string MakeDir(const std::string& name) {
    std::string pattern = ::testing::TempDir() + "/user_file_" + name + ".XXXXXX";
    // mkdtemp writes the final name over the X characters in place, so it needs a writable string.
    return mkdtemp(&pattern[0]) == nullptr ? std::string() : pattern;
  }
  static void Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::string Read(const std::string& path) {
    std::string bytes;
    // ReadUserFile refuses links, so a path that is still a link comes back as "<unreadable>".
    return ReadUserFile(path, bytes) ? bytes : "<unreadable>";
  }
  static bool IsLink(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, where stat would report on the victim.
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  void Link(const std::string& name) {
    ASSERT_EQ(0, symlink(victim_.c_str(), (dir_ + "/" + name).c_str()));
  }

  std::string dir_;
  std::string outside_;
  std::string victim_;
};

TEST_F(UserFileLayerTest, LinksAreNeverFollowed) {
  Link("file");
  const std::string path = dir_ + "/file";
  for (const char* mode : {"rb", "r+b", "wb", "ab", "a+b"}) {
    errno = 0;
    EXPECT_EQ(nullptr, OpenUserFile(path.c_str(), mode)) << mode;
    EXPECT_EQ(ELOOP, errno) << mode;
  }
  std::string bytes;
  EXPECT_FALSE(ReadUserFile(path, bytes));
  // Replacing a link replaces the link; a link in place of the temporary
  // file is removed, not written through.
  Link("file.tmp");
  // Both names are links to the victim here: the temporary one is unlinked and created as a plain
  // file, which the rename then puts in place of the other.
  ASSERT_TRUE(ReplaceUserFile(path, path + ".tmp", "new"));
  EXPECT_FALSE(IsLink(path));
  EXPECT_EQ("new", Read(path));
  EXPECT_FALSE(UserFileExists(path + ".tmp"));
  Link("other");
  EXPECT_EQ(0, RemoveUserFile(dir_ + "/other"));
  EXPECT_FALSE(UserFileExists(dir_ + "/other"));
  EXPECT_EQ("victim", Read(victim_));
}

TEST_F(UserFileLayerTest, ReplaceIsWholeOrNothing) {
  const std::string path = dir_ + "/file";
  Write(path, "old");
  struct Case {
    const char* name;
    std::function<void(user_file_test::FaultyIo&)> fault;
  } cases[] = {
      {"full disk", [](user_file_test::FaultyIo& io) { io.space = 2; }},
      {"failed sync", [](user_file_test::FaultyIo& io) { io.sync = [] { return EIO; }; }},
      {"failed rename",
       [](user_file_test::FaultyIo& io) {
         io.rename = [](const std::string&, const std::string&) { return EIO; };
       }},
      {"exclusive create refused",
       [](user_file_test::FaultyIo& io) {
         // Refuses only the exclusive create of the temporary file, so the failure comes after the
         // removal of a stale one.
         io.open = [](const std::string& p, int flags) {
           return user_file_test::EndsWith(p, ".tmp") && (flags & O_EXCL) ? EEXIST : 0;
         };
       }},
  };
  for (const Case& c : cases) {
    // A new layer for each pass keeps one fault out of the next case. With space 2, two of the ten
    // bytes are written, the next write fails with ENOSPC and the temporary file is removed.
    user_file_test::FaultyIo io;
    c.fault(io);
    EXPECT_FALSE(ReplaceUserFile(path, path + ".tmp", "a new text")) << c.name;
    EXPECT_EQ("old", Read(path)) << c.name;
    EXPECT_FALSE(UserFileExists(path + ".tmp")) << c.name;
  }
  // The last FaultyIo is gone by now, so this runs on the system calls and shows that the same
  // replacement works without a fault.
  ASSERT_TRUE(ReplaceUserFile(path, path + ".tmp", "a new text"));
  EXPECT_EQ("a new text", Read(path));
}

TEST_F(UserFileLayerTest, ReadOnlyStateChangesNothing) {
  const std::string path = dir_ + "/file";
  Write(path, "old");
  SetUserFilesReadOnly(true);
  errno = 0;
  // There is no temporary file to remove, so that step succeeds and the refusal comes from the
  // open that would create it.
  EXPECT_FALSE(ReplaceUserFile(path, path + ".tmp", "new"));
  EXPECT_EQ(EROFS, errno);
  EXPECT_EQ(nullptr, OpenUserFile(path.c_str(), "ab"));
  // The file exists; for a missing one the result would be 0 even in this state.
  EXPECT_EQ(-1, RemoveUserFile(path));
  EXPECT_EQ(-1, RenameUserFile(path, path + "2"));
  EXPECT_FALSE(EnsureUserDir(dir_ + "/sub"));
  // Reading goes on.
  FILE* f = OpenUserFile(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  SetUserFilesReadOnly(false);
  EXPECT_EQ("old", Read(path));
  EXPECT_FALSE(UserFileExists(dir_ + "/sub"));
}

TEST_F(UserFileLayerTest, MissingDirectoryIsCreatedPrivate) {
  // With no umask, the 0700 checked below must come from EnsureUserDir itself.
  const mode_t old = umask(0);
  EXPECT_TRUE(EnsureUserDir(dir_ + "/new"));
  umask(old);
  struct stat st;
  ASSERT_EQ(0, stat((dir_ + "/new").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0700u, st.st_mode & 07777);
  EXPECT_TRUE(EnsureUserDir(dir_ + "/new"));
  errno = 0;
  // Only the last directory of a path is created, so the missing parent makes mkdir fail with
  // ENOENT.
  EXPECT_FALSE(EnsureUserDir(dir_ + "/no/such"));
  EXPECT_EQ(ENOENT, errno);
  Write(dir_ + "/plain", "x");
  EXPECT_FALSE(EnsureUserDir(dir_ + "/plain"));
  EXPECT_EQ(ENOTDIR, errno);
}

TEST_F(UserFileLayerTest, OneLockPerDirectory) {
  int first = -1;
  int second = -1;
  ASSERT_EQ(kUserDirLocked, LockUserDir(dir_, &first));
  // Two opens of the lock file conflict even in one process, so no child process is needed here.
  EXPECT_EQ(kUserDirInUse, LockUserDir(dir_, &second));
  EXPECT_EQ(-1, second);
  UnlockUserDir(first);
  ASSERT_EQ(kUserDirLocked, LockUserDir(dir_, &second));
  UnlockUserDir(second);
  // A link in place of the lock file is not a lock.
  ASSERT_EQ(0, std::remove((dir_ + "/" + kUserDirLockName).c_str()));
  Link(kUserDirLockName);
  // The link makes the open fail with ELOOP, which is not among the errors that lead to a second,
  // read-only open.
  EXPECT_EQ(kUserDirLockFailed, LockUserDir(dir_, &first));
  EXPECT_EQ("victim", Read(victim_));
}

}  // namespace

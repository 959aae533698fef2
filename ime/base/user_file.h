// Shared pieces of the user files: the magic that opens custom.dat,
// engcustom.dat and the learn logs (also the seed of the line scrambler),
// the readers' line buffers, the hash, and the file layer through which
// every user file is opened, written, renamed and removed.
#ifndef IME_BASE_USER_FILE_H_
#define IME_BASE_USER_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

// First four bytes (little-endian) of every user file, and the scrambler's
// seed. Changing it makes existing user files and correct.dat unreadable.
constexpr uint32_t kUserFileMagic = 0x1f6b3a97u;

// Line buffers of the scrambled-line readers; a line holds at most the
// buffer size minus 2 bytes of text (line feed and NUL).
constexpr unsigned int kCorrectDictLineBufferSize = 1024;
constexpr unsigned int kLearnLogLineBufferSize = 1536;

// Results of Util::UserReadLine.
enum UserReadLineStatus : unsigned int {
  kUserLineRead = 1,     // whole line, line feed included
  kUserLineEnd = 2,      // end of file before the line
  kUserLinePartial = 3,  // end of file inside the line
  kUserLineNoRoom = 4,   // buffer too small; buffer emptied
};

// 32-bit MurmurHash2 (m = 0x5bd1e995, r = 24), blocks read little-endian.
unsigned int MurmurHash2(const void* key, int len, unsigned int seed);

// The system calls of the user-file layer. Tests install their own to make
// any of them fail.
class UserFileIo {
 public:
  virtual ~UserFileIo();
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buf, size_t size);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  // fdatasync; the directory syncs use it too.
  virtual int Sync(int fd);
  virtual int Truncate(int fd, off_t size);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int MakeDir(const char* path, mode_t mode);
};

// Installs io (nullptr: the system calls) and returns the one it replaces.
UserFileIo* SetUserFileIoForTest(UserFileIo* io);

// While set, every write of the layer fails with EROFS and nothing in the
// user directory changes: the directory belongs to another process.
void SetUserFilesReadOnly(bool readOnly);
bool UserFilesReadOnly();

// open() for user files: never through a symbolic link (ELOOP), close on
// exec, created with mode 0600. -1 with errno on failure.
int OpenUserFd(const std::string& path, int flags);
// fopen() over OpenUserFd; mode "r", "w", "a", each with "+" and "b".
// nullptr with errno on failure.
FILE* OpenUserFile(const char* path, const char* mode);

// The layer's other calls; each fails (errno set) as its system call does.
bool WriteUserFd(int fd, const std::string& bytes);
int SyncUserFd(int fd);
int TruncateUserFd(int fd, off_t size);
int RenameUserFile(const std::string& from, const std::string& to);
// 0 when removed or not there; -1 with errno otherwise.
int RemoveUserFile(const std::string& path);
// Makes renames and removals inside dir durable; -1 on failure.
int SyncUserDir(const std::string& dir);
// The directory part of a path ("." when it has none).
std::string UserDirOf(const std::string& path);

// Whether path names anything, a symbolic link included.
bool UserFileExists(const std::string& path);
// Reads the whole file; false with errno (ENOENT when it does not exist).
bool ReadUserFile(const std::string& path, std::string& bytes);
// Writes bytes to a new file tmp (a stale tmp is removed first, the new one
// created exclusively) and syncs it. False, tmp gone, on failure.
bool WriteUserTemp(const std::string& tmp, const std::string& bytes);
// Replaces path with bytes, whole or not at all: WriteUserTemp, renamed over
// path, directory synced. False, path untouched and tmp gone, on failure.
bool ReplaceUserFile(const std::string& path, const std::string& tmp, const std::string& bytes);

// Makes sure dir is a directory, creating it with mode 0700 when it does not
// exist (its parent must). False with errno.
bool EnsureUserDir(const std::string& dir);

// The exclusive lock of a user directory: the file "user.lock" in it, held
// with flock() from start-up to shut-down.
extern const char kUserDirLockName[];
enum UserDirLockResult {
  kUserDirLocked = 0,  // *fd holds the lock
  kUserDirInUse = 1,   // another process holds it
  kUserDirLockFailed = 2,  // errno tells why
};
UserDirLockResult LockUserDir(const std::string& dir, int* fd);
void UnlockUserDir(int fd);

#endif  // IME_BASE_USER_FILE_H_

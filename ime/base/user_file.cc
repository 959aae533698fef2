/*
 * Sends the file operations on user data through one replaceable UserFileIo object and checks a
 * process-wide read-only flag before the writing helpers act. A replacement goes to a temporary
 * file, is synced and then renamed over the target, so a reader of the path finds either the old
 * bytes or the new ones. Cleanup steps save errno first, so that the caller sees the error that
 * caused the failure and not one from the cleanup. The hash at the top is independent of the rest.
 */
#include "ime/base/user_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

unsigned int MurmurHash2(const void* key, int len, unsigned int seed) {
  const uint32_t m = 0x5bd1e995u;
  const int r = 24;
  // A null key or a negative length hashes as empty input, so the result then depends on the seed
  // alone.
  if (key == nullptr || len < 0) len = 0;
  const unsigned char* data = static_cast<const unsigned char*>(key);
  uint32_t h = seed ^ static_cast<uint32_t>(len);
  while (len >= 4) {
    // Building the word byte by byte gives the same hash on hosts of either byte order and lets
    // key have any alignment.
    uint32_t k = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                 static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    data += 4;
    len -= 4;
  }
  // Gathers the 1 to 3 bytes left after the blocks; the multiply runs once, in the last case. A
  // 7-byte key is one block and then case 3.
  switch (len) {
    case 3:
      h ^= static_cast<uint32_t>(data[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= static_cast<uint32_t>(data[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= data[0];
      h *= m;
      break;
    default:
      break;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

namespace {

UserFileIo g_systemIo;
UserFileIo* g_io = &g_systemIo;
bool g_readOnly = false;

bool Writes(int flags) {
  // O_CREAT and O_TRUNC count as writing even with O_RDONLY, since they can create or empty a
  // file.
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

// The read-only state refuses what would change the directory.
bool Refused() {
  if (!g_readOnly) return false;
  errno = EROFS;
  return true;
}

}  // namespace

UserFileIo::~UserFileIo() = default;

int UserFileIo::Open(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

ssize_t UserFileIo::Read(int fd, void* buf, size_t size) { return read(fd, buf, size); }

ssize_t UserFileIo::Write(int fd, const void* data, size_t size) { return write(fd, data, size); }

int UserFileIo::Sync(int fd) { return fdatasync(fd); }

int UserFileIo::Truncate(int fd, off_t size) { return ftruncate(fd, size); }

int UserFileIo::Rename(const char* from, const char* to) { return rename(from, to); }

int UserFileIo::Unlink(const char* path) { return unlink(path); }

int UserFileIo::MakeDir(const char* path, mode_t mode) { return mkdir(path, mode); }

UserFileIo* SetUserFileIoForTest(UserFileIo* io) {
  // The built-in layer is reported as nullptr, so passing the result back to this function
  // restores the earlier state in either case.
  UserFileIo* old = g_io == &g_systemIo ? nullptr : g_io;
  g_io = io == nullptr ? &g_systemIo : io;
  return old;
}

void SetUserFilesReadOnly(bool readOnly) { g_readOnly = readOnly; }

bool UserFilesReadOnly() { return g_readOnly; }

int OpenUserFd(const std::string& path, int flags) {
  if (Writes(flags) && Refused()) return -1;
  return g_io->Open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
}

FILE* OpenUserFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  // The plus may stand before or after the b: "a+b" and "ab+" both give O_RDWR | O_CREAT |
  // O_APPEND.
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  const int fd = OpenUserFd(path, flags);
  if (fd < 0) return nullptr;
  // On success the stream owns fd and fclose closes it; on failure fd is still open and must be
  // closed here.
  FILE* f = fdopen(fd, mode);
  if (f == nullptr) {
    const int saved = errno;
    close(fd);
    errno = saved;
  }
  return f;
}

bool WriteUserFd(int fd, const std::string& bytes) {
  if (Refused()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the data. If 4 of 10 bytes are taken, the next pass offers the
    // 6 from offset 4.
    const ssize_t n = g_io->Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of nothing sets no errno; treating it as a full disk also keeps the loop from
    // running forever.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int SyncUserFd(int fd) { return g_io->Sync(fd); }

int TruncateUserFd(int fd, off_t size) { return Refused() ? -1 : g_io->Truncate(fd, size); }

int RenameUserFile(const std::string& from, const std::string& to) {
  return Refused() ? -1 : g_io->Rename(from.c_str(), to.c_str());
}

int RemoveUserFile(const std::string& path) {
  // Looked up before the read-only check, so removing a file that is not there succeeds in that
  // state too.
  if (!UserFileExists(path)) return 0;
  if (Refused()) return -1;
  // ENOENT means the file went away between the lookup and the unlink, which is the result wanted.
  if (g_io->Unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  return -1;
}

std::string UserDirOf(const std::string& path) {
  // "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int SyncUserDir(const std::string& dir) {
  // Opened without O_NOFOLLOW, unlike the user files, so dir itself may be a symbolic link to a
  // directory.
  const int fd = g_io->Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int r = g_io->Sync(fd);
  const int saved = errno;
  close(fd);
  errno = saved;
  return r;
}

bool UserFileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool ReadUserFile(const std::string& path, std::string& bytes) {
  // Emptied before the open; after a read error it may hold the first part of the file, so use it
  // only when the result is true.
  bytes.clear();
  const int fd = OpenUserFd(path, O_RDONLY);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = g_io->Read(fd, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      close(fd);
      errno = saved;
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool WriteUserTemp(const std::string& tmp, const std::string& bytes) {
  if (RemoveUserFile(tmp) != 0) return false;
  // O_EXCL makes the open fail if something took the name again after the removal.
  const int fd = OpenUserFd(tmp, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) return false;
  // The data is synced here, before any rename, so that the new name cannot become durable ahead
  // of its contents.
  bool ok = WriteUserFd(fd, bytes) && SyncUserFd(fd) == 0;
  int saved = errno;
  // An error from close counts only when the steps before it succeeded; otherwise saved keeps the
  // earlier one.
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    RemoveUserFile(tmp);
    errno = saved;
  }
  return ok;
}

bool ReplaceUserFile(const std::string& path, const std::string& tmp, const std::string& bytes) {
  if (!WriteUserTemp(tmp, bytes)) return false;
  // Both paths must be on the same file system, because rename does not work across two.
  if (RenameUserFile(tmp, path) != 0) {
    const int saved = errno;
    RemoveUserFile(tmp);
    errno = saved;
    return false;
  }
  // The rename is done; a failed directory sync only delays its durability.
  SyncUserDir(UserDirOf(path));
  return true;
}

bool EnsureUserDir(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  if (Refused()) return false;
  // EEXIST means someone else created the name after the first stat; the second stat decides
  // whether it is a directory.
  if (g_io->MakeDir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (stat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

const char kUserDirLockName[] = "user.lock";

UserDirLockResult LockUserDir(const std::string& dir, int* fd) {
  *fd = -1;
  const std::string path = dir + "/" + kUserDirLockName;
  // Opened, not created, when the directory cannot be written: a lock held
  // elsewhere is still seen.
  int f = g_io->Open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (f < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    f = g_io->Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  }
  if (f < 0) return kUserDirLockFailed;
  struct stat st;
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(f);
    errno = EINVAL;
    return kUserDirLockFailed;
  }
  // LOCK_NB returns at once instead of waiting. The lock belongs to this open of the file, so a
  // second LockUserDir on the same directory gets kUserDirInUse even within one process.
  while (flock(f, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int saved = errno;
    close(f);
    errno = saved;
    return saved == EWOULDBLOCK ? kUserDirInUse : kUserDirLockFailed;
  }
  *fd = f;
  return kUserDirLocked;
}

void UnlockUserDir(int fd) {
  // Closing releases it; a forked child that closes its copy leaves the
  // parent's lock in place.
  if (fd >= 0) close(fd);
}

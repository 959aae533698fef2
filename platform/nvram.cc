/*
 * Stores fixed-shape record files as a pair, the raw bytes and a small text file with size and
 * count. CreateNvramRecord writes both through ReplaceFile, bytes first. NVM_GetFileDesc goes the
 * other way: it parses the text file through ReadNvramDesc and opens the bytes only if that
 * succeeds, leaving the caller to use the descriptor directly and then pass the handle to
 * NVM_CloseFileDesc. Paths are built by NvramRecordPath, so they all pass through DevicePath.
 */
#include "platform/nvram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device_root.h"

namespace {

constexpr const char kNvramDir[] = "/data/nvram";
// Largest record file that CreateNvramRecord makes.
constexpr int64_t kMaxCreateBytes = 16 * 1024 * 1024;

// Parses a positive decimal int without sign or blanks.
bool ParsePositive(const std::string& text, int* out) {
  // Ten digits are enough for INT_MAX and cannot overflow the 64-bit sum; 2147483648 passes here
  // and fails the range test below.
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v <= 0 || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ReadSmallFile(const std::string& path, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[256];
  std::string data;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    // The error test comes first, so a negative n is not cast to a huge size. Exactly 4096 bytes
    // are still accepted.
    if (n < 0 || data.size() + static_cast<size_t>(n) > 4096) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  *out = data;
  return true;
}

bool WriteAll(int fd, const char* data, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, data + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as failure, which keeps the loop from spinning.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes `path` through a temporary file and a rename.
bool ReplaceFile(const std::string& path, const std::string& content, std::string* error) {
  // The temporary file sits beside its target because rename works only within one file system;
  // the pid keeps processes from sharing it.
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, content.data(), content.size());
  // Flushed before the rename, so the final name is not given to data that is still unwritten. The
  // result is tested before ok, so flush and close run even after a failed write.
  ok = (fsync(fd) == 0) && ok;
  ok = (close(fd) == 0) && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Creates each prefix in turn: "/r/data/nvram" gives "/r", "/r/data", then the whole path, where
// find returns npos and ends the loop. Existing entries are accepted.
bool MakeDirs(const std::string& path, std::string* error) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    size_t next = path.find('/', pos + 1);
    std::string cur = path.substr(0, next);
    if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot create " + cur + ": " + std::strerror(errno);
      return false;
    }
    pos = next;
  }
  return true;
}

}  // namespace

namespace platform {

std::string NvramRecordPath(int file_id) {
  return DevicePath(std::string(kNvramDir) + "/record_" + std::to_string(file_id));
}

std::string NvramDescPath(int file_id) { return NvramRecordPath(file_id) + ".desc"; }

// Accepts the two keys in either order, blank lines and CRLF endings. An unknown key, a repeated
// key or a bad value rejects the whole file, and the outputs are written only on success.
bool ReadNvramDesc(int file_id, int* record_size, int* record_count) {
  std::string text;
  if (!ReadSmallFile(NvramDescPath(file_id), &text)) return false;
  bool have_size = false, have_count = false;
  int size = 0, count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // A second "size" line fails the have_size test and falls through to the final else, which
    // rejects it.
    if (key == "size" && !have_size && ParsePositive(value, &size)) {
      have_size = true;
    } else if (key == "count" && !have_count && ParsePositive(value, &count)) {
      have_count = true;
    } else {
      return false;
    }
  }
  if (!have_size || !have_count) return false;
  *record_size = size;
  *record_count = count;
  return true;
}

bool CreateNvramRecord(int file_id, int record_size, int record_count, const std::string& bytes,
                       std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  if (file_id < 0 || record_size <= 0 || record_count <= 0) {
    *error = "file id, record size and count must be positive";
    return false;
  }
  // Multiplied in 64 bits, since two valid ints can overflow an int: 1048576 x 1024 is 1073741824,
  // well past the 16777216 limit.
  int64_t total = static_cast<int64_t>(record_size) * record_count;
  if (total > kMaxCreateBytes) {
    *error = "record file too large";
    return false;
  }
  if (!MakeDirs(DevicePath(kNvramDir), error)) return false;
  std::string content = bytes;
  content.resize(static_cast<size_t>(total), '\0');
  std::string desc =
      "size=" + std::to_string(record_size) + "\ncount=" + std::to_string(record_count) + "\n";
  // The bytes go first, so a new record gets its size file, which NVM_GetFileDesc requires, only
  // once its contents are in place.
  return ReplaceFile(NvramRecordPath(file_id), content, error) &&
         ReplaceFile(NvramDescPath(file_id), desc, error);
}

}  // namespace platform

// Reads the shape first, then opens the bytes. There is no O_CREAT or O_TRUNC, so a missing record
// fails and a write handle changes bytes in place.
extern "C" NvmFileHandle NVM_GetFileDesc(int file_id, int* record_size, int* record_count,
                                         int read_flag) {
  NvmFileHandle h{-1, file_id, read_flag};
  int size = 0, count = 0;
  if (file_id >= 0 && platform::ReadNvramDesc(file_id, &size, &count)) {
    int flags = (read_flag ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
    h.fd = open(platform::NvramRecordPath(file_id).c_str(), flags);
  }
  if (h.fd < 0) {
    h.fd = -1;
    // Reached also when the shape was read but the open failed, so a failed handle does not come
    // with a nonzero shape.
    size = count = 0;
  }
  if (record_size != nullptr) *record_size = size;
  if (record_count != nullptr) *record_count = count;
  return h;
}

extern "C" int NVM_CloseFileDesc(NvmFileHandle handle) {
  if (handle.fd < 0) return -1;
  // Reading handles have nothing to flush. A failed flush still goes on to close, so the
  // descriptor is released either way.
  bool ok = handle.read_flag || fsync(handle.fd) == 0;
  ok = (close(handle.fd) == 0) && ok;
  return ok ? 0 : -1;
}

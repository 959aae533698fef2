#include "ime/dict/queue_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "ime/base/code_converter.h"
#include "ime/base/user_file.h"
#include "ime/base/util.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes renames and creations inside dir durable; best effort.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void PutLE(FILE* f, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    std::fputc(static_cast<int>((v >> (8 * i)) & 0xFFu), f);
  }
}

// kQueueItemRead, or the reason the field is missing.
int GetLE(FILE* f, int bytes, uint64_t& v) {
  v = 0;
  for (int i = 0; i < bytes; ++i) {
    const int c = std::fgetc(f);
    if (c == EOF) return std::feof(f) ? kQueueItemCut : kQueueItemDamaged;
    v |= static_cast<uint64_t>(static_cast<unsigned char>(c)) << (8 * i);
  }
  return kQueueItemRead;
}

int ReadLine(FILE* f, unsigned int& counter, std::string& out) {
  char buf[kLearnLogLineBufferSize];
  switch (Util::UserReadLine(buf, sizeof(buf), counter, f)) {
    case kUserLineRead:
      out = CodeConverter::Trim(buf);
      return kQueueItemRead;
    case kUserLineEnd:
    case kUserLinePartial:
      return std::ferror(f) ? kQueueItemDamaged : kQueueItemCut;
    default:
      return kQueueItemDamaged;
  }
}

bool WriteLine(FILE* f, unsigned int& counter, const std::string& text) {
  return Util::UserWriteLine(CodeConverter::Trim(text).c_str(), counter, f) == 0;
}

void WriteEnds(FILE* f, const std::vector<int32_t>& ends) {
  if (ends.size() > QueueFile::kMaxListLength) {
    std::fputc(0, f);
    return;
  }
  std::fputc(static_cast<int>(ends.size()), f);
  for (int32_t e : ends) std::fputc(static_cast<int>(static_cast<uint32_t>(e) & 0xFFu), f);
}

bool WriteLines(FILE* f, unsigned int& counter, const std::vector<std::string>& lines) {
  if (lines.size() > QueueFile::kMaxListLength) {
    std::fputc(0, f);
    return true;
  }
  std::fputc(static_cast<int>(lines.size()), f);
  for (const std::string& line : lines) {
    if (!WriteLine(f, counter, line)) return false;
  }
  return true;
}

int ReadEnds(FILE* f, std::vector<int32_t>& ends) {
  uint64_t n;
  int r = GetLE(f, 1, n);
  if (r != kQueueItemRead) return r;
  if (n > QueueFile::kMaxListLength) return kQueueItemDamaged;
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t e;
    r = GetLE(f, 1, e);
    if (r != kQueueItemRead) return r;
    ends.push_back(static_cast<int32_t>(e));
  }
  return kQueueItemRead;
}

int ReadLines(FILE* f, unsigned int& counter, std::vector<std::string>& lines) {
  uint64_t n;
  int r = GetLE(f, 1, n);
  if (r != kQueueItemRead) return r;
  for (uint64_t i = 0; i < n; ++i) {
    std::string line;
    r = ReadLine(f, counter, line);
    if (r != kQueueItemRead) return r;
    lines.push_back(std::move(line));
  }
  return kQueueItemRead;
}

int g_rotationStop = -1;

bool StopsAt(int step) { return g_rotationStop == step; }

// A log holding only the magic, on disk under a temporary name.
bool WriteEmptyLog(const std::string& tmp) {
  FILE* f = OpenUserFile(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  PutLE(f, kUserFileMagic, 4);
  bool ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool InstallLog(const std::string& tmp, const std::string& path) {
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  SyncDirectory(DirOf(path));
  return true;
}

}  // namespace

QueueFile::QueueFile(const std::string& dir, std::string name, int maxFiles)
    : dir_(dir), name_(std::move(name)), maxFiles_(maxFiles) {
  // Every existing log is counted, so that a gap left by an interrupted
  // removal does not hide the later files.
  int first = -1;
  for (int i = 0; i < maxFiles_; ++i) {
    if (Exists(Path(i))) {
      if (first < 0) first = i;
      fileCount_ = i + 1;
    }
  }
  if (first < 0) return;
  currentIndex_ = first;
  FILE* f = nullptr;
  bool readOnly = false;
  if (OpenQueueFile(Path(first), f, readOnly)) Adopt(f, readOnly);
}

QueueFile::~QueueFile() { CloseFile(); }

std::string QueueFile::LogPath(const std::string& dir, const std::string& name, int index) {
  return dir + "/" + name + std::to_string(index);
}

void QueueFile::SetRotationStopForTest(int step) { g_rotationStop = step; }

bool QueueFile::CreateEmptyLog(const std::string& path) {
  const std::string tmp = path + ".tmp";
  return WriteEmptyLog(tmp) && InstallLog(tmp, path);
}

bool QueueFile::OpenQueueFile(const std::string& path, FILE*& file, bool& readOnly) {
  readOnly = false;
  file = OpenUserFile(path.c_str(), "a+b");
  if (file == nullptr) {
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    readOnly = true;
  }
  uint64_t magic = 0;
  if (std::fseek(file, 0, SEEK_SET) != 0 || GetLE(file, 4, magic) != kQueueItemRead ||
      magic != kUserFileMagic) {
    std::fclose(file);
    file = nullptr;
    return false;
  }
  return true;
}

void QueueFile::Adopt(FILE* file, bool readOnly) {
  readOnly_ = readOnly;
  if (readOnly) {
    // A log that cannot be appended to is not used at all.
    std::fclose(file);
    return;
  }
  file_ = file;
  lineCounter_ = 0;
  recordCount_ = 0;
}

int QueueFile::NextExisting(int index) const {
  for (int i = index + 1; i < maxFiles_; ++i) {
    if (Exists(Path(i))) return i;
  }
  return -1;
}

void QueueFile::CloseFile() {
  if (file_ == nullptr) return;
  fsync(fileno(file_));
  std::fclose(file_);
  file_ = nullptr;
}

bool QueueFile::EncodeQueueItem(const candidate_info& c, unsigned int& lineCounter,
                                ContentLevel /*level*/, std::string& out) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  if (f == nullptr) return false;
  unsigned int counter = lineCounter;
  bool ok = WriteLine(f, counter, c.reading) && WriteLine(f, counter, c.value);
  if (ok) {
    WriteEnds(f, c.readingEnds);
    WriteEnds(f, c.valueEnds);
    ok = WriteLines(f, counter, c.nextReadings) && WriteLines(f, counter, c.nextValues);
  }
  if (ok) {
    PutLE(f, c.property, 4);
    PutLE(f, static_cast<uint32_t>(c.rid) | static_cast<uint32_t>(c.lid) << 16, 4);
    std::fputc(c.deleted, f);
    ok = WriteLine(f, counter, c.extra);
    PutLE(f, c.timeStamp, 8);
  }
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    out.assign(buf, size);
    lineCounter = counter;
  }
  std::free(buf);
  return ok;
}

int QueueFile::SyncItemToFile(candidate_info& c, ContentLevel level) {
  if (file_ == nullptr || readOnly_) return 0;
  unsigned int counter = lineCounter_;
  std::string bytes;
  if (!EncodeQueueItem(c, counter, level, bytes)) return 0;
  const int fd = fileno(file_);
  const off_t start = lseek(fd, 0, SEEK_END);
  if (start < 0) return 0;
  if (!WriteAll(fd, bytes)) {
    // Leave no partial record behind, or the next record would follow
    // damage; when the file cannot be cut back, stop appending to it.
    if (ftruncate(fd, start) != 0) CloseFile();
    return 0;
  }
  lineCounter_ = counter;
  ++recordCount_;
  if (recordCount_ >= kRecordsPerFile) NewFile();
  return 1;
}

int QueueFile::ReadQueueItem(candidate_info& c, unsigned int& lineCounter, FILE* file,
                             ContentLevel /*level*/) {
  if (file == nullptr) return kQueueNoFile;
  c.Clear();
  char buf[kLearnLogLineBufferSize];
  const unsigned int first = Util::UserReadLine(buf, sizeof(buf), lineCounter, file);
  if (first == kUserLineEnd && !std::ferror(file)) return kQueueEnd;
  if (first == kUserLineEnd || first == kUserLinePartial) {
    return std::ferror(file) ? kQueueItemDamaged : kQueueItemCut;
  }
  if (first != kUserLineRead) return kQueueItemDamaged;
  c.reading = CodeConverter::Trim(buf);
  int r = ReadLine(file, lineCounter, c.value);
  if (r == kQueueItemRead) r = ReadEnds(file, c.readingEnds);
  if (r == kQueueItemRead) r = ReadEnds(file, c.valueEnds);
  if (r == kQueueItemRead) r = ReadLines(file, lineCounter, c.nextReadings);
  if (r == kQueueItemRead) r = ReadLines(file, lineCounter, c.nextValues);
  uint64_t v = 0;
  if (r == kQueueItemRead) r = GetLE(file, 4, v);
  if (r == kQueueItemRead) {
    c.property = static_cast<uint32_t>(v);
    r = GetLE(file, 4, v);
  }
  if (r == kQueueItemRead) {
    c.rid = static_cast<uint16_t>(v & 0xFFFFu);
    c.lid = static_cast<uint16_t>(v >> 16);
    r = GetLE(file, 1, v);
  }
  if (r == kQueueItemRead) {
    c.deleted = static_cast<uint8_t>(v);
    r = ReadLine(file, lineCounter, c.extra);
  }
  if (r == kQueueItemRead) {
    r = GetLE(file, 8, v);
    c.timeStamp = v;
  }
  return r;
}

int QueueFile::GetItemFromFile(candidate_info& c, ContentLevel level) {
  for (;;) {
    if (file_ == nullptr) return kQueueNoFile;
    const long start = std::ftell(file_);
    unsigned int counter = lineCounter_;
    const int r = ReadQueueItem(c, counter, file_, level);
    if (r == kQueueItemRead) {
      lineCounter_ = counter;
      ++recordCount_;
      return kQueueItemRead;
    }
    if (r == kQueueItemCut) {
      // What an interrupted append leaves: cut it off and go on learning.
      // Anywhere but the end of the newest log it is damage.
      if (start < 0 || currentIndex_ != fileCount_ - 1) return kQueueItemDamaged;
      if (ftruncate(fileno(file_), start) != 0) CloseFile();
      c.Clear();
      return kQueueEnd;
    }
    if (r != kQueueEnd) return r;
    if (NextExisting(currentIndex_) < 0) return kQueueEnd;
    MoveToNextFile();
  }
}

void QueueFile::MoveToNextFile() {
  const int next = NextExisting(currentIndex_);
  if (next < 0) return;
  CloseFile();
  currentIndex_ = next;
  FILE* f = nullptr;
  bool readOnly = false;
  if (OpenQueueFile(Path(next), f, readOnly)) Adopt(f, readOnly);
}

void QueueFile::NewFile() {
  CloseFile();
  ++currentIndex_;
  if (StopsAt(kRotateShift)) return;
  if (currentIndex_ >= maxFiles_) {
    // Each remaining file is renamed over the one it replaces, oldest
    // first: a crash at any point keeps a complete set of files.
    const int shift = currentIndex_ - maxFiles_ + 1;
    for (int k = shift; k < currentIndex_; ++k) {
      if (Exists(Path(k))) std::rename(Path(k).c_str(), Path(k - shift).c_str());
    }
    currentIndex_ = maxFiles_ - 1;
    fileCount_ = currentIndex_;
    SyncDirectory(dir_);
  }
  if (StopsAt(kRotateCreate)) return;
  const std::string path = Path(currentIndex_);
  const std::string tmp = path + ".tmp";
  if (!WriteEmptyLog(tmp)) return;
  if (StopsAt(kRotateInstall)) return;
  if (!InstallLog(tmp, path)) return;
  if (StopsAt(kRotateOpen)) return;
  FILE* f = nullptr;
  bool readOnly = false;
  if (OpenQueueFile(path, f, readOnly)) {
    Adopt(f, readOnly);
    if (file_ != nullptr) fileCount_ = currentIndex_ + 1;
  }
}

/*
 * Keeps learned records in a numbered set of append-only logs, the lowest index being the oldest,
 * and reads them back in the order they were appended. GetItemFromFile walks through one log and
 * then goes on to the next existing one; an append must first have the newest log read to its end,
 * which EnsureWritable sees to. Records are encoded in memory and written in one piece, and a full
 * log is then rotated by NewFile. lineCounter_, recordCount_ and goodEnd_ describe the whole
 * records passed so far in the log in use and must move together, since appending, cutting back
 * and repairing all start from them.
 */
#include "ime/dict/queue_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ime/base/user_file.h"
#include "ime/base/util.h"

namespace {

// Low byte first, the order in which OpenLogFile puts the number together again: a magic of
// 0x04030201 would give the bytes 01 02 03 04.
std::string MagicBytes() {
  std::string m(4, '\0');
  for (int i = 0; i < 4; ++i) m[i] = static_cast<char>((kUserFileMagic >> (8 * i)) & 0xFFu);
  return m;
}

// With kOpened and kBadHeader the stream is open and belongs to the caller; with kOpenFailed it is
// null.
enum OpenResult { kOpened, kOpenFailed, kBadHeader };

// Opens a log for appending and reading, else for reading only.
OpenResult OpenLogFile(const std::string& path, FILE*& file, bool& readOnly) {
  readOnly = false;
  file = OpenUserFile(path.c_str(), "a+b");
  if (file == nullptr) {
    // ELOOP reports a symbolic link, which is an error outright and no reason to fall back to
    // reading only.
    if (errno == ELOOP) return kOpenFailed;
    file = OpenUserFile(path.c_str(), "rb");
    if (file == nullptr) return kOpenFailed;
    readOnly = true;
  }
  uint64_t magic = 0;
  // Where a stream opened for appending starts reading depends on the C library, so the position
  // is set before the header is read.
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    file = nullptr;
    return kOpenFailed;
  }
  for (int i = 0; i < 4; ++i) {
    const int c = std::fgetc(file);
    // A file shorter than the magic, even an empty one, has a bad header; only a read error counts
    // as a failed open.
    if (c == EOF) {
      if (std::ferror(file)) {
        std::fclose(file);
        file = nullptr;
        return kOpenFailed;
      }
      return kBadHeader;
    }
    magic |= static_cast<uint64_t>(static_cast<unsigned char>(c)) << (8 * i);
  }
  return magic == kUserFileMagic ? kOpened : kBadHeader;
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
    // The two cases must stay apart: a cut record at the end of the newest log is truncated away,
    // which must not happen because of a mere read error.
    if (c == EOF) return std::feof(f) ? kQueueItemCut : kQueueItemDamaged;
    v |= static_cast<uint64_t>(static_cast<unsigned char>(c)) << (8 * i);
  }
  return kQueueItemRead;
}

// The text of a line read whole: everything before its line feed. Our
// writers never put a NUL into a line, so one is damage.
int LineText(const char* buf, std::string& out) {
  // The search covers the whole buffer instead of stopping at a NUL as strchr would. For "ab\0c\n"
  // the line feed is found at 4 and the NUL before it, at 2, makes the line damaged.
  const char* nl = static_cast<const char*>(std::memchr(buf, '\n', kLearnLogLineBufferSize));
  if (nl == nullptr) return kQueueItemDamaged;
  if (std::memchr(buf, '\0', static_cast<size_t>(nl - buf)) != nullptr) return kQueueItemDamaged;
  out.assign(buf, static_cast<size_t>(nl - buf));
  return kQueueItemRead;
}

int ReadLine(FILE* f, unsigned int& counter, std::string& out) {
  char buf[kLearnLogLineBufferSize];
  switch (Util::UserReadLine(buf, sizeof(buf), counter, f)) {
    case kUserLineRead:
      return LineText(buf, out);
    // Used only after a record has begun, so even a clean end of file here means that the record
    // was cut short.
    case kUserLineEnd:
    case kUserLinePartial:
      return std::ferror(f) ? kQueueItemDamaged : kQueueItemCut;
    default:
      return kQueueItemDamaged;
  }
}

// Texts are stored exactly; one that would not read back is refused.
bool WriteLine(FILE* f, unsigned int& counter, const std::string& text) {
  // The text is passed on as a C string, so anything after a NUL would be lost silently.
  if (text.find('\0') != std::string::npos) return false;
  return Util::UserWriteLine(text.c_str(), counter, f) == 0;
}

void WriteEnds(FILE* f, const std::vector<int32_t>& ends) {
  // An overlong list costs only itself: a count of zero is written and the record is still stored.
  if (ends.size() > QueueFile::kMaxListLength) {
    std::fputc(0, f);
    return;
  }
  std::fputc(static_cast<int>(ends.size()), f);
  // Only the low byte of each end is kept: 300 is 0x12C and is stored as 0x2C, which reads back as
  // 44.
  for (int32_t e : ends) std::fputc(static_cast<int>(static_cast<uint32_t>(e) & 0xFFu), f);
}

bool WriteLines(FILE* f, unsigned int& counter, const std::vector<std::string>& lines) {
  if (lines.size() > QueueFile::kMaxListLength) {
    std::fputc(0, f);
    return true;
  }
  std::fputc(static_cast<int>(lines.size()), f);
  for (const std::string& line : lines) {
    // The count and the earlier lines are already in f by now, so after false the caller has to
    // discard the whole output.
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
    // Appends to the list, so it must come in empty; ReadQueueItem clears the record first. Values
    // come back as 0 to 255.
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

// Shared by all QueueFile objects of the process; -1 matches no step.
int g_rotationStop = -1;

bool StopsAt(int step) { return g_rotationStop == step; }

// Whether path is a log that holds nothing but the magic (or nothing).
bool HoldsNoRecords(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, so a link is not a regular file here and gives false, as does a
  // missing file.
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 4;
}

}  // namespace

QueueFile::QueueFile(const std::string& dir, std::string name, int maxFiles)
    : dir_(dir), name_(std::move(name)), maxFiles_(maxFiles) {
  // Every existing log is counted, so that a gap left by an interrupted
  // removal does not hide the later files.
  int first = -1;
  for (int i = 0; i < maxFiles_; ++i) {
    if (UserFileExists(Path(i))) {
      if (first < 0) first = i;
      fileCount_ = i + 1;
    }
  }
  // Without a log file_ stays null and reads give kQueueNoFile. Otherwise the oldest log is opened
  // first, so that records are replayed from old to new.
  if (first < 0) return;
  OpenLog(first);
}

QueueFile::~QueueFile() { CloseFile(); }

std::string QueueFile::LogPath(const std::string& dir, const std::string& name, int index) {
  return dir + "/" + name + std::to_string(index);
}

void QueueFile::SetRotationStopForTest(int step) { g_rotationStop = step; }

bool QueueFile::CreateEmptyLog(const std::string& path) {
  return ReplaceUserFile(path, TempPath(path), MagicBytes());
}

bool QueueFile::OpenQueueFile(const std::string& path, FILE*& file, bool& readOnly) {
  const OpenResult r = OpenLogFile(path, file, readOnly);
  if (r == kOpened) return true;
  // After a bad header the stream is still open and would leak.
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  return false;
}

// Resets everything that is kept per log. The stream must stand just behind the four magic bytes,
// hence goodEnd_ is 4, and the line counter starts again from zero in every log.
void QueueFile::Adopt(int index, FILE* file, bool readOnly) {
  CloseFile();
  file_ = file;
  readOnly_ = readOnly;
  currentIndex_ = index;
  lineCounter_ = 0;
  recordCount_ = 0;
  goodEnd_ = 4;
  atEnd_ = false;
  damaged_ = false;
  damageUnreported_ = false;
}

bool QueueFile::OpenLog(int index) {
  FILE* f = nullptr;
  bool readOnly = false;
  const OpenResult r = OpenLogFile(Path(index), f, readOnly);
  // Even a failed open closes the previous log and moves currentIndex_ to this one, with no file
  // in use.
  Adopt(index, r == kOpenFailed ? nullptr : f, readOnly);
  if (r == kOpenFailed) return false;
  if (r == kBadHeader) {
    // Nothing of this file can be trusted; the caller decides what to do.
    damaged_ = true;
    damageUnreported_ = true;
    return true;
  }
  struct stat st;
  // A log of four bytes holds no records, so it can be appended to at once; a longer one must be
  // read through first to learn its line counter and record count.
  atEnd_ = fstat(fileno(file_), &st) == 0 && st.st_size == 4;
  return true;
}

int QueueFile::NextExisting(int index) const {
  for (int i = index + 1; i < maxFiles_; ++i) {
    // Gaps are skipped: with logs 0 and 3 of four, index 0 gives 3. A result of -1 also tells
    // callers that index is the newest log.
    if (UserFileExists(Path(i))) return i;
  }
  return -1;
}

void QueueFile::CloseFile() {
  if (file_ == nullptr) return;
  // Closing does not force data to the disk, so appended records are synced first. The result is
  // dropped here; Flush is the call that reports it.
  if (dirty_) SyncUserFd(fileno(file_));
  std::fclose(file_);
  file_ = nullptr;
  dirty_ = false;
}

int QueueFile::Flush() {
  if (!dirty_) return 0;
  if (file_ == nullptr) return -1;
  // On failure dirty_ stays set, so a later call tries again.
  if (SyncUserFd(fileno(file_)) != 0) return -1;
  dirty_ = false;
  return 0;
}

bool QueueFile::EncodeQueueItem(const candidate_info& c, unsigned int& lineCounter,
                                ContentLevel /*level*/, std::string& out) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  if (f == nullptr) return false;
  // The caller's counter and out change only on success, so a refused record leaves no trace. The
  // order of the fields below must match ReadQueueItem.
  unsigned int counter = lineCounter;
  bool ok = WriteLine(f, counter, c.reading) && WriteLine(f, counter, c.value);
  if (ok) {
    WriteEnds(f, c.readingEnds);
    WriteEnds(f, c.valueEnds);
    ok = WriteLines(f, counter, c.nextReadings) && WriteLines(f, counter, c.nextValues);
  }
  if (ok) {
    PutLE(f, c.property, 4);
    // rid takes the low half and lid the high half: rid 0xBEEF and lid 0x1234 make 0x1234BEEF,
    // stored as EF BE 34 12.
    PutLE(f, static_cast<uint32_t>(c.rid) | static_cast<uint32_t>(c.lid) << 16, 4);
    std::fputc(c.deleted, f);
    ok = WriteLine(f, counter, c.extra);
    PutLE(f, c.timeStamp, 8);
  }
  // buf and size are valid only once the stream is flushed or closed. fclose stands first in the
  // condition so that it runs even after a refused text.
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    out.assign(buf, size);
    lineCounter = counter;
  }
  // The buffer of open_memstream belongs to the caller, also when encoding failed.
  std::free(buf);
  return ok;
}

int QueueFile::SyncItemToFile(candidate_info& c, ContentLevel level) {
  return SyncItemsToFile({&c}, level);
}

bool QueueFile::EnsureWritable() {
  if (file_ != nullptr && damaged_) {
    if (!selfHealing_ || !SetAsideDamaged()) return false;
  }
  if (HasFile() && atEnd_) return true;
  // A log that is open and writable but not yet at its end skips this part and is simply read on
  // from where it stands.
  if (file_ == nullptr || readOnly_) {
    // Open the newest log again (creating the first when there is none).
    int newest = -1;
    for (int i = 0; i < maxFiles_; ++i) {
      if (UserFileExists(Path(i))) newest = i;
    }
    if (newest < 0) {
      if (!selfHealing_ || !CreateEmptyLog(Path(0))) return false;
      newest = 0;
    }
    fileCount_ = std::max(fileCount_, newest + 1);
    if (!OpenLog(newest) || readOnly_) {
      CloseFile();
      return false;
    }
  }
  // Read through to the end, so that the next record follows the last one.
  candidate_info c;
  for (;;) {
    const int r = GetItemFromFile(c, CONTENT_LEVEL_FULL);
    if (r == kQueueItemRead) continue;
    if (r != kQueueItemDamaged) break;
    // If this works, the next read meets the end of the fresh log. If not, damaged_ stays set and
    // the next read goes to a later log or gives kQueueEnd, so the loop ends either way.
    if (selfHealing_) SetAsideDamaged();
  }
  return HasFile() && atEnd_;
}

int QueueFile::SyncItemsToFile(const std::vector<const candidate_info*>& records,
                               ContentLevel level) {
  if (records.empty()) return 1;
  if (!EnsureWritable()) return 0;
  // A rotation that failed before is tried again.
  if (recordCount_ >= kRecordsPerFile) NewFile();
  if (!HasFile()) return 0;
  unsigned int counter = lineCounter_;
  std::string bytes;
  for (const candidate_info* r : records) {
    std::string one;
    // Nothing has been written yet and only the local counter has moved, so one refused record
    // drops the whole batch without touching the log.
    if (!EncodeQueueItem(*r, counter, level, one)) return 0;
    bytes += one;
  }
  const int fd = fileno(file_);
  if (!WriteUserFd(fd, bytes)) {
    // Leave no partial record behind, or the next record would follow
    // damage; a file that cannot be cut back is read through again first.
    if (TruncateUserFd(fd, goodEnd_) != 0) CloseFile();
    return 0;
  }
  // Moved only after the whole write, so goodEnd_ never points into a partial record.
  goodEnd_ += static_cast<off_t>(bytes.size());
  lineCounter_ = counter;
  recordCount_ += static_cast<uint32_t>(records.size());
  dirty_ = true;
  // The records are stored by now, so a failed rotation does not change the result. A batch is not
  // split: five records added to 19,999 give a log of 20,004, which is then rotated.
  if (recordCount_ >= kRecordsPerFile) NewFile();
  return 1;
}

int QueueFile::ReadQueueItem(candidate_info& c, unsigned int& lineCounter, FILE* file,
                             ContentLevel /*level*/) {
  if (file == nullptr) return kQueueNoFile;
  c.Clear();
  char buf[kLearnLogLineBufferSize];
  const unsigned int first = Util::UserReadLine(buf, sizeof(buf), lineCounter, file);
  // Only an end of file before the first byte of a record is a clean end.
  if (first == kUserLineEnd && !std::ferror(file)) return kQueueEnd;
  if (first == kUserLineEnd || first == kUserLinePartial) {
    return std::ferror(file) ? kQueueItemDamaged : kQueueItemCut;
  }
  if (first != kUserLineRead) return kQueueItemDamaged;
  int r = LineText(buf, c.reading);
  // Each step runs only if the one before it succeeded, so the first failure is what the function
  // returns. c may then be partly filled.
  if (r == kQueueItemRead) r = ReadLine(file, lineCounter, c.value);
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
    if (damaged_) {
      // Set only for a bad header found on opening; damage inside a record is reported by the
      // return further down.
      if (damageUnreported_) {
        damageUnreported_ = false;
        c.Clear();
        return kQueueItemDamaged;
      }
      // Nothing more can be read from this file.
      if (NextExisting(currentIndex_) < 0) return kQueueEnd;
      MoveToNextFile();
      continue;
    }
    // A copy, so that a record which fails to read does not advance lineCounter_ past the last
    // whole one.
    unsigned int counter = lineCounter_;
    const int r = ReadQueueItem(c, counter, file_, level);
    if (r == kQueueItemRead) {
      lineCounter_ = counter;
      ++recordCount_;
      goodEnd_ = std::ftell(file_);
      return kQueueItemRead;
    }
    const bool newest = NextExisting(currentIndex_) < 0;
    if (r == kQueueItemCut && newest) {
      // What an interrupted append leaves: cut it off and go on learning.
      // Anywhere but the end of the newest log it is damage.
      c.Clear();
      if (!readOnly_ && TruncateUserFd(fileno(file_), goodEnd_) != 0) {
        CloseFile();
        return kQueueEnd;
      }
      // A log that is only readable is not cut and so does not count as ready for appending.
      atEnd_ = !readOnly_;
      return kQueueEnd;
    }
    if (r == kQueueItemCut || r == kQueueItemDamaged) {
      c.Clear();
      damaged_ = true;
      return kQueueItemDamaged;
    }
    if (newest) {
      atEnd_ = true;
      return kQueueEnd;
    }
    MoveToNextFile();
  }
}

bool QueueFile::SetAsideDamaged() {
  if (file_ == nullptr || !damaged_) return false;
  const std::string path = Path(currentIndex_);
  std::string whole;
  if (!ReadUserFile(path, whole)) return false;
  std::string fresh = MagicBytes();
  const size_t good = static_cast<size_t>(goodEnd_);
  // The magic is written anew because it may be the damaged part. With goodEnd_ at 100, 96 bytes
  // of records follow it; after a bad header goodEnd_ is 4 and nothing is copied.
  if (good > 4 && whole.size() >= good) fresh.append(whole, 4, good - 4);
  // The damaged file is copied aside before the fresh log replaces it, so
  // that it exists, whole, at every moment.
  const std::string aside = DamagedPath(path);
  if (!ReplaceUserFile(aside, TempPath(path), whole)) return false;
  if (!ReplaceUserFile(path, TempPath(path), fresh)) return false;
  std::fprintf(stderr, "Learn log %s is damaged; kept as %s\n", path.c_str(), aside.c_str());
  // OpenLog resets these two, but the fresh log already holds the records they count.
  const unsigned int counter = lineCounter_;
  const uint32_t records = recordCount_;
  // The damage is set aside even if the fresh log does not open; the next append tries to open it
  // again.
  if (!OpenLog(currentIndex_)) return true;
  lineCounter_ = counter;
  recordCount_ = records;
  goodEnd_ = static_cast<off_t>(fresh.size());
  // Stands at the end of the copied records, so the log can be appended to without being read
  // again.
  atEnd_ = std::fseek(file_, goodEnd_, SEEK_SET) == 0 && !readOnly_;
  return true;
}

void QueueFile::MoveToNextFile() {
  const int next = NextExisting(currentIndex_);
  if (next < 0) return;
  OpenLog(next);
}

bool QueueFile::NewFile() {
  // Every step is checked; one that fails stops the rotation and leaves the
  // full log in use, to be rotated at the next append.
  if (!HasFile()) return false;
  const auto died = [this](int step) {
    if (!StopsAt(step)) return false;
    CloseFile();
    return true;
  };
  if (died(kRotateCreate)) return false;
  const int next = currentIndex_ + 1;
  // With two files allowed, a rotation from log 0 gives next 1 and shift 0; from log 1 it gives
  // next 2 and shift 1, so log 1 becomes log 0 and the new log takes index 1.
  const int shift = next >= maxFiles_ ? next - maxFiles_ + 1 : 0;
  const std::string path = Path(next - shift);
  const std::string tmp = TempPath(path);
  // Written under its temporary name before any older log moves, so a full disk is noticed while
  // the set is still untouched.
  if (!WriteUserTemp(tmp, MagicBytes())) return false;
  if (died(kRotateShift)) return false;
  if (shift > 0) {
    // Each file is renamed over the one it replaces, oldest first: a crash
    // at any point keeps a complete set of files.
    for (int k = shift; k <= currentIndex_; ++k) {
      if (UserFileExists(Path(k)) && RenameUserFile(Path(k), Path(k - shift)) != 0) {
        RemoveUserFile(tmp);
        return false;
      }
    }
    SyncUserDir(dir_);
    // The log in use now has the lower index.
    currentIndex_ -= shift;
    fileCount_ = currentIndex_ + 1;
  }
  if (died(kRotateInstall)) return false;
  // A log that holds records is never replaced.
  if (UserFileExists(path) && !HoldsNoRecords(path)) {
    RemoveUserFile(tmp);
    return false;
  }
  if (RenameUserFile(tmp, path) != 0) {
    RemoveUserFile(tmp);
    return false;
  }
  SyncUserDir(dir_);
  // Counts the full log and the new one behind it.
  fileCount_ = std::max(fileCount_, currentIndex_ + 2);
  if (died(kRotateOpen)) return false;
  FILE* f = nullptr;
  bool readOnly = false;
  // After a failure here the new log stays in place holding only the magic, which HoldsNoRecords
  // lets the next attempt replace.
  if (OpenLogFile(path, f, readOnly) != kOpened || readOnly) {
    if (f != nullptr) std::fclose(f);
    return false;
  }
  // Closes the full log, syncing it if needed, only now that its successor is open.
  Adopt(next - shift, f, false);
  atEnd_ = true;
  return true;
}

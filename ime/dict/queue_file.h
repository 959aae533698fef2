// Append-only learn logs of one learned dictionary: "<name>0", "<name>1",
// ... in the user directory, each the user-file magic followed by records.
// Text lines of a record are scrambled (Util::UserWriteLine); the other
// fields are little-endian binary. After kRecordsPerFile records the log
// rotates; at most maxFiles logs are kept.
#ifndef IME_DICT_QUEUE_FILE_H_
#define IME_DICT_QUEUE_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "ime/base/candidate_info.h"

// What part of a record is read or written; only the full record is used.
enum ContentLevel : int {
  CONTENT_LEVEL_FULL = 0,
};

// Results of reading a record.
enum QueueItemResult : int {
  kQueueNoFile = 0,
  kQueueItemRead = 1,
  kQueueEnd = 2,
  kQueueItemCut = 3,  // the file ends inside the record (reader only)
  kQueueItemDamaged = 4,
};

class QueueFile {
 public:
  static constexpr uint32_t kRecordsPerFile = 20000;
  // Lists longer than this are written empty; longer end lists read as damage.
  static constexpr unsigned kMaxListLength = 16;

  QueueFile(const std::string& dir, std::string name, int maxFiles);
  ~QueueFile();
  QueueFile(const QueueFile&) = delete;
  QueueFile& operator=(const QueueFile&) = delete;

  // Appends one record: 1 written, 0 when there is no writable file, the
  // record could not be read back, or the write failed (nothing of the
  // record is then left in the file).
  int SyncItemToFile(candidate_info& c, ContentLevel level);
  // Reads the next record: kQueueItemRead, kQueueEnd, kQueueItemDamaged or
  // kQueueNoFile. A record cut short at the end of the newest log is cut
  // off the file and reads as the end.
  int GetItemFromFile(candidate_info& c, ContentLevel level);

  void NewFile();
  void MoveToNextFile();
  void CloseFile();

  bool HasFile() const { return file_ != nullptr; }
  bool IsReadOnly() const { return readOnly_; }
  int FileCount() const { return fileCount_; }
  int CurrentIndex() const { return currentIndex_; }
  uint32_t RecordCount() const { return recordCount_; }

  // Test seam: a rotation stops before this step, as if the process died
  // there (no current file afterwards). -1 runs every step.
  enum RotationStep {
    kRotateShift = 0,    // the full file is closed; older files not yet shifted
    kRotateCreate = 1,   // files shifted; the new log not yet written
    kRotateInstall = 2,  // the new log written to its temporary name
    kRotateOpen = 3,     // the new log in place, not yet opened
  };
  static void SetRotationStopForTest(int step);

  static std::string LogPath(const std::string& dir, const std::string& name, int index);
  // Creates (or replaces) a log holding only the magic; the file appears
  // whole or not at all.
  static bool CreateEmptyLog(const std::string& path);
  // Opens a log for appending and reading, else for reading only
  // (readOnly set); false when neither works or the magic is wrong.
  static bool OpenQueueFile(const std::string& path, FILE*& file, bool& readOnly);
  // Reads one record at the file position; the counter advances over the
  // record's lines. kQueueItemCut when the file ends inside the record.
  static int ReadQueueItem(candidate_info& c, unsigned int& lineCounter, FILE* file,
                           ContentLevel level);
  // The bytes of one record; false when a line could not be read back.
  static bool EncodeQueueItem(const candidate_info& c, unsigned int& lineCounter,
                              ContentLevel level, std::string& out);

 private:
  std::string Path(int index) const { return LogPath(dir_, name_, index); }
  // Next existing log after index, or -1.
  int NextExisting(int index) const;
  void Adopt(FILE* file, bool readOnly);

  int fileCount_ = 0;
  std::string dir_;
  std::string name_;
  int currentIndex_ = 0;
  int maxFiles_ = 0;
  FILE* file_ = nullptr;
  bool readOnly_ = false;
  unsigned int lineCounter_ = 0;
  uint32_t recordCount_ = 0;
};

#endif  // IME_DICT_QUEUE_FILE_H_

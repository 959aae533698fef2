// Append-only learn logs of one learned dictionary: "<name>0", "<name>1",
// ... in the user directory, each the user-file magic followed by records.
// Text lines of a record are scrambled (Util::UserWriteLine); the other
// fields are little-endian binary. After kRecordsPerFile records the log
// rotates; at most maxFiles logs are kept. Every file goes through the
// user-file layer (no symbolic links followed).
#ifndef IME_DICT_QUEUE_FILE_H_
#define IME_DICT_QUEUE_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

  // Appends one record: 1 written, 0 when not (no writable log, a text the
  // reader could not give back, or a failed write, which leaves nothing of
  // the record in the file).
  int SyncItemToFile(candidate_info& c, ContentLevel level);
  // Appends the records with one write: 1 when all are in the file, 0 when
  // none is. A log closed by an earlier failure is opened again (and read
  // through) first, and a rotation that failed is tried again.
  int SyncItemsToFile(const std::vector<const candidate_info*>& records, ContentLevel level);
  // Makes what was appended durable (fdatasync): 0, or -1.
  int Flush();

  // Reads the next record: kQueueItemRead, kQueueEnd, kQueueItemDamaged or
  // kQueueNoFile. A record cut short at the end of the newest log is cut
  // off the file and reads as the end. After damage (reported once), the
  // reading goes on with the next log.
  int GetItemFromFile(candidate_info& c, ContentLevel level);
  // After damage was reported: the log in use becomes a fresh log holding
  // the records before the damage, and the damaged file is kept as
  // "<log>.damaged" (replacing an older one). False when that cannot be
  // done now; the damaged log is then not appended to.
  bool SetAsideDamaged();
  // For the learned dictionary: damage found when a closed log is read
  // through again is set aside at once, and a first log that is missing
  // when a record is appended is created.
  void SetSelfHealing(bool on) { selfHealing_ = on; }

  // Starts the next log once the one in use is full; false when a step
  // failed, which leaves the full log in use.
  bool NewFile();
  void MoveToNextFile();
  void CloseFile();

  // A log in use that can be appended to.
  bool HasFile() const { return file_ != nullptr && !readOnly_ && !damaged_; }
  bool IsReadOnly() const { return readOnly_; }
  int FileCount() const { return fileCount_; }
  int CurrentIndex() const { return currentIndex_; }
  uint32_t RecordCount() const { return recordCount_; }

  // Test seam: a rotation stops before this step, as if the process died
  // there (no current file afterwards). -1 runs every step.
  enum RotationStep {
    kRotateCreate = 0,   // the full log still in use; nothing written
    kRotateShift = 1,    // the new log written to its temporary name
    kRotateInstall = 2,  // older files shifted; the new log not yet in place
    kRotateOpen = 3,     // the new log in place, not yet opened
  };
  static void SetRotationStopForTest(int step);

  static std::string LogPath(const std::string& dir, const std::string& name, int index);
  static std::string DamagedPath(const std::string& log) { return log + ".damaged"; }
  static std::string TempPath(const std::string& log) { return log + ".tmp"; }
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
  // The bytes of one record; false when a text could not be read back
  // exactly (too long, or holding a line feed or NUL).
  static bool EncodeQueueItem(const candidate_info& c, unsigned int& lineCounter,
                              ContentLevel level, std::string& out);

 private:
  std::string Path(int index) const { return LogPath(dir_, name_, index); }
  // Next existing log after index, or -1.
  int NextExisting(int index) const;
  // Makes file (may be null) the log in use, at index, from its start.
  void Adopt(int index, FILE* file, bool readOnly);
  // Opens log index as the one in use; false when it cannot be opened.
  bool OpenLog(int index);
  // A log in use that can be appended to, at its end; opens (or creates)
  // the newest log and reads it through when there is none.
  bool EnsureWritable();

  int fileCount_ = 0;
  std::string dir_;
  std::string name_;
  int currentIndex_ = 0;
  int maxFiles_ = 0;
  FILE* file_ = nullptr;
  bool readOnly_ = false;
  unsigned int lineCounter_ = 0;
  uint32_t recordCount_ = 0;
  // End of the last whole record (or of the header) of the log in use.
  off_t goodEnd_ = 0;
  // The log in use was read to its end (appends go there).
  bool atEnd_ = false;
  // The log in use cannot be read past goodEnd_; not yet reported.
  bool damaged_ = false;
  bool damageUnreported_ = false;
  bool selfHealing_ = false;
  // Appended since the last sync.
  bool dirty_ = false;
};

#endif  // IME_DICT_QUEUE_FILE_H_

// The user's learning memory: every committed candidate is counted,
// time-stamped and stored with its segmentation, deletions are remembered,
// and the word committed after another is kept as that word's follower.
// Counts cover a window of the last kWindowSize learn events. Memory is
// rebuilt at start-up by replaying the learn logs of the user directory.
#ifndef IME_DICT_LEARN_DICT_H_
#define IME_DICT_LEARN_DICT_H_

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/candidate_info.h"
#include "ime/dict/learn_filter.h"
#include "ime/dict/queue_file.h"

// One learn event of the window.
struct QueueNode {
  std::string reading;
  std::string value;
};

// Matches a node with the same reading and value.
struct quene_value_equal {
  explicit quene_value_equal(const QueueNode& node) : node_(node) {}
  bool operator()(const QueueNode& other) const {
    return other.reading == node_.reading && other.value == node_.value;
  }

 private:
  QueueNode node_;
};

class LearnDict {
 public:
  typedef std::map<std::string, std::vector<candidate_info>> EntryMap;

  static constexpr size_t kWindowSize = 2000;
  static constexpr size_t kMaxFollowers = 7;
  static constexpr size_t kMaxSegments = 16;
  static constexpr int kMaxLogFiles = 2;

  LearnDict();
  ~LearnDict();
  LearnDict(const LearnDict&) = delete;
  LearnDict& operator=(const LearnDict&) = delete;

  // The process-wide instances; the first call with a directory loads it.
  static LearnDict* GetInstance(const std::string& dir);
  static LearnDict* GetInstance();
  static LearnDict* GetEnglishLearnDictInstance(const std::string& dir);
  static LearnDict* GetEnglishLearnDictInstance();
  static void FreeInstance();

  // Removes every log of the language from dir, and what was kept of
  // damaged ones; false when one could not be removed.
  static bool RemoveFiles(const std::string& dir, bool japanese);

  // Replays the logs of dir. Damage keeps the records before it: the
  // damaged file is set aside ("<log>.damaged") and a fresh log holding
  // those records takes its place.
  bool LoadUserDict(const std::string& dir, bool japanese);
  void UserReplay();
  void ClearUser();

  // Results of the learning and deleting operations.
  enum ChangeResult {
    kNotWritten = -1,  // the log could not take the records; memory unchanged
    kRefused = 0,      // an invalid candidate, or nothing to do
    kChanged = 1,      // in memory and, when asked, in the log
  };
  // Learns c after (prevReading, prevValue). Its record and the record of
  // the connection are appended together, and memory changes only when
  // they were.
  int UserCandLearn(candidate_info& c, const std::string& prevReading,
                    const std::string& prevValue, const std::string& extraContext,
                    bool writeLog, bool writeConnection, int& connectionCount);
  int UserCandDelete(candidate_info& c);
  // 1, or -1 when an append failed (the entries after it are not logged).
  int ImportLearnDict(std::vector<candidate_info>& entries);
  // Makes (reading, value) a follower of the learned (prevReading,
  // prevValue); connectionCount gets its new count (255 once capped).
  void MakeConnection(const std::string& reading, const std::string& value,
                      const std::string& prevReading, const std::string& prevValue,
                      const std::string& extraContext, bool writeLog, int& connectionCount);
  // Makes what was appended to the log durable: 0, or -1.
  int SyncLog();

  // Writes the records of the logs (level 0: this instance's logs in
  // source; else the log file source) as text to target; 0, or -1.
  int ExportTextFile(const std::string& source, const std::string& target, ContentLevel level);

  // Lookups; results are copies.
  void GetExactCand(const std::string& reading, std::vector<candidate_info>& out);
  unsigned long long GetTimeStamp(candidate_info& c);
  void UserCand(const std::string& reading, std::vector<candidate_info>& out,
                candidate_info& best, const BasicLearnFilter& filter);
  void UserCandPredictive(const std::string& typed, const std::string& key,
                          std::vector<candidate_info>& out, candidate_info& best,
                          const BasicLearnFilter& filter);
  void InputedPredictive(const std::string& reading, const std::string& value,
                         std::vector<candidate_info>& out);
  void FilterByHistory(std::vector<candidate_info>& list, std::string& historyReading,
                       std::string& historyValue);

  const EntryMap& Entries() const { return entries_; }
  size_t WindowSize() const { return window_.size(); }
  const QueueFile* Log() const { return log_.get(); }
  const std::string& LogBaseName() const { return baseName_.second; }

  // The follower count stored in a next value: the single byte after the
  // second carriage return, 1 when there is none.
  static int FollowerCount(const std::string& nextValue);
  // The count after n: steps over the line feed and the bytes that older
  // logs trimmed off their lines (9, 13, 32).
  static int NextFollowerCount(int n);

 private:
  // What a change did to memory, so that it can be taken back.
  struct Undo {
    // Each changed reading's list as it was (none: the reading was absent).
    std::vector<std::pair<std::string, std::unique_ptr<std::vector<candidate_info>>>> lists;
    bool pushed = false;
    std::unique_ptr<QueueNode> popped;
  };
  void Save(Undo* undo, const std::string& reading) const;
  void Rollback(Undo& undo);

  void LearnToMemory(candidate_info& c, Undo* undo = nullptr);
  void AddQueueNode(const std::string& reading, const std::string& value, Undo* undo = nullptr);
  bool DeleteNode(const std::string& reading, const std::string& value);
  // The connection of MakeConnection in memory; the changed entry of the
  // previous word, or null when none was made.
  candidate_info* Connect(const std::string& reading, const std::string& value,
                          const std::string& prevReading, const std::string& prevValue,
                          const std::string& extraContext, int& connectionCount, Undo* undo);
  candidate_info* Find(const std::string& reading, const std::string& value);
  bool Append(const std::vector<const candidate_info*>& records);

  std::pair<std::string, std::string> baseName_;
  EntryMap entries_;
  std::deque<QueueNode> window_;
  std::unique_ptr<QueueFile> log_;
  std::string dir_;
  bool japanese_ = true;
};

#endif  // IME_DICT_LEARN_DICT_H_

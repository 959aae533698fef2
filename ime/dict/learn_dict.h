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

  // Removes every log of the language from dir.
  static void RemoveFiles(const std::string& dir, bool japanese);

  bool LoadUserDict(const std::string& dir, bool japanese);
  void UserReplay();
  void ClearUser();

  void UserCandLearn(candidate_info& c, const std::string& prevReading,
                     const std::string& prevValue, const std::string& extraContext,
                     bool writeLog, bool writeConnection, int& connectionCount);
  void UserCandDelete(candidate_info& c);
  int ImportLearnDict(std::vector<candidate_info>& entries);
  // Makes (reading, value) a follower of the learned (prevReading,
  // prevValue); connectionCount gets its new count (255 once capped).
  void MakeConnection(const std::string& reading, const std::string& value,
                      const std::string& prevReading, const std::string& prevValue,
                      const std::string& extraContext, bool writeLog, int& connectionCount);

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
  // The count after n: steps over the bytes that do not survive the log's
  // line trimming (9, 10, 13, 32).
  static int NextFollowerCount(int n);

 private:
  void LearnToMemory(candidate_info& c);
  void AddQueueNode(const std::string& reading, const std::string& value);
  bool DeleteNode(const std::string& reading, const std::string& value);
  bool Load(const std::string& dir, bool japanese, bool mayRestart);
  candidate_info* Find(const std::string& reading, const std::string& value);
  void AppendToLog(candidate_info& c);

  std::pair<std::string, std::string> baseName_;
  EntryMap entries_;
  std::deque<QueueNode> window_;
  std::unique_ptr<QueueFile> log_;
  std::string dir_;
  bool japanese_ = true;
};

#endif  // IME_DICT_LEARN_DICT_H_

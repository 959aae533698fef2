/*
 * Changes the learned words in memory and records the changes in a log, from which a later load
 * rebuilds them. entries_ holds one list per reading, the last learned in front, while window_
 * holds the learn events in order; an event that leaves the window takes one count off its entry.
 * Learning alters memory first under an Undo and rolls back when the append fails, whereas
 * deleting appends first and touches memory after. LoadUserDict has to run before anything can be
 * logged, since it opens log_. Import and export handle many records at once and keep no Undo.
 */
#include "ime/dict/learn_dict.h"

#include <algorithm>
#include <cstdio>

#include "ime/base/user_file.h"
#include "ime/base/util.h"

namespace {

// {"", log base name} of the Japanese and the English instance.
const char* const kLearnFileNames[2][2] = {{"", "learn.dat"}, {"", "englishlearn.dat"}};
const char kCarriageReturn[] = "\r";

LearnDict* g_japanese = nullptr;
LearnDict* g_english = nullptr;

bool Exists(const std::string& path) { return UserFileExists(path); }

bool HasLineFeed(const std::string& s) { return s.find('\n') != std::string::npos; }

// Whether the log could hold c and give it back.
bool Loggable(const candidate_info& c) {
  // A trial encoding: the bytes and the counter are thrown away and only the success matters, so
  // that a record can be refused before it reaches the log.
  unsigned int counter = 0;
  std::string bytes;
  return QueueFile::EncodeQueueItem(c, counter, CONTENT_LEVEL_FULL, bytes);
}

// At most three pieces, so that a count byte of 13 stays a piece of its own.
std::vector<std::string> SplitNextValue(const std::string& s) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Only the first two carriage returns split, so a third piece may itself hold one. Text without
  // a carriage return gives a single piece, which is why Connect can read element 0 without a
  // check.
  while (pieces.size() < 2) {
    const size_t cr = s.find(kCarriageReturn[0], start);
    if (cr == std::string::npos) break;
    pieces.push_back(s.substr(start, cr - start));
    start = cr + 1;
  }
  pieces.push_back(s.substr(start));
  return pieces;
}

std::vector<candidate_info>::iterator FindValue(std::vector<candidate_info>& list,
                                                const std::string& value) {
  return std::find_if(list.begin(), list.end(), candidate_info_value_equal(value));
}

void PrintList(FILE* out, const char* label, const std::vector<int32_t>& ends) {
  std::fprintf(out, "%s:", label);
  if (ends.empty()) {
    std::fprintf(out, "null\n");
    return;
  }
  for (size_t i = 0; i < ends.size(); ++i) {
    std::fprintf(out, "%u%s", static_cast<unsigned>(ends[i]), i + 1 < ends.size() ? "," : "\n");
  }
}

void PrintList(FILE* out, const char* label, const std::vector<std::string>& texts) {
  std::fprintf(out, "%s:", label);
  if (texts.empty()) {
    std::fprintf(out, "null\n");
    return;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    std::fprintf(out, "%s%s", texts[i].c_str(), i + 1 < texts.size() ? "," : "\n");
  }
}

}  // namespace

LearnDict::LearnDict() = default;

LearnDict::~LearnDict() { ClearUser(); }

LearnDict* LearnDict::GetInstance(const std::string& dir) {
  // The directory matters only while there is no instance; later calls get the loaded one whatever
  // they pass, until FreeInstance.
  if (g_japanese == nullptr) {
    g_japanese = new LearnDict();
    g_japanese->LoadUserDict(dir, true);
  }
  return g_japanese;
}

LearnDict* LearnDict::GetInstance() { return g_japanese; }

LearnDict* LearnDict::GetEnglishLearnDictInstance(const std::string& dir) {
  if (g_english == nullptr) {
    g_english = new LearnDict();
    g_english->LoadUserDict(dir, false);
  }
  return g_english;
}

LearnDict* LearnDict::GetEnglishLearnDictInstance() { return g_english; }

void LearnDict::FreeInstance() {
  delete g_japanese;
  g_japanese = nullptr;
  delete g_english;
  g_english = nullptr;
}

bool LearnDict::RemoveFiles(const std::string& dir, bool japanese) {
  const std::string name = kLearnFileNames[japanese ? 0 : 1][1];
  // Counts at least kMaxLogFiles and goes on while higher numbers exist. With logs 0 to 3 on disk
  // the count becomes 4 and they are removed as 3, 2, 1, 0. The search ends at the first gap, so a
  // gap would hide the logs behind it from the next call.
  int count = 0;
  while (count < kMaxLogFiles || Exists(QueueFile::LogPath(dir, name, count))) ++count;
  // Newest first: an interrupted removal leaves no gap before a later file.
  bool ok = true;
  for (int i = count - 1; i >= 0; --i) {
    const std::string path = QueueFile::LogPath(dir, name, i);
    for (const std::string& p :
         {path, QueueFile::TempPath(path), QueueFile::DamagedPath(path)}) {
      if (RemoveUserFile(p) != 0) ok = false;
    }
  }
  if (SyncUserDir(dir) != 0) ok = false;
  return ok;
}

bool LearnDict::LoadUserDict(const std::string& dir, bool japanese) {
  dir_ = dir;
  japanese_ = japanese;
  const int which = japanese ? 0 : 1;
  baseName_ = std::make_pair(std::string(kLearnFileNames[which][0]),
                             std::string(kLearnFileNames[which][1]));
  // Memory must be empty before the replay, or the records would be counted on top of an earlier
  // load. The clearing leaves dir_ alone, which matters because UserReplay passes dir_ itself as
  // dir.
  ClearUser();
  const std::string first = QueueFile::LogPath(dir, baseName_.second, 0);
  if (!Exists(first)) QueueFile::CreateEmptyLog(first);
  log_.reset(new QueueFile(dir, baseName_.second, kMaxLogFiles));
  log_->SetSelfHealing(true);

  candidate_info c;
  for (;;) {
    const int r = log_->GetItemFromFile(c, CONTENT_LEVEL_FULL);
    if (r == kQueueItemRead) {
      // A deletion undoes what earlier records taught, window events included, so a later record
      // of the same word starts again at count 1.
      if (c.deleted != 0) {
        DeleteNode(c.reading, c.value);
      } else {
        LearnToMemory(c);
      }
      continue;
    }
    // Damage: what was read before it stays learned, and the reading goes
    // on with the next log. When the file cannot be set aside now, the log
    // tries again before it is next appended to.
    if (r == kQueueItemDamaged) {
      log_->SetAsideDamaged();
      continue;
    }
    break;
  }
  return true;
}

void LearnDict::UserReplay() { LoadUserDict(dir_, japanese_); }

void LearnDict::ClearUser() {
  window_.clear();
  entries_.clear();
  log_.reset();
}

// The pointer leads into the live list and is good only until that list is next inserted into,
// erased from or rolled back.
candidate_info* LearnDict::Find(const std::string& reading, const std::string& value) {
  EntryMap::iterator it = entries_.find(reading);
  if (it == entries_.end()) return nullptr;
  std::vector<candidate_info>::iterator e = FindValue(it->second, value);
  return e == it->second.end() ? nullptr : &*e;
}

bool LearnDict::Append(const std::vector<const candidate_info*>& records) {
  return log_ != nullptr && log_->SyncItemsToFile(records, CONTENT_LEVEL_FULL) == 1;
}

int LearnDict::SyncLog() { return log_ == nullptr ? 0 : log_->Flush(); }

void LearnDict::Save(Undo* undo, const std::string& reading) const {
  // Must run before the list is touched. One change may save the same reading more than once, for
  // the learned word, the aged-out one and the previous word, and Rollback relies on that order.
  if (undo == nullptr) return;
  EntryMap::const_iterator it = entries_.find(reading);
  undo->lists.emplace_back(reading, it == entries_.end()
                                        ? nullptr
                                        : new std::vector<candidate_info>(it->second));
}

void LearnDict::Rollback(Undo& undo) {
  // On a full window a learn pushed one event and dropped the oldest; putting the oldest back in
  // front and taking the newest off the end restores the same 2000 events.
  if (undo.popped != nullptr) window_.push_front(*undo.popped);
  if (undo.pushed) window_.pop_back();
  // Newest change first, so that each list ends as it was before the first.
  for (auto it = undo.lists.rbegin(); it != undo.lists.rend(); ++it) {
    if (it->second == nullptr) {
      entries_.erase(it->first);
    } else {
      entries_[it->first] = *it->second;
    }
  }
  undo.lists.clear();
  undo.pushed = false;
  undo.popped.reset();
}

void LearnDict::LearnToMemory(candidate_info& c, Undo* undo) {
  if (c.reading.empty() || c.value.empty()) return;
  Save(undo, c.reading);
  std::vector<candidate_info>& list = entries_[c.reading];
  std::vector<candidate_info>::iterator known = FindValue(list, c.value);
  if (known == list.end()) {
    c.count = 1;
  } else {
    c.count = known->count + 1;
    // A low byte of 7 does not replace the one already stored, while the higher bits come from the
    // new record: 0x20007 learned over an entry whose low byte is 1 becomes 0x20001.
    if ((c.property & 0xFFu) == 7) c.property = (c.property & ~0xFFu) | (known->property & 0xFFu);
    // A record without followers inherits the known ones, so learning a word again does not forget
    // what came after it. This has to happen before known is erased.
    if (c.nextReadings.empty() && known->nextReadings.size() == known->nextValues.size()) {
      c.nextReadings = known->nextReadings;
      c.nextValues = known->nextValues;
    }
    list.erase(known);
  }
  list.insert(list.begin(), c);
  // The event goes in after the entry is counted, because the oldest event may be for this same
  // word. With count 1 the entry rises to 2 and falls back to 1; in the other order it would be
  // erased and its followers lost.
  AddQueueNode(c.reading, c.value, undo);
}

void LearnDict::AddQueueNode(const std::string& reading, const std::string& value, Undo* undo) {
  if (reading.empty() || value.empty()) return;
  window_.push_back(QueueNode{reading, value});
  if (undo != nullptr) undo->pushed = true;
  if (window_.size() <= kWindowSize) return;
  // A reference into the window, so pop_front has to stay the last step.
  const QueueNode& oldest = window_.front();
  if (undo != nullptr) {
    Save(undo, oldest.reading);
    undo->popped.reset(new QueueNode(oldest));
  }
  EntryMap::iterator it = entries_.find(oldest.reading);
  if (it != entries_.end()) {
    std::vector<candidate_info>::iterator e = FindValue(it->second, oldest.value);
    if (e != it->second.end()) {
      if (e->count < 2) {
        it->second.erase(e);
      } else {
        --e->count;
      }
    }
    if (it->second.empty()) entries_.erase(it);
  }
  window_.pop_front();
}

bool LearnDict::DeleteNode(const std::string& reading, const std::string& value) {
  if (reading.empty() || value.empty()) return false;
  // The events go even when no entry is found. Left behind, they would age out later against a
  // relearned word: after three learns, a deletion and one new learn, the first old event would
  // erase the new entry.
  window_.erase(std::remove_if(window_.begin(), window_.end(),
                               quene_value_equal(QueueNode{reading, value})),
                window_.end());
  EntryMap::iterator it = entries_.find(reading);
  if (it == entries_.end()) return false;
  std::vector<candidate_info>::iterator e = FindValue(it->second, value);
  if (e == it->second.end()) return false;
  it->second.erase(e);
  if (it->second.empty()) entries_.erase(it);
  return true;
}

int LearnDict::UserCandLearn(candidate_info& c, const std::string& prevReading,
                             const std::string& prevValue, const std::string& extraContext,
                             bool writeLog, bool writeConnection, int& connectionCount) {
  if (c.reading.empty() || c.value.empty()) return kRefused;
  if (c.readingEnds.size() > kMaxSegments || c.valueEnds.size() != c.readingEnds.size() ||
      c.nextValues.size() != c.nextReadings.size()) {
    return kRefused;
  }
  if (HasLineFeed(c.reading) || HasLineFeed(c.value) || HasLineFeed(c.extra) ||
      HasLineFeed(prevReading) || HasLineFeed(prevValue) || HasLineFeed(extraContext)) {
    return kRefused;
  }
  // What the log could not give back is not learned either.
  if (!Loggable(c)) return kRefused;
  Undo undo;
  // LearnToMemory writes the count, and perhaps the property and followers, into c, so the
  // caller's candidate needs restoring along with memory.
  const candidate_info before = c;
  LearnToMemory(c, &undo);
  int count = connectionCount;
  // Runs after the learning, which may have aged the previous word out or moved it in its list.
  // The returned pointer stays good up to the append because nothing changes entries_ in between.
  const candidate_info* connected =
      Connect(c.reading, c.value, prevReading, prevValue, extraContext, count, &undo);
  std::vector<const candidate_info*> records;
  if (writeLog) records.push_back(&c);
  if (connected != nullptr && writeConnection) records.push_back(connected);
  if (!records.empty() && !Append(records)) {
    Rollback(undo);
    c = before;
    return kNotWritten;
  }
  if (connected != nullptr) connectionCount = count;
  return kChanged;
}

int LearnDict::FollowerCount(const std::string& nextValue) {
  const std::vector<std::string> pieces = SplitNextValue(nextValue);
  if (pieces.size() != 3 || pieces[2].size() != 1) return 1;
  // The cast keeps counts above 127 from turning negative where char is signed. 0xFF is read as
  // 254, the highest count that Connect stores.
  const int count = static_cast<unsigned char>(pieces[2][0]);
  return count == 0xFF ? 254 : count;
}

// For example, 8 leads to 11, 12 to 14 and 31 to 33.
int LearnDict::NextFollowerCount(int n) {
  int next = n + 1;
  while (next == 9 || next == 10 || next == 13 || next == 32) ++next;
  return next;
}

void LearnDict::MakeConnection(const std::string& reading, const std::string& value,
                               const std::string& prevReading, const std::string& prevValue,
                               const std::string& extraContext, bool writeLog,
                               int& connectionCount) {
  Undo undo;
  int count = connectionCount;
  const candidate_info* connected =
      Connect(reading, value, prevReading, prevValue, extraContext, count, &undo);
  if (connected == nullptr) return;
  if (writeLog && !Append({connected})) {
    Rollback(undo);
    return;
  }
  connectionCount = count;
}

candidate_info* LearnDict::Connect(const std::string& reading, const std::string& value,
                                   const std::string& prevReading, const std::string& prevValue,
                                   const std::string& extraContext, int& connectionCount,
                                   Undo* undo) {
  if (prevReading.empty() || prevValue.empty() || Util::IsLearnFilterPun(prevValue)) {
    return nullptr;
  }
  candidate_info* prev = Find(prevReading, prevValue);
  if (prev == nullptr) return nullptr;
  Save(undo, prevReading);
  if (prev->nextReadings.size() != prev->nextValues.size()) {
    prev->nextReadings.clear();
    prev->nextValues.clear();
  }
  candidate_info updated = *prev;
  std::vector<std::string>& readings = updated.nextReadings;
  std::vector<std::string>& values = updated.nextValues;
  int count = 1;
  bool found = false;
  for (size_t i = 0; i < values.size(); ++i) {
    // Only the value is compared. The same value under another reading is therefore the same
    // follower: its count goes on and the new reading replaces the old one.
    if (SplitNextValue(values[i])[0] == value) {
      count = NextFollowerCount(FollowerCount(values[i]));
      readings.erase(readings.begin() + static_cast<long>(i));
      values.erase(values.begin() + static_cast<long>(i));
      found = true;
      break;
    }
  }
  if (!found) {
    // New followers go in front, so the back holds the one connected longest ago. Cutting to six
    // leaves room for the seventh.
    while (readings.size() >= kMaxFollowers) {
      readings.pop_back();
      values.pop_back();
    }
  }
  // A stored 254 leads to 255, which is written as 254 again but reported to the caller as 255.
  // The byte 0xFF is thus not written.
  const int stored = count >= 255 ? 254 : count;
  std::string next = value;
  next += kCarriageReturn;
  next += extraContext;
  next += kCarriageReturn;
  next += static_cast<char>(stored);
  values.insert(values.begin(), next);
  readings.insert(readings.begin(), reading);
  // A follower that the log could not give back is not made at all.
  if (!Loggable(updated)) return nullptr;
  *prev = std::move(updated);
  connectionCount = count >= 255 ? 255 : count;
  return prev;
}

int LearnDict::UserCandDelete(candidate_info& c) {
  if (c.reading.empty() || c.value.empty()) return kRefused;
  c.deleted = 1;
  if (Find(c.reading, c.value) == nullptr) {
    // Nothing learned to delete; its window nodes go all the same.
    DeleteNode(c.reading, c.value);
    return kRefused;
  }
  // Replay uses only the reading and value of a deletion, so the other fields can be emptied when
  // they keep the record out of the log.
  candidate_info record = c;
  if (!Loggable(record)) {
    // The deletion itself must reach the log.
    record.extra.clear();
    record.readingEnds.clear();
    record.valueEnds.clear();
    record.nextReadings.clear();
    record.nextValues.clear();
  }
  // Logged before memory changes, so a failed append needs no rollback and the word stays learned.
  if (!Append({&record})) return kNotWritten;
  DeleteNode(c.reading, c.value);
  return kChanged;
}

int LearnDict::ImportLearnDict(std::vector<candidate_info>& entries) {
  for (candidate_info& e : entries) {
    if (e.reading.empty() || e.value.empty() || HasLineFeed(e.reading) ||
        HasLineFeed(e.value) || HasLineFeed(e.extra)) {
      continue;
    }
    // In an imported entry the first next pair names the word before it, not a follower. It is
    // copied out, cleared from the entry and used to make the entry a follower of that word, which
    // must already be learned or stand earlier in the import.
    if (!e.nextReadings.empty() && !e.nextValues.empty()) {
      if (HasLineFeed(e.nextReadings[0]) || HasLineFeed(e.nextValues[0])) continue;
      const std::string prevReading = e.nextReadings[0];
      const std::string prevValue = e.nextValues[0];
      e.nextReadings.clear();
      e.nextValues.clear();
      if (!Loggable(e)) continue;
      int n = 0;
      MakeConnection(e.reading, e.value, prevReading, prevValue, "", false, n);
    } else {
      e.nextReadings.clear();
      e.nextValues.clear();
      if (!Loggable(e)) continue;
    }
    std::vector<candidate_info>& list = entries_[e.reading];
    std::vector<candidate_info>::iterator known = FindValue(list, e.value);
    if (known == list.end()) {
      e.count = 1;
    } else {
      e.count = known->count + 1;
      e.nextReadings = known->nextReadings;
      e.nextValues = known->nextValues;
      list.erase(known);
    }
    list.insert(list.begin(), e);
  }

  // All of memory is logged again, not just the import, in time stamp order so that a replay
  // learns the newest last and puts it in front. A failed append stops the logging, but memory
  // keeps the import.
  std::vector<candidate_info> all;
  for (const EntryMap::value_type& kv : entries_) {
    all.insert(all.end(), kv.second.begin(), kv.second.end());
  }
  std::stable_sort(all.begin(), all.end(), candidate_info_timestamp_less());
  for (candidate_info& c : all) {
    if (!Append({&c})) return -1;
  }
  return 1;
}

int LearnDict::ExportTextFile(const std::string& source, const std::string& target,
                              ContentLevel level) {
  std::vector<std::string> logs;
  if (level == CONTENT_LEVEL_FULL) {
    for (int i = 0; i < kMaxLogFiles; ++i) {
      const std::string path = QueueFile::LogPath(source, baseName_.second, i);
      if (Exists(path)) logs.push_back(path);
    }
  } else {
    logs.push_back(source);
  }
  FILE* out = OpenUserFile(target.c_str(), "w");
  if (out == nullptr) return -1;
  for (const std::string& path : logs) {
    // Read only: exporting never creates or changes a log.
    FILE* f = OpenUserFile(path.c_str(), "rb");
    if (f == nullptr) continue;
    unsigned char magic[4];
    const bool ok = std::fread(magic, 1, 4, f) == 4 &&
                    (magic[0] | magic[1] << 8 | magic[2] << 16 |
                     static_cast<uint32_t>(magic[3]) << 24) == kUserFileMagic;
    unsigned int counter = 0;
    candidate_info c;
    // Deletion records are written out too, with their flag. Reading a log ends at the first
    // result other than a whole record, so damage cuts off the rest of that log but not the next
    // one.
    while (ok && QueueFile::ReadQueueItem(c, counter, f, level) == kQueueItemRead) {
      std::fprintf(out, "Reading:%s\n", c.reading.c_str());
      std::fprintf(out, "Value:%s\n", c.value.c_str());
      PrintList(out, "Reading Segment", c.readingEnds);
      PrintList(out, "Value Segment", c.valueEnds);
      PrintList(out, "Next Reading List", c.nextReadings);
      PrintList(out, "Next Value List", c.nextValues);
      std::fprintf(out, "Prop:%#010x\n", c.property);
      std::fprintf(out, "Rid:%d\n", c.rid);
      std::fprintf(out, "Lid:%d\n", c.lid);
      std::fprintf(out, "DeleteFlag:%#010x\n", c.deleted);
    }
    std::fclose(f);
  }
  // Buffered text may reach the disk only on closing, so the result of fclose decides success.
  return std::fclose(out) == 0 ? 0 : -1;
}

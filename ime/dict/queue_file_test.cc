/*
 * Checks the learn logs against real files in scratch directories: what a record looks like and
 * reads back as, which logs and texts are refused, and what survives rotations and writes that
 * fail or stop halfway. Numbered makes records that carry their number in the reading, Append adds
 * them as a restarted process would, and ReadBack with ExpectRun checks through a new QueueFile
 * that an unbroken run is on disk. Logs close to rotation are slow to fill, so the crash fixture
 * builds them once and each test works on copies.
 */
#include "ime/dict/queue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/base/user_file.h"
#include "ime/base/user_file_test_util.h"
#include "ime/dict/user_dict_test_util.h"

namespace {

using user_dict_test::ScratchDir;

// The index is joined on directly, so the files are named learn.dat0 and learn.dat1, as some tests
// spell out.
const char kName[] = "learn.dat";

candidate_info Numbered(int i) {
  candidate_info c;
  // CrashAt gets the number back by dropping the first letter, so the prefix must stay one
  // character long.
  c.reading = "r" + std::to_string(i);
  c.value = "v" + std::to_string(i);
  c.timeStamp = static_cast<uint64_t>(i);
  return c;
}

std::string Log(const ScratchDir& dir, int index) {
  return QueueFile::LogPath(dir.path(), kName, index);
}

// Every record that a new reader gets from dir, and how the reading ended.
std::vector<candidate_info> ReadBack(const std::string& dir, int* status = nullptr) {
  // A new object sees only what is on disk. Reading is not free of effects: a record cut short at
  // the end of the newest log is truncated away.
  QueueFile q(dir, kName, 2);
  std::vector<candidate_info> out;
  candidate_info c;
  int r;
  while ((r = q.GetItemFromFile(c, CONTENT_LEVEL_FULL)) == kQueueItemRead) out.push_back(c);
  if (status != nullptr) *status = r;
  return out;
}

// Reads dir through, then appends records [from, to).
void Append(const std::string& dir, int from, int to) {
  QueueFile q(dir, kName, 2);
  candidate_info c;
  // Without reading to the end first, the line counter and record count of the log would not be
  // known to the test's reader. Any result other than a record ends the loop.
  while (q.GetItemFromFile(c, CONTENT_LEVEL_FULL) == kQueueItemRead) {
  }
  for (int i = from; i < to; ++i) {
    candidate_info r = Numbered(i);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(1, q.SyncItemToFile(r, CONTENT_LEVEL_FULL)) << i;
  }
}

// The records must be numbered first, first + 1, ..., last.
void ExpectRun(const std::vector<candidate_info>& records, int first, int last) {
  // The loop looks only at records that are present, so a lost tail shows up here: a run from 0 to
  // 3 needs four records.
  ASSERT_EQ(static_cast<size_t>(last - first + 1), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(Numbered(first + static_cast<int>(i)).reading, records[i].reading) << i;
  }
}

TEST(QueueFileTest, RecordsComeBackFieldByField) {
  // in and want differ where storing a record loses something on purpose.
  struct Case {
    const char* name;
    candidate_info in;
    candidate_info want;
  };
  std::vector<Case> cases;
  {
    candidate_info c("よみ", "読み", 5, 0x0123456789abcdefULL, 0x12345678u, 0xbeef, 0x1234, "追加",
                     nullptr, nullptr, nullptr, nullptr);
    c.readingEnds = {1, 2};
    c.valueEnds = {1, 2};
    c.nextReadings = {"つぎ", "あと"};
    // Carriage returns and control bytes, alone and doubled, must not be taken for line ends or
    // trimmed.
    c.nextValues = {"次\r\r\x03", "後\rx\r\x01"};
    candidate_info want = c;
    want.count = 0;  // not stored
    cases.push_back({"every field", c, want});
  }
  {
    candidate_info c = Numbered(1);
    // Sixteen is the longest list that is stored. The 200 does not fit a signed byte and would
    // come back as -56 if the reader extended the sign.
    for (int i = 1; i <= 16; ++i) c.readingEnds.push_back(i == 16 ? 200 : i);
    c.valueEnds = c.readingEnds;
    cases.push_back({"sixteen ends, one of 200", c, c});
  }
  {
    candidate_info c = Numbered(2);
    c.readingEnds = {300, -1};
    c.valueEnds = {1};
    candidate_info want = c;
    // 300 is 256 + 44, and -1 has all bits set, which leaves 255.
    want.readingEnds = {44, 255};  // low bytes
    cases.push_back({"ends keep their low byte", c, want});
  }
  {
    candidate_info c = Numbered(3);
    // One more than the limit, in all four lists; the rest of the record must still be stored.
    c.readingEnds.assign(17, 1);
    c.valueEnds.assign(17, 1);
    c.nextReadings.assign(17, "a");
    c.nextValues.assign(17, "b");
    candidate_info want = Numbered(3);
    cases.push_back({"lists over sixteen are written empty", c, want});
  }
  {
    candidate_info c = Numbered(4);
    c.reading = "  a b \t";
    c.value = " v\r";
    c.extra = "\r x ";
    c.nextReadings = {" n"};
    c.nextValues = {"\t"};
    c.deleted = 1;
    cases.push_back({"blanks kept exactly, deletion kept", c, c});
  }

  ScratchDir dir;
  // The log is made beforehand because a QueueFile without self-healing does not create one.
  ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(dir, 0)));
  {
    QueueFile q(dir.path(), kName, 2);
    // A log with nothing but the magic is ready for appending without being read first.
    ASSERT_TRUE(q.HasFile());
    for (Case& c : cases) ASSERT_EQ(1, q.SyncItemToFile(c.in, CONTENT_LEVEL_FULL)) << c.name;
  }
  int status = 0;
  const std::vector<candidate_info> got = ReadBack(dir.path(), &status);
  EXPECT_EQ(kQueueEnd, status);
  ASSERT_EQ(cases.size(), got.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const candidate_info& w = cases[i].want;
    const candidate_info& g = got[i];
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(w.reading, g.reading);
    EXPECT_EQ(w.value, g.value);
    // The first case went in with a count of 5, so this shows that the field is not stored.
    EXPECT_EQ(0u, g.count);
    EXPECT_EQ(w.timeStamp, g.timeStamp);
    EXPECT_EQ(w.property, g.property);
    EXPECT_EQ(w.rid, g.rid);
    EXPECT_EQ(w.lid, g.lid);
    EXPECT_EQ(w.deleted, g.deleted);
    EXPECT_EQ(w.extra, g.extra);
    EXPECT_EQ(w.readingEnds, g.readingEnds);
    EXPECT_EQ(w.valueEnds, g.valueEnds);
    EXPECT_EQ(w.nextReadings, g.nextReadings);
    EXPECT_EQ(w.nextValues, g.nextValues);
  }
}

TEST(QueueFileTest, RecordLayout) {
  // Two text lines, four list counts, property, ids, deleted flag, extra
  // line and time stamp; each end is one byte.
  candidate_info c = Numbered(7);  // "r7", "v7"
  unsigned int counter = 0;
  std::string bytes;
  ASSERT_TRUE(QueueFile::EncodeQueueItem(c, counter, CONTENT_LEVEL_FULL, bytes));
  // One step for each text line: reading, value and the empty extra.
  EXPECT_EQ(3u, counter);
  // "r7" and "v7" with their line feeds, four empty lists, property, the two ids, the deleted
  // flag, the line feed of the empty extra and the time stamp: 28 bytes.
  EXPECT_EQ(3u + 3u + 4u + 4u + 4u + 1u + 1u + 8u, bytes.size());

  c.readingEnds = {1, 2};
  c.valueEnds = {1, 2};
  counter = 0;
  ASSERT_TRUE(QueueFile::EncodeQueueItem(c, counter, CONTENT_LEVEL_FULL, bytes));
  // Two ends in each of two lists add four bytes, giving 32.
  EXPECT_EQ(28u + 4u, bytes.size());
}

TEST(QueueFileTest, RefusesWhatTheReaderCouldNotGiveBack) {
  ScratchDir dir;
  ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(dir, 0)));
  QueueFile q(dir.path(), kName, 2);
  // Two bytes less than the reader's buffer, one of them being needed for the line feed.
  const size_t longest = kLearnLogLineBufferSize - 2;
  struct Case {
    const char* name;
    std::string reading;
    std::string next;
    int want;
  } cases[] = {
      {"longest line", std::string(longest, 'a'), "n", 1},
      {"line one byte too long", std::string(longest + 1, 'a'), "n", 0},
      {"next value too long", "a", std::string(longest + 1, 'n'), 0},
      {"line feed inside a next value", "a", "x\ny", 0},
  };
  for (const Case& c : cases) {
    candidate_info r = Numbered(1);
    r.reading = c.reading;
    r.nextReadings = {"n"};
    r.nextValues = {c.next};
    // A refused record must leave the size unchanged, even when its first lines were fine and only
    // a later one was refused.
    const long before = user_dict_test::FileSize(Log(dir, 0));
    EXPECT_EQ(c.want, q.SyncItemToFile(r, CONTENT_LEVEL_FULL)) << c.name;
    if (c.want == 0) {
      EXPECT_EQ(before, user_dict_test::FileSize(Log(dir, 0))) << c.name;
    }
  }
  candidate_info last = Numbered(2);
  EXPECT_EQ(1, q.SyncItemToFile(last, CONTENT_LEVEL_FULL));
  int status = 0;
  // Only the longest line and the last record were stored. That both read back also shows that
  // refusals did not move the line counter.
  EXPECT_EQ(2u, ReadBack(dir.path(), &status).size());
  EXPECT_EQ(kQueueEnd, status);
}

TEST(QueueFileTest, ForeignOrMissingLogIsNotUsed) {
  ScratchDir dir;
  {
    QueueFile q(dir.path(), kName, 2);
    EXPECT_FALSE(q.HasFile());
    candidate_info c = Numbered(1);
    // Self-healing is off, so the append fails instead of creating the log.
    EXPECT_EQ(0, q.SyncItemToFile(c, CONTENT_LEVEL_FULL));
    EXPECT_EQ(kQueueNoFile, q.GetItemFromFile(c, CONTENT_LEVEL_FULL));
  }
  EXPECT_FALSE(user_dict_test::Exists(Log(dir, 0)));

  user_dict_test::WriteAll(Log(dir, 0), "not a log file\n");
  QueueFile q(dir.path(), kName, 2);
  EXPECT_FALSE(q.HasFile());
  candidate_info c = Numbered(1);
  // The wrong magic marks the log as damaged, and without self-healing a damaged log is neither
  // set aside nor appended to.
  EXPECT_EQ(0, q.SyncItemToFile(c, CONTENT_LEVEL_FULL));
  EXPECT_EQ("not a log file\n", user_dict_test::ReadAll(Log(dir, 0)));
}

TEST(QueueFileTest, ReadOnlyLogIsNotUsed) {
  ScratchDir dir;
  ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(dir, 0)));
  Append(dir.path(), 0, 1);
  const std::string path = dir.path();
  // Root may write despite these bits, so the check runs in an unprivileged child, which needs
  // 0755 to enter the directory.
  ASSERT_EQ(0, chmod(Log(dir, 0).c_str(), 0444));
  ASSERT_EQ(0, chmod(path.c_str(), 0755));
  // Names relative to the directory, so that the directories above it need
  // not be open to the unprivileged child.
  const int code = user_file_test::RunUnprivilegedIn(path, [] {
    // Guards the setup: if the child could still write, the checks below would prove nothing. Each
    // exit code names the check that failed.
    if (access("learn.dat0", W_OK) == 0) return 13;
    QueueFile q(".", kName, 2);
    candidate_info c = Numbered(5);
    if (q.HasFile() || !q.IsReadOnly()) return 1;
    if (q.SyncItemToFile(c, CONTENT_LEVEL_FULL) != 0) return 2;
    return 0;
  });
  EXPECT_EQ(0, code);
  // Record 0 is still there and record 5 was not added.
  ExpectRun(ReadBack(path), 0, 0);
}

TEST(QueueFileTest, CreatedLogHoldsOnlyTheMagicAndIsPrivate) {
  ScratchDir dir;
  // With no mask in force, the 0600 expected below has to come from the mode used to create the
  // file.
  const mode_t old = umask(0);
  ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(dir, 0)));
  umask(old);
  const uint32_t m = kUserFileMagic;
  // Spelled out low byte first, independently of the function that writes it.
  const std::string magic = {static_cast<char>(m), static_cast<char>(m >> 8),
                             static_cast<char>(m >> 16), static_cast<char>(m >> 24)};
  EXPECT_EQ(magic, user_dict_test::ReadAll(Log(dir, 0)));
  EXPECT_EQ(0600u, user_dict_test::FileMode(Log(dir, 0)));
  // No temporary file is left behind.
  EXPECT_EQ(std::vector<std::string>{"learn.dat0"}, dir.List());
}

TEST(QueueFileTest, RotatesAfterTwentyThousandRecords) {
  ScratchDir dir;
  const int n = static_cast<int>(QueueFile::kRecordsPerFile);
  ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(dir, 0)));
  {
    QueueFile q(dir.path(), kName, 2);
    for (int i = 0; i < n; ++i) {
      candidate_info c = Numbered(i);
      ASSERT_EQ(1, q.SyncItemToFile(c, CONTENT_LEVEL_FULL));
    }
    // The append that fills log 0 also rotates, so the new log is in use before it has any record.
    EXPECT_EQ(1, q.CurrentIndex());
    EXPECT_EQ(2, q.FileCount());
    EXPECT_EQ(4, user_dict_test::FileSize(Log(dir, 1)));
    // Works while q is still open because appended bytes go straight to the descriptor and do not
    // wait in a stream buffer.
    ExpectRun(ReadBack(dir.path()), 0, n - 1);
    for (int i = n; i < 2 * n; ++i) {
      candidate_info c = Numbered(i);
      ASSERT_EQ(1, q.SyncItemToFile(c, CONTENT_LEVEL_FULL));
    }
    // The second rotation moves log 1 down to log 0 and starts a new log 1, so the index stays the
    // same.
    EXPECT_EQ(1, q.CurrentIndex());
  }
  // The oldest file is gone; the newest records are in file 0.
  EXPECT_EQ(4, user_dict_test::FileSize(Log(dir, 1)));
  EXPECT_EQ((std::vector<std::string>{"learn.dat0", "learn.dat1"}), dir.List());
  ExpectRun(ReadBack(dir.path()), n, 2 * n - 1);
  // Appending after a restart goes on in the newest file.
  Append(dir.path(), 2 * n, 2 * n + 1);
  ExpectRun(ReadBack(dir.path()), n, 2 * n);
}

// The two scratch directories are shared by all tests of the suite and must not be changed; tests
// copy them first.
class QueueFileCrashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One full log, and one full log followed by a file one record short.
    const int n = static_cast<int>(QueueFile::kRecordsPerFile);
    one_short_of_first_ = new ScratchDir();
    ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(*one_short_of_first_, 0)));
    // Records 0 to 19,998, one short of the number that starts a rotation.
    Append(one_short_of_first_->path(), 0, n - 1);
    one_short_of_second_ = new ScratchDir();
    user_dict_test::CopyFiles(*one_short_of_first_, *one_short_of_second_);
    // The first of these fills log 0 and rotates; the other 19,999 go to log 1, again one short.
    Append(one_short_of_second_->path(), n - 1, 2 * n - 1);
  }
  static void TearDownTestSuite() {
    delete one_short_of_first_;
    delete one_short_of_second_;
  }
  // The stop is shared by the whole process, so it is cleared even when a failed assertion leaves
  // a test early.
  void TearDown() override { QueueFile::SetRotationStopForTest(-1); }

  // Copies base, appends the record that fills the last log with the
  // rotation stopped at step, and checks what a restart replays.
  void CrashAt(const ScratchDir& base, int last, int step, int firstKept) {
    ScratchDir dir;
    user_dict_test::CopyFiles(base, dir);
    {
      QueueFile q(dir.path(), kName, 2);
      candidate_info c;
      while (q.GetItemFromFile(c, CONTENT_LEVEL_FULL) == kQueueItemRead) {
      }
      QueueFile::SetRotationStopForTest(step);
      candidate_info r = Numbered(last);
      // The append succeeds although the rotation dies, since the record is written before the
      // rotation starts.
      ASSERT_EQ(1, q.SyncItemToFile(r, CONTENT_LEVEL_FULL));
      EXPECT_FALSE(q.HasFile());  // the process is gone
      QueueFile::SetRotationStopForTest(-1);
    }
    int status = 0;
    std::vector<candidate_info> got = ReadBack(dir.path(), &status);
    EXPECT_EQ(kQueueEnd, status);
    ASSERT_FALSE(got.empty());
    const int first = got.empty() ? 0 : std::stoi(got.front().reading.substr(1));
    // Older records than required may survive. A second rotation stopped before anything moved
    // still has both logs and starts at 0, while one stopped after the shift starts at 20,000.
    EXPECT_LE(first, firstKept);
    ExpectRun(got, first, last);
    // Learning goes on after the restart, through the next rotation too.
    Append(dir.path(), last + 1, last + 2);
    got = ReadBack(dir.path());
    ASSERT_FALSE(got.empty());
    ExpectRun(got, std::stoi(got.front().reading.substr(1)), last + 1);
    // The next append may complete the rotation and drop the oldest log, but nothing from
    // firstKept on may be lost.
    EXPECT_LE(std::stoi(got.front().reading.substr(1)), firstKept);
  }

  static ScratchDir* one_short_of_first_;
  static ScratchDir* one_short_of_second_;
};

ScratchDir* QueueFileCrashTest::one_short_of_first_ = nullptr;
ScratchDir* QueueFileCrashTest::one_short_of_second_ = nullptr;

TEST_F(QueueFileCrashTest, EveryStepOfARotationKeepsTheNewestRecords) {
  const int n = static_cast<int>(QueueFile::kRecordsPerFile);
  const int steps[] = {QueueFile::kRotateShift, QueueFile::kRotateCreate,
                       QueueFile::kRotateInstall, QueueFile::kRotateOpen};
  for (int step : steps) {
    SCOPED_TRACE("stopped before step " + std::to_string(step));
    {
      SCOPED_TRACE("first rotation");
      // A first rotation shifts nothing, so every record from 0 on must survive.
      CrashAt(*one_short_of_first_, n - 1, step, 0);
    }
    {
      SCOPED_TRACE("second rotation");
      // A second rotation gives up the oldest log, so records before n may go.
      CrashAt(*one_short_of_second_, 2 * n - 1, step, n);
    }
  }
}

// Each step of a rotation failing in turn: the full log stays in use, and
// the rotation is done by the first append after the step works again.
TEST_F(QueueFileCrashTest, AFailedStepOfARotationKeepsTheFullLogInUse) {
  using user_file_test::EndsWith;
  using user_file_test::FaultyIo;
  const int n = static_cast<int>(QueueFile::kRecordsPerFile);
  struct Fault {
    const char* name;
    bool firstRotationToo;  // the first rotation shifts nothing
    std::function<void(FaultyIo&)> set;
  } faults[] = {
      {"the new log cannot be created", true,
       [](FaultyIo& io) {
         // Each hook returns the error to fail with, or 0 to let the call through. Only the
         // temporary name is hit, so the logs themselves still open.
         io.open = [](const std::string& p, int) { return EndsWith(p, ".tmp") ? ENOSPC : 0; };
       }},
      {"the new log cannot be synced", true, [](FaultyIo& io) { io.sync = [] { return EIO; }; }},
      {"the older logs cannot be shifted", false,
       [](FaultyIo& io) {
         io.rename = [](const std::string&, const std::string& to) {
           // Only the shift renames anything to learn.dat0.
           return EndsWith(to, "learn.dat0") ? EIO : 0;
         };
       }},
      {"the new log cannot be put in place", true,
       [](FaultyIo& io) {
         io.rename = [](const std::string& from, const std::string&) {
           return EndsWith(from, ".tmp") ? EIO : 0;
         };
       }},
      {"the new log cannot be opened", true,
       [](FaultyIo& io) {
         io.open = [](const std::string& p, int flags) {
           // Only opening for append fails, so OpenLogFile falls back to reading only. NewFile
           // must refuse that result too, or the full log would be given up for one that cannot be
           // written.
           return EndsWith(p, "learn.dat1") && (flags & O_APPEND) ? EMFILE : 0;
         };
       }},
  };
  for (const Fault& fault : faults) {
    // A fault in the shift cannot show in a first rotation, so that case starts with the second.
    for (int second = fault.firstRotationToo ? 0 : 1; second < 2; ++second) {
      SCOPED_TRACE(std::string(fault.name) + (second ? ", second rotation" : ", first rotation"));
      const int last = second ? 2 * n - 1 : n - 1;
      ScratchDir dir;
      user_dict_test::CopyFiles(second ? *one_short_of_second_ : *one_short_of_first_, dir);
      {
        QueueFile q(dir.path(), kName, 2);
        candidate_info c;
        while (q.GetItemFromFile(c, CONTENT_LEVEL_FULL) == kQueueItemRead) {
        }
        {
          // The faults last as long as this object, so the append after the block runs without
          // them.
          FaultyIo io;
          fault.set(io);
          // The first append fills the log and the next three go over the limit, each retrying the
          // rotation. The full log ends up with 20,003 records.
          for (int i = last; i < last + 4; ++i) {
            candidate_info r = Numbered(i);
            ASSERT_EQ(1, q.SyncItemToFile(r, CONTENT_LEVEL_FULL)) << i;
            EXPECT_TRUE(q.HasFile());
          }
        }
        candidate_info r = Numbered(last + 4);
        ASSERT_EQ(1, q.SyncItemToFile(r, CONTENT_LEVEL_FULL));
        // Rotated: the newest record opens the new log.
        EXPECT_EQ(1, q.CurrentIndex());
        // The rotation is retried before the record is written, so the record lands in the new
        // log.
        EXPECT_EQ(1u, q.RecordCount());
      }
      int status = 0;
      // In the second rotation the logs are shifted just once, even if a later step fails
      // repeatedly: NewFile lowers currentIndex_ after the shift, so a retry does not shift again
      // and drop the records from n on.
      ExpectRun(ReadBack(dir.path(), &status), second ? n : 0, last + 4);
      EXPECT_EQ(kQueueEnd, status);
      EXPECT_EQ((std::vector<std::string>{"learn.dat0", "learn.dat1"}), dir.List());
    }
  }
}

TEST_F(QueueFileCrashTest, ALinkInPlaceOfTheNewLogIsNotFollowed) {
  const int n = static_cast<int>(QueueFile::kRecordsPerFile);
  ScratchDir dir;
  ScratchDir outside;
  user_dict_test::WriteAll(outside.File("victim"), "victim");
  user_dict_test::CopyFiles(*one_short_of_first_, dir);
  // The link stands where the rotation writes its temporary file.
  ASSERT_EQ(0, symlink(outside.File("victim").c_str(), (Log(dir, 1) + ".tmp").c_str()));
  // Record n - 1 fills log 0 and starts the rotation; record n goes to the new log.
  Append(dir.path(), n - 1, n + 1);
  EXPECT_EQ("victim", user_dict_test::ReadAll(outside.File("victim")));
  ExpectRun(ReadBack(dir.path()), 0, n);
  EXPECT_EQ((std::vector<std::string>{"learn.dat0", "learn.dat1"}), dir.List());
}

TEST(QueueFileTest, ALogThatCannotBeCutBackIsReadThroughAgain) {
  ScratchDir dir;
  ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(dir, 0)));
  Append(dir.path(), 0, 3);
  {
    QueueFile q(dir.path(), kName, 2);
    candidate_info c;
    while (q.GetItemFromFile(c, CONTENT_LEVEL_FULL) == kQueueItemRead) {
    }
    {
      user_file_test::FaultyIo io;
      // Five bytes are less than the 28 of this record, so the write stops inside it, and the
      // failing truncate leaves the torn part in the file.
      io.space = 5;
      io.truncate = [] { return EIO; };
      candidate_info r = Numbered(3);
      EXPECT_EQ(0, q.SyncItemToFile(r, CONTENT_LEVEL_FULL));
      EXPECT_FALSE(q.HasFile());
      // This attempt opens the log again, finds the torn record and fails to cut it off, so the
      // log is closed once more.
      EXPECT_EQ(0, q.SyncItemToFile(r, CONTENT_LEVEL_FULL));
    }
    // The torn record is cut off when the log is opened again.
    candidate_info r = Numbered(3);
    EXPECT_EQ(1, q.SyncItemToFile(r, CONTENT_LEVEL_FULL));
    EXPECT_TRUE(q.HasFile());
  }
  int status = 0;
  ExpectRun(ReadBack(dir.path(), &status), 0, 3);
  EXPECT_EQ(kQueueEnd, status);
}

TEST(QueueFileTest, ALinkInPlaceOfALogIsAnError) {
  ScratchDir dir;
  ScratchDir outside;
  const std::string victim = outside.File("victim");
  // The target is a valid empty log, so only the link can be the reason for refusing it.
  ASSERT_TRUE(QueueFile::CreateEmptyLog(victim));
  ASSERT_EQ(0, symlink(victim.c_str(), Log(dir, 0).c_str()));
  {
    QueueFile q(dir.path(), kName, 2);
    // Self-healing lets an append create a missing first log; the link must not be treated as one.
    q.SetSelfHealing(true);
    EXPECT_FALSE(q.HasFile());
    candidate_info c = Numbered(1);
    EXPECT_EQ(kQueueNoFile, q.GetItemFromFile(c, CONTENT_LEVEL_FULL));
    EXPECT_EQ(0, q.SyncItemToFile(c, CONTENT_LEVEL_FULL));
  }
  // Still just the magic, so nothing was written through the link.
  EXPECT_EQ(4, user_dict_test::FileSize(victim));
}

TEST(QueueFileTest, WriteFailureLeavesNoPartialRecord) {
  ScratchDir dir;
  ASSERT_TRUE(QueueFile::CreateEmptyLog(Log(dir, 0)));
  Append(dir.path(), 0, 3);
  const std::string path = dir.path();
  const std::string log = Log(dir, 0);
  // The file size limit applies to a whole process, so it is set in a child.
  const int code = user_dict_test::RunInChild([&]() {
    QueueFile q(path, kName, 2);
    candidate_info c;
    while (q.GetItemFromFile(c, CONTENT_LEVEL_FULL) == kQueueItemRead) {
    }
    const long size = user_dict_test::FileSize(log);
    // Leaves room for ten more bytes, while the record below needs over 200, so the write fails
    // partway.
    user_dict_test::LimitFileSize(static_cast<rlim_t>(size + 10));
    candidate_info big = Numbered(100);
    big.value = std::string(200, 'x');
    if (q.SyncItemToFile(big, CONTENT_LEVEL_FULL) != 0) return 1;
    // The partial record must already be cut off when the append returns.
    if (user_dict_test::FileSize(log) != size) return 2;
    user_dict_test::UnlimitFileSize();
    candidate_info next = Numbered(3);
    if (q.SyncItemToFile(next, CONTENT_LEVEL_FULL) != 1) return 3;
    return 0;
  });
  ASSERT_EQ(0, code);
  int status = 0;
  // Record 3 follows record 2 directly, with no trace of record 100 between them.
  ExpectRun(ReadBack(path, &status), 0, 3);
  EXPECT_EQ(kQueueEnd, status);
}

}  // namespace

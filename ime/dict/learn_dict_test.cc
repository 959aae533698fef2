/*
 * Checks how LearnDict keeps its memory and its log in step. A test usually learns, deletes or
 * imports through one instance, then drops it and loads a new one over the same directory, which
 * replays the log and must arrive at the same entries, counts and followers. Further tests damage
 * the log, limit the disk space or take away write access, and check that a change is either made
 * in both places or in neither. Each test has its own scratch directory, and some read or write
 * the log file directly to compare it byte by byte.
 */
#include "ime/dict/learn_dict.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/base/user_file.h"
#include "ime/base/user_file_test_util.h"
#include "ime/dict/user_dict_test_util.h"

namespace {

using user_dict_test::ScratchDir;

candidate_info Entry(const std::string& reading, const std::string& value,
                     uint64_t stamp = 1, uint32_t property = 0) {
  candidate_info c;
  c.reading = reading;
  c.value = value;
  c.timeStamp = stamp;
  c.property = property;
  return c;
}

class LearnDictTest : public ::testing::Test {
 protected:
  void SetUp() override { dict_ = Open(); }

  // The flag chooses between the Japanese and the English log in the same directory. Instances
  // made here are separate from the shared ones that GetInstance hands out.
  std::unique_ptr<LearnDict> Open(bool japanese = true) const {
    std::unique_ptr<LearnDict> d(new LearnDict());
    d->LoadUserDict(dir_.path(), japanese);
    return d;
  }
  // A new instance over the same directory, as after a restart.
  void Restart() {
    // The old instance must be gone before the new one loads, so that two of them do not work on
    // one log.
    dict_.reset();
    dict_ = Open();
  }

  // Returns the follower count that UserCandLearn reports. It stays -1 when no connection to a
  // previous word was made, because n is then left untouched.
  int Learn(candidate_info c, const std::string& prevReading = "",
            const std::string& prevValue = "", const std::string& extra = "") {
    int n = -1;
    dict_->UserCandLearn(c, prevReading, prevValue, extra, true, true, n);
    return n;
  }
  // UserCandLearn's result.
  int LearnResult(candidate_info c, const std::string& prevReading = "",
                  const std::string& prevValue = "") {
    int n = -1;
    return dict_->UserCandLearn(c, prevReading, prevValue, "", true, true, n);
  }

  // The pointer leads into the dictionary's own list, so look the entry up again after a learning,
  // a deletion or a restart, which can move or free it.
  const candidate_info* Find(const std::string& reading, const std::string& value) const {
    LearnDict::EntryMap::const_iterator it = dict_->Entries().find(reading);
    if (it == dict_->Entries().end()) return nullptr;
    for (const candidate_info& c : it->second) {
      if (c.value == value) return &c;
    }
    return nullptr;
  }
  // Gives 0 for an entry that is not learned, so use Find where that difference matters.
  uint32_t Count(const std::string& reading, const std::string& value) const {
    const candidate_info* c = Find(reading, value);
    return c == nullptr ? 0 : c->count;
  }
  std::string Log(int index) const { return QueueFile::LogPath(dir_.path(), "learn.dat", index); }

  // Declared before dict_ so that it is destroyed after it; the dictionary goes away while its
  // directory still exists.
  ScratchDir dir_;
  std::unique_ptr<LearnDict> dict_;
};

// Loading alone creates the first log, which holds just the four bytes of the magic and can be
// read and written by its owner alone.
TEST_F(LearnDictTest, FreshDirectoryGetsAnEmptyPrivateLog) {
  EXPECT_EQ(std::vector<std::string>{"learn.dat0"}, dir_.List());
  EXPECT_EQ(4, user_dict_test::FileSize(Log(0)));
  EXPECT_EQ(0600u, user_dict_test::FileMode(Log(0)));
  EXPECT_TRUE(dict_->Entries().empty());

  Learn(Entry("あ", "亜"));
  // The first record starts right after the magic.
  QueueFile q(dir_.path(), "learn.dat", 2);
  candidate_info c;
  ASSERT_EQ(kQueueItemRead, q.GetItemFromFile(c, CONTENT_LEVEL_FULL));
  EXPECT_EQ("亜", c.value);
  EXPECT_EQ(kQueueEnd, q.GetItemFromFile(c, CONTENT_LEVEL_FULL));
}

// Both languages share a directory and differ in the base name of the log. A word learned in
// English must show up neither in the open Japanese instance nor after a reload of it.
TEST_F(LearnDictTest, EnglishInstanceKeepsItsOwnLog) {
  std::unique_ptr<LearnDict> english = Open(false);
  EXPECT_EQ("englishlearn.dat", english->LogBaseName());
  EXPECT_EQ(dict_->LogBaseName(), "learn.dat");
  candidate_info c = Entry("hello", "hello");
  int n = 0;
  english->UserCandLearn(c, "", "", "", true, true, n);
  english.reset();
  EXPECT_TRUE(Open(false)->Entries().count("hello"));
  EXPECT_FALSE(dict_->Entries().count("hello"));
  Restart();
  EXPECT_TRUE(dict_->Entries().empty());

  // Passing false removes the English log and leaves the Japanese one in place.
  LearnDict::RemoveFiles(dir_.path(), false);
  EXPECT_EQ(std::vector<std::string>{"learn.dat0"}, dir_.List());
}

// Mixes a repeated word, a second value for the same reading, a deletion and a later learning, so
// the replay has to apply the records in order to reach the same state.
TEST_F(LearnDictTest, LearningAndDeletionSurviveARestart) {
  candidate_info a("きょう", "今日", 0, 100, 0x00020003u, 12, 34, "x", nullptr, nullptr, nullptr,
                   nullptr);
  a.readingEnds = {3};
  a.valueEnds = {2};
  Learn(a);
  Learn(Entry("きょう", "京", 200));
  // The second learning raises the count to 2 and the stamp to 300, which moves 今日 ahead of 京 with
  // its 200.
  Learn(Entry("きょう", "今日", 300, 0x00020003u));
  Learn(Entry("あす", "明日", 400));
  candidate_info gone = Entry("あす", "明日");
  dict_->UserCandDelete(gone);
  // The deletion also marks the caller's candidate.
  EXPECT_EQ(1, gone.deleted);
  Learn(Entry("あめ", "雨", 500));

  // This has to be a copy, because Restart destroys the map that Entries refers to.
  const LearnDict::EntryMap before = dict_->Entries();
  const size_t window = dict_->WindowSize();
  Restart();
  const LearnDict::EntryMap& after = dict_->Entries();
  ASSERT_EQ(before.size(), after.size());
  EXPECT_FALSE(after.count("あす"));
  for (const LearnDict::EntryMap::value_type& kv : before) {
    ASSERT_TRUE(after.count(kv.first)) << kv.first;
    const std::vector<candidate_info>& got = after.at(kv.first);
    ASSERT_EQ(kv.second.size(), got.size()) << kv.first;
    for (size_t i = 0; i < got.size(); ++i) {
      const candidate_info& w = kv.second[i];
      SCOPED_TRACE(w.value);
      EXPECT_EQ(w.value, got[i].value);
      EXPECT_EQ(w.count, got[i].count);
      EXPECT_EQ(w.timeStamp, got[i].timeStamp);
      EXPECT_EQ(w.property, got[i].property);
      EXPECT_EQ(w.rid, got[i].rid);
      EXPECT_EQ(w.lid, got[i].lid);
      EXPECT_EQ(w.extra, got[i].extra);
      EXPECT_EQ(w.readingEnds, got[i].readingEnds);
      EXPECT_EQ(w.valueEnds, got[i].valueEnds);
    }
  }
  EXPECT_EQ(window, dict_->WindowSize());
  // Newest first, counted twice.
  EXPECT_EQ("今日", after.at("きょう")[0].value);
  EXPECT_EQ(2u, after.at("きょう")[0].count);
}

// Learning with 7 in the low bits keeps the kind already known but takes the other bits from the
// new property: 0x00010003 followed by 0x00020007 gives 0x00020003. For a word not yet known, the
// 7 is stored as it is.
TEST_F(LearnDictTest, KindSevenTakesTheKnownKind) {
  Learn(Entry("か", "課", 1, 0x00010003u));
  Learn(Entry("か", "課", 2, 0x00020007u));
  EXPECT_EQ(0x00020003u, Find("か", "課")->property);
  Learn(Entry("き", "木", 1, 0x7u));
  EXPECT_EQ(7u, Find("き", "木")->property);
}

// An entry's count is the number of its learnings among the last 2000, so the 2001st learning of
// one word pushes out its own first and the count stays at 2000.
TEST_F(LearnDictTest, CountsCoverTheLastTwoThousandLearnings) {
  for (int i = 0; i < 2001; ++i) Learn(Entry("あ", "亜", static_cast<uint64_t>(i)));
  EXPECT_EQ(2000u, Count("あ", "亜"));
  EXPECT_EQ(2000u, dict_->WindowSize());
  Restart();
  EXPECT_EQ(2000u, Count("あ", "亜"));

  // 1999 other learnings push out as many of 亜, which leaves 2000 - 1999 = 1. The next one takes
  // the last, and then the entry and its reading disappear together.
  for (int i = 0; i < 1999; ++i) Learn(Entry("い" + std::to_string(i), "v"));
  EXPECT_EQ(1u, Count("あ", "亜"));
  Learn(Entry("う", "宇"));
  EXPECT_EQ(nullptr, Find("あ", "亜"));
  EXPECT_FALSE(dict_->Entries().count("あ"));
  Restart();
  EXPECT_EQ(nullptr, Find("あ", "亜"));
}

// A deletion has to take the word's learnings out of the window. The new 亜 and the 1999 words
// after it fill exactly 2000 places. If the deleted learning still held a place, its ageing would
// lower the new count from 1 to 0.
TEST_F(LearnDictTest, ADeletedLearningNoLongerAges) {
  Learn(Entry("あ", "亜"));
  candidate_info del = Entry("あ", "亜");
  dict_->UserCandDelete(del);
  EXPECT_EQ(0u, dict_->WindowSize());
  Learn(Entry("あ", "亜"));
  for (int i = 0; i < 1999; ++i) Learn(Entry("い" + std::to_string(i), "v"));
  // The learning from before the deletion is not in the window any more.
  EXPECT_EQ(1u, Count("あ", "亜"));
  Restart();
  EXPECT_EQ(1u, Count("あ", "亜"));
}

// The reading is known but the value is not, so there is nothing to forget and the log must not
// grow.
TEST_F(LearnDictTest, DeletingWhatIsNotLearnedWritesNothing) {
  Learn(Entry("あ", "亜"));
  const long size = user_dict_test::FileSize(Log(0));
  candidate_info c = Entry("あ", "阿");
  dict_->UserCandDelete(c);
  EXPECT_EQ(size, user_dict_test::FileSize(Log(0)));
}

// A refused candidate leaves no trace: n keeps its value, no entry appears, the log keeps its size
// and the previous word gains no follower.
TEST_F(LearnDictTest, InvalidCandidatesAreNeitherLearnedNorLogged) {
  // The previous word is learned first, so that a connection would be possible and its empty
  // follower list at the end proves something.
  Learn(Entry("ぷれ", "プレ"));
  struct Case {
    const char* name;
    candidate_info c;
    std::string prevValue;
    std::string extraContext;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, candidate_info c, std::string prevValue = "プレ",
                 std::string extraContext = "") {
    cases.push_back({name, std::move(c), std::move(prevValue), std::move(extraContext)});
  };
  {
    candidate_info c = Entry("あ", "亜");
    // One more than the 16 ends a record can hold. Both lists get the same length, so the refusal
    // comes from the number and not from a mismatch.
    c.readingEnds.assign(17, 1);
    c.valueEnds.assign(17, 1);
    add("17 reading ends", c);
  }
  {
    candidate_info c = Entry("あ", "亜");
    // Reading ends and value ends belong together in pairs, so one list without the other is
    // refused. The same holds for the next readings and next values below.
    c.readingEnds = {1};
    add("value ends missing", c);
  }
  {
    candidate_info c = Entry("あ", "亜");
    c.nextReadings = {"い"};
    add("next values missing", c);
  }
  {
    candidate_info c = Entry("あ", "亜");
    c.extra = "a\nb";
    add("line feed in extra", c);
  }
  // A line feed is refused in each text that a learning takes in, including the previous value and
  // the context, which are not fields of the candidate itself.
  add("line feed in reading", Entry("あ\n", "亜"));
  add("line feed in value", Entry("あ", "亜\n"));
  add("empty value", Entry("あ", ""));
  add("empty reading", Entry("", "亜"));
  add("line feed in the previous value", Entry("あ", "亜"), "プ\nレ");
  add("line feed in the context", Entry("あ", "亜"), "プレ", "\n");
  add("reading longer than a log line",
      Entry(std::string(kLearnLogLineBufferSize - 1, 'a'), "亜"));
  // The length is given because the literal would otherwise end at the NUL: three bytes for 亜, the
  // NUL and the x make 5.
  add("NUL in the value", Entry("あ", std::string("亜\0x", 5)));
  // Measured after the previous word was logged, so any growth comes from the cases.
  const long size = user_dict_test::FileSize(Log(0));
  for (Case& c : cases) {
    int n = -1;
    EXPECT_EQ(LearnDict::kRefused,
              dict_->UserCandLearn(c.c, "ぷれ", c.prevValue, c.extraContext, true, true, n))
        << c.name;
    EXPECT_EQ(-1, n) << c.name;
    EXPECT_EQ(1u, dict_->Entries().size()) << c.name;
    EXPECT_EQ(size, user_dict_test::FileSize(Log(0))) << c.name;
  }
  EXPECT_TRUE(Find("ぷれ", "プレ")->nextReadings.empty());
}

// A stored follower is its value, a carriage return, the context, another carriage return and one
// byte for the count. The byte stops at 254, while a learning beyond that reports 255.
TEST_F(LearnDictTest, FollowersCountUpAndCapAt254) {
  Learn(Entry("わたし", "私"));
  std::vector<int> stored;
  int reported = 0;
  for (int i = 0; i < 300; ++i) {
    reported = Learn(Entry("は", "は"), "わたし", "私", "ctx");
    const candidate_info* p = Find("わたし", "私");
    ASSERT_EQ(1u, p->nextValues.size());
    const std::string& next = p->nextValues[0];
    // Compares everything before the count byte, which is the last one.
    ASSERT_EQ(std::string("は\rctx\r"), next.substr(0, next.size() - 1));
    stored.push_back(static_cast<unsigned char>(next.back()));
    // The count reported is the one stored, or 255 once it is capped.
    EXPECT_EQ(stored.back(), reported == 255 ? 254 : reported);
  }
  EXPECT_EQ(254, stored.back());
  EXPECT_EQ(255, reported);
  // Counts step over the bytes that the log's trimming would change.
  std::vector<int> want;
  // Leaving out four values gives 250 steps from 1 to 254, so the 300 learnings go well past the
  // cap.
  for (int n = 1; n <= 254; ++n) {
    if (n != 9 && n != 10 && n != 13 && n != 32) want.push_back(n);
  }
  ASSERT_LE(want.size(), stored.size());
  EXPECT_EQ(want, std::vector<int>(stored.begin(), stored.begin() + static_cast<long>(want.size())));
}

// Restarts after each step, so each count byte that can be stored is written to the log and read
// back once, including those of 128 and above.
TEST_F(LearnDictTest, EveryFollowerCountSurvivesARestart) {
  Learn(Entry("わたし", "私"));
  int count = 0;
  while (count < 254) {
    const int reported = Learn(Entry("は", "は"), "わたし", "私");
    // Also ends the test if the count stops rising, since the loop would otherwise never reach
    // 254.
    ASSERT_GT(reported, count);
    count = reported == 255 ? 254 : reported;
    const std::vector<std::string> before = Find("わたし", "私")->nextValues;
    Restart();
    const candidate_info* p = Find("わたし", "私");
    ASSERT_NE(nullptr, p) << count;
    ASSERT_EQ(before, p->nextValues) << count;
    ASSERT_EQ(count, LearnDict::FollowerCount(p->nextValues[0])) << count;
  }
}

// The count is the third piece, and it must be exactly one byte long. A missing, empty or longer
// piece counts as 1, and 255 is lowered to 254. The text is split at the first two carriage
// returns, so a third one is read as the count 13.
TEST(LearnDictFollowerCount, ReadsTheThirdPiece) {
  struct Case {
    std::string next;
    int count;
  } cases[] = {
      {std::string("v\rx\r\x05"), 5},
      {std::string("v\r\r\x05"), 5},
      {std::string("v\r\r\r"), 13},  // a third piece of its own
      {std::string("v\r\r\xff"), 254},
      {std::string("v\r\r"), 1},
      {std::string("v\r\rab"), 1},
      {std::string("v"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.count, LearnDict::FollowerCount(c.next)) << ::testing::PrintToString(c.next);
  }
  // The next count passes over 9, 10, 13 and 32: 8 goes to 11, 12 to 14 and 31 to 33.
  EXPECT_EQ(2, LearnDict::NextFollowerCount(1));
  EXPECT_EQ(11, LearnDict::NextFollowerCount(8));
  EXPECT_EQ(14, LearnDict::NextFollowerCount(12));
  EXPECT_EQ(33, LearnDict::NextFollowerCount(31));
}

// A word keeps at most seven followers, newest first. Each of the eight is new and reports 1, and
// adding f7 drops f0 from the end.
TEST_F(LearnDictTest, TheEighthFollowerPushesOutTheOldest) {
  Learn(Entry("p", "P"));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(1, Learn(Entry("f" + std::to_string(i), "F" + std::to_string(i)), "p", "P"));
  }
  const candidate_info* p = Find("p", "P");
  ASSERT_EQ(7u, p->nextReadings.size());
  ASSERT_EQ(7u, p->nextValues.size());
  EXPECT_EQ("f7", p->nextReadings.front());
  EXPECT_EQ("f1", p->nextReadings.back());
  // A known follower moves to the front with its count raised.
  EXPECT_EQ(2, Learn(Entry("f3", "F3"), "p", "P"));
  EXPECT_EQ("f3", Find("p", "P")->nextReadings.front());
  EXPECT_EQ(7u, Find("p", "P")->nextReadings.size());
  // Relearning the word without followers keeps them.
  Learn(Entry("p", "P"));
  EXPECT_EQ(7u, Find("p", "P")->nextReadings.size());
}

// After punctuation no connection is made even though 。 is a learned word. With a previous word
// that is not learned, the new word itself is still learned and only the connection is missing.
TEST_F(LearnDictTest, NoConnectionAfterPunctuationOrAnUnknownWord) {
  Learn(Entry("。", "。"));
  EXPECT_EQ(-1, Learn(Entry("あ", "亜"), "。", "。"));
  EXPECT_TRUE(Find("。", "。")->nextReadings.empty());
  EXPECT_EQ(-1, Learn(Entry("い", "位"), "う", "宇"));
  EXPECT_NE(nullptr, Find("い", "位"));
}

// With both flags false the follower is connected and counted in memory, but the log keeps its
// size, so a restart loses the word and the connection.
TEST_F(LearnDictTest, ConnectionWithoutLogChangesMemoryOnly) {
  Learn(Entry("p", "P"));
  const long size = user_dict_test::FileSize(Log(0));
  candidate_info c = Entry("f", "F");
  int n = 0;
  dict_->UserCandLearn(c, "p", "P", "", false, false, n);
  EXPECT_EQ(1, n);
  EXPECT_EQ(size, user_dict_test::FileSize(Log(0)));
  Restart();
  EXPECT_EQ(nullptr, Find("f", "F"));
  EXPECT_TRUE(Find("p", "P")->nextReadings.empty());
}

// Entries are merged oldest stamp first: べつ (20), あと (30), まえ (60). An entry that is not valid is
// left out, and the others are still imported.
TEST_F(LearnDictTest, ImportMergesConnectsAndSurvivesARestart) {
  Learn(Entry("まえ", "前", 50));
  std::vector<candidate_info> in;
  in.push_back(Entry("あと", "後", 30));
  // In an import the next lists name the word that comes before the entry. The connection is
  // therefore stored on まえ, with あと as its follower, and あと itself ends up without followers.
  in.back().nextReadings = {"まえ"};
  in.back().nextValues = {"前"};
  in.push_back(Entry("べつ", "別", 20));
  in.back().nextReadings = {"ない"};  // not learned: no connection, still merged
  in.back().nextValues = {"無い"};
  in.push_back(Entry("まえ", "前", 60));
  in.push_back(Entry("わる", "悪\n", 10));  // skipped
  in.push_back(Entry("わる", "悪", 10));
  in.back().nextReadings = {"まえ\n"};  // skipped
  in.back().nextValues = {"前"};
  // Imported entries take no places in the window, so its size must be the same afterwards.
  const size_t window = dict_->WindowSize();
  EXPECT_EQ(1, dict_->ImportLearnDict(in));
  EXPECT_EQ(window, dict_->WindowSize());

  EXPECT_EQ(1u, Count("あと", "後"));
  EXPECT_TRUE(Find("あと", "後")->nextReadings.empty());
  EXPECT_EQ(1u, Count("べつ", "別"));
  EXPECT_EQ(nullptr, Find("わる", "悪"));
  // The follower is attached before the imported まえ is merged, because 30 is older than 60. The
  // merge raises the count to 2 and must keep that follower.
  const candidate_info* prev = Find("まえ", "前");
  EXPECT_EQ(2u, prev->count);
  ASSERT_EQ(1u, prev->nextReadings.size());  // taken over by the merge
  EXPECT_EQ("あと", prev->nextReadings[0]);
  EXPECT_EQ(std::string("後\r\r\x01"), prev->nextValues[0]);

  // The import appended every entry, oldest first, after the log's records.
  Restart();
  EXPECT_NE(nullptr, Find("あと", "後"));
  EXPECT_NE(nullptr, Find("べつ", "別"));
  ASSERT_NE(nullptr, Find("まえ", "前"));
  EXPECT_EQ(1u, Find("まえ", "前")->nextReadings.size());
  EXPECT_EQ(60u, Find("まえ", "前")->timeStamp);
}

// The entries are given as 3, 1, 2, and the raw log is read back to see that they were written by
// stamp. A replay takes later records as newer, so this order matters.
TEST_F(LearnDictTest, ImportLogsInTimeOrder) {
  std::vector<candidate_info> in = {Entry("c", "C", 3), Entry("a", "A", 1), Entry("b", "B", 2)};
  dict_->ImportLearnDict(in);
  QueueFile q(dir_.path(), "learn.dat", 2);
  candidate_info c;
  std::string order;
  while (q.GetItemFromFile(c, CONTENT_LEVEL_FULL) == kQueueItemRead) order += c.value;
  EXPECT_EQ("ABC", order);
}

// A last record that was written only in part is dropped on loading, and the log is cut back to
// where that record began. Otherwise the next record would be appended behind the fragment.
TEST_F(LearnDictTest, ATornLastRecordIsCutOffAtEveryByte) {
  Learn(Entry("あ", "亜", 1));
  Learn(Entry("い", "位", 2), "あ", "亜");
  // Size of the log with the two complete records; each cut below must bring the file back to it.
  const long keep = user_dict_test::FileSize(Log(0));
  candidate_info last = Entry("う", "宇", 3);
  // The ends and the extra text are filled in so that cuts fall inside those fields too.
  last.readingEnds = {1};
  last.valueEnds = {1};
  last.extra = "e";
  Learn(last);
  const std::string whole = user_dict_test::ReadAll(Log(0));
  ASSERT_GT(static_cast<long>(whole.size()), keep);
  dict_.reset();
  for (long cut = keep; cut < static_cast<long>(whole.size()); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // A new directory for each cut keeps one round's log from reaching the next.
    ScratchDir dir;
    const std::string log = QueueFile::LogPath(dir.path(), "learn.dat", 0);
    user_dict_test::WriteAll(log, whole.substr(0, static_cast<size_t>(cut)));
    {
      // The inner block ends this instance before another one loads the same log.
      LearnDict d;
      d.LoadUserDict(dir.path(), true);
      EXPECT_EQ(2u, d.Entries().size());
      EXPECT_EQ(1u, d.Entries().count("あ"));
      EXPECT_EQ(1u, d.Entries().count("い"));
      // The connection to い was logged before the torn record and must survive the cut.
      EXPECT_EQ(1u, d.Entries().at("あ")[0].nextReadings.size());
      EXPECT_EQ(keep, user_dict_test::FileSize(log));
      // Learning after the repair shows that the new record begins at a clean boundary, since the
      // next load has to find all three.
      candidate_info next = Entry("え", "絵", 4);
      int n = 0;
      d.UserCandLearn(next, "", "", "", true, true, n);
    }
    LearnDict d;
    d.LoadUserDict(dir.path(), true);
    EXPECT_EQ(3u, d.Entries().size());
    EXPECT_EQ(1u, d.Entries().count("え"));
  }
}

// Logs written record by record, then damaged, and what a load keeps.
class LearnDictDamageTest : public LearnDictTest {
 protected:
  // The bytes of a log holding the records named "r<first>" ... "r<last>".
  static std::string LogBytes(int first, int last, int damaged = -1) {
    // The magic is written with its low byte first. With last below first no record follows, so
    // LogBytes(0, -1) is an empty log, and the default of -1 for damaged matches no record.
    const uint32_t m = kUserFileMagic;
    std::string bytes = {static_cast<char>(m), static_cast<char>(m >> 8),
                         static_cast<char>(m >> 16), static_cast<char>(m >> 24)};
    // One counter runs through the records of a log, as they are encoded one after another.
    unsigned int counter = 0;
    for (int i = first; i <= last; ++i) {
      std::string one;
      EXPECT_TRUE(QueueFile::EncodeQueueItem(Numbered(i), counter, CONTENT_LEVEL_FULL, one));
      // An end count over 16 cannot be read past.
      if (i == damaged) one[Numbered(i).reading.size() + Numbered(i).value.size() + 2] = '\x40';
      bytes += one;
    }
    return bytes;
  }
  // The stamp is one above the number, so record 0 does not get a stamp of 0.
  static candidate_info Numbered(int i) {
    return Entry("r" + std::to_string(i), "v" + std::to_string(i), static_cast<uint64_t>(i + 1));
  }
  // Turns readings such as r12 back into numbers and sorts them, so the order of the map does not
  // matter.
  std::vector<int> Learned() const {
    std::vector<int> out;
    for (const LearnDict::EntryMap::value_type& kv : dict_->Entries()) {
      out.push_back(std::stoi(kv.first.substr(1)));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Gives an empty list when last is below first.
  static std::vector<int> Run(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
  }
  // The records replayed in this order, one learning each: what the
  // window keeps of them.
  static std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    // The oldest are cut from the front before sorting, because the window goes by the order of
    // replay and not by the numbers. With a full log of n records and five more, the first ones
    // fall out once the total passes kWindowSize.
    if (a.size() > LearnDict::kWindowSize) a.erase(a.begin(), a.end() - LearnDict::kWindowSize);
    std::sort(a.begin(), a.end());
    return a;
  }
};

// Replay of a log stops at its first damaged record, and intact records behind it are not used:
// with record 5 damaged, 0 to 4 are kept and 6 to 9 are not. The whole file is set aside, and a
// fresh log with the kept records takes its place. A second log is still replayed after a damaged
// first one.
TEST_F(LearnDictDamageTest, DamageKeepsTheRecordsBeforeItAndTheFileAside) {
  const int n = static_cast<int>(QueueFile::kRecordsPerFile);
  // Three bytes less break record n - 1, so 0 to n - 2 are kept. Because a newer log follows, this
  // is handled as damage and set aside, unlike a torn record at the end of the newest log, which
  // is simply cut off.
  const std::string full0 = LogBytes(0, n - 1);
  struct Case {
    const char* name;
    std::string log0;
    std::string log1;  // empty: no second log
    std::vector<int> kept;  // records replayed, in order
    // Logs set aside, each with the records its fresh log holds.
    std::vector<std::pair<int, std::string>> damaged;
  } cases[] = {
      {"damaged record inside the only log", LogBytes(0, 9, 5), "", Run(0, 4),
       {{0, LogBytes(0, 4)}}},
      {"damaged first record", LogBytes(0, 3, 0), "", {}, {{0, LogBytes(0, -1)}}},
      {"older log cut inside a record", full0.substr(0, full0.size() - 3), LogBytes(n, n + 4),
       Join(Run(0, n - 2), Run(n, n + 4)), {{0, LogBytes(0, n - 2)}}},
      {"damage in the newest log", full0, LogBytes(n, n + 9, n + 7),
       Join(Run(0, n - 1), Run(n, n + 6)), {{1, LogBytes(n, n + 6)}}},
      {"both logs damaged", LogBytes(0, 9, 2), LogBytes(n, n + 9, n + 1),
       Join(Run(0, 1), Run(n, n)), {{0, LogBytes(0, 1)}, {1, LogBytes(n, n)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dict_.reset();
    // The cases share one directory, so each starts by removing the logs of the one before.
    LearnDict::RemoveFiles(dir_.path(), true);
    user_dict_test::WriteAll(Log(0), c.log0);
    if (!c.log1.empty()) user_dict_test::WriteAll(Log(1), c.log1);
    // Loading reports damage on the error stream, and the message must name the log concerned.
    testing::internal::CaptureStderr();
    dict_ = Open();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Join(c.kept, {}), Learned());
    for (const auto& d : c.damaged) {
      const std::string log = Log(d.first);
      EXPECT_EQ(d.first == 0 ? c.log0 : c.log1,
                user_dict_test::ReadAll(QueueFile::DamagedPath(log)));
      // Comparing with == inside EXPECT_TRUE keeps a failure from printing whole logs; the path is
      // shown instead.
      EXPECT_TRUE(user_dict_test::ReadAll(log) == d.second) << log;
      EXPECT_NE(std::string::npos, err.find(log + " is damaged")) << err;
    }
    // Learning goes on, and a restart finds what was kept and learned.
    EXPECT_EQ(LearnDict::kChanged, LearnResult(Numbered(99999)));
    Restart();
    EXPECT_EQ(Join(c.kept, {99999}), Learned());
    // The fresh log is put in place without leaving a temporary file behind.
    for (const std::string& name : dir_.List()) {
      EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
    }
  }
}

// Without a whole, correct magic nothing in the file is used, even if the records behind it are
// intact. The file is set aside as it is and an empty log takes over. The damaged copy is not
// removed between rounds, so each round must replace the one before.
TEST_F(LearnDictDamageTest, DamagedHeaderIsSetAsideAndANewerDamageReplacesIt) {
  const std::string good = LogBytes(0, 2);
  std::vector<std::string> headers;
  for (int i = 0; i < 4; ++i) {
    std::string h = good;
    // Flips a single bit in one byte of the magic, each byte in turn.
    h[static_cast<size_t>(i)] = static_cast<char>(h[static_cast<size_t>(i)] ^ 0x10);
    headers.push_back(h);
  }
  // An empty file is not taken for a new log; like one cut inside the magic, it is set aside.
  headers.push_back("");
  headers.push_back(good.substr(0, 3));
  headers.push_back("not a log at all\n");
  for (const std::string& bytes : headers) {
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 8)));
    dict_.reset();
    user_dict_test::WriteAll(Log(0), bytes);
    testing::internal::CaptureStderr();
    dict_ = Open();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dict_->Entries().empty());
    EXPECT_EQ(bytes, user_dict_test::ReadAll(QueueFile::DamagedPath(Log(0))));
    EXPECT_EQ(4, user_dict_test::FileSize(Log(0)));
    EXPECT_EQ(LearnDict::kChanged, LearnResult(Numbered(7)));
    Restart();
    EXPECT_EQ(std::vector<int>{7}, Learned());
  }
}

// The records before the damage are still loaded, but a learning must fail while the damaged log
// is in place. A record appended behind the damage would never be reached by a later load.
TEST_F(LearnDictDamageTest, DamageThatCannotBeSetAsideIsNotAppendedTo) {
  dict_.reset();
  const std::string bytes = LogBytes(0, 5, 3);
  user_dict_test::WriteAll(Log(0), bytes);
  {
    user_file_test::FaultyIo io;
    // No room at all, so the damaged log can be neither copied nor replaced. The limit lasts until
    // io goes out of scope.
    io.space = 0;
    testing::internal::CaptureStderr();
    dict_ = Open();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Run(0, 2), Learned());
    // Record 50 must not turn up later: the final check expects 51 right after 0 to 2.
    EXPECT_EQ(LearnDict::kNotWritten, LearnResult(Numbered(50)));
    EXPECT_EQ(bytes, user_dict_test::ReadAll(Log(0)));
    EXPECT_FALSE(user_dict_test::Exists(QueueFile::DamagedPath(Log(0))));
  }
  // With room again, the next learning sets the damage aside first.
  testing::internal::CaptureStderr();
  EXPECT_EQ(LearnDict::kChanged, LearnResult(Numbered(51)));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(bytes, user_dict_test::ReadAll(QueueFile::DamagedPath(Log(0))));
  Restart();
  EXPECT_EQ(Join(Run(0, 2), {51}), Learned());
}

// Leaves room for five more bytes, so the first append breaks off inside its record. The remains
// must be gone before う is appended, or the reload would not find it.
TEST_F(LearnDictTest, AFailedAppendLosesOnlyThatRecord) {
  Learn(Entry("あ", "亜"));
  LearnDict* d = dict_.get();
  const std::string log = Log(0);
  // The file size limit applies to a whole process, so it is set in a child. The parent then sees
  // what the child did only through the log, after a restart.
  const int code = user_dict_test::RunInChild([&]() {
    user_dict_test::LimitFileSize(static_cast<rlim_t>(user_dict_test::FileSize(log) + 5));
    candidate_info lost = Entry("いいいい", "位位位位");
    int n = 0;
    d->UserCandLearn(lost, "", "", "", true, true, n);
    user_dict_test::UnlimitFileSize();
    candidate_info kept = Entry("う", "宇");
    d->UserCandLearn(kept, "", "", "", true, true, n);
    return 0;
  });
  ASSERT_EQ(0, code);
  Restart();
  EXPECT_EQ(2u, dict_->Entries().size());
  EXPECT_NE(nullptr, Find("あ", "亜"));
  EXPECT_NE(nullptr, Find("う", "宇"));
}

// The fields of every entry, and the window, for comparing states.
std::vector<std::string> Snapshot(const LearnDict& d) {
  std::vector<std::string> out;
  for (const LearnDict::EntryMap::value_type& kv : d.Entries()) {
    for (const candidate_info& c : kv.second) {
      std::string line = kv.first + "|" + c.value + "|" + std::to_string(c.count) + "|" +
                         std::to_string(c.timeStamp) + "|" + std::to_string(c.property);
      // The next value includes its count byte, so a follower count that was raised by mistake
      // shows up as a difference.
      for (size_t i = 0; i < c.nextValues.size(); ++i) {
        line += "|" + c.nextReadings[i] + "=" + c.nextValues[i];
      }
      out.push_back(line);
    }
  }
  out.push_back("window " + std::to_string(d.WindowSize()));
  return out;
}

// A failed write has to undo everything a change touches: the entry, its followers, the ageing of
// the oldest learning and the fields of the caller's candidate.
TEST_F(LearnDictTest, AFailedLearningChangesNothingAndLearningResumes) {
  // A full window, so that each further learning also ages the oldest.
  for (int i = 0; i < static_cast<int>(LearnDict::kWindowSize); ++i) {
    Learn(Entry("w" + std::to_string(i), "W"));
  }
  Learn(Entry("p", "P"));
  Learn(Entry("f", "F"), "p", "P");
  const std::vector<std::string> before = Snapshot(*dict_);
  const long size = user_dict_test::FileSize(Log(0));
  struct Case {
    const char* name;
    long space;
  } cases[] = {{"full disk", 0}, {"room for a part of the records", 30}};
  // The second case lets 30 bytes through, so part of the data reaches the file and has to be cut
  // off again.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Created inside the loop, so each case starts with its own limit and writing works again
    // after the last.
    user_file_test::FaultyIo io;
    io.space = k.space;
    // A value that no learning reports, which shows that n is not touched.
    int n = -7;
    // Four changes are tried in turn: a new word after p, a known follower of p, the deletion of
    // p, and a known word without a previous one. The 7 in the property must also stay as given.
    candidate_info c = Entry("g", "G", 5, 0x7);
    EXPECT_EQ(LearnDict::kNotWritten, dict_->UserCandLearn(c, "p", "P", "", true, true, n));
    EXPECT_EQ(-7, n);
    EXPECT_EQ(0u, c.count);
    EXPECT_EQ(0x7u, c.property);
    candidate_info again = Entry("f", "F");
    EXPECT_EQ(LearnDict::kNotWritten, dict_->UserCandLearn(again, "p", "P", "", true, true, n));
    candidate_info gone = Entry("p", "P");
    EXPECT_EQ(LearnDict::kNotWritten, dict_->UserCandDelete(gone));
    candidate_info first = Entry("w5", "W");
    EXPECT_EQ(LearnDict::kNotWritten, dict_->UserCandLearn(first, "", "", "", true, true, n));
    EXPECT_EQ(before, Snapshot(*dict_));
    EXPECT_EQ(size, user_dict_test::FileSize(Log(0)));
  }
  // Room again: learning goes on, and a restart finds exactly that.
  EXPECT_EQ(2, Learn(Entry("f", "F"), "p", "P"));
  // Copied because the restart frees the entry. The count reported just above is 2, so the failed
  // attempts did not raise it.
  const std::vector<std::string> next = Find("p", "P")->nextValues;
  Restart();
  EXPECT_EQ(nullptr, Find("g", "G"));
  ASSERT_NE(nullptr, Find("p", "P"));
  EXPECT_EQ(next, Find("p", "P")->nextValues);
}

// With no room for the log, the import returns -1 instead of passing the loss over.
TEST_F(LearnDictTest, AFailedImportReportsIt) {
  std::vector<candidate_info> in = {Entry("a", "A", 1), Entry("b", "B", 2)};
  user_file_test::FaultyIo io;
  io.space = 0;
  EXPECT_EQ(-1, dict_->ImportLearnDict(in));
}

// Loading needs read access alone. Learning and deleting then report kNotWritten and leave the
// entries in memory as they were, so memory never runs ahead of the log.
TEST_F(LearnDictTest, ReadOnlyDirectoryIsReadButNotChanged) {
  Learn(Entry("あ", "亜"));
  Learn(Entry("い", "位"), "あ", "亜");
  dict_.reset();
  // The log is created for its owner only, so it is opened to other users before one of them reads
  // it in the child.
  ASSERT_EQ(0, chmod(Log(0).c_str(), 0644));
  ASSERT_EQ(0, chmod(dir_.path().c_str(), 0555));
  const std::string bytes = user_dict_test::ReadAll(Log(0));
  // File modes do not hold back a privileged user, so the check runs without privileges. Each step
  // returns its own number, which tells from the exit code which one failed.
  const int code = user_file_test::RunUnprivilegedIn(dir_.path(), [] {
    // If the directory can still be written to, the test would prove nothing, so it fails with a
    // code of its own.
    if (access(".", W_OK) == 0) return 10;
    LearnDict d;
    d.LoadUserDict(".", true);
    if (d.Entries().size() != 2) return 1;
    int n = 0;
    candidate_info c = Entry("う", "宇");
    if (d.UserCandLearn(c, "い", "位", "", true, true, n) != LearnDict::kNotWritten) return 2;
    candidate_info gone = Entry("あ", "亜");
    if (d.UserCandDelete(gone) != LearnDict::kNotWritten) return 3;
    if (d.Entries().size() != 2 || d.Entries().count("う") != 0) return 4;
    return 0;
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ(bytes, user_dict_test::ReadAll(Log(0)));
  // No further file may appear, neither a new log nor a copy set aside.
  EXPECT_EQ(std::vector<std::string>{"learn.dat0"}, dir_.List());
}

// Blanks, tabs and carriage returns at the ends are part of the text. If a load stripped them,
// "hello " would come back under another reading and later learnings would no longer match it.
TEST_F(LearnDictTest, TextsWithBlanksAtTheirEndsComeBackExactly) {
  candidate_info c = Entry(" よみ", "値 ", 3);
  c.extra = "\tx\r";
  ASSERT_EQ(LearnDict::kChanged, LearnResult(c));
  ASSERT_EQ(LearnDict::kChanged, LearnResult(Entry("hello ", " hello")));
  const std::vector<std::string> before = Snapshot(*dict_);
  Restart();
  EXPECT_EQ(before, Snapshot(*dict_));
  ASSERT_NE(nullptr, Find(" よみ", "値 "));
  EXPECT_EQ("\tx\r", Find(" よみ", "値 ")->extra);
  EXPECT_NE(nullptr, Find("hello ", " hello"));
}

// The export goes through the log's records, not the current entries. Learning い after あ writes い
// and then あ again with its new follower, and the deletion adds い once more with its flag set,
// which makes four records for two words.
TEST_F(LearnDictTest, ExportWritesEveryRecordAsText) {
  candidate_info a = Entry("あ", "亜", 1, 0x12);
  a.rid = 5;
  a.lid = 6;
  a.readingEnds = {1, 2};
  a.valueEnds = {1, 2};
  Learn(a);
  Learn(Entry("い", "位", 2), "あ", "亜");
  candidate_info del = Entry("い", "位");
  dict_->UserCandDelete(del);
  const std::string out = dir_.File("export.txt");
  EXPECT_EQ(0, dict_->ExportTextFile(dir_.path(), out, CONTENT_LEVEL_FULL));
  // Missing lists are written as null, and a property or flag of 0 as ten zeros without the 0x.
  // The follower's value keeps its separators and count byte in the text.
  const std::string want =
      "Reading:あ\nValue:亜\nReading Segment:1,2\nValue Segment:1,2\n"
      "Next Reading List:null\nNext Value List:null\n"
      "Prop:0x00000012\nRid:5\nLid:6\nDeleteFlag:0000000000\n"
      "Reading:い\nValue:位\nReading Segment:null\nValue Segment:null\n"
      "Next Reading List:null\nNext Value List:null\n"
      "Prop:0000000000\nRid:0\nLid:0\nDeleteFlag:0000000000\n"
      "Reading:あ\nValue:亜\nReading Segment:1,2\nValue Segment:1,2\n"
      "Next Reading List:い\nNext Value List:位\r\r\x01\n"
      "Prop:0x00000012\nRid:5\nLid:6\nDeleteFlag:0000000000\n"
      "Reading:い\nValue:位\nReading Segment:null\nValue Segment:null\n"
      "Next Reading List:null\nNext Value List:null\n"
      "Prop:0000000000\nRid:0\nLid:0\nDeleteFlag:0x00000001\n";
  EXPECT_EQ(want, user_dict_test::ReadAll(out));
  // A target in a directory that does not exist makes the export return -1.
  EXPECT_EQ(-1, dict_->ExportTextFile(dir_.path(), dir_.File("missing/x.txt"), CONTENT_LEVEL_FULL));
}

// Without a path no instance is created, so the first call gives null. The path counts only when
// an instance is made: a later call with another path returns the one that already exists.
// FreeInstance drops both languages, which also keeps them from outliving the scratch directory.
TEST(LearnDictInstances, OnePerLanguageUntilFreed) {
  ScratchDir dir;
  EXPECT_EQ(nullptr, LearnDict::GetInstance());
  LearnDict* ja = LearnDict::GetInstance(dir.path());
  LearnDict* en = LearnDict::GetEnglishLearnDictInstance(dir.path());
  ASSERT_NE(nullptr, ja);
  ASSERT_NE(ja, en);
  EXPECT_EQ(ja, LearnDict::GetInstance("/elsewhere"));
  EXPECT_EQ(en, LearnDict::GetEnglishLearnDictInstance());
  EXPECT_EQ((std::vector<std::string>{"englishlearn.dat0", "learn.dat0"}), dir.List());
  LearnDict::FreeInstance();
  EXPECT_EQ(nullptr, LearnDict::GetInstance());
  EXPECT_EQ(nullptr, LearnDict::GetEnglishLearnDictInstance());
}

}  // namespace

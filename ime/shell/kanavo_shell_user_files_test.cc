// The user's files through the shell: every request that returned 0 is
// there after a restart and none that returned -1, whatever fails; links,
// a second process and a missing directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/base/user_file.h"
#include "ime/base/user_file_test_util.h"
#include "ime/dict/custom_dict.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/queue_file.h"
#include "ime/dict/user_dict_test_util.h"
#include "ime/shell/kanavo_shell.h"
#include "ime/shell/shell_test_util.h"

namespace {

using shell_test::ScratchDir;
using user_file_test::EndsWith;
using user_file_test::FaultyIo;

// Runs learning, deletion and custom word requests against a user directory while writes are made
// to fail, then compares the return codes with what the dictionaries hold. Words are built from
// integers, so a test keeps a number and a result, and Learned and HasTerm rebuild the same texts
// that LearnWord and AddTerm sent. The fixture tests begin with a running engine and use Restart
// to look again at what was stored. The plain TESTs start and finalize the engine themselves,
// because the state of the directory at start-up is what they vary. Where a child process makes
// the requests, its results come back through shared integers.
candidate_info Entry(const std::string& reading, const std::string& value) {
  candidate_info c;
  c.reading = reading;
  c.value = value;
  c.property = 1;
  c.rid = 550;
  c.lid = 550;
  return c;
}

// A word of its own for each number.
std::string Reading(int i) { return "よ" + std::to_string(i); }
std::string Value(int i) { return "語" + std::to_string(i); }

// Passes Learn's result on unchanged, so a caller can tell 0 from -1. LearnWord(7) sends the
// reading よ7 with the value 語7, after a candidate left as constructed.
int LearnWord(int i, bool japanese = true) {
  candidate_info none;
  candidate_info c = Entry(Reading(i), Value(i));
  return Learn(none, c, japanese);
}

// Asks the live dictionary instance, so the answer covers the disk only after a restart. A time
// stamp of 0 counts as not learned, and so does having no instance.
bool Learned(int i, bool japanese = true) {
  LearnDict* d = japanese ? LearnDict::GetInstance() : LearnDict::GetEnglishLearnDictInstance();
  if (d == nullptr) return false;
  candidate_info c = Entry(Reading(i), Value(i));
  return d->GetTimeStamp(c) != 0;
}

int AddTerm(int i, bool japanese = true) {
  CustomTerm t;
  t.reading = Reading(i);
  t.word = Value(i);
  t.termProperty = 550;
  return CustomDictAdd(&t, japanese);
}

// Reading and word must both match; the property is not compared. A listing that fails counts as
// the term being absent.
bool HasTerm(int i, bool japanese = true) {
  std::vector<CustomTerm> all;
  if (GetAllCustomTerm(all, japanese) != 0) return false;
  for (const CustomTerm& t : all) {
    if (t.reading == Reading(i) && t.word == Value(i)) return true;
  }
  return false;
}

// Results of requests, checked against what a restart finds.
struct Ledger {
  // A number should enter a list once: Check looks words up by number, so one refused first and
  // accepted later would contradict its earlier entry.
  std::vector<std::pair<int, int>> learns;  // word, result
  std::vector<std::pair<int, int>> adds;
  void Learn(int i) { learns.emplace_back(i, LearnWord(i)); }
  void Add(int i) { adds.emplace_back(i, AddTerm(i)); }
  // Counts requests and does not sum codes: each comparison adds 0 or 1, so three results of -1
  // give 3.
  int Failed() const {
    int n = 0;
    for (const auto& r : learns) n += r.second != 0;
    for (const auto& r : adds) n += r.second != 0;
    return n;
  }
  // Every request that returned 0 is there, none that returned -1.
  void Check() const {
    // ASSERT leaves just this method, not the test that called it, so the caller goes on after a
    // failure here.
    for (const auto& r : learns) {
      ASSERT_TRUE(r.second == 0 || r.second == -1) << r.second;
      // The equality works both ways: it catches an acknowledged word that was lost and a refused
      // word that was kept.
      EXPECT_EQ(r.second == 0, Learned(r.first)) << "learn " << r.first << " gave " << r.second;
    }
    for (const auto& r : adds) {
      ASSERT_TRUE(r.second == 0 || r.second == -1) << r.second;
      EXPECT_EQ(r.second == 0, HasTerm(r.first)) << "add " << r.first << " gave " << r.second;
    }
  }
};

class ShellUserFilesTest : public shell_test::EngineTest {
 protected:
  // Index 0 gives the log whose length the file size test measures before it sets its limit.
  std::string Log(int index) const { return QueueFile::LogPath(user_.path(), "learn.dat", index); }
};

TEST_F(ShellUserFilesTest, FullDiskFailsRequestsUntilThereIsRoomAgain) {
  Ledger ledger;
  // These five are stored before the disk fills, so that word 1 exists when its deletion is
  // refused below.
  for (int i = 0; i < 5; ++i) ledger.Learn(i);
  {
    // The simulated disk lasts as long as this block; the requests after it need room again.
    FaultyIo io;
    io.space = 400;  // a few records, and then none
    // This makes 35 learnings and 7 additions, at 5, 10 and so on to 35. With 400 bytes for all
    // 42, more than 10 must fail.
    for (int i = 5; i < 40; ++i) {
      ledger.Learn(i);
      if (i % 5 == 0) ledger.Add(i);
    }
    EXPECT_GT(ledger.Failed(), 10);
    // No byte may be left over, which ties the failures to the lack of room and not to some other
    // error.
    EXPECT_EQ(0, io.space);
    // A deletion that cannot be stored is refused too.
    candidate_info gone = Entry(Reading(1), Value(1));
    EXPECT_EQ(-1, DeleteCand(&gone));
    EXPECT_TRUE(Learned(1));
  }
  // The count is kept so that the next 20 requests can be shown to add no failure: one full disk
  // must not leave the dictionaries refusing for good.
  const int failed = ledger.Failed();
  for (int i = 40; i < 50; ++i) {
    ledger.Learn(i);
    ledger.Add(i);
  }
  EXPECT_EQ(failed, ledger.Failed());
  // Checked on the running engine first and again after the restart: a refused word must not
  // linger in memory, and an accepted one must have reached the disk.
  ledger.Check();
  Restart();
  ledger.Check();
}

TEST_F(ShellUserFilesTest, FileSizeLimitFailsRequestsInAChildProcess) {
  const int kWords = 60;
  // Ordinary memory written after a fork stays in the child, so the results need shared memory. Of
  // the 120 slots, 0 to 59 hold learnings and 60 to 119 additions.
  user_file_test::SharedInts results(2 * kWords);
  ASSERT_TRUE(results.ok());
  // A file size limit counts from the start of the file, so the log's present length is the base
  // to which the 600 bytes of room are added.
  const long size = user_dict_test::FileSize(Log(0));
  // The limit belongs to a process. Setting it in a child leaves the test process able to write
  // its own files.
  const int code = user_dict_test::RunInChild([&]() {
    // Real EFBIG: room for some records, then none.
    user_dict_test::LimitFileSize(static_cast<rlim_t>(size + 600));
    for (int i = 0; i < kWords; ++i) {
      results[static_cast<size_t>(i)] = LearnWord(i);
      results[static_cast<size_t>(kWords + i)] = AddTerm(i);
    }
    return 0;
  });
  ASSERT_EQ(0, code);
  // The engine of this process was started before the child wrote, so it has to load the files
  // again before it can be asked about them.
  Restart();
  int failed = 0;
  for (int i = 0; i < kWords; ++i) {
    const int learned = results[static_cast<size_t>(i)];
    const int added = results[static_cast<size_t>(kWords + i)];
    failed += learned != 0;
    EXPECT_EQ(learned == 0, Learned(i)) << i << " gave " << learned;
    EXPECT_EQ(added == 0, HasTerm(i)) << i << " gave " << added;
  }
  // Both bounds are needed: no failure would mean the limit was not reached, and 60 failures would
  // mean there was no room for even one record.
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, kWords);
}

TEST_F(ShellUserFilesTest, ReadOnlyDirectoryChangesNothing) {
  ASSERT_EQ(0, LearnWord(1));
  ASSERT_EQ(0, AddTerm(1));
  // The names are taken before the failures, so a temporary file left behind or a log removed
  // shows up in the comparison below.
  const std::vector<std::string> files = user_.List();
  {
    FaultyIo io;
    // The value is the error number that the refused operations report.
    io.readOnly = EACCES;
    EXPECT_EQ(-1, LearnWord(2));
    EXPECT_EQ(-1, LearnWord(3, false));
    EXPECT_EQ(-1, AddTerm(2));
    EXPECT_EQ(-1, AddTerm(2, false));
    candidate_info gone = Entry(Reading(1), Value(1));
    EXPECT_EQ(-1, DeleteCand(&gone));
    std::vector<CustomTerm> terms(1);
    terms[0].reading = Reading(1);
    terms[0].word = Value(1);
    EXPECT_EQ(-1, CustomDictDelete(terms, true));
    // The logs cannot be removed: what comes back is what is still there.
    EXPECT_EQ(-1, ClearUserHistory(user_.path().c_str()));
    // The refused deletion and the refused clearing must leave the word in the running dictionary
    // too, not just on disk.
    EXPECT_TRUE(Learned(1));
  }
  EXPECT_EQ(files, user_.List());
  Restart();
  EXPECT_TRUE(Learned(1));
  EXPECT_FALSE(Learned(2));
  EXPECT_TRUE(HasTerm(1));
  EXPECT_FALSE(HasTerm(2));
}

TEST_F(ShellUserFilesTest, EachLearningIsOnDiskWhenItReturns) {
  FaultyIo io;
  // Compared as a difference, so the test asks for at least one sync per request without fixing
  // how many a request makes.
  int syncs = io.syncs;
  ASSERT_EQ(0, LearnWord(1));
  EXPECT_GT(io.syncs, syncs);
  syncs = io.syncs;
  candidate_info gone = Entry(Reading(1), Value(1));
  ASSERT_EQ(0, DeleteCand(&gone));
  EXPECT_GT(io.syncs, syncs);
  // A learning whose sync fails is not acknowledged.
  io.sync = [] { return EIO; };
  // The hook returns an error number in place of syncing. Since 0 promises that the word survives,
  // a failed sync has to turn into -1.
  EXPECT_EQ(-1, LearnWord(2));
}

TEST_F(ShellUserFilesTest, AnUnopenableCustomFileAtStartUpIsKept) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, AddTerm(i));
  const std::string path = user_.File("custom.dat");
  const std::string before = user_dict_test::ReadAll(path);
  // The engine must be down before the fault is set, since the case under test is the first
  // opening of the file at start-up.
  KanavoShellFinalize();
  {
    // No file descriptors left when the engine starts.
    FaultyIo io;
    // The hook returns 0 to let an open through or an error number to fail it. The slash in the
    // suffix matters: without it engcustom.dat would match as well.
    io.open = [](const std::string& p, int) { return EndsWith(p, "/custom.dat") ? EMFILE : 0; };
    testing::internal::CaptureStderr();
    // Start-up still succeeds and names the file on stderr, so one unreadable custom dictionary
    // does not stop the engine.
    ASSERT_EQ(0, KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, user_.path().c_str(), nullptr, 0, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("custom.dat")) << err;
    testing::internal::CaptureStderr();
    // The terms in the file are not known at this point, so storing a list with the new term alone
    // would lose terms 0 to 2. The addition is refused instead.
    EXPECT_EQ(-1, AddTerm(3));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(before, user_dict_test::ReadAll(path));
  }
  // The next edit reads the file first.
  EXPECT_EQ(0, AddTerm(4));
  Restart();
  // Term 4 went in after the fault ended, next to the three old ones. Term 3 got -1 and must not
  // turn up later.
  for (int i : {0, 1, 2, 4}) EXPECT_TRUE(HasTerm(i)) << i;
  EXPECT_FALSE(HasTerm(3));
}

TEST_F(ShellUserFilesTest, AnEmptyDirectoryNamesNothing) {
  ASSERT_EQ(0, LearnWord(1));
  EXPECT_EQ(-1, ClearUserHistory(""));
  std::vector<candidate_info> none;
  EXPECT_EQ(-1, ImportLearnDictFromSqlite(none, none, ""));
  // Drops the loaded custom dictionary, so the import below has to deal with the empty directory
  // name itself.
  CustomDictionary::FreeInstance();
  EXPECT_EQ(-1, ImportCustom({}, "", true));
  EXPECT_TRUE(Learned(1));
}

TEST_F(ShellUserFilesTest, TextsWithBlanksAreLearnedExactly) {
  candidate_info none;
  candidate_info c = Entry(" よみ", "値 ");
  ASSERT_EQ(0, Learn(none, c, true));
  candidate_info e = Entry("word ", "word ");
  ASSERT_EQ(0, Learn(none, e, false));
  Restart();
  candidate_info probe = Entry(" よみ", "値 ");
  // Looked up directly because Learned builds only numbered words. The probe repeats the blanks,
  // so a reading or value trimmed on the way to disk would not be found.
  EXPECT_NE(0u, LearnDict::GetInstance()->GetTimeStamp(probe));
  probe = Entry("word ", "word ");
  EXPECT_NE(0u, LearnDict::GetEnglishLearnDictInstance()->GetTimeStamp(probe));
  // A text the log could not give back is refused.
  candidate_info bad = Entry("よみ", std::string("値\0x", 4));
  // The explicit length keeps the NUL in the string: 値 takes three bytes in UTF-8 and the NUL is
  // the fourth, so the value ends there and the x is left out.
  EXPECT_EQ(-1, Learn(none, bad, true));
}

// A link planted in place of each user file: nothing outside the user
// directory is read or written, and the request either works without the
// link or fails.
TEST(ShellUserFileLinks, NoLinkIsFollowed) {
  // A row plants one link and gives the result of four requests. A link at learn.dat0 fails
  // Japanese learning alone, as the other three use files of their own, while one at the lock's
  // name fails all four.
  struct Case {
    const char* link;
    // Prepares the user directory before the link is planted.
    std::function<void(const ScratchDir&)> prepare;
    int learn;  // expected results
    int learnEnglish;
    int add;
    int addEnglish;
  } cases[] = {
      {"learn.dat0", nullptr, -1, 0, 0, 0},
      {"learn.dat1", [](const ScratchDir& d) { QueueFile::CreateEmptyLog(d.File("learn.dat0")); },
       -1, 0, 0, 0},
      {"englishlearn.dat0", nullptr, 0, -1, 0, 0},
      {"learn.dat0.tmp", nullptr, 0, 0, 0, 0},
      {"learn.dat0.damaged", [](const ScratchDir& d) { d.Write("learn.dat0", "damaged"); }, 0, 0,
       0, 0},
      {"custom.dat", nullptr, 0, 0, -1, 0},
      {"engcustom.dat", nullptr, 0, 0, 0, -1},
      {"custom.tmp.dat", nullptr, 0, 0, 0, 0},
      {"custom.dat.damaged", [](const ScratchDir& d) { d.Write("custom.dat", "foreign"); }, 0, 0,
       0, 0},
      {kUserDirLockName, nullptr, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Fresh directories for each row keep files made for one link from affecting the next.
    ScratchDir user;
    ScratchDir outside;
    const std::string victim = outside.Write("victim", "victim");
    // Must come before the link: learn.dat1 is planted beside an existing learn.dat0, and the
    // .damaged names matter once there is a file to set aside. It must not create the link's own
    // name, or symlink would fail.
    if (c.prepare) c.prepare(user);
    ASSERT_EQ(0, symlink(victim.c_str(), user.File(c.link).c_str()));
    testing::internal::CaptureStderr();
    // Start-up is expected to succeed in every row, even with the lock's name taken; the refusal
    // shows in the requests.
    ASSERT_EQ(0, KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, user.path().c_str(), nullptr, 0, 0));
    EXPECT_EQ(c.learn, LearnWord(1));
    EXPECT_EQ(c.learnEnglish, LearnWord(2, false));
    EXPECT_EQ(c.add, AddTerm(3));
    EXPECT_EQ(c.addEnglish, AddTerm(4, false));
    KanavoShellFinalize();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("victim", user_dict_test::ReadAll(victim));
    struct stat st;
    // lstat looks at the name itself, where stat would follow the link and report on the victim. A
    // name that is gone or still a link needs no further check.
    if (lstat(user.File(c.link).c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      // Replaced by a file of the directory's own: the temporary and
      // set-aside names.
      EXPECT_TRUE(EndsWith(c.link, ".damaged")) << c.link;
    }
  }
}

TEST(ShellUserDirectory, AMissingDirectoryIsCreatedPrivate) {
  ScratchDir parent;
  const std::string dir = parent.File("user");
  // A fixed umask makes the result independent of the caller's. With 022 a directory made with
  // mode 0777 would end up 0755, so 0700 below has to come from the mode asked for.
  const mode_t old = umask(022);
  testing::internal::CaptureStderr();
  const int r = KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, dir.c_str(), nullptr, 0, 0);
  testing::internal::GetCapturedStderr();
  // Restored before the first assertion, so a failure cannot leave the changed umask to later
  // tests.
  umask(old);
  ASSERT_EQ(0, r);
  EXPECT_EQ(0700u, user_dict_test::FileMode(dir));
  EXPECT_EQ(0, LearnWord(1));
  EXPECT_EQ(0, AddTerm(1));
  KanavoShellFinalize();
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, dir.c_str(), nullptr, 0, 0));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Learned(1));
  EXPECT_TRUE(HasTerm(1));
  KanavoShellFinalize();
}

TEST(ShellUserDirectory, ADirectoryThatCannotBeHadFailsStartUp) {
  ScratchDir parent;
  parent.Write("file", "x");
  // The first path lacks its parent as well, and the second is a regular file. Neither can be made
  // into a directory by creating the last name alone.
  for (const std::string& dir : {parent.File("no/such"), parent.File("file")}) {
    SCOPED_TRACE(dir);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, dir.c_str(), nullptr, 0, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Can't use user directory " + dir)) << err;
    EXPECT_EQ(-1, LearnWord(1));
  }
  // The parent still lists its one file, so the failed start did not create "no" on the way to
  // "no/such".
  EXPECT_EQ((std::vector<std::string>{"file"}), parent.List());
}

// The user directory copied with the sample dictionaries into a directory
// that an unprivileged user can enter, then started as that user.
TEST(ShellUserDirectory, ReadOnlyDirectoryWithoutPrivileges) {
  ScratchDir top;
  const std::string sys = top.File("sys");
  const std::string user = top.File("user");
  std::filesystem::copy(KESTU_SAMPLE_DICT_DIR, sys);
  ASSERT_EQ(0, mkdir(user.c_str(), 0700));
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, KanavoShellInitialize(sys.c_str(), user.c_str(), nullptr, 0, 0));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(0, LearnWord(1));
  ASSERT_EQ(0, AddTerm(1));
  KanavoShellFinalize();
  std::vector<std::string> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(top.path())) {
    // The other user needs to read the files and enter the directories. The contents are collected
    // in the order of the walk, and the second walk below is compared in that order.
    chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
    if (e.is_regular_file()) before.push_back(user_dict_test::ReadAll(e.path().string()));
  }
  // The walk does not visit its own root, so the top directory gets its mode here. The user
  // directory loses its write bits last, because the loop has just set it to 0755.
  ASSERT_EQ(0, chmod(top.path().c_str(), 0755));
  ASSERT_EQ(0, chmod(user.c_str(), 0555));
  const int code = user_file_test::RunUnprivilegedIn(top.path(), [] {
    // The codes tell the failures apart: 10 means the directory is writable after all and the test
    // would prove nothing, 11 that start-up failed, and 1 to 5 name the check that failed.
    if (access("user", W_OK) == 0) return 10;
    std::fclose(stderr);
    // The paths are relative to the directory in which the child runs. Start-up has to succeed
    // without write access, since the stored words remain readable.
    if (KanavoShellInitialize("sys", "user", nullptr, 0, 0) != 0) return 11;
    if (!Learned(1) || !HasTerm(1)) return 1;
    if (LearnWord(2) != -1 || LearnWord(3, false) != -1) return 2;
    if (AddTerm(2) != -1 || AddTerm(3, false) != -1) return 3;
    candidate_info gone = Entry(Reading(1), Value(1));
    if (DeleteCand(&gone) != -1 || !Learned(1)) return 4;
    if (Learned(2) || HasTerm(2)) return 5;
    KanavoShellFinalize();
    return 0;
  });
  EXPECT_EQ(0, code);
  std::vector<std::string> after;
  for (const auto& e : std::filesystem::recursive_directory_iterator(top.path())) {
    if (e.is_regular_file()) after.push_back(user_dict_test::ReadAll(e.path().string()));
  }
  EXPECT_EQ(before, after);
}

// Two real processes on one user directory: the one that holds its lock
// learns and edits; the other runs without writing, and its queries work.
TEST(ShellUserDirectory, TwoProcessesShareOneDirectorySafely) {
  ScratchDir user;
  ScratchDir logs;
  const int kWords = 150;
  // For words 1 to 150, slots 1 to 150 hold the first process's learnings, 151 to 300 the
  // second's, 301 to 450 the first's additions and 451 to 600 the second's. Slot 0 is the word
  // learned before the second starts, and 601 to 603 are the second's other results.
  user_file_test::SharedInts results(4 * kWords + 8);
  const size_t kOther = 4 * kWords + 1;
  ASSERT_TRUE(results.ok());
  // Pipes: "the first has started", "the second has started".
  int first[2], second[2];
  ASSERT_EQ(0, pipe(first));
  ASSERT_EQ(0, pipe(second));
  const std::string dir = user.path();
  auto spawn = [&](int role) {
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const std::string err = logs.File("stderr" + std::to_string(role));
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Each child's messages go to a file of its own, so the test can tell which of the two
    // reported the lock as taken.
    dup2(fd, 2);
    char byte = 0;
    if (role == 1) {
      if (KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, dir.c_str(), nullptr, 0, 0) != 0) _exit(1);
      results[0] = LearnWord(0);
      // Word 0 is stored before the signal, so the second process can be expected to see it.
      // Waiting for the answer then makes the two loops overlap.
      if (write(first[1], "s", 1) != 1 || read(second[0], &byte, 1) != 1) _exit(2);
      // Both learn at once.
      for (int i = 1; i <= kWords; ++i) {
        results[static_cast<size_t>(i)] = LearnWord(i);
        if (i % 10 == 0) results[static_cast<size_t>(2 * kWords + i)] = AddTerm(i);
      }
      KanavoShellFinalize();
    } else {
      // Without this wait the second process might start first and take the lock, which would swap
      // the roles.
      if (read(first[0], &byte, 1) != 1) _exit(2);
      if (KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, dir.c_str(), nullptr, 0, 0) != 0) _exit(1);
      if (write(second[1], "s", 1) != 1) _exit(2);
      // What the first had learned before is seen.
      results[kOther] = Learned(0) ? 1 : 0;
      kanavoshell::CandidateList* list = GetBunsetsuCandidateList("watashi", 0, nullptr);
      results[kOther + 1] = list != nullptr && list->ret == 0 && list->candidateCount > 0;
      FreeCandidateList(list);
      for (int i = 1; i <= kWords; ++i) {
        // Words 151 to 300 are used here and 1 to 150 by the first process, so a stored word shows
        // who wrote it.
        results[static_cast<size_t>(kWords + i)] = LearnWord(kWords + i);
        if (i % 10 == 0) results[static_cast<size_t>(3 * kWords + i)] = AddTerm(kWords + i);
      }
      results[kOther + 2] = ClearUserHistory(dir.c_str());
      KanavoShellFinalize();
    }
    // Leaves without the exit handlers and static destructors that the child inherited from the
    // test program.
    _exit(0);
  };
  const pid_t a = spawn(1);
  const pid_t b = spawn(2);
  int status = 0;
  ASSERT_EQ(a, waitpid(a, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(b, waitpid(b, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {first[0], first[1], second[0], second[1]}) close(fd);

  EXPECT_EQ(1, results[kOther]);
  EXPECT_EQ(1, results[kOther + 1]);
  EXPECT_EQ(-1, results[kOther + 2]);
  const std::string err = user_dict_test::ReadAll(logs.File("stderr2"));
  EXPECT_NE(std::string::npos, err.find("is in use by another process")) << err;
  EXPECT_EQ(std::string::npos, user_dict_test::ReadAll(logs.File("stderr1")).find("in use"));
  // The first process has ended: this one takes the lock, and finds
  // everything the first stored and nothing of the second.
  testing::internal::CaptureStderr();
  // Both children have been waited for, so the lock is free and this start must not report it as
  // in use.
  ASSERT_EQ(0, KanavoShellInitialize(KESTU_SAMPLE_DICT_DIR, dir.c_str(), nullptr, 0, 0));
  EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("in use"));
  EXPECT_EQ(0, results[0]);
  EXPECT_TRUE(Learned(0));
  for (int i = 1; i <= kWords; ++i) {
    EXPECT_EQ(0, results[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(Learned(i)) << i;
    EXPECT_EQ(-1, results[static_cast<size_t>(kWords + i)]) << i;
    EXPECT_FALSE(Learned(kWords + i)) << i;
    if (i % 10 == 0) {
      EXPECT_EQ(0, results[static_cast<size_t>(2 * kWords + i)]) << i;
      EXPECT_TRUE(HasTerm(i)) << i;
      EXPECT_EQ(-1, results[static_cast<size_t>(3 * kWords + i)]) << i;
      EXPECT_FALSE(HasTerm(kWords + i)) << i;
    }
  }
  // A new number, which shows that this process can write as well as read once it has the lock.
  EXPECT_EQ(0, LearnWord(9999));
  KanavoShellFinalize();
  // A set-aside file would mean that some start had found a file unreadable, for instance after
  // mixed writes.
  for (const std::string& name : user.List()) {
    EXPECT_EQ(std::string::npos, name.find(".damaged")) << name;
  }
}

}  // namespace

/*
 * Tests the custom dictionary and its file with gtest, working in scratch directories. The usual
 * path is an edit through dict_, then a read by a second instance, so that memory and file are
 * checked apart from each other. The failure tests inject open and read errors, or run the edits
 * in a child process that cannot write, and then compare the file byte for byte with its earlier
 * content. Lookups, the line reader, the list functions and the shared instances have tests of
 * their own.
 */
#include "ime/dict/custom_dict.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/base/user_file.h"
#include "ime/base/user_file_test_util.h"
#include "ime/base/word.h"
#include "ime/dict/custom_dict_file.h"
#include "ime/dict/user_dict_test_util.h"

namespace {

using user_dict_test::ScratchDir;

CustomTerm Term(const std::string& reading, const std::string& word, uint64_t stamp = 0,
                uint32_t property = 0) {
  CustomTerm t;
  t.reading = reading;
  t.word = word;
  t.timeStamp = stamp;
  t.termProperty = property;
  return t;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Leaves out time stamp, property and cost, so tests that care about those fields check them
// separately. The order of the terms is kept and is part of each comparison.
std::vector<std::string> Pairs(const std::vector<CustomTerm>& terms) {
  std::vector<std::string> out;
  for (const CustomTerm& t : terms) out.push_back(t.reading + "=" + t.word);
  return out;
}

class CustomDictTest : public ::testing::Test {
 protected:
  // Loading from a directory without a file gives no terms, but it names the directory that later
  // edits write to.
  void SetUp() override { dict_.Load(dir_.path().c_str()); }

  std::vector<std::string> All(const CustomDictionary& d) const {
    std::vector<CustomTerm> out;
    d.GetAllCustomTerm(out, false);
    return Pairs(out);
  }
  // What a fresh instance reads from the file.
  std::vector<CustomTerm> Reloaded(bool japanese = true) const {
    CustomDictionary d(japanese);
    d.Load(dir_.path().c_str());
    std::vector<CustomTerm> out;
    d.GetAllCustomTerm(out, false);
    return out;
  }
  std::string FilePath() const { return dir_.File("custom.dat"); }

  ScratchDir dir_;
  CustomDictionary dict_{true};
};

TEST_F(CustomDictTest, TermsSurviveAReload) {
  const mode_t old = umask(0);
  EXPECT_EQ(1, dict_.Add({Term("よみ", "読み", 100), Term("あ", "亜", 200)}));
  umask(old);
  EXPECT_EQ(1, dict_.Add({Term("よみ", "詠み", 300)}));
  EXPECT_EQ(0600u, user_dict_test::FileMode(FilePath()));
  const std::vector<CustomTerm> got = Reloaded();
  // Readings come back in byte order, あ (e3 81 82) before よ (e3 82 88), and words of one reading
  // in the order they were added. The stamps therefore read 200, 100, 300.
  EXPECT_EQ((std::vector<std::string>{"あ=亜", "よみ=読み", "よみ=詠み"}), Pairs(got));
  EXPECT_EQ(200u, got[0].timeStamp);
  EXPECT_EQ(100u, got[1].timeStamp);
  EXPECT_EQ(300u, got[2].timeStamp);
  for (const CustomTerm& t : got) {
    // The file has no field for property or cost, so both are 0 after a reload.
    EXPECT_EQ(0u, t.termProperty);
    EXPECT_EQ(0u, t.cost);
  }
  // The file is the magic, then the terms in map order with "名詞" lines.
  const std::string bytes = user_dict_test::ReadAll(FilePath());
  const uint32_t m = kUserFileMagic;
  // The magic is stored low byte first, whatever the byte order of the machine.
  EXPECT_EQ(std::string({static_cast<char>(m), static_cast<char>(m >> 8),
                         static_cast<char>(m >> 16), static_cast<char>(m >> 24)}),
            bytes.substr(0, 4));
  // The length is given because the literal contains NULs. The three lines take 4 + 4 + 7 = 15
  // bytes, so 20 bytes reach five bytes into the time stamp, whose first byte c8 is 200.
  EXPECT_EQ(std::string("あ\n亜\n名詞\n\xc8\0\0\0\0\0\0\0", 20), bytes.substr(4, 20));
  // The temporary file is gone once it has replaced the old one.
  EXPECT_EQ(std::vector<std::string>{"custom.dat"}, dir_.List());
}

// The limit counts characters, not bytes: 80 kana take 240 bytes and pass, while 81 letters take
// 81 bytes and are refused. The invalid UTF-8 case is the first two bytes of a three-byte
// character.
TEST_F(CustomDictTest, AddChecksEachTerm) {
  struct Case {
    const char* name;
    CustomTerm term;
    int want;
  } cases[] = {
      {"80 kana", Term(Repeat("あ", 80), "w"), 1},
      {"81 kana", Term(Repeat("あ", 81), "w"), 0},
      {"81 letters", Term(Repeat("a", 81), "w"), 0},
      {"80 letters", Term(Repeat("a", 80), "w"), 1},
      {"word of 81 kana", Term("r", Repeat("字", 81)), 0},
      {"line feed in reading", Term("a\nb", "w"), 0},
      {"line feed in word", Term("r", "a\nb"), 0},
      {"invalid UTF-8", Term("r", "\xe3\x81"), 0},
      {"NUL in word", Term("r", std::string("a\0b", 3)), 0},
  };
  for (const Case& c : cases) {
    CustomDictionary d(true);
    d.Load(dir_.path().c_str());
    EXPECT_EQ(c.want, d.Add({c.term})) << c.name;
    EXPECT_EQ(c.want == 1 ? 1u : 0u, Reloaded().size()) << c.name;
    EXPECT_EQ(c.want == 1, d.IsExist(c.term)) << c.name;
    // The next case must start without a file, or its count of reloaded terms would include this
    // one.
    std::remove(FilePath().c_str());
  }
  // The result is that of the last accepted term.
  EXPECT_EQ(1, dict_.Add({Term("a", "A"), Term("b", "B"), Term("a\n", "x")}));
  // c=C is stored although the result is 0, because the result speaks only for a=A, the last term,
  // which was already present.
  EXPECT_EQ(0, dict_.Add({Term("c", "C"), Term("a", "A")}));
  EXPECT_EQ((std::vector<std::string>{"a=A", "b=B", "c=C"}), All(dict_));
}

TEST_F(CustomDictTest, AddingATermTwiceKeepsOneAndStillRewrites) {
  EXPECT_EQ(1, dict_.Add({Term("a", "A")}));
  // With the file gone, the reload below can find the term only if the second Add wrote the file
  // again, even though it added nothing.
  std::remove(FilePath().c_str());
  EXPECT_EQ(0, dict_.Add({Term("a", "A")}));
  EXPECT_EQ((std::vector<std::string>{"a=A"}), Pairs(Reloaded()));
}

TEST_F(CustomDictTest, TrailingBlanksOfWordsSurvive) {
  // Reading lines lose their trailing blanks when read back, word lines keep them, and a trailing
  // tab is lost from either.
  dict_.Add({Term("よみ  ", "言葉  "), Term("x", "tab\t")});
  EXPECT_EQ((std::vector<std::string>{"x=tab", "よみ=言葉  "}), Pairs(Reloaded()));
}

TEST_F(CustomDictTest, DeleteAndChange) {
  dict_.Add({Term("a", "A", 1), Term("a", "B", 2), Term("b", "C", 3)});
  EXPECT_EQ(0, dict_.Delete({Term("a", "A")}));
  EXPECT_EQ((std::vector<std::string>{"a=B", "b=C"}), Pairs(Reloaded()));

  const std::string before = user_dict_test::ReadAll(FilePath());
  // Deleting terms that do not exist is no error. One has an unknown reading, the other a known
  // reading with an unknown word, and neither may take a=B or b=C with it.
  EXPECT_EQ(0, dict_.Delete({Term("z", "Z"), Term("a", "Q")}));
  EXPECT_EQ(before, user_dict_test::ReadAll(FilePath()));

  EXPECT_EQ(1, dict_.Change(Term("a", "B"), Term("c", "D", 9)));
  EXPECT_EQ((std::vector<std::string>{"b=C", "c=D"}), Pairs(Reloaded()));
  // Changing into a term that exists drops the old one.
  EXPECT_EQ(0, dict_.Change(Term("b", "C"), Term("c", "D")));
  EXPECT_EQ((std::vector<std::string>{"c=D"}), Pairs(Reloaded()));
}

// A refused change and a change into an existing term both return 0, but only the latter drops the
// old term. The checks of memory and file tell the two apart.
TEST_F(CustomDictTest, ChangeRefusesWhatAddRefuses) {
  dict_.Add({Term("a", "A")});
  const std::string before = user_dict_test::ReadAll(FilePath());
  const CustomTerm refused[] = {Term("a", "A\nB"), Term("a\n", "A"), Term(Repeat("あ", 81), "A"),
                                Term("a", Repeat("a", 81))};
  for (const CustomTerm& t : refused) {
    EXPECT_EQ(0, dict_.Change(Term("a", "A"), t)) << t.reading << "/" << t.word;
    EXPECT_EQ((std::vector<std::string>{"a=A"}), All(dict_));
    EXPECT_EQ(before, user_dict_test::ReadAll(FilePath()));
  }
}

TEST_F(CustomDictTest, Lookups) {
  dict_.Add({Term("かき", "柿"), Term("か", "蚊"), Term("かき", "牡蠣"), Term("かく", "書く"),
             Term("き", "木")});
  // The list starts with a term of its own to show that lookups append and do not clear.
  std::vector<CustomTerm> out = {Term("x", "X")};
  dict_.LookupExact("かき", out);
  EXPECT_EQ((std::vector<std::string>{"x=X", "かき=柿", "かき=牡蠣"}), Pairs(out));
  out.clear();
  // No key is that long. A shorter key such as かき, which is only the start of the text looked up,
  // must not match.
  dict_.LookupExact("かきく", out);
  EXPECT_TRUE(out.empty());
  // The prefix itself counts as a match, so か comes first. き lies outside the range although it
  // comes right after かく in the map.
  dict_.LookupPredictive("か", out);
  EXPECT_EQ((std::vector<std::string>{"か=蚊", "かき=柿", "かき=牡蠣", "かく=書く"}), Pairs(out));
  out.clear();
  dict_.LookupPredictive("かき", out);
  EXPECT_EQ((std::vector<std::string>{"かき=柿", "かき=牡蠣"}), Pairs(out));

  // All terms are appended; sorting sorts the whole list.
  out = {Term("ん", "N")};
  dict_.GetAllCustomTerm(out, false);
  EXPECT_EQ((std::vector<std::string>{"ん=N", "か=蚊", "かき=柿", "かき=牡蠣", "かく=書く", "き=木"}),
            Pairs(out));
  out = {Term("ん", "N")};
  // ん=N was first in the list and moves to the end, so the sort covers terms that were there
  // before the call.
  dict_.GetAllCustomTerm(out, true);
  EXPECT_EQ((std::vector<std::string>{"か=蚊", "かき=柿", "かき=牡蠣", "かく=書く", "き=木", "ん=N"}),
            Pairs(out));
}

TEST_F(CustomDictTest, AbbreviationsGivePooledWords) {
  // The property is 0x17123: the class 0x17000 marks an abbreviation, and the low part 0x123 comes
  // back as lid, rid and the single part id of the word. The word's own property becomes 0x14000.
  const uint32_t abbrev = 0x17000 | 0x123;
  CustomTerm a = Term("きょ", "今日は", 0, abbrev);
  a.cost = 77;
  // 巨 has the same reading but class 0x14000, so the lookup must pass over it and give two words,
  // not three.
  dict_.Add({a, Term("きょ", "巨", 0, 0x14000 | 5), Term("きょ", "虚", 0, abbrev)});
  std::vector<Word*> words;
  dict_.LookupAbbreviationWord("きょ", words, 0);
  ASSERT_EQ(2u, words.size());
  EXPECT_EQ("今日は", words[0]->surface);
  EXPECT_EQ("きょ", words[0]->reading);
  EXPECT_EQ(0x123, words[0]->lid);
  EXPECT_EQ(0x123, words[0]->rid);
  EXPECT_EQ(1, words[0]->partCount);
  EXPECT_EQ(std::vector<uint16_t>{0x123}, words[0]->partIds);
  EXPECT_EQ(77, words[0]->cost);
  EXPECT_EQ(0x14000u, words[0]->termProperty);
  EXPECT_EQ("虚", words[1]->surface);
  words.clear();
  // A limit of 1 stops after the first word, while the 0 used above gave both.
  dict_.LookupAbbreviationWord("きょ", words, 1);
  EXPECT_EQ(1u, words.size());
  // The file keeps no term property.
  dict_.Load(dir_.path().c_str());
  words.clear();
  dict_.LookupAbbreviationWord("きょ", words, 0);
  EXPECT_TRUE(words.empty());
  // The words come from a pool and are not deleted one by one; resetting the pool ends their use.
  Word::ResetMemory();
}

// A file with the wrong magic is not a failed load, so LoadFailed stays false and the next edit
// may go ahead. That edit must first copy the old bytes aside.
TEST_F(CustomDictTest, AForeignFileGivesAnEmptyDictionaryUntilTheNextEdit) {
  user_dict_test::WriteAll(FilePath(), "some other file\n");
  dict_.Load(dir_.path().c_str());
  EXPECT_TRUE(All(dict_).empty());
  EXPECT_FALSE(dict_.LoadFailed());
  dict_.Add({Term("a", "A")});
  EXPECT_EQ((std::vector<std::string>{"a=A"}), Pairs(Reloaded()));
  // The file it replaced is kept.
  EXPECT_EQ("some other file\n", user_dict_test::ReadAll(FilePath() + ".damaged"));
}

TEST_F(CustomDictTest, ADamagedFileIsKeptBeforeTheFirstRewrite) {
  dict_.Add({Term("a", "A"), Term("b", "B"), Term("c", "C")});
  // Both cases are built from these bytes, so the terms d and e added by the first case do not
  // reach the second. Cutting 3 bytes leaves 5 of the 8 stamp bytes of c, which drops c alone. The
  // second case puts a complete term with an invalid reading right after the magic, with 12345678
  // as its eight stamp bytes, so the terms behind it stay in step.
  const std::string whole = user_dict_test::ReadAll(FilePath());
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> kept;
  } cases[] = {
      {"cut inside a term", whole.substr(0, whole.size() - 3), {"a=A", "b=B"}},
      {"a term that is not UTF-8", whole.substr(0, 4) + "\xff\nX\n名詞\n12345678" + whole.substr(4),
       {"a=A", "b=B", "c=C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_dict_test::WriteAll(FilePath(), c.bytes);
    dict_.Load(dir_.path().c_str());
    EXPECT_EQ(c.kept, All(dict_));
    ASSERT_EQ(1, dict_.Add({Term("d", "D")}));
    // The copy must hold the damaged bytes as they were, not just the terms that could be read
    // from them.
    EXPECT_EQ(c.bytes, user_dict_test::ReadAll(FilePath() + ".damaged"));
    // Only once: the next edit rewrites a good file.
    std::remove((FilePath() + ".damaged").c_str());
    ASSERT_EQ(1, dict_.Add({Term("e", "E")}));
    EXPECT_FALSE(user_dict_test::Exists(FilePath() + ".damaged"));
  }
}

// A file that exists but cannot be read may still hold the user's terms, while memory is empty. An
// edit written from that state would wipe them, so each kind of edit has to fail until a load
// works.
TEST_F(CustomDictTest, AFileThatCannotBeReadIsNeverRewritten) {
  using user_file_test::EndsWith;
  ASSERT_EQ(1, dict_.Add({Term("a", "A"), Term("b", "B"), Term("c", "C")}));
  const std::string before = user_dict_test::ReadAll(FilePath());
  struct Case {
    const char* name;
    std::function<void(user_file_test::FaultyIo&)> set;
  } cases[] = {
      {"no file descriptors left",
       [](user_file_test::FaultyIo& io) {
         // The name custom.tmp.dat does not end in custom.dat, so this fault does not touch the
         // temporary file. An edit that went ahead by mistake would not be stopped by it and would
         // show up as changed bytes.
         io.open = [](const std::string& p, int) { return EndsWith(p, "custom.dat") ? EMFILE : 0; };
       }},
      {"no permission",
       [](user_file_test::FaultyIo& io) {
         io.open = [](const std::string& p, int) { return EndsWith(p, "custom.dat") ? EACCES : 0; };
       }},
      {"a read error", [](user_file_test::FaultyIo& io) { io.read = [] { return EIO; }; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The faults last as long as io lives. The block ends them before the recovery check that
      // follows it.
      user_file_test::FaultyIo io;
      c.set(io);
      testing::internal::CaptureStderr();
      dict_.Load(dir_.path().c_str());
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(std::string::npos, err.find("custom.dat")) << err;
      EXPECT_TRUE(dict_.LoadFailed());
      EXPECT_TRUE(All(dict_).empty());
      // The edits try the load again, so their messages are captured too and stay out of the test
      // output.
      testing::internal::CaptureStderr();
      EXPECT_EQ(-1, dict_.Add({Term("d", "D")}));
      EXPECT_EQ(-1, dict_.Delete({Term("a", "A")}));
      EXPECT_EQ(-1, dict_.Change(Term("a", "A"), Term("z", "Z")));
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(before, user_dict_test::ReadAll(FilePath()));
    }
    // Once the file can be read, the next edit loads it first.
    EXPECT_EQ(1, dict_.Add({Term("d", "D")}));
    // a, b and c are back because the edit loaded the file before it added d. Without that load
    // the file would now hold only d.
    EXPECT_EQ((std::vector<std::string>{"a=A", "b=B", "c=C", "d=D"}), Pairs(Reloaded()));
    // Removing d brings the file back to the bytes in before, which the next case compares with.
    ASSERT_EQ(0, dict_.Delete({Term("d", "D")}));
  }
  // A link in place of the file is not read, and nothing is written to it.
  ScratchDir outside;
  const std::string victim = outside.File("victim");
  ASSERT_EQ(0, std::rename(FilePath().c_str(), victim.c_str()));
  // The real file now lies outside the directory, and a link takes its place. Following the link
  // on read or on write would reach victim.
  ASSERT_EQ(0, symlink(victim.c_str(), FilePath().c_str()));
  testing::internal::CaptureStderr();
  dict_.Load(dir_.path().c_str());
  EXPECT_TRUE(dict_.LoadFailed());
  EXPECT_EQ(-1, dict_.Add({Term("d", "D")}));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(before, user_dict_test::ReadAll(victim));
  // A directory that was never named is not written either.
  CustomDictionary none(true);
  // Without a directory there is no path to write to, so the edit reports -1.
  none.Load(nullptr);
  EXPECT_EQ(-1, none.Add({Term("d", "D")}));
}

// c sorts after a and b, so its 2 + 4 + 7 + 8 = 21 bytes are the last in the file. The cuts run
// from just before its first byte to one byte short of the whole, through each line and the stamp,
// and must cost neither a nor b.
TEST_F(CustomDictTest, AFileCutInsideATermKeepsTheTermsBeforeIt) {
  dict_.Add({Term("a", "A"), Term("b", "B")});
  const long keep = user_dict_test::FileSize(FilePath());
  dict_.Add({Term("c", "CCC")});
  const std::string whole = user_dict_test::ReadAll(FilePath());
  for (size_t cut = static_cast<size_t>(keep); cut < whole.size(); ++cut) {
    user_dict_test::WriteAll(FilePath(), whole.substr(0, cut));
    EXPECT_EQ((std::vector<std::string>{"a=A", "b=B"}), Pairs(Reloaded())) << cut;
  }
}

TEST_F(CustomDictTest, ReaderDropsTermsThatAreNotUTF8) {
  // The writer checks only the length of a text, so the invalid word reaches the file and it is
  // the reader that drops b. c must still be read in step after it.
  ASSERT_EQ(0, CustomDictImportUTF8(dir_.path(), {"a", "b", "c"}, {"A", "\xff", "C"},
                                    {"名詞", "名詞", "名詞"}, {1, 2, 3}, true));
  EXPECT_EQ((std::vector<std::string>{"a=A", "c=C"}), Pairs(Reloaded()));
}

TEST(CustomDictFile, WriterChecksItsLists) {
  ScratchDir dir;
  // Lists of unequal length are refused before anything is written, so the directory stays empty.
  EXPECT_EQ(-1, CustomDictImportUTF8(dir.path(), {"a"}, {"A", "B"}, {"名詞"}, {1}, true));
  EXPECT_EQ(-1, CustomDictImportUTF8(dir.path(), {"a"}, {"A"}, {"名詞"}, {}, true));
  EXPECT_TRUE(dir.List().empty());
  // The export takes its directory as a non-const reference, so it needs a variable here.
  std::string path = dir.path();
  std::vector<std::string> r, w, p;
  std::vector<unsigned long long> t;
  EXPECT_EQ(-1, CustomDictExportUTF8(path, r, w, p, t, true));
  // A text over 512 bytes is left out.
  ASSERT_EQ(0, CustomDictImportUTF8(dir.path(), {"a", std::string(513, 'b')}, {"A", "B"},
                                    {"名詞", "名詞"}, {1, 2}, false));
  EXPECT_EQ(std::vector<std::string>{"engcustom.dat"}, dir.List());
  ASSERT_EQ(0, CustomDictExportUTF8(path, r, w, p, t, false));
  EXPECT_EQ(std::vector<std::string>{"a"}, r);
  EXPECT_EQ(std::vector<std::string>{"名詞"}, p);
  // Only stamp 1 is left: the term that was too long, at 513 bytes, took its stamp 2 with it, and
  // the lists stay parallel.
  EXPECT_EQ(std::vector<unsigned long long>{1}, t);
}

TEST(CustomDictFile, LongLinesAreReadInChunks) {
  ScratchDir dir;
  const std::string path = dir.File("lines");
  const std::string longLine(1500, 'x');
  // The first line has 1504 bytes with its ending and is read in chunks of 511, 511 and 482. The
  // second keeps its blank but loses the tab, and the third has no line feed, so reading it
  // returns false.
  user_dict_test::WriteAll(path, longLine + " \t\r\n" + "tail \t\n" + "cut");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  std::string text;
  ASSERT_TRUE(ReadCustomDictLine(f, false, text));
  EXPECT_EQ(longLine, text);
  ASSERT_TRUE(ReadCustomDictLine(f, true, text));
  EXPECT_EQ("tail ", text);
  EXPECT_FALSE(ReadCustomDictLine(f, true, text));
  std::fclose(f);
}

// Both languages write through the same temporary name. A directory of that name therefore blocks
// the edits of both, and each must undo its change in memory.
TEST_F(CustomDictTest, EnglishInstanceHasItsOwnFileButTheSameTemporaryName) {
  CustomDictionary english(false);
  english.Load(dir_.path().c_str());
  EXPECT_EQ(1, english.Add({Term("hello", "Hello")}));
  EXPECT_EQ(std::vector<std::string>{"engcustom.dat"}, dir_.List());
  // The English edit must not create or fill the Japanese file.
  EXPECT_TRUE(Reloaded().empty());
  EXPECT_EQ((std::vector<std::string>{"hello=Hello"}), Pairs(Reloaded(false)));
  // Nothing can be written while the temporary name is taken.
  ASSERT_EQ(0, mkdir(dir_.File("custom.tmp.dat").c_str(), 0700));
  EXPECT_EQ(-1, english.Add({Term("bye", "Bye")}));
  EXPECT_EQ(-1, dict_.Add({Term("a", "A")}));
  rmdir(dir_.File("custom.tmp.dat").c_str());
  EXPECT_EQ((std::vector<std::string>{"hello=Hello"}), All(english));
  EXPECT_TRUE(All(dict_).empty());
  EXPECT_FALSE(user_dict_test::Exists(FilePath()));
}

// The old file and the dictionary in memory stay as they were whenever the
// new file cannot be written whole.
class CustomDictFailedWriteTest : public CustomDictTest {
 protected:
  // Two terms are needed so that Delete and Change have something to work on and the old file has
  // content to lose.
  void SetUp() override {
    CustomDictTest::SetUp();
    ASSERT_EQ(1, dict_.Add({Term("a", "A", 1), Term("b", "B", 2)}));
    before_ = user_dict_test::ReadAll(FilePath());
  }
  // Runs edit in a child under the given restriction; the child checks
  // that the edit failed and left memory unchanged.
  void ExpectFailure(bool readOnly, const std::function<int(CustomDictionary&)>& edit) {
    const std::string dir = dir_.path();
    // The restriction applies to the child, so the parent can go on reading and writing files.
    // Exit code 10 means the directory could not be made read-only, 1 that the edit did not fail,
    // 2 that memory changed. A code other than 0 fails the test.
    const int code = user_dict_test::RunInChild([&]() {
      if (readOnly) {
        if (!user_dict_test::MakeReadOnly(dir)) return 10;
      } else {
        // Room for the magic and a few bytes.
        user_dict_test::LimitFileSize(8);
      }
      if (edit(dict_) != -1) return 1;
      std::vector<CustomTerm> all;
      dict_.GetAllCustomTerm(all, false);
      if (Pairs(all) != std::vector<std::string>{"a=A", "b=B"}) return 2;
      return 0;
    });
    EXPECT_EQ(0, code);
    EXPECT_EQ(before_, user_dict_test::ReadAll(FilePath()));
    // A failed write must not leave its temporary file behind either.
    EXPECT_EQ(std::vector<std::string>{"custom.dat"}, dir_.List());
  }

  std::string before_;
};

// A limit on file size plays the part of a full disk. Delete fails as well, although it makes the
// file shorter, because the new file is written in full beside the old one: a single term already
// needs 4 + 2 + 2 + 7 + 8 = 23 bytes, more than the 8 allowed.
TEST_F(CustomDictFailedWriteTest, FullDisk) {
  ExpectFailure(false, [](CustomDictionary& d) { return d.Add({Term("c", "C")}); });
  ExpectFailure(false, [](CustomDictionary& d) { return d.Delete({Term("a", "A")}); });
  ExpectFailure(false, [](CustomDictionary& d) { return d.Change(Term("a", "A"), Term("z", "Z")); });
}

TEST_F(CustomDictFailedWriteTest, ReadOnlyDirectoryWithoutPrivileges) {
  // The child runs without privileges and has to read the file. If the load failed, the edits
  // would return -1 for that reason and the test would prove nothing about writing.
  ASSERT_EQ(0, chmod(FilePath().c_str(), 0644));
  ASSERT_EQ(0, chmod(dir_.path().c_str(), 0555));
  const int code = user_file_test::RunUnprivilegedIn(dir_.path(), [] {
    // If the directory is still writable, the restriction did not take hold, and code 10 reports
    // that instead of a failed edit.
    if (access(".", W_OK) == 0) return 10;
    CustomDictionary d(true);
    // The child runs inside the directory, so the dictionary is loaded by relative path.
    d.Load(".");
    std::vector<CustomTerm> all;
    d.GetAllCustomTerm(all, false);
    if (Pairs(all) != std::vector<std::string>{"a=A", "b=B"}) return 1;
    if (d.Add({Term("c", "C")}) != -1 || d.Delete({Term("a", "A")}) != -1 ||
        d.Change(Term("a", "A"), Term("z", "Z")) != -1) {
      return 2;
    }
    all.clear();
    d.GetAllCustomTerm(all, false);
    return Pairs(all) == std::vector<std::string>{"a=A", "b=B"} ? 0 : 3;
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ(before_, user_dict_test::ReadAll(FilePath()));
  EXPECT_EQ(std::vector<std::string>{"custom.dat"}, dir_.List());
}

TEST_F(CustomDictFailedWriteTest, ReadOnlyDirectory) {
  ExpectFailure(true, [](CustomDictionary& d) { return d.Add({Term("c", "C")}); });
  ExpectFailure(true, [](CustomDictionary& d) { return d.Delete({Term("b", "B")}); });
  ExpectFailure(true, [](CustomDictionary& d) { return d.Change(Term("a", "A"), Term("z", "Z")); });
}

// An instance exists only after a call that names a directory. Later calls give the same pointer
// whatever directory they name, so "/elsewhere" is not loaded.
TEST(CustomDictInstances, OnePerLanguageUntilFreed) {
  ScratchDir dir;
  {
    // Writes the English file before the shared instance exists, so the term found later shows
    // that the first call with a directory loaded it.
    CustomDictionary seed(false);
    seed.Load(dir.path().c_str());
    seed.Add({Term("hi", "Hi")});
  }
  EXPECT_EQ(nullptr, CustomDictionary::GetInstance());
  CustomDictionary* ja = CustomDictionary::GetInstance(dir.path().c_str());
  CustomDictionary* en = CustomDictionary::GetEnglishCustomDictInstance(dir.path().c_str());
  ASSERT_NE(nullptr, ja);
  ASSERT_NE(ja, en);
  EXPECT_EQ(ja, CustomDictionary::GetInstance("/elsewhere"));
  EXPECT_EQ(en, CustomDictionary::GetEnglishCustomDictInstance());
  std::vector<CustomTerm> out;
  en->GetAllCustomTerm(out, false);
  EXPECT_EQ(std::vector<std::string>{"hi=Hi"}, Pairs(out));
  // Frees both languages at once; ja and en must not be used after this.
  CustomDictionary::FreeInstance();
  EXPECT_EQ(nullptr, CustomDictionary::GetInstance());
  EXPECT_EQ(nullptr, CustomDictionary::GetEnglishCustomDictInstance());
}

}  // namespace

/*
 * Tests what the shell remembers and what it reads from dictionary files, through the calls a host
 * program would make. The learning tests commit entries through Learn or LearnUserHistory, then
 * look either at the time stamp held by LearnDict or at the first candidate of a segment query.
 * The custom dictionary tests add, change, delete and import terms and read them back with
 * GetAllCustomTerm. Restart separates what is merely in memory from what was stored. The last
 * group compiles small sub-dictionaries, or writes damaged ones, and checks the header fields,
 * return codes and defaults of SubDictGetDescription.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/dict/custom_dict.h"
#include "ime/dict/learn_dict.h"
#include "ime/shell/kanavo_shell.h"
#include "ime/shell/shell_state.h"
#include "ime/shell/shell_test_util.h"

namespace {

using shell_test::Contains;
using shell_test::First;
using shell_test::ScratchDir;
using shell_test::Words;

// rid comes before lid in the argument list, so Entry("た", "田", 1, 550, 100) changes lid and
// leaves rid at 550.
candidate_info Entry(const std::string& reading, const std::string& value,
                     unsigned property = 1, unsigned short rid = 550, unsigned short lid = 550) {
  candidate_info c;
  c.reading = reading;
  c.value = value;
  c.property = property;
  c.rid = rid;
  c.lid = lid;
  return c;
}

// Time stamp of a learned Japanese entry; 0 when not learned.
unsigned long long Stamp(const std::string& reading, const std::string& value) {
  // A missing dictionary also yields 0, so a zero stamp alone does not tell "not learned" from "no
  // LearnDict". The lookup uses an entry with the default property and ids.
  LearnDict* dict = LearnDict::GetInstance();
  if (dict == nullptr) return 0;
  candidate_info c = Entry(reading, value);
  return dict->GetTimeStamp(c);
}

// The stamp defaults to 0, which lets a test see whether the dictionary call filled it in.
CustomTerm Term(const std::string& reading, const std::string& word, uint64_t stamp = 0) {
  CustomTerm t;
  t.reading = reading;
  t.word = word;
  t.termProperty = 550;
  t.timeStamp = stamp;
  return t;
}

// Wraps Learn for the tests below. Both helpers work on their own copies of the entries, because
// Learn writes the stamp and property back into the entry it is given.
class ShellLearnTest : public shell_test::EngineTest {
 protected:
  // Commits value for reading after an empty previous word.
  void Commit(const std::string& reading, const std::string& value) {
    candidate_info none;
    candidate_info c = Entry(reading, value);
    // A fatal assertion inside a helper leaves the helper alone; the calling test runs on after a
    // failure here.
    ASSERT_EQ(0, Learn(none, c, true));
  }
  // Taking both entries by value lets tests pass temporaries and const entries, and repeat a
  // commit with an unchanged previous word.
  int CommitAfter(candidate_info previous, candidate_info current) {
    return Learn(previous, current, true);
  }
};

TEST_F(ShellLearnTest, LearnedChoiceComesFirstAndSurvivesARestart) {
  // Fixes the starting order. Without 私 in front beforehand, 渡し in front later would not show any
  // effect of learning.
  ASSERT_EQ("私", First(Words(GetBunsetsuCandidateList("watashi", 0, nullptr))));
  Commit("わたし", "渡し");
  EXPECT_NE(0u, Stamp("わたし", "渡し"));
  EXPECT_EQ("渡し", First(Words(GetBunsetsuCandidateList("watashi", 0, nullptr))));
  Restart();
  EXPECT_NE(0u, Stamp("わたし", "渡し"));
  EXPECT_EQ("渡し", First(Words(GetBunsetsuCandidateList("watashi", 0, nullptr))));
}

TEST_F(ShellLearnTest, LearnStampsTheEntryAndTurnsAPhraseIntoAWord) {
  candidate_info none;
  // Learn rewrites the property in place: 0x10007 goes in and 0x10002 must come out, so bit 16
  // stays while the low part goes from 7 to 2.
  candidate_info c = Entry("わたし", "渡し", 0x10007);
  ASSERT_EQ(0, Learn(none, c, true));
  EXPECT_NE(0u, c.timeStamp);
  EXPECT_EQ(0x10002u, c.property);
}

TEST_F(ShellLearnTest, NothingIsLearnedBelowLevelTwoOrOverEightyCharacters) {
  // Commit still insists on a 0 from Learn, so declining to learn at level 1 counts as success,
  // not as an error.
  g_kanavo_shell_properties.learnLevel = 1;
  Commit("わたし", "渡し");
  EXPECT_EQ(0u, Stamp("わたし", "渡し"));
  g_kanavo_shell_properties.learnLevel = 2;

  std::string reading;
  // The limit is in characters, not bytes: 81 times あ is 243 bytes of UTF-8. Dropping the last
  // three bytes removes exactly one あ and leaves 80 characters in 240 bytes.
  for (int i = 0; i < 81; ++i) reading += "あ";
  Commit(reading, "亜");
  EXPECT_EQ(0u, Stamp(reading, "亜"));
  reading.resize(reading.size() - 3);  // 80 characters are learned
  Commit(reading, "亜");
  EXPECT_NE(0u, Stamp(reading, "亜"));
}

TEST_F(ShellLearnTest, PhraseJoinsOnlyOnceThePairWasLearnedBefore) {
  const candidate_info previous = Entry("た", "田");
  Commit("た", "田");
  ASSERT_NE(0u, Stamp("た", "田"));
  // The first commit of さん after 田 must not create the phrase yet; the second, identical one must.
  EXPECT_EQ(0, CommitAfter(previous, Entry("さん", "さん")));
  EXPECT_EQ(0u, Stamp("たさん", "田さん"));
  EXPECT_EQ(0, CommitAfter(previous, Entry("さん", "さん")));
  const unsigned long long joined = Stamp("たさん", "田さん");
  EXPECT_NE(0u, joined);
  // The joined phrase has to be strictly older than its first part, so equal stamps fail here too.
  EXPECT_LT(joined, Stamp("た", "田"));
}

TEST_F(ShellLearnTest, PhraseRulesRefuseUnsuitablePairs) {
  // The last three cases vary the 田 + さん pair that does join in the test above: one changes only
  // lid of the previous word, one only rid of the current word, and one only the property of the
  // previous word. A refusal therefore comes from that single value.
  struct Case {
    const char* name;
    candidate_info previous;
    candidate_info current;
  } cases[] = {
      {"kanji then other kana word", Entry("た", "田"), Entry("ねこ", "ねこ")},
      {"digit", Entry("じゅう", "10"), Entry("ねん", "年")},
      {"laugh", Entry("おお", "大"), Entry("わら", "笑")},
      {"suffix range of previous", Entry("た", "田", 1, 550, 100), Entry("さん", "さん")},
      {"unsuitable suffix of current", Entry("た", "田"), Entry("さん", "さん", 1, 2, 550)},
      {"time and date", Entry("た", "田", 0xfe), Entry("さん", "さん")},
  };
  for (const Case& c : cases) {
    // The previous word is learned first, since an unlearned one would prevent joining by itself
    // and hide the rule under test.
    Commit(c.previous.reading, c.previous.value);
    // A suitable pair joins on its second commit, so three rounds would be enough to expose a
    // wrongly accepted one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, CommitAfter(c.previous, c.current)) << c.name;
    EXPECT_EQ(0u, Stamp(c.previous.reading + c.current.reading, c.previous.value + c.current.value))
        << c.name;
  }
}

TEST_F(ShellLearnTest, SystemWordPhraseJoinsAtOnce) {
  // 日本語 is one word of the sample dictionary.
  const candidate_info previous = Entry("にほん", "日本");
  // One commit of the pair is enough here, in contrast to 田 + さん, which needs two.
  Commit("にほん", "日本");
  EXPECT_EQ(0, CommitAfter(previous, Entry("ご", "語")));
  EXPECT_NE(0u, Stamp("にほんご", "日本語"));
}

TEST_F(ShellLearnTest, PreviousNotLearnedJoinsNothing) {
  // This is the pair that joins at once in the test above; the one difference is that 日本 was never
  // committed on its own.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, CommitAfter(Entry("にほん", "日本"), Entry("ご", "語")));
  EXPECT_EQ(0u, Stamp("にほんご", "日本語"));
}

TEST_F(ShellLearnTest, LearnUserHistoryReportsTheCountAndAMissingDictionary) {
  candidate_info none;
  candidate_info previous = Entry("た", "田");
  candidate_info current = Entry("さん", "さん");
  // A value no count can have, so that an output left untouched cannot pass for a result.
  int count = -7;
  EXPECT_EQ(0, LearnUserHistory(none, previous, true, count));
  EXPECT_EQ(0, LearnUserHistory(previous, current, true, count));
  EXPECT_EQ(0, LearnUserHistory(previous, current, true, count));
  // Three calls were made, but the pair was committed twice, and 2 is what must be reported.
  EXPECT_EQ(2, count);
  candidate_info english = Entry("hello", "hello");
  EXPECT_EQ(0, LearnUserHistory(none, english, false, count));
  // With the Japanese dictionary released, LearnUserHistory has to report -1, while DeleteCand
  // still returns 0 for an entry it cannot find anywhere.
  LearnDict::FreeInstance();
  EXPECT_EQ(-1, LearnUserHistory(none, current, true, count));
  EXPECT_EQ(0, DeleteCand(&current));
}

TEST_F(ShellLearnTest, DeleteAndClearForgetLearnedEntries) {
  Commit("わたし", "渡し");
  // Reading, value and default ids are enough to name the entry to delete; the stamp given at
  // commit time is not needed.
  candidate_info gone = Entry("わたし", "渡し");
  EXPECT_EQ(0, DeleteCand(&gone));
  EXPECT_EQ("私", First(Words(GetBunsetsuCandidateList("watashi", 0, nullptr))));
  EXPECT_EQ(-1, DeleteCand(nullptr));

  Commit("きょう", "京");
  // Set away from 210 so that the reset done by ClearUserHistory becomes visible.
  kanavoshell::learnedNumberFormat = 215;
  EXPECT_EQ(-1, ClearUserHistory(nullptr));
  EXPECT_EQ(0, ClearUserHistory(user_.path().c_str()));
  EXPECT_EQ(210u, kanavoshell::learnedNumberFormat);
  EXPECT_EQ(0u, Stamp("きょう", "京"));
  EXPECT_NE(LearnDict::GetEnglishLearnDictInstance(), nullptr);
  // Repeats the lookup after a restart, because clearing must reach the stored data and not just
  // the loaded dictionary.
  Restart();
  EXPECT_EQ(0u, Stamp("きょう", "京"));
}

TEST_F(ShellLearnTest, ImportReplacesLearningAndTurnsItOff) {
  Commit("きょう", "京");
  std::vector<candidate_info> japanese, english;
  // Stamps rise with the index from 1000 to 3999, so よみ2999, looked up at the end, is the newest
  // imported entry.
  for (int i = 0; i < 3000; ++i) {
    candidate_info c = Entry("よみ" + std::to_string(i), "値" + std::to_string(i));
    c.timeStamp = 1000 + i;
    c.count = 1;
    japanese.push_back(c);
  }
  english.push_back(Entry("hello", "hello"));
  EXPECT_EQ(0, ImportLearnDictFromSqlite(japanese, english, user_.path()));
  // The import leaves no instance behind. The Commit that follows still expects 0 from Learn, and
  // the unchanged first candidate shows that nothing was taken in.
  EXPECT_EQ(LearnDict::GetInstance(), nullptr);
  // Learning is off until the engine starts again.
  Commit("わたし", "渡し");
  EXPECT_EQ("私", First(Words(GetBunsetsuCandidateList("watashi", 0, nullptr))));
  Restart();
  EXPECT_EQ(0u, Stamp("きょう", "京"));
  EXPECT_NE(0u, Stamp("よみ2999", "値2999"));
}

// ---- Custom dictionaries ---------------------------------------------------

using ShellCustomTest = ShellLearnTest;

TEST_F(ShellCustomTest, AddedTermIsStampedFoundAndKeptAcrossARestart) {
  const CustomTerm term = Term("てすと", "手素人", 5);
  ASSERT_EQ(0, CustomDictAdd(&term, true));
  std::vector<CustomTerm> all;
  ASSERT_EQ(0, GetAllCustomTerm(all, true));
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ("手素人", all[0].word);
  // Adding replaces the caller's stamp of 5 with a later one, whereas CustomDictChange and
  // ImportCustom keep the stamp they are given.
  EXPECT_GT(all[0].timeStamp, 5u);
  EXPECT_TRUE(Contains(Words(GetBunsetsuCandidateList("tesuto", 0, nullptr)), "手素人"));
  Restart();
  all.clear();
  ASSERT_EQ(0, GetAllCustomTerm(all, true));
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ("手素人", all[0].word);
  // The English dictionary is a different one.
  all.clear();
  ASSERT_EQ(0, GetAllCustomTerm(all, false));
  EXPECT_TRUE(all.empty());
  EXPECT_EQ(-1, CustomDictAdd(nullptr, true));
}

TEST_F(ShellCustomTest, ArrayAddChangeAndDelete) {
  std::vector<CustomTerm> terms;
  for (int i = 0; i < 2000; ++i) terms.push_back(Term("よみ" + std::to_string(i), "語" + std::to_string(i)));
  ASSERT_EQ(0, CustomDictAddArray(terms, false));
  // The terms went in with stamp 0, so the array call must write the new stamps back into the
  // caller's vector.
  for (const CustomTerm& t : terms) EXPECT_NE(0u, t.timeStamp);
  std::vector<CustomTerm> all;
  ASSERT_EQ(0, GetAllCustomTerm(all, false));
  EXPECT_EQ(2000u, all.size());
  // Neighbours may be equal; what must not happen is a term that sorts before the one ahead of it.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_FALSE(all[i] < all[i - 1]);

  // A copy, not a reference: all is cleared and refilled below while the old word is still needed
  // for comparison.
  const CustomTerm oldTerm = all[0];
  const CustomTerm newTerm = Term("あたらしい", "新しい", 1234);
  EXPECT_EQ(0, CustomDictChange(&oldTerm, &newTerm, false));
  EXPECT_EQ(-1, CustomDictChange(nullptr, &newTerm, false));
  all.clear();
  GetAllCustomTerm(all, false);
  bool found = false;
  for (const CustomTerm& t : all) {
    EXPECT_NE(oldTerm.word, t.word);
    if (t.word == "新しい") {
      found = true;
      EXPECT_EQ(1234u, t.timeStamp);  // changes keep the caller's stamp
    }
  }
  EXPECT_TRUE(found);

  EXPECT_EQ(0, CustomDictDelete(std::vector<CustomTerm>(all.begin(), all.begin() + 10), false));
  all.clear();
  GetAllCustomTerm(all, false);
  // The change swapped one term for another and kept the total at 2000, so deleting ten leaves
  // 1990.
  EXPECT_EQ(1990u, all.size());
}

TEST_F(ShellCustomTest, ImportCustomCreatesAMissingDictionary) {
  // Without an instance, adding and listing both fail with -1, even for an empty vector;
  // ImportCustom has to succeed from the same state.
  CustomDictionary::FreeInstance();
  std::vector<CustomTerm> none;
  EXPECT_EQ(-1, CustomDictAddArray(none, true));
  EXPECT_EQ(-1, GetAllCustomTerm(none, true));
  const std::vector<CustomTerm> terms = {Term("いぬ", "犬", 77)};
  EXPECT_EQ(0, ImportCustom(terms, user_.path(), true));
  std::vector<CustomTerm> all;
  ASSERT_EQ(0, GetAllCustomTerm(all, true));
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(77u, all[0].timeStamp);
}

// ---- Sub-dictionary descriptions ------------------------------------------

class SubDictDescriptionTest : public ::testing::Test {
 protected:
  int Describe(const std::string& path, size_t nameSize = 64, size_t dateSize = 32) {
    // The non-zero presets make sure that an id or count of 0 after a failure was written by the
    // call and is not left over from construction.
    id_ = 99;
    count_ = 99;
    return SubDictGetDescription(path.c_str(), &id_, name_, nameSize, &count_, date_, dateSize);
  }
  ScratchDir dir_;
  unsigned char id_ = 0;
  unsigned int count_ = 0;
  wchar_t name_[64] = {};
  wchar_t date_[32] = {};
};

// 2001-09-09 in every time zone from UTC-1 to UTC+12.
const char kHeader[] = "@id 5\n@name 駅の辞書\n@time 1000000000\n@entries 42\nえき 駅 550 0 10\n";

TEST_F(SubDictDescriptionTest, ReadsTheTrieKindHeader) {
  const std::string path = shell_test::Compile(dir_, "subdict", kHeader, "trie.dic");
  ASSERT_EQ(0, Describe(path));
  EXPECT_EQ(5, id_);
  EXPECT_EQ(std::wstring(L"駅の辞書"), name_);
  EXPECT_EQ(42u, count_);
  EXPECT_EQ(std::wstring(L"2001-09-09"), std::wstring(date_).substr(0, 10));
  // Small buffers are filled only as far as they reach.
  ASSERT_EQ(0, Describe(path, 3, 5));
  // Sizes count wide characters including the terminator: 3 leaves room for 駅の and 5 for 2001.
  EXPECT_EQ(std::wstring(L"駅の"), name_);
  EXPECT_EQ(std::wstring(L"2001"), date_);
}

TEST_F(SubDictDescriptionTest, ReadsTheDoubleArrayHeaderInTheLocaleCharset) {
  const std::string path = shell_test::Compile(dir_, "dasubdict", kHeader, "darts.dic");
  // The name is copied because the buffer setlocale returns may be overwritten by the next call.
  const std::string saved = setlocale(LC_CTYPE, nullptr);
  if (setlocale(LC_CTYPE, "zh_CN.gb18030") == nullptr) GTEST_SKIP() << "no gb18030 locale";
  // The result is kept until the locale is restored. An assertion placed here could leave the test
  // early with the changed locale still in force for later tests.
  const int r = Describe(path);
  setlocale(LC_CTYPE, saved.c_str());
  ASSERT_EQ(0, r);
  EXPECT_EQ(5, id_);
  EXPECT_EQ(std::wstring(L"駅の辞書"), name_);
  EXPECT_EQ(42u, count_);
}

TEST_F(SubDictDescriptionTest, FailuresAndTheirDefaults) {
  const std::string foreign = dir_.File("foreign.dic");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // it is read.
  std::ofstream(foreign) << "ABCDEFGHIJKLMNOP";
  EXPECT_EQ(-3, Describe(foreign));
  EXPECT_EQ(0, id_);
  EXPECT_EQ(0u, count_);
  EXPECT_EQ(std::wstring(L"名前のない"), name_);
  EXPECT_EQ(std::wstring(L"1970-01-01"), date_);

  EXPECT_EQ(-2, Describe(dir_.File("missing.dic")));
  // One pointer is null in each of these calls. The argument check must come before the file is
  // judged, since foreign.dic by itself would give -3.
  EXPECT_EQ(-1, SubDictGetDescription(nullptr, &id_, name_, 64, &count_, date_, 32));
  EXPECT_EQ(-1, SubDictGetDescription(foreign.c_str(), nullptr, name_, 64, &count_, date_, 32));
  EXPECT_EQ(-1, SubDictGetDescription(foreign.c_str(), &id_, nullptr, 64, &count_, date_, 32));
  EXPECT_EQ(-1, SubDictGetDescription(foreign.c_str(), &id_, name_, 64, nullptr, date_, 32));
  EXPECT_EQ(-1, SubDictGetDescription(foreign.c_str(), &id_, name_, 64, &count_, nullptr, 32));
}

// A header cut short anywhere, up to the last byte of the count, or with a
// name length that runs past the end: -3, and every output at its default.
TEST_F(SubDictDescriptionTest, HeaderCutShortAnywhereKeepsEveryDefault) {
  const std::string path = shell_test::Compile(dir_, "subdict", kHeader, "whole.dic");
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 14u);
  // The byte at offset 13 holds the name length. The cast keeps lengths above 127 from turning
  // negative where char is signed.
  const size_t name = static_cast<unsigned char>(bytes[13]);
  // Fourteen bytes up to and including the length, the name, one more byte, then four bytes of
  // count. A name length of 12 would put the end at 31.
  const size_t count_end = 14 + name + 1 + 4;
  ASSERT_GT(bytes.size(), count_end);
  // Sixteen bytes remain while the length claims 200, so the name would run far past the end of
  // the file.
  std::string long_name = bytes.substr(0, 16);
  long_name[13] = static_cast<char>(200);
  struct Case {
    std::string what;
    std::string bytes;
  };
  std::vector<Case> cases = {{"name length past the end", long_name}};
  // The later cuts fall inside the name, right after it, before the count and one byte short of
  // its end: 20, 26, 27 and 30 for a name of 12 bytes.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{11}, size_t{12}, size_t{13},
                     size_t{14}, 14 + name / 2, 14 + name, count_end - 4, count_end - 1}) {
    cases.push_back({"cut at " + std::to_string(cut), bytes.substr(0, cut)});
  }
  for (const Case& c : cases) {
    const std::string cut = dir_.File("cut.dic");
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(-3, Describe(cut)) << c.what;
    EXPECT_EQ(0, id_) << c.what;
    EXPECT_EQ(0u, count_) << c.what;
    EXPECT_EQ(std::wstring(L"名前のない"), name_) << c.what;
    EXPECT_EQ(std::wstring(L"1970-01-01"), date_) << c.what;
  }
  // The whole header is enough; what follows it is not read.
  const std::string header = dir_.File("header.dic");
  // One byte more than the longest failing cut, which pins the boundary from the other side.
  std::ofstream(header, std::ios::binary | std::ios::trunc) << bytes.substr(0, count_end);
  EXPECT_EQ(0, Describe(header));
  EXPECT_EQ(5, id_);
  EXPECT_EQ(42u, count_);
}

}  // namespace

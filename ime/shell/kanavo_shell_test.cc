/*
 * Drives the engine through its exported functions, from start-up and shut-down to each kind of
 * query, along with a few pure helpers that need no running engine. The life-cycle tests call
 * KanavoShellInitialize and KanavoShellFinalize themselves, while the query tests leave that to
 * their fixture. The engine's state is process-wide: dictionary singletons,
 * g_kanavo_shell_properties and kanavoshell::history, so a test that starts the engine also has to
 * stop it before the next one starts. Query results arrive as heap lists; a list handed to Words
 * is neither read nor freed afterwards here, so checks on its fields come first, and other lists
 * go to FreeCandidateList.
 */
#include "ime/shell/kanavo_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/dict/learn_dict.h"
#include "ime/dict/sub_dictionarys.h"
#include "ime/dict/system_dictionary.h"
#include "ime/shell/kanavo_kernel.h"
#include "ime/shell/kanavo_shell_queries.h"
#include "ime/shell/shell_state.h"
#include "ime/shell/shell_test_util.h"

namespace {

using kanavoshell::CandidateList;
using shell_test::Contains;
using shell_test::EngineTest;
using shell_test::First;
using shell_test::ScratchDir;
using shell_test::Words;

// Starts the engine with stderr captured and the text dropped, which keeps start-up messages out
// of the test output. The result is returned instead of asserted here, so the capture has ended
// before a caller's ASSERT can leave the test. The defaults mean a start without sub-dictionaries.
int StartQuietly(const char* sys, const char* user, const char* block = nullptr, int count = 0,
                 int width = 0) {
  // Must be paired with GetCapturedStderr below: googletest allows one stderr capture at a time,
  // and a second start while one is open would abort the test program.
  testing::internal::CaptureStderr();
  const int r = KanavoShellInitialize(sys, user, block, count, width);
  testing::internal::GetCapturedStderr();
  return r;
}

// Reduces a romaji conversion to its return code and frees the list. That makes it a quick probe
// of the engine: 0 when it answers, -1 when it is not started. The list is read without a null
// check, so a failed request must still return a list.
int ConvertRet(const char* romaji) {
  CandidateList* list = GetConvertedCandidateList(romaji, 0, 0);
  const int r = list->ret;
  FreeCandidateList(list);
  return r;
}

// ---- Life cycle ------------------------------------------------------------

TEST(ShellLifeCycle, StartsRepeatsAndStopsOnTheSampleDictionaries) {
  // Declared before the start, so the directory object is still alive when KanavoShellFinalize
  // runs.
  ScratchDir user;
  ASSERT_EQ(0, StartQuietly(KESTU_SAMPLE_DICT_DIR, user.path().c_str()));
  EXPECT_NE(SystemDictionary::GetInstance(), nullptr);
  EXPECT_NE(LearnDict::GetInstance(), nullptr);
  EXPECT_EQ(2u, g_kanavo_shell_properties.learnLevel);
  // A second call returns at once, whatever its arguments.
  EXPECT_EQ(0, KanavoShellInitialize(nullptr, nullptr, nullptr, -4, -4));
  // The repeated call with null directories must leave the running engine untouched; a conversion
  // that still works shows that it did.
  EXPECT_EQ(0, ConvertRet("watashi"));
  EXPECT_EQ(0, PrefetchData());
  EXPECT_EQ(0, KanavoShellFinalize());
  // Shut-down clears the singletons, so GetInstance returns null from here on and a pointer
  // fetched earlier must not be kept.
  EXPECT_EQ(SystemDictionary::GetInstance(), nullptr);
  EXPECT_EQ(LearnDict::GetInstance(), nullptr);
}

// A failed start must not leave the engine marked as started. If it did, the later valid call
// would return 0 at once without loading anything, which is why a conversion is tried after it as
// well.
TEST(ShellLifeCycle, NullDirectoryFailsAndALaterCallStarts) {
  ScratchDir user;
  EXPECT_EQ(-1, StartQuietly(KESTU_SAMPLE_DICT_DIR, nullptr));
  EXPECT_EQ(-1, StartQuietly(nullptr, user.path().c_str()));
  // Not started: requests fail without touching the engine.
  EXPECT_EQ(-1, ConvertRet("watashi"));
  ASSERT_EQ(0, StartQuietly(KESTU_SAMPLE_DICT_DIR, user.path().c_str()));
  EXPECT_EQ(0, ConvertRet("watashi"));
  KanavoShellFinalize();
}

// Start-up reports 0 even when the system directory holds no files, so a return of 0 does not
// prove that any dictionary was loaded. Queries then fall back to the kana of the input.
TEST(ShellLifeCycle, MissingDictionaryFilesLetStartUpGoOn) {
  ScratchDir sys, user;
  ASSERT_EQ(0, StartQuietly(sys.path().c_str(), user.path().c_str()));
  // Every dictionary is empty: the reading comes back unconverted.
  CandidateList* list = GetConvertedCandidateList("watashi", 0, 0);
  EXPECT_EQ(0, list->ret);
  EXPECT_EQ("わたし", First(Words(list)));
  KanavoShellFinalize();
}

TEST(ShellLifeCycle, DamagedDictionaryFileLetsStartUpGoOn) {
  ScratchDir sys, user;
  for (const char* name : {"/dict.bin", "/matrix.bin", "/onegram.bin", "/english.dat"}) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the engine opens it.
    std::ofstream(sys.path() + name) << "not a dictionary at all, just text";
  }
  ASSERT_EQ(0, StartQuietly(sys.path().c_str(), user.path().c_str()));
  EXPECT_EQ(0, ConvertRet("watashi"));
  KanavoShellFinalize();
}

TEST(ShellLifeCycle, RequestsAfterShutDownFailAndTheEngineStartsAgain) {
  ScratchDir user;
  ASSERT_EQ(0, StartQuietly(KESTU_SAMPLE_DICT_DIR, user.path().c_str()));
  KanavoShellFinalize();

  // Each request is wrapped in a lambda so that it runs inside the loop, where its name labels a
  // failure.
  const std::vector<std::pair<const char*, std::function<CandidateList*()>>> queries = {
      {"convert", [] { return GetConvertedCandidateList("watashi", 0, 0); }},
      {"segment", [] { return GetBunsetsuCandidateList("watashi", 0, nullptr); }},
      {"change", [] { return GetChangeBunsetsuCandidateList("watashi", 0, 2); }},
      {"immediate",
       [] { return GetImmediateCandidateList("wata", 0, "wata", 0, nullptr, 0, nullptr, 0, 0); }},
      {"predict", [] { return GetPredictCandidateListKanaMode("は", 0, "私", 0, 550); }},
      {"english", [] { return GetEngCandidateList("hel", 0); }},
  };
  for (const auto& q : queries) {
    CandidateList* list = q.second();
    EXPECT_EQ(-1, list->ret) << q.first;
    EXPECT_EQ(0, list->candidateCount) << q.first;
    FreeCandidateList(list);
  }
  candidate_info previous, current;
  current.reading = "わたし";
  current.value = "渡し";
  // The return codes differ after shut-down: learning and the custom dictionary calls give -1, but
  // DeleteCand and PrefetchData give 0, so those two cannot tell a caller that the engine is
  // stopped.
  EXPECT_EQ(-1, Learn(previous, current, true));
  EXPECT_EQ(0, DeleteCand(&current));  // nothing to delete from
  std::vector<CustomTerm> terms;
  EXPECT_EQ(-1, GetAllCustomTerm(terms, true));
  EXPECT_EQ(-1, CustomDictAddArray(terms, true));
  EXPECT_EQ(0, PrefetchData());

  // Starting again in the same process shows that shut-down reset everything the start-up depends
  // on.
  ASSERT_EQ(0, StartQuietly(KESTU_SAMPLE_DICT_DIR, user.path().c_str()));
  EXPECT_EQ(0, ConvertRet("watashi"));
  KanavoShellFinalize();
}

// Passes three fixed-width path rows, the middle one naming a file that does not exist. The
// missing file is skipped and the row after it is still loaded.
TEST(ShellLifeCycle, SubDictionaryRowsReachTheSet) {
  ScratchDir dir, user;
  const std::string first = shell_test::Compile(
      dir, "subdict", "@id 3\n@name one\nさぶ 差分 550 0 10\n", "one.dic");
  const std::string second = shell_test::Compile(
      dir, "dasubdict", "@id 4\n@name two\nさぶ 作部 550 0 10\n", "two.dic");
  // Row i begins at i * width, so each path together with its NUL has to fit in 200 bytes.
  const int width = 200;
  std::vector<char> block(3 * width, 'x');  // filler after each NUL
  // The extra byte copies the terminating NUL. Without it the 'x' filler would be read as part of
  // the path, up to the end of the row.
  std::memcpy(&block[0], first.c_str(), first.size() + 1);
  const std::string missing = dir.File("missing.dic");
  std::memcpy(&block[width], missing.c_str(), missing.size() + 1);
  std::memcpy(&block[2 * width], second.c_str(), second.size() + 1);
  ASSERT_EQ(0, StartQuietly(KESTU_SAMPLE_DICT_DIR, user.path().c_str(), block.data(), 3, width));
  ASSERT_NE(SubDictionarys::GetInstance(), nullptr);
  // Three rows give two loaded files. Get then finds them by the ids 3 and 4 declared in their
  // sources, not by row number.
  EXPECT_EQ(2, SubDictionarys::GetInstance()->size());
  EXPECT_NE(SubDictionarys::GetInstance()->Get(3), nullptr);
  EXPECT_NE(SubDictionarys::GetInstance()->Get(4), nullptr);
  // A reload replaces the set's files.
  EXPECT_EQ(0, SubDictReload(block.data(), 1, width));
  // A count of 1 covers only the first row, so the set shrinks from two files to one instead of
  // growing.
  EXPECT_EQ(1, SubDictionarys::GetInstance()->size());
  EXPECT_EQ(-1, SubDictReload(nullptr, 1, width));
  EXPECT_EQ(-1, SubDictReload(block.data(), -1, width));
  EXPECT_EQ(-1, SubDictReload(block.data(), 1, -1));
  KanavoShellFinalize();
}

// A null block is accepted at start-up even with a count of 5, whereas SubDictReload answers -1 to
// a null block. Either no set or an empty one is allowed afterwards.
TEST(ShellLifeCycle, NoSubDictionaryBlockStartsWithAnEmptySet) {
  ScratchDir user;
  ASSERT_EQ(0, StartQuietly(KESTU_SAMPLE_DICT_DIR, user.path().c_str(), nullptr, 5, 64));
  const SubDictionarys* set = SubDictionarys::GetInstance();
  EXPECT_TRUE(set == nullptr || set->size() == 0);
  KanavoShellFinalize();
}

TEST(SubDictRows, SplitsRowsAtTheirNulOrTheirEnd) {
  // Row 0 stops at its NUL after "ab", row 1 has no NUL and uses all six bytes, and row 2 starts
  // with a NUL and gives an empty path.
  const char block[] = "ab\0xxx" "cdefgh" "\0zzzzz";  // three rows of 6
  struct Case {
    const char* block;
    int count, width;
    bool ok;
    std::vector<std::string> paths;
  } cases[] = {
      {block, 3, 6, true, {"ab", "cdefgh", ""}},
      {block, 1, 6, true, {"ab"}},
      {block, 0, 6, true, {}},
      {block, 2, 0, true, {"", ""}},
      {nullptr, 1, 6, false, {}},
      {block, -1, 6, false, {}},
      {block, 1, -6, false, {}},
  };
  for (const Case& c : cases) {
    // The stale entry proves that the output is cleared in every case, including the rejected
    // ones, which expect an empty vector.
    std::vector<std::string> paths{"stale"};
    EXPECT_EQ(c.ok, kanavoshell::SplitSubDictRows(c.block, c.count, c.width, &paths))
        << c.count << "x" << c.width;
    EXPECT_EQ(c.paths, paths) << c.count << "x" << c.width;
  }
}

// ---- Queries ---------------------------------------------------------------

using ShellQueryTest = EngineTest;

// Null input always yields a list with ret -1, never a null pointer. Empty input is treated the
// same way for the four request kinds listed last; an empty prediction instead returns 0 with no
// candidates.
TEST_F(ShellQueryTest, NullFirstArgumentGivesMinusOne) {
  const std::vector<std::pair<const char*, std::function<CandidateList*()>>> queries = {
      {"predict", [] { return GetPredictCandidateList(nullptr, 0, "私", 0, 0); }},
      {"predict kana", [] { return GetPredictCandidateListKanaMode(nullptr, 0, "私", 0, 0); }},
      {"convert", [] { return GetConvertedCandidateList(nullptr, 0, 0); }},
      {"convert kana", [] { return GetConvertedCandidateListKanaMode(nullptr, 0, 0); }},
      {"segment", [] { return GetBunsetsuCandidateList(nullptr, 0, "x"); }},
      {"segment kana", [] { return GetBunsetsuCandidateListKanaMode(nullptr, 0, nullptr); }},
      {"change", [] { return GetChangeBunsetsuCandidateList(nullptr, 0, 1); }},
      {"change kana", [] { return GetChangeBunsetsuCandidateListKanaMode(nullptr, 0, 1); }},
      {"immediate",
       [] { return GetImmediateCandidateList(nullptr, 0, "a", 0, "a", 0, "a", 0, 0); }},
      {"immediate kana",
       [] { return GetImmediateCandidateListKanaMode(nullptr, 0, "a", 0, "a", 0, "a", 0, 0); }},
      {"english", [] { return GetEngCandidateList(nullptr, 0); }},
      // Empty input of the Japanese requests.
      {"convert empty", [] { return GetConvertedCandidateList("", 0, 0); }},
      {"segment empty", [] { return GetBunsetsuCandidateListKanaMode("", 0, nullptr); }},
      {"change empty", [] { return GetChangeBunsetsuCandidateList("", 0, 0); }},
      {"immediate empty",
       [] { return GetImmediateCandidateList("", 0, nullptr, 0, nullptr, 0, nullptr, 0, 0); }},
  };
  for (const auto& q : queries) {
    CandidateList* list = q.second();
    ASSERT_NE(list, nullptr) << q.first;
    EXPECT_EQ(-1, list->ret) << q.first;
    EXPECT_EQ(0, list->candidateCount) << q.first;
    EXPECT_EQ(0, list->segmentCount) << q.first;
    FreeCandidateList(list);
  }
}

TEST_F(ShellQueryTest, ConversionInBothFormsGivesTheSentenceAndItsSegments) {
  CandidateList* list = GetConvertedCandidateList("watashihanihongowobenkyousuru", 0, 0);
  EXPECT_EQ(0, list->ret);
  // The request itself writes the input mode into the global properties: 0 for the romaji form, 1
  // for the kana form below.
  EXPECT_EQ(0u, g_kanavo_shell_properties.inputMode);
  ASSERT_EQ(4, list->segmentCount);
  // The last segment ends at the whole input in every measure.
  EXPECT_EQ(29, list->typedEnds[3]);
  // The ends are running totals, each array in its own unit. The 29 typed letters become 16 kana,
  // and the converted sentence has 10 characters, so the arrays count characters and not bytes.
  EXPECT_EQ(16, list->kanaEnds[3]);
  EXPECT_EQ(10, list->convertedEnds[3]);
  EXPECT_EQ("私は日本語を勉強する", First(Words(list)));

  list = GetConvertedCandidateListKanaMode("きょうはいいてんき", 0, 0);
  EXPECT_EQ(1u, g_kanavo_shell_properties.inputMode);
  EXPECT_EQ(0, list->ret);
  EXPECT_EQ("今日はいい天気", First(Words(list)));
}

TEST_F(ShellQueryTest, SegmentCandidatesHoldWordsAndKanaForms) {
  const std::vector<std::string> words = Words(GetBunsetsuCandidateList("watashi", 0, nullptr));
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ("私", words[0]);
  EXPECT_TRUE(Contains(words, "渡し"));
  EXPECT_TRUE(Contains(words, "わたし"));
  EXPECT_TRUE(Contains(words, "ワタシ"));
  // The given string becomes a candidate too.
  EXPECT_TRUE(Contains(Words(GetBunsetsuCandidateList("watashi", 0, "綿氏")), "綿氏"));
  EXPECT_TRUE(Contains(Words(GetBunsetsuCandidateListKanaMode("きょう", 0, nullptr)), "今日"));
}

TEST_F(ShellQueryTest, HalfWidthKanaOnlyInEnhancedMode) {
  // The flag is changed between two identical requests on a running engine, so it takes effect
  // without a restart.
  g_kanavo_shell_properties.enhancedMode = 0;
  EXPECT_FALSE(Contains(Words(GetBunsetsuCandidateList("kyou", 0, nullptr)), "ｷｮｳ"));
  g_kanavo_shell_properties.enhancedMode = 1;
  EXPECT_TRUE(Contains(Words(GetBunsetsuCandidateList("kyou", 0, nullptr)), "ｷｮｳ"));
}

TEST_F(ShellQueryTest, ChangedSegmentSplitsAtTheTypedPosition) {
  // "kyou" is four typed characters: a boundary after 今日.
  CandidateList* list = GetChangeBunsetsuCandidateList("kyouha", 0, 4);
  EXPECT_EQ(0, list->ret);
  // Fatal on purpose, since the lines below index the first segment. The four letters "kyou" make
  // three kana, so the same boundary is 4 in typedEnds and 3 in kanaEnds.
  ASSERT_EQ(2, list->segmentCount);
  EXPECT_EQ(4, list->typedEnds[0]);
  EXPECT_EQ(3, list->kanaEnds[0]);
  EXPECT_EQ("今日は", First(Words(list)));
  // A position inside a kana matches no boundary: no split.
  list = GetChangeBunsetsuCandidateListKanaMode("きょうは", 0, 100);
  EXPECT_EQ(0, list->ret);
  EXPECT_EQ("今日は", First(Words(list)));
}

TEST(SplitForTypedPosition, FindsTheFirstKanaBoundaryOfThePosition) {
  const std::string reading = "きょうは";  // 3 bytes per kana
  // The running totals are 2, 2, 4, 5. Position 2 is met after one kana and again after two; the
  // smaller count wins, giving 3 bytes. Position 4 needs three kana, 9 bytes, while 3 is never
  // reached exactly and gives 0.
  const short counts[] = {2, 0, 2, 1};    // "kyo" "u" "ha" as typed counts
  struct Case {
    unsigned position;
    int split;
  } cases[] = {{2, 3}, {4, 9}, {5, 12}, {3, 0}, {0, 0}, {100, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.split, kanavoshell::SplitForTypedPosition(reading, counts, 4, c.position))
        << c.position;
  }
  // Without counts or without kana there is no boundary to find, so the result is 0, the same as
  // for an unmatched position.
  EXPECT_EQ(0, kanavoshell::SplitForTypedPosition(reading, nullptr, 4, 2));
  EXPECT_EQ(0, kanavoshell::SplitForTypedPosition(reading, counts, 0, 2));
}

TEST_F(ShellQueryTest, ImmediateCandidatesLeaveTheHistoryEmpty) {
  const std::vector<std::string> words =
      Words(GetImmediateCandidateList("wata", 0, "wata", 0, nullptr, 0, nullptr, 0, 0));
  // The unfinished reading わた already brings up 私, whose full reading is わたし, ahead of the plain
  // kana.
  EXPECT_EQ("私", First(words));
  EXPECT_TRUE(Contains(words, "わた"));
  // The history is a global, so anything a request left in it would still be there when the next
  // one runs.
  EXPECT_TRUE(kanavoshell::history.readings.empty());
  // With a previous word the request still ends with an empty history.
  CandidateList* list =
      GetImmediateCandidateListKanaMode("きょう", 0, "きょう", 0, "わたし", 0, "私", 0, 550);
  EXPECT_EQ(0, list->ret);
  EXPECT_TRUE(Contains(Words(list), "今日"));
  EXPECT_TRUE(kanavoshell::history.readings.empty());
  EXPECT_TRUE(kanavoshell::history.texts.empty());
}

TEST_F(ShellQueryTest, PredictionNeedsKanaAndPrecedingText) {
  const std::vector<std::string> words = Words(GetPredictCandidateListKanaMode("は", 0, "私", 0, 550));
  EXPECT_TRUE(Contains(words, "は"));
  // All three requests run before the first pass of the loop, and each list is then freed in its
  // turn. Missing kana or text is not an error here: ret stays 0 and the list is empty.
  for (CandidateList* list : {GetPredictCandidateList("", 0, "私", 0, 550),
                              GetPredictCandidateListKanaMode("は", 0, "", 0, 550),
                              GetPredictCandidateListKanaMode("は", 0, nullptr, 0, 550)}) {
    EXPECT_EQ(0, list->ret);
    EXPECT_EQ(0, list->candidateCount);
    FreeCandidateList(list);
  }
}

TEST(PredictionInput, HoldsOnlyTheCommittedWord) {
  const InputParams input = kanavoshell::PredictionInput("きょう", "今日", 550);
  EXPECT_EQ("きょう", input.lookupReading);
  EXPECT_EQ("今日", input.precedingText);
  EXPECT_EQ(550, input.contextId);
  EXPECT_EQ(0u, input.mode);
  // Walking the remaining text fields by pointer lets a failure print the unexpected content. A
  // field added to the record has to be added here too.
  for (const std::string* field : {&input.input, &input.romaji, &input.kana, &input.romajiCopy,
                                   &input.conversionReading}) {
    EXPECT_TRUE(field->empty()) << *field;
  }
  EXPECT_TRUE(input.typedPerKana.empty());
}

TEST_F(ShellQueryTest, EnglishKeyboardCompletesWords) {
  // Set to 1 because a romaji request would write 0, so the last check can notice a change.
  g_kanavo_shell_properties.inputMode = 1;
  const std::vector<std::string> words = Words(GetEngCandidateList("hel", 0));
  EXPECT_TRUE(Contains(words, "hello"));
  EXPECT_TRUE(Contains(words, "help"));
  // The English request leaves the input mode alone.
  EXPECT_EQ(1u, g_kanavo_shell_properties.inputMode);
}

TEST_F(ShellQueryTest, ConversionAnsweredByAnAbbreviationSkipsTheConverter) {
  CustomTerm term;
  term.reading = "わたし";
  term.word = "ワタクシ様";
  term.termProperty = 0x17000;
  ASSERT_EQ(0, CustomDictAdd(&term, true));
  // The custom term has the reading of the whole input. 私 normally leads the results for this
  // input, so its absence shows that the converter added nothing.
  const std::vector<std::string> words = Words(GetConvertedCandidateList("watashi", 0, 0));
  EXPECT_EQ("ワタクシ様", First(words));
  EXPECT_FALSE(Contains(words, "私"));
}

// The length is 2 only when the whole string is one known pair with a small second kana. A
// full-size や, a third character, the reverse order or an unknown pair such as うゃ gives 1, and so
// does an empty string; null gives -1.
TEST(ShellHelpers, HiraLenKnowsTheTwoKanaSyllables) {
  struct Case {
    const wchar_t* s;
    int len;
  } cases[] = {
      {L"きゃ", 2}, {L"うぁ", 2}, {L"ふょ", 2}, {L"どぅ", 2}, {L"ぴぇ", 2}, {L"つぉ", 2},
      {L"きや", 1}, {L"か", 1},   {L"", 1},     {L"うゃ", 1}, {L"きゃあ", 1}, {L"ぁき", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.len, GetHiraLen(c.s)) << c.len;
  EXPECT_EQ(-1, GetHiraLen(nullptr));
}

TEST(ShellHelpers, LibraryVersionFitsItsBuffer) {
  wchar_t buffer[32];
  EXPECT_EQ(0, GetLibraryVersion(buffer, 32));
  EXPECT_EQ(std::wstring(L"r20120816"), buffer);
  // Four cells leave room for three characters and the NUL. The 'x' filler means the comparison
  // below holds only if the call writes that NUL itself.
  wchar_t small[4] = {L'x', L'x', L'x', L'x'};
  EXPECT_EQ(0, GetLibraryVersion(small, 4));
  EXPECT_EQ(std::wstring(L"r20"), small);
  EXPECT_EQ(0, GetUserDictSize());
  EXPECT_EQ(0, UpdateDict());
}

}  // namespace

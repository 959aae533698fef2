/*
 * Checks the static KeyCorrector functions with the real kana tables, and GetCorrectWords with
 * small dictionaries made for each test. The toggle, voiced and fuzzy tests need nothing but
 * Initialize, which the base fixture runs. The correction tests write a dictionary file to a
 * temporary directory, load it as the CorrectorDictionary instance and then compare words and
 * costs. That instance and the KeyCorrector maps are shared by the whole process, so the fixture
 * frees the instance before and after each test. A plain enumeration of all readings serves as the
 * reference for the pruned search.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ime/base/code_converter.h"
#include "ime/converter/key_correction_table.h"
#include "ime/converter/key_corrector.h"
#include "ime/dict/correct_dict.h"
#include "tools/dictc/correct_writer.h"

namespace {

const char kCycle[] = "\u3040";

class TwelveKeyTest : public ::testing::Test {
 protected:
  // Runs once per suite. CorrectWordsTest inherits it, so Initialize can run a second time on the
  // same static maps, which has to be harmless.
  static void SetUpTestSuite() {
    KeyCorrector::Initialize(kana_toggle_table, kana_voiced_table, kana_fuzzy_table);
  }
};

// out is compared when ok is true; for a failing case the caller's string must come back as it
// was.
struct TextCase {
  std::string keys;
  bool ok;
  std::string out;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(TwelveKeyTest, ToggleDecodesRepeatedPresses) {
  // Press n of a key selects cell n - 1 of its row: ten presses of あ reach cell 9, ぉ, and the
  // eleventh starts again at cell 0.
  const TextCase cases[] = {
      {"かかか", true, "く"},
      {"かかかかかか", true, "か"},  // five kana, then the sequence wraps
      {"ああか", true, "いか"},
      {"かかさ", true, "きさ"},
      {"か", true, "か"},
      {Repeat("あ", 10), true, "ぉ"},
      {Repeat("あ", 11), true, "あ"},  // ten cells, then the wrap
      {Repeat("わ", 5), true, "\u30FC"},
      {Repeat("た", 6), true, "っ"},
      {"、、、、、、", true, "\u3000"},
      {"\u30FCか", false, ""},  // not the first kana of a key
      {"きき", false, ""},
      {"", false, ""},
  };
  for (const TextCase& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(KeyCorrector::ProcessToggle(c.keys, out), c.ok) << c.keys;
    EXPECT_EQ(out, c.ok ? c.out : "unchanged") << c.keys;
  }
}

TEST_F(TwelveKeyTest, VoicedKeyAppliesSmallAndVoicedForms) {
  // Marks are applied from left to right, each one starting from the column the last one reached.
  const TextCase cases[] = {
      {"は\u309B", true, "ば"},
      {"は\u309C", true, "ぱ"},
      {"か\u309C", true, "が"},  // no semi-voiced form: voiced
      {"つ" + Repeat(kCycle, 2), true, "づ"},
      {"は" + Repeat(kCycle, 3), true, "は"},
      {"や" + std::string(kCycle), true, "ゃ"},
      {"ゃ" + std::string(kCycle), true, "や"},
      {"っ" + std::string(kCycle), true, "づ"},  // starts at its column of つ
      {"う\u309B", true, "\u30F4"},
      {"あ\u309B", true, "あ"},  // no voiced form: unchanged
      {"は\u309B\u309C", true, "ぱ"},
      {"か", true, "か"},
      {"x", true, "x"},  // one character is taken as it stands
      {"が\u309B", false, ""},
      {"か" "あ", false, ""},
      {"\u30FC\u309B", false, ""},  // on a key, but without voiced forms
      {"", false, ""},
  };
  for (const TextCase& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(KeyCorrector::ProcessVoicedKey(c.keys, out), c.ok) << c.keys;
    EXPECT_EQ(out, c.ok ? c.out : "unchanged") << c.keys;
  }
}

// The kana that take the voiced key are the key kana that have a row in the
// voiced table.
TEST_F(TwelveKeyTest, VoicedKeyAcceptsExactlyTheKeyKanaWithForms) {
  const std::set<std::string> expected = {
      "あ", "い", "う", "え", "お", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "か", "き", "く",
      "け", "こ", "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と", "っ",
      "や", "ゆ", "よ", "ゃ", "ゅ", "ょ", "は", "ひ", "ふ", "へ", "ほ", "わ", "ゎ"};
  ASSERT_EQ(expected.size(), 39u);
  std::set<std::string> candidates;
  for (int r = 0; r < kKanaToggleRows; ++r) {
    for (int c = 0; c < kKanaToggleColumns; ++c) candidates.insert(kana_toggle_table[r][c]);
  }
  for (int r = 0; r < kKanaVoicedRows; ++r) {
    for (int c = 0; c < kKanaVoicedColumns; ++c) candidates.insert(kana_voiced_table[r][c]);
  }
  // Empty table cells must go: an empty string plus the cycle key is a single character, which
  // ProcessVoicedKey accepts as it stands, and "" would end up in the accepted set.
  candidates.erase("");
  std::set<std::string> accepted;
  for (const std::string& kana : candidates) {
    std::string out;
    // The cycle key makes the input two characters long and so forces the lookup; a kana on its
    // own would pass without one.
    if (KeyCorrector::ProcessVoicedKey(kana + kCycle, out)) accepted.insert(kana);
  }
  EXPECT_EQ(accepted, expected);
}

struct FuzzyCase {
  const char* key;
  KeyCorrector::InputMode mode;
  bool ok;
  std::vector<std::string> added;
};

TEST_F(TwelveKeyTest, FuzzyWordsVaryTheLastKana) {
  const FuzzyCase cases[] = {
      {"くるか", KeyCorrector::KANA, true, {"くるが"}},
      {"かつ", KeyCorrector::KANA, true, {"かっ", "かづ"}},
      {"ほ", KeyCorrector::KANA, true, {"ぼ", "ぽ"}},
      {"う", KeyCorrector::KANA, true, {"ぅ", "\u30F4"}},
      {"くるま", KeyCorrector::KANA, false, {}},
      {"かが", KeyCorrector::KANA, false, {}},  // voiced kana have no entry
      {"くるか", KeyCorrector::ROMAN, false, {}},
      {"", KeyCorrector::KANA, false, {}},
  };
  for (const FuzzyCase& c : cases) {
    // GetFuzzyWords appends, so the word already there must stay in front, also when the call
    // fails.
    std::vector<std::string> out = {"kept"};
    EXPECT_EQ(KeyCorrector::GetFuzzyWords(c.key, c.mode, out), c.ok) << c.key;
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(out, expected) << c.key;
  }
}

TEST_F(TwelveKeyTest, MapsHoldEveryTableRowOnce) {
  int fuzzy_keys = 0;
  for (int r = 0; !kana_voiced_table[r][0].empty(); ++r) {
    // GetFuzzyWordByKey assigns instead of appending, so this word must be gone afterwards.
    std::vector<std::string> forms = {"replaced"};
    ASSERT_TRUE(KeyCorrector::GetFuzzyWordByKey(kana_voiced_table[r][0], forms));
    std::vector<std::string> expected;
    for (int c = 1; c < 4; ++c) {
      if (!kana_voiced_table[r][c].empty()) expected.push_back(kana_voiced_table[r][c]);
    }
    EXPECT_EQ(forms, expected) << kana_voiced_table[r][0];
    ++fuzzy_keys;
  }
  // The number of rows is checked too, because the loop would also pass on a table that ends
  // early.
  EXPECT_EQ(fuzzy_keys, 29);
  int confused = 0;
  for (int r = 0; !kana_fuzzy_table[r][0].empty(); ++r, ++confused) {
    std::string out;
    ASSERT_TRUE(KeyCorrector::GetCorrectWordByKey(kana_fuzzy_table[r][0], out));
    EXPECT_EQ(out, kana_fuzzy_table[r][1]);
  }
  // Counts the rows of the confusion table for the same reason.
  EXPECT_EQ(confused, 25);
  std::string out = "unchanged";
  EXPECT_FALSE(KeyCorrector::GetCorrectWordByKey("ま", out));
  EXPECT_EQ(out, "unchanged");
  std::vector<std::string> forms = {"unchanged"};
  EXPECT_FALSE(KeyCorrector::GetFuzzyWordByKey("ま", forms));
  EXPECT_EQ(forms, std::vector<std::string>{"unchanged"});
}

// A second call meets filled maps: existing fuzzy entries are kept, not extended, and the voiced
// rows are cleared and set anew.
TEST_F(TwelveKeyTest, InitializeAgainAddsNothing) {
  KeyCorrector::Initialize(kana_toggle_table, kana_voiced_table, kana_fuzzy_table);
  std::vector<std::string> forms;
  ASSERT_TRUE(KeyCorrector::GetFuzzyWordByKey("は", forms));
  EXPECT_EQ(forms, (std::vector<std::string>{"ば", "ぱ"}));
  std::string out;
  EXPECT_TRUE(KeyCorrector::ProcessVoicedKey("は\u309C", out));
  EXPECT_EQ(out, "ぱ");
}

// GetCorrectWords over a correction dictionary written by the compiler.
class CorrectWordsTest : public TwelveKeyTest {
 protected:
  void SetUp() override {
    // Drops an instance left by an earlier test, so that a test without Load runs with no
    // dictionary.
    CorrectorDictionary::FreeInstance();
    // mkdtemp writes the final name into its argument, hence a local array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/correct_words_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The instance goes first, then the directory that holds the file it was loaded from.
    CorrectorDictionary::FreeInstance();
    std::filesystem::remove_all(dir_);
  }

  // Can be called more than once in a test: the file is rewritten and the old instance freed
  // before the new one is opened. A failed ASSERT here leaves this helper, not the calling test.
  void Load(const std::vector<dictc::CorrectEntry>& entries) {
    std::string error;
    ASSERT_TRUE(dictc::WriteCorrectFile(entries, dir_ + "/correct.dat", &error)) << error;
    CorrectorDictionary::FreeInstance();
    ASSERT_NE(CorrectorDictionary::GetInstance(dir_.c_str()), nullptr);
  }

  struct Result {
    bool ok;
    std::vector<std::string> words;
    std::vector<int> costs;
  };
  // Starts with empty lists, so ok is true just when this call found a correction. It also checks
  // that words and costs have the same length.
  static Result Correct(const std::string& key, const std::string& keystrokes,
                        int threshold = 10000,
                        KeyCorrector::InputMode mode = KeyCorrector::KANA) {
    Result r;
    r.ok = KeyCorrector::GetCorrectWords(key, keystrokes, mode, threshold, r.words, r.costs);
    EXPECT_EQ(r.words.size(), r.costs.size());
    return r;
  }

  std::string dir_;
};

// Keystrokes for a key of n toggled か presses.
std::string ToggledKa(int n) {
  std::string s;
  // ToggledKa(3) is three pieces of one press each with a tab between them; every piece gets kind
  // 1.
  for (int i = 0; i < n; ++i) s += (i ? "\t" : "") + std::string("か");
  return s;
}

TEST_F(CorrectWordsTest, KindOfEachPieceChoosesTheGroup) {
  // An entry is kind, kana, replacement and cost. Both kana have pairs under both kinds with
  // different costs, so the result shows which group was read.
  Load({{1, "か", "が", 100}, {2, "か", "ガ", 50}, {1, "き", "ぎ", 200}, {2, "き", "キ", 70}});
  // Both pieces toggled: the type-1 pairs.
  Result r = Correct("かき", "か\tかか");
  EXPECT_TRUE(r.ok);
  // Each reading costs the sum of its replacements: が 100, ぎ 200, both 300. The unchanged かき is
  // the key and is left out.
  EXPECT_EQ(r.words, (std::vector<std::string>{"がき", "かぎ", "がぎ"}));
  EXPECT_EQ(r.costs, (std::vector<int>{100, 200, 300}));
  // き alone is no toggle but a valid kana: the type-2 pairs.
  r = Correct("かき", "か\tき");
  EXPECT_EQ(r.words, (std::vector<std::string>{"かキ", "がき", "がキ"}));
  // が is 100 and キ is 70, so both together cost 170.
  EXPECT_EQ(r.costs, (std::vector<int>{70, 100, 170}));
  // A piece that the voiced key rejects gets no corrections.
  r = Correct("かき", "かx\tかか");
  EXPECT_EQ(r.words, (std::vector<std::string>{"かぎ"}));
  // Neither piece decodes, so no character has a kind and the call fails without a search.
  EXPECT_FALSE(Correct("かき", "かx\tきy").ok);
}

TEST_F(CorrectWordsTest, PiecesAreMatchedToTheKeyCharacters) {
  Load({{1, "か", "が", 100}, {1, "き", "ぎ", 200}});
  // Too few pieces: the rest of the key stays as typed.
  EXPECT_EQ(Correct("かき", "か").words, std::vector<std::string>{"がき"});
  // Too many: the extra pieces are ignored.
  EXPECT_EQ(Correct("かき", "か\tかか\tかかか\tか").words,
            (std::vector<std::string>{"がき", "かぎ", "がぎ"}));
  // An empty piece ends the pieces.
  EXPECT_EQ(Correct("かき", "か\t\tかか").words, std::vector<std::string>{"がき"});
  // The leading tab makes the first piece empty, and the かか behind it is never read.
  EXPECT_FALSE(Correct("かき", "\tかか").ok);
  EXPECT_FALSE(Correct("かき", "").ok);
}

TEST_F(CorrectWordsTest, NeverReturnsTheKeyAndNothingOutsideKanaInput) {
  // The free pair that maps か to itself rebuilds the key, which must not be offered even though it
  // would be the cheapest.
  Load({{1, "か", "か", 0}, {1, "か", "が", 10}});
  Result r = Correct("か", "か");
  EXPECT_EQ(r.words, std::vector<std::string>{"が"});
  r = Correct("か", "か", 10000, KeyCorrector::ROMAN);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.words.empty());
  Load({{1, "か", "か", 0}});
  EXPECT_FALSE(Correct("か", "か").ok);
}

TEST_F(CorrectWordsTest, ThresholdBoundsTheSummedCost) {
  // The limit itself is excluded: with 3000, a cost of 2999 passes and 3000 does not. Two
  // corrections of 2999 make 5998 and fail as well.
  Load({{1, "か", "が", 2999}, {1, "か", "ガ", 3000}, {1, "か", "ヵ", 9999}, {1, "か", "カ", 10000}});
  // 75 % of 4000: only single corrections below 3000.
  Result r = Correct("かかか", ToggledKa(3), 4000);
  std::sort(r.words.begin(), r.words.end());  // equal costs come in no set order
  EXPECT_EQ(r.words, (std::vector<std::string>{"かかが", "かがか", "がかか"}));
  EXPECT_EQ(r.costs, (std::vector<int>{2999, 2999, 2999}));
  // 75 % of 20000 is still capped at 10000.
  for (int threshold : {20000, INT_MAX}) {
    r = Correct("かかか", ToggledKa(3), threshold);
    // 3 positions x {が ガ ヵ}, 3 pairs of positions x {が ガ}^2, {が ガ}^3.
    EXPECT_EQ(r.words.size(), 29u) << threshold;
    EXPECT_TRUE(std::is_sorted(r.costs.begin(), r.costs.end()));
    // ヵ fits alone, but with another correction it costs at least 12998. Three ガ cost 9000 and
    // still pass. That makes 9 + 12 + 8 = 29 readings, one below the cap of 30, so the count shows
    // the limit at work and not the cap.
    EXPECT_EQ(r.costs.back(), 9999);
    for (const std::string& w : r.words) EXPECT_EQ(w.find("カ"), std::string::npos) << w;
  }
  // 75 % of 1000: nothing.
  EXPECT_FALSE(Correct("かかか", ToggledKa(3), 1000).ok);
  // The limit is -75 here, which would rule out even a free correction.
  EXPECT_FALSE(Correct("かかか", ToggledKa(3), -100).ok);
}

TEST_F(CorrectWordsTest, OnlyTheLastSevenCharactersAreCorrected) {
  // The seven correctable kana allow 2^7 - 1 = 127 changed readings, enough to fill the list.
  Load({{1, "か", "が", 1}});
  Result r = Correct(Repeat("か", 9), ToggledKa(9));
  ASSERT_EQ(r.words.size(), 30u);
  // A kana takes three bytes in UTF-8, so the first six bytes are the two characters outside the
  // window.
  for (const std::string& w : r.words) EXPECT_EQ(w.substr(0, 6), "かか") << w;
}

TEST_F(CorrectWordsTest, KeepsThirtyCheapestAndCountsWordsAlreadyThere) {
  Load({{1, "か", "が", 5}, {1, "か", "ガ", 1}});
  Result r = Correct(Repeat("か", 5), ToggledKa(5));
  ASSERT_EQ(r.words.size(), 30u);
  // 5 corrections of 1, 10 of 1+1, 10 of 1+1+1, 5 of 1+1+1+1: 30 below 5.
  EXPECT_EQ(std::count(r.costs.begin(), r.costs.end(), 1), 5);
  EXPECT_EQ(std::count(r.costs.begin(), r.costs.end(), 2), 10);
  // Five ガ or a single が would cost 5 and no longer find room behind the thirty cheaper readings.
  EXPECT_EQ(r.costs.back(), 4);
  EXPECT_TRUE(std::is_sorted(r.costs.begin(), r.costs.end()));
  EXPECT_EQ(std::set<std::string>(r.words.begin(), r.words.end()).size(), 30u);

  // With 29 words present there is one free place, and it must go to a reading of the lowest cost,
  // 1.
  std::vector<std::string> words(29, "old");
  std::vector<int> costs(29, -1);
  EXPECT_TRUE(KeyCorrector::GetCorrectWords(Repeat("か", 5), ToggledKa(5), KeyCorrector::KANA,
                                            10000, words, costs));
  ASSERT_EQ(words.size(), 30u);
  EXPECT_EQ(costs.back(), 1);
  // The lone x decodes as kind 2, for which か has no pairs here. The call still returns true,
  // because the full list it was given is not empty.
  words.assign(30, "old");
  costs.assign(30, -1);
  EXPECT_TRUE(KeyCorrector::GetCorrectWords("か", "x", KeyCorrector::KANA, 10000, words, costs));
  EXPECT_EQ(words.size(), 30u);
}

// The straightforward enumeration of every combination, as a reference.
void AllReadings(const std::vector<std::string>& chars, const std::vector<int>& kinds, size_t i,
                 const std::string& prefix, long long cost, long long limit,
                 std::vector<std::pair<long long, std::string>>& out) {
  if (i == chars.size()) {
    out.push_back({cost, prefix});
    return;
  }
  AllReadings(chars, kinds, i + 1, prefix + chars[i], cost, limit, out);
  // With more than seven characters left, this one is outside the window and stays as typed.
  if (chars.size() - i > 7) return;
  std::vector<CorrectorPair> pairs;
  CorrectorDictionary::GetInstance()->GetCorrector(kinds[i], chars[i], pairs);
  for (const CorrectorPair& p : pairs) {
    // Tests the running sum with a strict comparison, just as the search does; testing the final
    // sum would admit other readings.
    if (cost + p.value < limit) AllReadings(chars, kinds, i + 1, prefix + p.to, cost + p.value,
                                            limit, out);
  }
}

TEST_F(CorrectWordsTest, MatchesTheFullEnumeration) {
  // Free and negative pairs are mixed in on purpose: ダ at -200 can make a dear branch cheap again
  // further on, so a search that cut branches by their present cost alone would lose readings.
  Load({{1, "か", "が", 300}, {1, "か", "ガ", 0}, {1, "か", "ヵ", 2500},
        {1, "た", "だ", 400}, {1, "た", "ダ", -200}, {1, "た", "タ", 1200},
        {1, "は", "ば", 700}, {1, "は", "ぱ", 900}, {1, "は", "ハ", 100},
        {2, "ち", "ぢ", 50}, {2, "ち", "じ", 3000}});
  // Eight characters, so the first か lies outside the window while the second one can be
  // corrected.
  const std::string key = "かたはちかたはち";
  const std::string keystrokes = "か\tた\tは\tち\tか\tた\tは\tち";
  std::vector<std::string> chars;
  for (unsigned int i = 0; i < CodeConverter::GetUTF8StrLength(key); ++i) {
    chars.push_back(CodeConverter::SubString(key, i, 1));
  }
  const std::vector<int> kinds = {1, 1, 1, 2, 1, 1, 1, 2};  // ち alone is no toggle
  // The limits are 1500, 3750 and 6750, all under the cap of 10000.
  for (int threshold : {2000, 5000, 9000}) {
    std::vector<std::pair<long long, std::string>> all;
    AllReadings(chars, kinds, 0, "", 0, static_cast<long long>(threshold * 0.75), all);
    std::vector<long long> expected;
    for (const auto& r : all) {
      // The unchanged key is part of the enumeration but not of the search result.
      if (r.second != key) expected.push_back(r.first);
    }
    std::sort(expected.begin(), expected.end());
    if (expected.size() > 30) expected.resize(30);

    Result r = Correct(key, keystrokes, threshold);
    ASSERT_EQ(r.costs.size(), expected.size()) << threshold;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(r.costs[i], expected[i]) << threshold << " #" << i;
      // Readings of equal cost may be kept or dropped in a different order at the thirtieth place.
      // So costs are compared by position, and each word must merely exist in the full list with
      // exactly its cost.
      const std::pair<long long, std::string> got(r.costs[i], r.words[i]);
      EXPECT_NE(std::find(all.begin(), all.end(), got), all.end()) << r.words[i];
    }
  }
}

// Many free or negative corrections per kana: the search still ends, with
// the cheapest readings.
TEST_F(CorrectWordsTest, ZeroAndNegativeCostsDoNotBlowUp) {
  std::vector<dictc::CorrectEntry> entries;
  // With が there are 20 pairs per kana, 21 choices with the kana as typed. Seven positions give
  // 21^7, about 1.8 billion readings, far more than the search may visit.
  for (int i = 0; i < 19; ++i) {
    entries.push_back({1, "か", CodeConverter::UCS4ToUTF8(0x30A0 + i), 0});
  }
  entries.push_back({1, "か", "が", -5});
  Load(entries);
  Result r = Correct(Repeat("か", 30), ToggledKa(30));
  ASSERT_EQ(r.costs.size(), 30u);
  // All seven corrected with -5 is the single best; then six of them.
  EXPECT_EQ(r.costs[0], -35);
  // 30 characters less the window of 7 leave 23 as typed; seven times -5 is -35.
  EXPECT_EQ(r.words[0], Repeat("か", 23) + Repeat("が", 7));
  // Six が and one other choice cost -30. There are 7 x 20 = 140 such readings, of which 29 fill
  // the list.
  for (size_t i = 1; i < r.costs.size(); ++i) EXPECT_EQ(r.costs[i], -30) << i;
}

TEST_F(CorrectWordsTest, ExtremeCostsNeitherWrapNorPass) {
  Load({{1, "か", "が", INT_MIN}, {1, "か", "ガ", INT_MAX}});
  Result r = Correct("かか", ToggledKa(2), INT_MAX);
  // The double correction sums below INT_MIN and is handed out as INT_MIN;
  // ガ alone never passes the limit, but after が it does.
  ASSERT_EQ(r.words.size(), 4u);
  // The search ranks by the 64-bit sum, so がが is ahead of the two single corrections although all
  // three are given out as INT_MIN.
  EXPECT_EQ(r.words[0], "がが");
  EXPECT_EQ(r.costs, (std::vector<int>{INT_MIN, INT_MIN, INT_MIN, -1}));
  // INT_MIN + INT_MAX is -1. The mirrored ガが has the same sum but is missing, since ガ as the first
  // step is already over the limit.
  EXPECT_EQ(r.words[3], "がガ");
}

TEST_F(CorrectWordsTest, WithoutDictionaryNothingIsCorrected) {
  CorrectorDictionary::FreeInstance();
  // Both pieces decode, so the search does run; with no dictionary its option lists are empty and
  // it finds just the key.
  EXPECT_FALSE(Correct("かき", "か\tかか").ok);
}

// The recursion ends after as many characters as it has kinds; the window
// of corrections still counts from the end of the key.
TEST_F(CorrectWordsTest, RecursionStopsAtTheNumberOfKinds) {
  Load({{1, "か", "が", 100}, {1, "き", "ぎ", 200}, {2, "か", "ガ", 50}});
  using Pairs = std::vector<std::pair<std::string, int>>;
  // With fewer kinds than characters a reading is shorter than the key. Even the unchanged one
  // then differs from the key and is listed at cost 0, as かか is for かかか; with a kind for every
  // character it is the key and is absent.
  struct Case {
    const char* key;
    std::vector<int> kinds;
    Pairs readings;  // cheapest first
  } const cases[] = {
      {"かかか", {1}, {{"か", 0}, {"が", 100}}},
      {"かかか", {1, 2}, {{"かか", 0}, {"かガ", 50}, {"がか", 100}, {"がガ", 150}}},
      {"かき", {1, 1}, {{"がき", 100}, {"かぎ", 200}, {"がぎ", 300}}},
      {"かき", {1, 1, 1, 1}, {{"がき", 100}, {"かぎ", 200}, {"がぎ", 300}}},
      {"かかか", {}, {{"", 0}}},
      // Nine characters: the first two lie outside the window.
      {"かかかかかかかかか", {1, 1, 1}, {{"かかか", 0}, {"かかが", 100}}},
  };
  for (const Case& c : cases) {
    std::vector<CorrectorPair> out;
    RecursiveGetCorrectReading(c.key, c.kinds, 0, "", 0, 10000, out);
    // Brings the readings into the order of the case lists before they are compared.
    std::stable_sort(out.begin(), out.end(), CPcompare);
    Pairs got;
    for (const CorrectorPair& p : out) got.push_back({p.to, p.value});
    EXPECT_EQ(c.readings, got) << c.key << " " << c.kinds.size();
  }
}

TEST_F(CorrectWordsTest, RecursionContinuesFromAGivenPrefix) {
  Load({{1, "か", "が", 100}});
  std::vector<CorrectorPair> out;
  // Position 0 is given as が at a cost of 7, and the search decides position 1 alone: か leaves 7,
  // が gives 107. がか is returned without a new correction because it differs from the key.
  RecursiveGetCorrectReading("かか", {1, 1}, 1, "が", 7, 10000, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].to, "がか");
  EXPECT_EQ(out[0].value, 7);
  EXPECT_EQ(out[1].to, "がが");
  EXPECT_EQ(out[1].value, 107);
  EXPECT_EQ(out[0].type, 0);
  // The search fills in the replacement text, the cost and type 0; the source field stays at its
  // default.
  EXPECT_TRUE(out[0].from.empty());
}

}  // namespace

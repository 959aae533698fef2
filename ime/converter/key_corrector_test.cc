/*
 * Tests the romaji correction of KeyCorrector: the corrected reading, the alignments in both
 * directions and the lookups built on them. Four parameterised suites build a new ROMAN corrector
 * for each row of their tables, while the plain tests cover reuse, refused input, damaged UTF-8
 * and direct calls of the rules. Positions and lengths are byte counts, so expected values move in
 * steps of three for kana and of one for half-width letters.
 */
#include "ime/converter/key_corrector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/base/code_converter.h"

namespace {

// Written out because the class keeps its own constant private; InvalidPositionHelpers checks that
// the two agree.
constexpr unsigned int kInv = 0xFFFFFFFFu;

// A row with the same text on both sides states that no rule may touch the key.
struct CorrectCase {
  const char* key;
  const char* corrected;
};

class CorrectKeyTest : public ::testing::TestWithParam<CorrectCase> {};

TEST_P(CorrectKeyTest, RewritesTheSlip) {
  const CorrectCase& c = GetParam();
  KeyCorrector kc(c.key, KeyCorrector::ROMAN);
  EXPECT_EQ(kc.original_key(), c.key);
  EXPECT_EQ(kc.corrected_key(), c.corrected);
  // Availability has to follow from the texts alone: it is true exactly when they differ.
  EXPECT_EQ(kc.IsAvailable(), std::string(c.key) != c.corrected);
  // The constructor hides the result, so the call is repeated here. It must succeed even for keys
  // that need no change, such as わたし.
  EXPECT_TRUE(kc.CorrectKey(c.key, KeyCorrector::ROMAN));
}

// Many rows are near misses that pin down a rule's limits. かんんん stays because a third ん follows
// the pair, あかんん because nothing follows it, みゅか because み is not among the heads of the ゅ rule,
// and tっか because か is not in the row of t.
INSTANTIATE_TEST_SUITE_P(
    Slips, CorrectKeyTest,
    ::testing::Values(
        // One n too few before a vowel; not at the start.
        CorrectCase{"こんいちは", "こんにちは"}, CorrectCase{"あんあ", "あんな"},
        CorrectCase{"んあ", "んあ"}, CorrectCase{"ほんお", "ほんの"},
        // One n too many.
        CorrectCase{"かんんじ", "かんじ"}, CorrectCase{"かんんい", "かんに"},
        CorrectCase{"かんんん", "かんんん"}, CorrectCase{"あかんん", "あかんん"},
        // A lost u after ゅ.
        CorrectCase{"きゅか", "きゅうか"}, CorrectCase{"びゅて", "びゅうて"},
        CorrectCase{"きゅう", "きゅう"}, CorrectCase{"きゅー", "きゅー"},
        CorrectCase{"あきゅ", "あきゅ"}, CorrectCase{"みゅか", "みゅか"},
        // nya typed for n'ya; the lost u wins first.
        CorrectCase{"にゅか", "にゅうか"}, CorrectCase{"にゅう", "んゆう"},
        CorrectCase{"にゃ", "んや"}, CorrectCase{"にょろ", "んよろ"},
        // A consonant typed three times.
        CorrectCase{"tった", "った"}, CorrectCase{"\uFF34った", "った"},
        CorrectCase{"Tった", "Tった"}, CorrectCase{"wっを", "っを"},
        CorrectCase{"tっか", "tっか"}, CorrectCase{"yっら", "yっら"},
        // m for n before b and p; not at the start.
        CorrectCase{"しmぶん", "しんぶん"}, CorrectCase{"し\uFF2Dぱ", "しんぱ"},
        CorrectCase{"mぶ", "mぶ"}, CorrectCase{"しmか", "しmか"},
        // Several slips, and none.
        CorrectCase{"こんいちはかんんじ", "こんにちはかんじ"},
        CorrectCase{"わたし", "わたし"}, CorrectCase{"abc", "abc"}));

// Per character (its first byte) of the typed and corrected keys: the entry
// of the alignment; every byte of a character must carry the same entry.
struct AlignmentCase {
  const char* key;
  const char* corrected;
  // One entry per typed character, holding its start in the corrected key, or kInv if it was
  // dropped.
  std::vector<unsigned int> forward;
  // One entry per corrected character, holding its start in the typed key, or kInv if it was
  // inserted.
  std::vector<unsigned int> backward;
};

// Takes the getter as a member pointer so that one walk serves both directions; s must be the key
// whose positions that getter accepts.
std::vector<unsigned int> PerCharacter(const std::string& s, unsigned int (KeyCorrector::*get)(
                                                                 unsigned int) const,
                                       const KeyCorrector& kc) {
  std::vector<unsigned int> out;
  for (unsigned int p = 0; p < s.size();) {
    // This length is not cut at the end of s as it is in the corrector, so s has to consist of
    // complete characters.
    const unsigned int n = static_cast<unsigned int>(CodeConverter::GetUTF8CharLength(&s[p]));
    const unsigned int v = (kc.*get)(p);
    // A non-fatal check is needed, as the fatal ones work only in functions returning void.
    for (unsigned int b = 1; b < n; ++b) EXPECT_EQ((kc.*get)(p + b), v) << s << " byte " << p + b;
    out.push_back(v);
    p += n;
  }
  return out;
}

class AlignmentTest : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(AlignmentTest, MapsEachCharacterToItsCounterpart) {
  const AlignmentCase& c = GetParam();
  KeyCorrector kc(c.key, KeyCorrector::ROMAN);
  // Stops here on a wrong reading, since the expected positions would mean nothing for another
  // text.
  ASSERT_EQ(kc.corrected_key(), c.corrected);
  EXPECT_EQ(PerCharacter(kc.original_key(), &KeyCorrector::GetCorrectedPosition, kc), c.forward);
  EXPECT_EQ(PerCharacter(kc.corrected_key(), &KeyCorrector::GetOriginalPosition, kc),
            c.backward);
}

// In aかんんお the leading letter shifts everything by one byte: か is at 1, the two ん at 4 and 7, and
// お at 10. The second ん is dropped and お becomes の at byte 7, which gives 0, 1, 4, kInv, 7 forward
// and 0, 1, 4, 10 back.
INSTANTIATE_TEST_SUITE_P(
    Rules, AlignmentTest,
    ::testing::Values(
        AlignmentCase{"こんいちは", "こんにちは", {0, 3, 6, 9, 12}, {0, 3, 6, 9, 12}},
        AlignmentCase{"かんんじ", "かんじ", {0, 3, kInv, 6}, {0, 3, 9}},
        AlignmentCase{"かんんい", "かんに", {0, 3, kInv, 6}, {0, 3, 9}},
        AlignmentCase{"きゅか", "きゅうか", {0, 3, 9}, {0, 3, kInv, 6}},
        AlignmentCase{"にゅう", "んゆう", {0, 3, 6}, {0, 3, 6}},
        AlignmentCase{"tった", "った", {kInv, 0, 3}, {1, 4}},
        AlignmentCase{"\uFF34った", "った", {kInv, 0, 3}, {3, 6}},
        AlignmentCase{"しmぶん", "しんぶん", {0, 3, 6, 9}, {0, 3, 4, 7}},
        AlignmentCase{"し\uFF2Dぱ", "しんぱ", {0, 3, 6}, {0, 3, 6}},
        AlignmentCase{"aかんんお", "aかんの", {0, 1, 4, kInv, 7}, {0, 1, 4, 10}}));

// Whatever the rules did, a typed character and its counterpart point at
// each other.
TEST(KeyCorrectorTest, AlignmentsAreConsistentBothWays) {
  // These keys combine rules that drop, insert and resize characters, so an error in one step
  // would shift the positions after it.
  for (const char* key : {"こんいちはかんんじ", "しmぶんきゅかtった", "にゅかにゃんんあ",
                          "x\uFF2Dぼkっこんんんお", "ａんいmぱ"}) {
    KeyCorrector kc(key, KeyCorrector::ROMAN);
    const std::string& typed = kc.original_key();
    const std::string& corrected = kc.corrected_key();
    for (unsigned int p = 0; p < typed.size(); ++p) {
      const unsigned int c = kc.GetCorrectedPosition(p);
      // A dropped character has no counterpart to lead back from.
      if (c == kInv) continue;
      ASSERT_LT(c, corrected.size()) << key;
      const unsigned int back = kc.GetOriginalPosition(c);
      // Fatal, because back is used as an index right below; an invalid position fails here too.
      ASSERT_LE(back, p) << key << " byte " << p;
      // Together with the check above, this says that p lies inside the character starting at
      // back. Entries name character starts, so back equals p only on a first byte.
      EXPECT_GT(back + CodeConverter::GetUTF8CharLength(&typed[back]), p) << key << " byte " << p;
    }
    for (unsigned int q = 0; q < corrected.size(); ++q) {
      const unsigned int o = kc.GetOriginalPosition(q);
      if (o == kInv) continue;
      ASSERT_LT(o, typed.size()) << key;
      // The same round trip from the corrected side, with inserted characters skipped.
      const unsigned int fwd = kc.GetCorrectedPosition(o);
      ASSERT_LE(fwd, q) << key << " byte " << q;
      EXPECT_GT(fwd + CodeConverter::GetUTF8CharLength(&corrected[fwd]), q)
          << key << " byte " << q;
    }
    // The position just past the end is invalid too; it does not map to the other key's end.
    EXPECT_EQ(kc.GetCorrectedPosition(static_cast<unsigned int>(typed.size())), kInv);
    EXPECT_EQ(kc.GetOriginalPosition(static_cast<unsigned int>(corrected.size())), kInv);
  }
}

TEST(KeyCorrectorTest, TruncatedCharacterAtTheEndIsCopied) {
  // Fifteen complete bytes are followed by the first two of a three-byte character. The corrector
  // cuts that character at the end of the key and copies both bytes as one unit, so 15 and 16 map
  // to 15.
  const std::string key = std::string("こんいちは") + "\xE3\x81";
  KeyCorrector kc(key, KeyCorrector::ROMAN);
  EXPECT_EQ(kc.corrected_key(), std::string("こんにちは") + "\xE3\x81");
  EXPECT_EQ(kc.GetCorrectedPosition(15), 15u);
  EXPECT_EQ(kc.GetCorrectedPosition(16), 15u);
  EXPECT_EQ(kc.GetOriginalPosition(16), 15u);
}

TEST(KeyCorrectorTest, KanaInputAndEmptyKeyLeaveItUnavailable) {
  KeyCorrector kana("こんいちは", KeyCorrector::KANA);
  EXPECT_EQ(kana.mode(), KeyCorrector::KANA);
  EXPECT_FALSE(kana.IsAvailable());
  EXPECT_TRUE(kana.corrected_key().empty());
  // Kana input is refused before the key is stored, so even the original key stays empty.
  EXPECT_TRUE(kana.original_key().empty());
  for (unsigned int pos : {0u, 3u, 6u}) {
    EXPECT_EQ(kana.GetCorrectedPosition(pos), kInv);
    EXPECT_EQ(kana.GetOriginalPosition(pos), kInv);
    EXPECT_EQ(kana.GetOriginalOffset(pos, 3), kInv);
  }
  // A value other than 0 shows that the call really writes the length when it returns null.
  unsigned int length = 99;
  EXPECT_EQ(kana.GetCorrectedPrefix(0, &length), nullptr);
  EXPECT_EQ(length, 0u);

  KeyCorrector kc;
  EXPECT_EQ(kc.mode(), KeyCorrector::ROMAN);
  EXPECT_FALSE(kc.CorrectKey("", KeyCorrector::ROMAN));
  // The mode argument alone refuses this key, although the object itself is in ROMAN mode.
  EXPECT_FALSE(kc.CorrectKey("こんいちは", KeyCorrector::KANA));
  EXPECT_FALSE(kc.IsAvailable());
  EXPECT_EQ(kc.mode(), KeyCorrector::ROMAN);  // CorrectKey keeps the stored mode
}

TEST(KeyCorrectorTest, CorrectKeyStartsAfresh) {
  KeyCorrector kc("こんいちは", KeyCorrector::ROMAN);
  ASSERT_TRUE(kc.IsAvailable());
  EXPECT_TRUE(kc.CorrectKey("わたし", KeyCorrector::ROMAN));
  EXPECT_FALSE(kc.IsAvailable());
  EXPECT_EQ(kc.corrected_key(), "わたし");
  // Byte 12 exists in the first key but not in the 9 bytes of the second, so an entry left over
  // from the first would show here.
  EXPECT_EQ(kc.GetCorrectedPosition(12), kInv);
  kc.Clear();
  EXPECT_TRUE(kc.original_key().empty());
  EXPECT_EQ(kc.GetCorrectedPosition(0), kInv);
}

struct PrefixCase {
  const char* key;
  // Byte position in the typed key; it may fall inside a character.
  unsigned int pos;
  const char* prefix;  // null: none
};

class CorrectedPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(CorrectedPrefixTest, GivesTheCorrectedRestOnlyWhereItDiffers) {
  const PrefixCase& c = GetParam();
  KeyCorrector kc(c.key, KeyCorrector::ROMAN);
  unsigned int length = 99;
  const char* p = kc.GetCorrectedPrefix(c.pos, &length);
  if (c.prefix == nullptr) {
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(length, 0u);
  } else {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, length), c.prefix);
    // The prefix must run to the end of the corrected key and point into that string, not into a
    // copy.
    EXPECT_EQ(p + length, kc.corrected_key().c_str() + kc.corrected_key().size());
  }
}

// In aaかんんじ, position 1 maps to 1 and the rest differs, so the answer starts with the second a.
// Position 15 of こんいちは is its end, which has no alignment entry, so the result is null.
INSTANTIATE_TEST_SUITE_P(
    Positions, CorrectedPrefixTest,
    ::testing::Values(PrefixCase{"こんいちは", 0, "こんにちは"},
                      PrefixCase{"こんいちは", 6, "にちは"},
                      PrefixCase{"こんいちは", 7, "にちは"},  // inside い
                      PrefixCase{"こんいちは", 9, nullptr},  // the rest is unchanged
                      PrefixCase{"こんいちは", 15, nullptr},
                      PrefixCase{"かんんじ", 0, "かんじ"},
                      PrefixCase{"かんんじ", 6, nullptr},  // the dropped ん
                      PrefixCase{"かんんじ", 9, nullptr},
                      PrefixCase{"tった", 0, nullptr},  // the dropped letter
                      PrefixCase{"tった", 1, nullptr},  // った from here either way
                      PrefixCase{"aaかんんじ", 1, "aかんじ"},
                      PrefixCase{"わたし", 0, nullptr}));  // nothing corrected

TEST(KeyCorrectorTest, CorrectedPrefixToleratesANullLength) {
  KeyCorrector kc("こんいちは", KeyCorrector::ROMAN);
  // Comparing as a C string also shows that the text is null-terminated when no length is taken.
  EXPECT_STREQ(kc.GetCorrectedPrefix(0, nullptr), "こんにちは");
}

struct OffsetCase {
  const char* key;
  unsigned int pos;
  unsigned int offset;  // bytes of the corrected key
  unsigned int typed;   // bytes of the typed key, or kInv
};

class OriginalOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

// The expected value is a length counted from pos, not a position in the typed key.
TEST_P(OriginalOffsetTest, MapsCorrectedLengthsBack) {
  const OffsetCase& c = GetParam();
  KeyCorrector kc(c.key, KeyCorrector::ROMAN);
  EXPECT_EQ(kc.GetOriginalOffset(c.pos, c.offset), c.typed);
}

// For かんんじ with pos 3 and offset 3, the corrected stretch ends at byte 6, where じ comes from typed
// byte 9; 9 - 3 gives 6, so the dropped ん is included. For tった with pos 1 and offset 6, the
// stretch reaches the end, and the result is 7 - 1 = 6.
INSTANTIATE_TEST_SUITE_P(
    Stretches, OriginalOffsetTest,
    ::testing::Values(OffsetCase{"かんんじ", 0, 9, 12},  // to the end
                      OffsetCase{"かんんじ", 0, 6, 9},   // かん covers かんん
                      OffsetCase{"かんんじ", 0, 3, 3}, OffsetCase{"かんんじ", 3, 3, 6},
                      OffsetCase{"かんんじ", 3, 6, 9}, OffsetCase{"かんんじ", 6, 3, kInv},
                      OffsetCase{"かんんじ", 0, 10, kInv}, OffsetCase{"かんんじ", 0, 0xFFFFFFF0u, kInv},
                      OffsetCase{"きゅか", 0, 9, 6},     // きゅう covers きゅ
                      OffsetCase{"きゅか", 0, 12, 9},
                      OffsetCase{"きゅか", 0, 6, kInv},  // ends on the inserted う
                      OffsetCase{"tった", 0, 3, kInv}, OffsetCase{"tった", 1, 6, 6},
                      OffsetCase{"tった", 1, 3, 3},
                      OffsetCase{"わたし", 0, 3, kInv}));  // unavailable

struct PenaltyCase {
  const char* key;
  int penalty;
};

TEST(KeyCorrectorTest, CostPenaltyIsWaivedForDoubledN) {
  // The two ん must be adjacent: with a space between them the penalty stays.
  for (const PenaltyCase& c : {PenaltyCase{"こんんにちは", 0}, PenaltyCase{"んん", 0},
                               PenaltyCase{"こんにちは", 6000}, PenaltyCase{"", 6000},
                               PenaltyCase{"ん ん", 6000}}) {
    EXPECT_EQ(KeyCorrector::GetCorrectedCostPenalty(c.key), c.penalty) << c.key;
  }
}

TEST(KeyCorrectorTest, InvalidPositionHelpers) {
  EXPECT_EQ(KeyCorrector::InvalidPosition(), kInv);
  EXPECT_TRUE(KeyCorrector::IsInvalidPosition(kInv));
  EXPECT_FALSE(KeyCorrector::IsValidPosition(kInv));
  // Zero is an ordinary position, so it cannot serve as a sign for none.
  EXPECT_TRUE(KeyCorrector::IsValidPosition(0));
  EXPECT_FALSE(KeyCorrector::IsInvalidPosition(0));
}

// A rule leaves everything untouched when it does not apply.
TEST(KeyCorrectorTest, RuleThatDoesNotApplyWritesNothing) {
  using Rule = bool (*)(const std::string&, unsigned int&, std::string&,
                        std::vector<unsigned int>&, std::vector<unsigned int>&);
  // CorrectKey would never hand this key to a rule, because MayRewrite rejects each of its
  // positions; the rules are therefore called directly.
  const std::string key = "わたし";
  for (Rule rule : {RewriteDoubleNN, RewriteNN, RewriteYU, RewriteNI, RewriteSmallTSU, RewriteM}) {
    // Covers the start, the middle and the end of the key; at 9 there is no character left to
    // read.
    for (unsigned int start : {0u, 3u, 9u}) {
      unsigned int pos = start;
      // The outputs start with content, so a rule that cleared them would be noticed as well as
      // one that appended. CorrectKey passes the same outputs to the next rule after a refusal, so
      // a partial write would put the alignments out of step.
      std::string corrected = "x";
      std::vector<unsigned int> fwd{7}, bwd{7};
      EXPECT_FALSE(rule(key, pos, corrected, fwd, bwd));
      EXPECT_EQ(pos, start);
      EXPECT_EQ(corrected, "x");
      EXPECT_EQ(fwd.size(), 1u);
      EXPECT_EQ(bwd.size(), 1u);
    }
  }
}

}  // namespace

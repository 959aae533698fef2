/*
 * Runs one table of prefixes and expected kana both through the scheme and through
 * ConvRomajiPrefixToHiraganas, so the two must agree on values and order. The last test makes the
 * same call after a finalize and expects an empty result.
 */
#include "ime/base/romaji_predict_scheme.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ime/base/kana_assist.h"

namespace {

using Strings = std::vector<std::string>;

struct PredictCase {
  const char* prefix;
  Strings values;
};

const PredictCase kPredictCases[] = {
    {"k", {"か", "き", "く", "け", "こ"}},
    {"c", {"か", "ち", "き", "く", "け", "こ"}},
    {"n", {"な", "に", "ぬ", "ね", "の", "ん"}},
    {"w", {"わ", "う", "を"}},
    {"f", {"ふ"}},
    {"q", {"く"}},
    {"z", {"ざ", "じ", "ず", "ぜ", "ぞ"}},
    // Only exact keys answer.
    {"ky", {}},
    {"K", {}},
    {"a", {}},
    {"", {}},
    {"l", {}},
    {"v", {}},
    {"x", {}},
    {"kk", {}},
};

// Comparing vectors checks the order too; it relies on multimap keeping entries of equal keys in
// the order they were inserted.
TEST(RomajiPredictSchemeTest, MatchPredictKeepsTableOrder) {
  kanavoscheme::RomajiPredictScheme scheme;
  for (const PredictCase& c : kPredictCases) {
    kanavoscheme::RomajiPredictScheme::PredictMap::const_iterator begin, end;
    scheme.MatchPredict(c.prefix, begin, end);
    Strings got;
    for (; begin != end; ++begin) {
      EXPECT_EQ(c.prefix, begin->first);
      got.push_back(begin->second);
    }
    EXPECT_EQ(c.values, got) << "prefix '" << c.prefix << "'";
  }
}

TEST(RomajiPredictSchemeTest, ConvRomajiPrefixToHiraganas) {
  ASSERT_EQ(0, kanavoassist::KanavoAssistInitialize());
  for (const PredictCase& c : kPredictCases) {
    // The stale entry shows that the call replaces what out held, even for a prefix without
    // values.
    Strings out = {"stale"};
    EXPECT_EQ(0, kanavoassist::ConvRomajiPrefixToHiraganas(c.prefix, out));
    EXPECT_EQ(c.values, out) << "prefix '" << c.prefix << "'";
  }
  kanavoassist::KanavoAssistFinalize();
}

TEST(RomajiPredictSchemeTest, PrefixBeforeStartUpGivesNothing) {
  // Gives the test the same starting state whichever tests ran before it in this process.
  kanavoassist::KanavoAssistFinalize();
  Strings out = {"stale"};
  EXPECT_EQ(0, kanavoassist::ConvRomajiPrefixToHiraganas("k", out));
  EXPECT_TRUE(out.empty());
}

}  // namespace

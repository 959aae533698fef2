/*
 * Checks the property table field by field against plain numbers, and the shortened key against a
 * list of inputs and results. The table test relies on both arrays having the same order, which it
 * verifies through the writer names before it compares any field. The key test looks at the output
 * string only where a retry is expected.
 */
#include "ime/rewriter/rewriter_property.h"

#include <gtest/gtest.h>

#include <string>

#include "ime/base/candidate_params.h"

namespace {

// The fields of every property word in the table, as the documented
// category / source / further source / type columns.
TEST(RewriterPropertyTest, TableFieldsDecode) {
  // Values are unshifted field contents. For example, 0x4100001 has category 4, source 0, further
  // source 1 and type 1.
  struct Fields {
    const char* writer;
    unsigned category, source, subSource, type;
  } const expected[] = {
      {"KaomojiRewriter", 8, 7, 0, 1},
      {"InputedPredictionKaomojiRewriter", 8, 7, 0, 1},
      {"KigouRewriter", 9, 7, 0, 1},
      {"CommonKigouRewriter", 9, 7, 0, 1},
      {"LogWordRewriter", 5, 7, 0, 2},
      {"StationRewriter", 11, 7, 0, 2},
      {"NumberExtensionRewriter", 7, 7, 0, 2},
      {"StrategyDictInputedPredictionRewriter", 0, 7, 0, 1},
      {"KanaEngRewriter", 10, 7, 0, 1},
      {"EnglishRewriter", 6, 7, 0, 1},
      {"SuffixExtensionRewriter", 4, 0, 1, 1},
      {"SysDictRewriter", 0, 1, 1, 2},
      {"DictExactRewriter", 0, 1, 0, 1},
      {"DictExactRewriter (extended)", 0, 7, 0, 1},
      {"FullNameRewriter", 0, 7, 0, 2},
      {"TovariAlphabetRewriter", 0, 7, 0, 2},
      {"TovariNumberRewriter", 0, 7, 0, 2},
      {"SubDictRewriter", 0, 4, 1, 2},
      {"MirageRewriter", 0, 7, 0, 254},
      {"ManualRewriter", 0, 8, 0, 1},
      {"AbbreviationRewriter", 0, 0, 0, 4},
      {"MailAddressRewriter", 0, 0, 0, 2},
      {"EnglishModeRewriter", 0, 5, 0, 3},
  };
  // This must stop the test on a mismatch, because the loop indexes expected by the table's size.
  ASSERT_EQ(std::size(expected), rewriter_property::kTableSize);
  for (unsigned i = 0; i < rewriter_property::kTableSize; ++i) {
    const RewriterPropertyRow& row = rewriter_property::kTable[i];
    const Fields& f = expected[i];
    // Building a std::string makes this compare text instead of pointers, and a row out of order
    // ends the test before its fields are compared.
    ASSERT_EQ(std::string(f.writer), row.writer);
    const int p = static_cast<int>(row.property);
    EXPECT_EQ(f.type, static_cast<unsigned>(GetDetailProp(p, kDetailPropType))) << row.writer;
    // GetDetailProp leaves the field at its bit position, so the expected number is shifted up:
    // source 7 becomes 0x70000. The type starts at bit 0 and needs no shift.
    EXPECT_EQ(f.source << 16, static_cast<unsigned>(GetDetailProp(p, kDetailPropSource)))
        << row.writer;
    EXPECT_EQ(f.subSource << 20, static_cast<unsigned>(GetDetailProp(p, kDetailPropSubSource)))
        << row.writer;
    EXPECT_EQ(f.category, (row.property >> 24) & 0xf) << row.writer;
    // The mask covers bits 8-15, 22-23 and 28-31. Bit 22 is among them, so no row may contain
    // kKeyCorrected, which is added to a word later.
    EXPECT_EQ(0u, row.property & 0xf0c0ff00u) << row.writer;  // nothing outside the fields
  }
  // The mask spans source and further source together: 0x110002 loses its type and leaves
  // 0x110000.
  EXPECT_EQ(rewriter_property::kSysDictSource,
            rewriter_property::kSysDict & rewriter_property::kSourceMask);
}

TEST(ShortenedRetryKeyTest, RemovesLettersAfterTheFirstCharacter) {
  struct Case {
    const char* kana;
    bool retry;
    const char* shortened;
  } const cases[] = {
      {"かいs", true, "かい"},       // one trailing letter
      {"がっこうsh", true, "がっこう"},
      {"はしty", true, "はし"},
      {"あkいsたn", true, "あいた"},  // letters inside too
      {"kあいs", true, "kあい"},      // the first character is never removed
      {"かsht", true, "か"},           // three removed, one remains
      {"かshts", false, ""},           // four letters: no retry
      {"かい", false, ""},             // nothing to remove
      {"s", false, ""},                // only the first character
      {"sh", true, "s"},
      {"", false, ""},
      {"かＳい", true, "かい"},        // full-width letters are letters
  };
  for (const Case& c : cases) {
    // The old content makes a missing clear visible, since the result would then start with
    // "unchanged".
    std::string shortened = "unchanged";
    EXPECT_EQ(c.retry, ShortenedRetryKey(c.kana, &shortened)) << c.kana;
    if (c.retry) {
      EXPECT_EQ(c.shortened, shortened) << c.kana;
    }
  }
}

}  // namespace

/*
 * Checks which typed strings are offered as mail addresses and where they land in the list. Each
 * test runs the rewriter on a small list and compares words and order, since the return value is 0
 * in every case.
 */
#include "ime/rewriter/mail_address_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ime/kernel/candidate_test_engine.h"
#include "ime/rewriter/rewriter_property.h"

namespace {

using candidate_test::Cand;
using candidate_test::Words;

// A name followed by @ is enough, with or without the start of a domain. Text that begins with @
// or has none must leave the list unchanged.
TEST(MailAddressRewriterTest, OffersTheTypedAddressFirst) {
  struct Case {
    const char* romaji;
    bool offered;
  } const cases[] = {
      {"taro@", true},
      {"taro.yamada_1-x@ex", true},
      {"@taro", false},
      {"taro", false},
      {"", false},
  };
  for (const Case& c : cases) {
    InputParams input;
    input.romaji = c.romaji;
    CandidateParams params;
    params.mainList = {Cand("a"), Cand("b")};
    EXPECT_EQ(MailAddressRewriter::Rewriter(&input, &params), 0);
    if (c.offered) {
      ASSERT_EQ(params.mainList.size(), 3u) << c.romaji;
      const CandidateWord& top = params.mainList[0];
      EXPECT_EQ(top.word, c.romaji);
      EXPECT_EQ(top.reading, c.romaji);
      EXPECT_EQ(top.property, rewriter_property::kMailAddress);
      EXPECT_EQ(top.termProperty, 0u);
    } else {
      EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"a", "b"})) << c.romaji;
    }
  }
}

TEST(MailAddressRewriterTest, AListedAddressStaysWhereItIs) {
  InputParams input;
  input.romaji = "taro@";
  CandidateParams params;
  // The address is already second; it must be neither moved to the front nor added again.
  params.mainList = {Cand("a"), Cand("taro@", 0x70002)};
  MailAddressRewriter::Rewriter(&input, &params);
  EXPECT_EQ(Words(params.mainList), (std::vector<std::string>{"a", "taro@"}));
}

}  // namespace

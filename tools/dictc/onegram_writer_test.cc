/*
 * Checks the one-gram parser on string streams and the image builder on literal values, without
 * writing a file.
 */
#include "tools/dictc/onegram_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dictc {
namespace {

TEST(ParseOneGramTextTest, FillsGapsWithZeroInAnyOrder) {
  std::istringstream in("# id value\n3 4294967295\n\n0 12 # first\n");
  std::vector<uint32_t> values;
  std::string error;
  ASSERT_TRUE(ParseOneGramText(in, &values, &error)) << error;
  // Id 3 comes first and sizes the table; id 0 is filled in afterwards, and ids 1 and 2 stay 0.
  EXPECT_EQ(values, (std::vector<uint32_t>{12, 0, 0, 4294967295u}));
}

TEST(ParseOneGramTextTest, EmptySourceGivesAnEmptyTable) {
  std::istringstream in("# nothing\n");
  // The old element shows that a successful parse replaces the content instead of adding to it.
  std::vector<uint32_t> values{1};
  std::string error;
  ASSERT_TRUE(ParseOneGramText(in, &values, &error)) << error;
  EXPECT_TRUE(values.empty());
}

TEST(ParseOneGramTextTest, RefusesBadRecords) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"1\n", "line 1: expected 'ID VALUE'"},
      {"1 2 3\n", "line 1: expected 'ID VALUE'"},
      {"65536 1\n", "line 1: id '65536'"},
      {"a 1\n", "line 1: id 'a'"},
      {"0 4294967296\n", "line 1: value '4294967296'"},
      {"0 -1\n", "line 1: value '-1'"},
      {"2 1\n\n2 5\n", "line 3: id 2 is given twice"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    std::vector<uint32_t> values;
    std::string error;
    EXPECT_FALSE(ParseOneGramText(in, &values, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(BuildOneGramImageTest, WritesLittleEndianValues) {
  // The explicit length is needed because the expected bytes contain NULs, where a plain C string
  // would end.
  EXPECT_EQ(BuildOneGramImage({0x01020304u, 5}), std::string("\x04\x03\x02\x01\x05\0\0\0", 8));
  EXPECT_EQ(BuildOneGramImage({}), "");
}

}  // namespace
}  // namespace dictc

/*
 * Checks the matrix parser and the image builder separately, without writing a file. The parser
 * tests feed string streams and look at the resulting MatrixSource or at a fragment of the error.
 * The builder tests start from Source() and read the image back with ReadU32 at offsets worked out
 * from the counts, so a change to the order or width of a section must be followed here.
 */
#include "tools/dictc/matrix_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace dictc {
namespace {

// Takes the bytes from the high end down, as the image is little-endian. Without the unsigned cast
// a char of 0x80 or more could be negative and set the upper bits.
uint32_t ReadU32(const std::string& image, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(image[offset + i]);
  return v;
}

TEST(ParseMatrixTextTest, ReadsIdsDefaultsAndPairs) {
  std::istringstream in(
      "# comment\n"
      "\n"
      "ids 4\n"
      "default 1 30   # own default\n"
      "default * 7\n"
      "0 3 100\n"
      "  3 0 65535\n");
  MatrixSource s;
  std::string error;
  ASSERT_TRUE(ParseMatrixText(in, &s, &error)) << error;
  EXPECT_EQ(s.num_ids, 4u);
  // Left id 1 keeps its 30 although the wildcard line comes later; ids 0, 2 and 3 take the 7.
  EXPECT_EQ(s.default_costs, (std::vector<uint16_t>{7, 30, 7, 7}));
  ASSERT_EQ(s.costs.size(), 2u);
  EXPECT_EQ(s.costs[0].left, 0);
  EXPECT_EQ(s.costs[0].right, 3);
  EXPECT_EQ(s.costs[0].cost, 100);
  EXPECT_EQ(s.costs[1].left, 3);
  EXPECT_EQ(s.costs[1].cost, 65535);
}

TEST(ParseMatrixTextTest, DefaultsWithoutWildcardAreZero) {
  std::istringstream in("ids 2\ndefault 1 9\n");
  MatrixSource s;
  std::string error;
  ASSERT_TRUE(ParseMatrixText(in, &s, &error)) << error;
  // Left id 0 has neither a line of its own nor a wildcard, so it stays 0.
  EXPECT_EQ(s.default_costs, (std::vector<uint16_t>{0, 9}));
  EXPECT_TRUE(s.costs.empty());
}

TEST(ParseMatrixTextTest, RefusesBadRecords) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no 'ids N'"},
      {"# only a comment\n", "no 'ids N'"},
      {"0 0 1\n", "line 1: expected 'ids N'"},
      {"ids 0\n", "line 1: expected 'ids N'"},
      {"ids 65537\n", "line 1: expected 'ids N'"},
      {"ids -3\n", "line 1: expected 'ids N'"},
      {"ids 3 4\n", "line 1: expected 'ids N'"},
      {"ids 3\n0 3 1\n", "line 2: ids must be below 3"},
      {"ids 3\n3 0 1\n", "line 2: ids must be below 3"},
      {"ids 3\n0 1 65536\n", "line 2: cost '65536'"},
      {"ids 3\n0 1 x\n", "line 2: cost 'x'"},
      {"ids 3\n0 1\n", "line 2: expected 'L R COST'"},
      {"ids 3\n0 1 2 3\n", "line 2: expected 'L R COST'"},
      {"ids 3\n\ndefault 3 1\n", "line 3: left id '3'"},
      {"ids 3\ndefault 1\n", "line 2: expected 'default L COST'"},
      {"ids 3\ndefault 1 70000\n", "line 2: expected 'default L COST'"},
      {"ids 3\ndefault 1 1\ndefault 1 2\n", "line 3: second default for left id 1"},
      {"ids 3\ndefault * 1\ndefault * 2\n", "line 3: second 'default *'"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    MatrixSource s;
    std::string error;
    EXPECT_FALSE(ParseMatrixText(in, &s, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

// Fills in one default of 1 per left id, so a test that needs a bad default table must alter the
// result itself.
MatrixSource Source(uint32_t n, std::vector<MatrixCost> costs) {
  MatrixSource s;
  s.num_ids = n;
  s.default_costs.assign(n, 1);
  s.costs = std::move(costs);
  return s;
}

// The repeated pair has another pair between its two entries and two different costs, so neither
// distance nor cost may hide it. An id equal to the count is the first one out of range.
TEST(BuildMatrixImageTest, RefusesInconsistentSources) {
  struct Case {
    const char* name;
    MatrixSource source;
    const char* error;
  } cases[] = {
      {"no ids", Source(0, {}), "1-65536"},
      {"too many ids", Source(65537, {}), "1-65536"},
      {"repeated pair", Source(3, {{1, 2, 5}, {0, 0, 1}, {1, 2, 6}}), "(1, 2) is given twice"},
      {"left id past the table", Source(3, {{3, 0, 5}}), "(3, 0) has an id not below 3"},
      {"right id past the table", Source(3, {{0, 3, 5}}), "(0, 3) has an id not below 3"},
  };
  for (const Case& c : cases) {
    std::string image, error;
    EXPECT_FALSE(BuildMatrixImage(c.source, MatrixOptions(), &image, &error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << " gave: " << error;
  }

  // Two defaults for three ids get past the id count check and reach the one on the table's size.
  MatrixSource short_defaults = Source(3, {});
  short_defaults.default_costs.pop_back();
  std::string image, error;
  EXPECT_FALSE(BuildMatrixImage(short_defaults, MatrixOptions(), &image, &error));
  EXPECT_NE(error.find("one default cost per left id"), std::string::npos) << error;
}

// The counts the reader relies on: N after the header, B covering N x N
// bits, M the packed hash, U one cost per explicit pair, nothing after.
TEST(BuildMatrixImageTest, CountsMatchTheSections) {
  // The sizes give bitmaps of 1, 25 and 1089 bits, which need 1, 1 and 35 words.
  for (uint32_t n : {1u, 5u, 33u}) {
    std::vector<MatrixCost> costs;
    // Each left id is used once, so no pair repeats; n = 5 gives (0, 4), (2, 2) and (4, 0).
    for (uint32_t l = 0; l < n; l += 2) costs.push_back({uint16_t(l), uint16_t(n - 1 - l), 9});
    MatrixOptions options;
    options.magic = 0x01020304;
    options.build_time = 0x1122334455667788ull;
    std::string image, error;
    ASSERT_TRUE(BuildMatrixImage(Source(n, costs), options, &image, &error)) << error;
    EXPECT_EQ(ReadU32(image, 0), 0x01020304u);
    // The 64-bit time is stored low half first.
    EXPECT_EQ(ReadU32(image, 4), 0x55667788u);
    EXPECT_EQ(ReadU32(image, 8), 0x11223344u);
    EXPECT_EQ(ReadU32(image, 12), n);
    // Magic, time and N take 16 bytes, then come 2 bytes per default. From here on, at moves from
    // one section's count to the next.
    size_t at = 16 + 2 * n;
    uint32_t b = ReadU32(image, at);
    EXPECT_EQ(b, (n * n + 31) / 32) << n;
    at += 4 + 4 * b;
    uint32_t m = ReadU32(image, at);
    // The size of the hash is not predictable here, so it only has to be above 0 and then leads to
    // the next count.
    EXPECT_GT(m, 0u);
    at += 4 + m;
    EXPECT_EQ(ReadU32(image, at), costs.size());
    EXPECT_EQ(image.size(), at + 4 + 2 * costs.size()) << n;
  }
}

TEST(BuildMatrixImageTest, NoExplicitPairsGiveAnEmptyHash) {
  std::string image, error;
  ASSERT_TRUE(BuildMatrixImage(Source(2, {}), MatrixOptions(), &image, &error)) << error;
  // Header, N, two defaults, B = 1, one bitmap word, M = 0, U = 0.
  ASSERT_EQ(image.size(), 12u + 4 + 4 + 4 + 4 + 4 + 4);
  // The bitmap count follows 16 fixed bytes and two 2-byte defaults. Four cells still take a whole
  // word, with no bit set.
  EXPECT_EQ(ReadU32(image, 20), 1u);
  EXPECT_EQ(ReadU32(image, 24), 0u);
  EXPECT_EQ(ReadU32(image, 28), 0u);
  EXPECT_EQ(ReadU32(image, 32), 0u);
}

}  // namespace
}  // namespace dictc

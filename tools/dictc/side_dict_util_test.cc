/*
 * Checks the block index by its exact bytes and by the block size it picks, then the splitting and
 * integer helpers on short literals.
 */
#include "tools/dictc/side_dict_util.h"

#include <gtest/gtest.h>

namespace dictc {
namespace {

uint32_t U32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(BlockIndexWriterTest, WritesBlockStartsAndDeltas) {
  ByteWriter w;
  uint32_t chosen = 0;
  std::string error;
  // Blocks of 2 start at records 0, 2 and 4, so the full offsets are 0, 30 and 60 and the deltas
  // are 0, 10, 0, 5, 0.
  ASSERT_TRUE(WriteBlockIndex({0, 10, 30, 35, 60}, 2, 2, &w, &chosen, &error)) << error;
  EXPECT_EQ(chosen, 2u);
  const std::string& s = w.data();
  ASSERT_EQ(s.size(), 4 + 4 + 3 * 4 + 4 + 5 * 2u);
  EXPECT_EQ(U32At(s, 0), 2u);   // A
  EXPECT_EQ(U32At(s, 4), 3u);   // B
  EXPECT_EQ(U32At(s, 8), 0u);
  EXPECT_EQ(U32At(s, 12), 30u);
  EXPECT_EQ(U32At(s, 16), 60u);
  EXPECT_EQ(U32At(s, 20), 5u);  // C
  // The three block offsets put C at 20, and the two-byte deltas follow it.
  const std::string deltas = s.substr(24);
  EXPECT_EQ(deltas, std::string("\0\0\x0a\0\0\0\x05\0\0\0", 10));
}

TEST(BlockIndexWriterTest, PicksTheLargestBlockWhoseDeltasFit) {
  // With one-byte deltas, 0, 100, 200, 300, 400 fails at 4 because 300 is above 255, and fits at
  // 2; with two bytes even 400 fits in a block of 64. An empty list keeps 64, as no delta can
  // fail.
  const struct {
    std::vector<uint64_t> offsets;
    unsigned width;
    uint32_t block;
  } cases[] = {
      {{}, 1, 64},
      {{0, 1, 2, 3}, 1, 64},
      {{0, 200, 400, 600}, 1, 2},
      {{0, 256, 300}, 1, 1},
      {{0, 100, 200, 300, 400}, 1, 2},
      {{0, 100, 200, 300, 400}, 2, 64},
      {{0, 40000, 80000}, 2, 2},
      {{0, 70000}, 2, 1},
  };
  for (const auto& c : cases) {
    ByteWriter w;
    uint32_t chosen = 0;
    std::string error;
    ASSERT_TRUE(WriteBlockIndex(c.offsets, c.width, 0, &w, &chosen, &error)) << error;
    EXPECT_EQ(chosen, c.block) << c.offsets.size();
  }
}

TEST(BlockIndexWriterTest, RefusesDeltasOrOffsetsThatDoNotFit) {
  ByteWriter w;
  uint32_t chosen = 0;
  std::string error;
  // 256 is one more than a byte holds, and a block size given by the caller is not reduced to make
  // it fit.
  EXPECT_FALSE(WriteBlockIndex({0, 256}, 1, 2, &w, &chosen, &error));
  // In blocks of 1 each delta is 0, so here it is the offset itself that needs more than 32 bits.
  EXPECT_FALSE(WriteBlockIndex({0, 0x100000000ull}, 2, 1, &w, &chosen, &error));
}

TEST(SourceTextTest, SplitsAndParses) {
  EXPECT_EQ(SplitTabs("a\t\tb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitTabs(""), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitBlanks("  a \t b  "), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SplitBlanks(" \t ").empty());
  // The range is -10 to 10, so 11 and -11 are well-formed but refused. The other failures are of
  // form: no digits, a trailing letter, a plus sign or a leading blank.
  const struct {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {{"0", true, 0}, {"-5", true, -5}, {"10", true, 10}, {"11", false, 0},
               {"-11", false, 0}, {"", false, 0}, {"-", false, 0}, {"1x", false, 0},
               {"+1", false, 0}, {" 1", false, 0}};
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(ParseInteger(c.text, -10, 10, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace dictc

/*
 * Checks the run-length codec on small hand-made data, then decodes the built-in font with it to
 * check the glyph band's size and which cells hold a picture.
 */
#include "provisioning/lokus/font_runs.h"

#include <gtest/gtest.h>

#include "provisioning/lokus/bitmap_font.h"
#include "provisioning/lokus/test_screen.h"

namespace lokus {
namespace {

TEST(FontRuns, RunBytesFollowTheFormat) {
  // 5 on, 130 off (split at 127), 1 on.
  std::vector<uint8_t> px(5, 255);
  px.resize(135, 0);
  px.push_back(7);  // any non-zero value is on
  std::vector<uint8_t> runs = font_runs_encode(px.data(), px.size());
  // 0x85 is 5 on; 0x7F and 0x03 are 127 + 3 = 130 off; 0x81 is 1 on; 0x00 ends the data.
  std::vector<uint8_t> expect = {0x85, 0x7F, 0x03, 0x81, 0x00};
  EXPECT_EQ(runs, expect);

  // The filler 9 is neither 0 nor 255, so a pixel that the decoder misses shows up.
  std::vector<uint8_t> out(px.size(), 9);
  EXPECT_EQ(font_runs_decode(runs.data(), runs.size(), out.data(), out.size()), px.size());
  for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(out[i], px[i] ? 255 : 0) << i;
}

TEST(FontRuns, DecodingStopsAtTheEndMarkerAndNeverOverruns) {
  struct Case {
    const char* name;
    std::vector<uint8_t> runs;
    size_t count;
    size_t covered;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"end marker before the image is full", {0x82, 0x00, 0x85}, 5, 2, {255, 255, 0, 0, 0}},
      {"run cut at the end of the image", {0x01, 0x8A}, 4, 4, {0, 255, 255, 255}},
      {"data ends without a marker", {0x81}, 3, 1, {255, 0, 0}},
      {"empty run bytes are skipped", {0x80, 0x81, 0x00}, 2, 1, {255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(c.count, 9);
    // The return value counts run pixels only: in the first case 2 are covered, though all 5 are
    // written.
    EXPECT_EQ(font_runs_decode(c.runs.data(), c.runs.size(), out.data(), out.size()), c.covered);
    EXPECT_EQ(out, c.pixels);
  }
}

TEST(BuiltinFont, CoversExactlyTheWholeGlyphBand) {
  const BitmapFont& f = builtin_font();
  // 92544 / 24 gives 3856 cells in one row: 96 for ASCII and 40 rows of 94.
  EXPECT_EQ(f.width, 92544u);
  EXPECT_EQ(f.height, 24u);
  EXPECT_EQ(f.cell_width, 24u);
  EXPECT_EQ(f.cell_height, 24u);
  ASSERT_GT(f.rundata_size, 1u);
  EXPECT_EQ(f.rundata[f.rundata_size - 1], 0);
  std::vector<uint8_t> img(static_cast<size_t>(f.width) * f.height);
  EXPECT_EQ(font_runs_decode(f.rundata, f.rundata_size, img.data(), img.size()), img.size());
}

TEST(BuiltinFont, HasEveryAsciiAndLevelOneGlyph) {
  using lokus_test::GlyphPixelCount;
  EXPECT_EQ(GlyphPixelCount(0), 0);    // space
  EXPECT_EQ(GlyphPixelCount(95), 0);   // code 127
  for (int c = 33; c < 127; ++c) EXPECT_GT(GlyphPixelCount(c - 32), 0) << "ASCII " << c;
  // Lead bytes 0xB0-0xD6 are full rows of 94; 0xD7 has 89 characters.
  for (int g = 96; g < 96 + 39 * 94 + 89; ++g) ASSERT_GT(GlyphPixelCount(g), 0) << "glyph " << g;
  // The filled cells end at 96 + 39 * 94 + 89 = 3851, so the last row's 5 remaining cells must be
  // blank.
  for (int g = 96 + 39 * 94 + 89; g < kFontGlyphCount; ++g) EXPECT_EQ(GlyphPixelCount(g), 0) << "glyph " << g;
}

}  // namespace
}  // namespace lokus

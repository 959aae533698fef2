/*
 * Draws with RasterContext into a tiny RGB 5-6-5 surface and compares the pixels left in memory
 * with pictures worked out by hand. The fixture owns the pixel block, describes it in a
 * RasterSurface and hands that to the context, with blending on and opaque red as the colour.
 * Tests then change state, draw, and read back through At or Picture; those that need a blank
 * surface halfway call SetUp again. The last test needs no surface and checks the colour
 * conversions alone.
 */
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kRed = 0xF800;

// A small 16-bit target with a row stride wider than the picture, so that
// writes into the padding show up.
class RasterTarget : public ::testing::Test {
 protected:
  // Two spare pixels end each row: indexes 10 and 11 are padding and 12 starts row 1, so a fill
  // running just past column 9 lands where PaddingUntouched looks.
  static constexpr uint32_t kW = 10, kH = 8, kStride = 12;

  // Resets pixels, target, blending and colour but leaves texture state as it is, so a test that
  // turned texturing on must turn it off itself.
  void SetUp() override {
    pixels_.assign(kStride * kH, 0);
    // data() is taken after assign, which may move the block.
    surface_ = {sizeof(RasterSurface), kW, kH, kStride, pixels_.data(), kRasterFormatRgb565};
    gl_.SetColorBuffer(&surface_);
    gl_.Enable(kRasterBlend);
    gl_.BlendFunc(kRasterSrcAlpha, kRasterOneMinusSrcAlpha);
    Color(255, 0, 0, 255);
  }

  void Color(int r, int g, int b, int a) {
    // Spreads a byte over 16.16: 255 gives 0xFFFF + 1 = 0x10000, exactly 1.0, while 128 gives
    // 0x8081 and 0 gives 1.
    auto c = [](int v) { return (v | v << 8) + 1; };
    gl_.Color4x(c(r), c(g), c(b), c(a));
  }

  uint16_t At(int x, int y) const { return pixels_[y * kStride + x]; }

  // Pixels (inside the picture) that are not zero, as a set of rows.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < kH; ++y) {
      std::string row;
      // A pixel drawn in black looks untouched here, and colours need At.
      for (uint32_t x = 0; x < kW; ++x) row += At(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  bool PaddingUntouched() const {
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = kW; x < kStride; ++x) {
        if (At(x, y) != 0) return false;
      }
    }
    return true;
  }

  std::vector<uint16_t> pixels_;
  RasterSurface surface_{};
  RasterContext gl_;
};

struct RectCase {
  const char* name;
  int x1, y1, x2, y2;
  int expect_l, expect_t, expect_r, expect_b;  // drawn box; r <= l means none
};

TEST_F(RasterTarget, FillsAreClippedToTheSurface) {
  const RectCase cases[] = {
      {"inside", 2, 1, 5, 3, 2, 1, 5, 3},
      {"off the left and top", -4, -3, 2, 2, 0, 0, 2, 2},
      {"off the right and bottom", 8, 6, 30, 40, 8, 6, 10, 8},
      {"covering everything", -100, -100, 100, 100, 0, 0, 10, 8},
      {"wholly outside", 11, 0, 20, 5, 0, 0, 0, 0},
      {"wholly above", 0, -10, 5, -1, 0, 0, 0, 0},
      {"empty", 3, 3, 3, 6, 0, 0, 0, 0},
      {"inverted", 6, 6, 2, 2, 0, 0, 0, 0},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, red from earlier cases would remain and fail the cases that expect nothing.
    SetUp();
    gl_.Recti(c.x1, c.y1, c.x2, c.y2);
    for (int y = 0; y < static_cast<int>(kH); ++y) {
      for (int x = 0; x < static_cast<int>(kW); ++x) {
        bool in = x >= c.expect_l && x < c.expect_r && y >= c.expect_t && y < c.expect_b;
        ASSERT_EQ(At(x, y), in ? kRed : 0) << "pixel " << x << "," << y;
      }
    }
    EXPECT_TRUE(PaddingUntouched());
  }
}

TEST_F(RasterTarget, WideLinesCoverTheirBandWithSquareEnds) {
  // Half the width, 1 pixel, is added on both sides and at both ends: x runs from 1 to 7 and y
  // from 2 to 4, so the centres inside are those of columns 1-6 in rows 2-3.
  int32_t a[2] = {2 * 16, 3 * 16}, b[2] = {6 * 16, 3 * 16};
  gl_.Linex(a, b, 2 * 16);
  std::vector<std::string> expect = {
      "..........", "..........", ".######...", ".######...",
      "..........", "..........", "..........", "..........",
  };
  EXPECT_EQ(Picture(), expect);

  SetUp();
  int32_t c[2] = {4 * 16, 1 * 16}, d[2] = {4 * 16, 5 * 16};
  gl_.Linex(c, d, 4 * 16);
  // Width 4 around x = 4: columns 2-5; square ends: rows -1..6 clipped to 0..6.
  expect.clear();
  for (int y = 0; y < 8; ++y) expect.push_back(y <= 6 ? "..####...." : "..........");
  EXPECT_EQ(Picture(), expect);
}

TEST_F(RasterTarget, LinesLeavingTheSurfaceAreClipped) {
  int32_t a[2] = {-50 * 16, 7 * 16}, b[2] = {50 * 16, 7 * 16};
  gl_.Linex(a, b, 2 * 16);
  for (uint32_t x = 0; x < kW; ++x) {
    EXPECT_EQ(At(x, 6), kRed);
    EXPECT_EQ(At(x, 7), kRed);
  }
  EXPECT_TRUE(PaddingUntouched());

  SetUp();
  // Both ends lie above the surface, the nearer at y = -5, so a half width of 1 cannot bring the
  // band into view.
  int32_t c[2] = {-5 * 16, -5 * 16}, d[2] = {-1 * 16, -30 * 16};
  gl_.Linex(c, d, 2 * 16);
  for (const std::string& row : Picture()) EXPECT_EQ(row, "..........");
}

TEST_F(RasterTarget, SourceAlphaBlendsOverTheTarget) {
  for (auto& p : pixels_) p = kWhite;
  Color(0, 0, 0, 160);
  gl_.Recti(0, 0, 1, 1);
  uint8_t r, g, b;
  RasterUnpack565(At(0, 0), &r, &g, &b);
  // 255 * (1 - 160/255) = 95, within the 5-6-5 steps.
  EXPECT_NEAR(r, 95, 8);
  // Green has six bits, so its steps are about 4, against about 8 for five-bit red and blue.
  EXPECT_NEAR(g, 95, 4);
  EXPECT_NEAR(b, 95, 8);

  // Green keeps its top six bits: 128 >> 2 = 32, and 32 << 5 = 0x0400.
  Color(0, 128, 0, 255);
  gl_.Recti(1, 0, 2, 1);
  EXPECT_EQ(At(1, 0), 0x0400);  // opaque colour replaces: dark green

  gl_.Disable(kRasterBlend);
  Color(0, 0, 255, 0);
  gl_.Recti(2, 0, 3, 1);
  EXPECT_EQ(At(2, 0), 0x001F);  // without blending alpha is ignored
}

TEST_F(RasterTarget, AlphaTexturesFollowThePixelsOneToOne) {
  // A 3 x 2 alpha texture: its texels are drawn where the rectangle lies,
  // and the rest of the rectangle (outside the texture) stays untouched.
  std::vector<uint8_t> texels = {255, 0, 255, 0, 255, 0};
  RasterSurface tex = {sizeof(RasterSurface), 3, 2, 3, texels.data(), kRasterFormatA8};
  gl_.BindTexture(&tex);
  gl_.TexEnv(kRasterTextureEnv, kRasterTextureEnvMode, kRasterReplace);
  gl_.TexGen(kRasterS, kRasterTextureGenMode, kRasterOneToOne);
  gl_.TexGen(kRasterT, kRasterTextureGenMode, kRasterOneToOne);
  gl_.Enable(kRasterTexture2D);
  // The coordinate is added to the pixel position, so pixels 4-6 in rows 2-3 meet the texture,
  // while the rectangle's corner (3, 1) asks for texel (-1, -1).
  gl_.TexCoord2i(-4, -2);  // texel (0, 0) at pixel (4, 2)
  gl_.Recti(3, 1, 9, 5);
  std::vector<std::string> expect = {
      "..........", "..........", "....#.#...", ".....#....",
      "..........", "..........", "..........", "..........",
  };
  EXPECT_EQ(Picture(), expect);
  // The texture supplies only alpha; the red is still the current colour.
  EXPECT_EQ(At(4, 2), kRed);

  // Texturing off: the same rectangle is a plain fill.
  gl_.Disable(kRasterTexture2D);
  gl_.Recti(0, 7, 2, 8);
  EXPECT_EQ(At(0, 7), kRed);
  EXPECT_EQ(At(1, 7), kRed);
}

TEST_F(RasterTarget, NoColourBufferDrawsNothing) {
  RasterContext gl;
  gl.Recti(0, 0, 10, 10);  // must not crash
  RasterSurface bad = surface_;
  bad.data = nullptr;
  gl.SetColorBuffer(&bad);
  int32_t a[2] = {0, 0}, b[2] = {160, 160};
  gl.Linex(a, b, 32);
  for (uint16_t p : pixels_) EXPECT_EQ(p, 0);
}

TEST(RasterColour, FixedPointComponentsMapToBytes) {
  RasterContext gl;
  struct {
    int in;
    uint8_t out;
  } cases[] = {{0, 0}, {128, 128}, {255, 255}, {51, 51}, {160, 160}};
  for (const auto& c : cases) {
    // 255 becomes 0x10000, which a plain shift by 8 would turn into 256, so the conversion has to
    // stop at 255; 0 becomes 1 and must still read back as 0.
    int fixed = (c.in | c.in << 8) + 1;
    gl.Color4x(fixed, fixed, fixed, fixed);
    uint8_t rgba[4];
    gl.CurrentColor(rgba);
    EXPECT_EQ(rgba[0], c.out) << c.in;
    EXPECT_EQ(rgba[3], c.out) << c.in;
  }
  EXPECT_EQ(RasterPack565(255, 0, 0), 0xF800);
  EXPECT_EQ(RasterPack565(0, 255, 0), 0x07E0);
  EXPECT_EQ(RasterPack565(255, 255, 0), 0xFFE0);
  uint8_t r, g, b;
  // Full-scale fields, 31 and 63, must widen to 255, not to the 248 and 252 that plain shifts
  // give.
  RasterUnpack565(0xFFFF, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 255);
}

}  // namespace
}  // namespace platform

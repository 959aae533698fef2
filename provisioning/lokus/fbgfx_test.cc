/*
 * Checks the glyph mapping on its own, then runs the graphics code in a host device tree where the
 * console and the framebuffer are files. A drawing test makes a screen, calls fbgfx_init, draws,
 * flips, and reads back the recorded pans and the frame contents. Start-up itself pans to page 0,
 * so the pan list has one entry before the first flip.
 */
#include "provisioning/lokus/fbgfx.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "provisioning/lokus/lokus_sandbox.h"
#include "provisioning/lokus/test_screen.h"

namespace lokus {
namespace {

using lokus_test::kGreen;
using lokus_test::kRed;
using lokus_test::Picture;

TEST(GlyphIndex, MapsAsciiAndGb2312ToTheGlyphOrder) {
  struct Case {
    const char* text;
    int glyph;
    int consumed;
  } cases[] = {
      {"A", 33, 1},
      {" ", 0, 1},
      {"~", 94, 1},
      {"\x7F", 95, 1},
      {"\x1F", 0, 1},           // control byte: blank
      {"\xB0\xA1", 96, 2},      // first GB2312 character
      {"\xB0\xFE", 96 + 93, 2},
      {"\xB1\xA1", 96 + 94, 2},
      {"\xD7\xFE", 3855, 2},    // last glyph
      {"\xD8\xA1", 0, 2},       // lead byte past the font: blank, both bytes
      {"\xAF\xA1", 0, 2},
      {"\xB0\xA0", 0, 2},       // trail byte out of range
      {"\xB0\x41", 0, 2},
      {"\xB0", 0, 1},           // lead byte at the end: the terminator stays
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the function sets the count itself, for blanks too.
    int used = -1;
    EXPECT_EQ(fbgfx_glyph_index(reinterpret_cast<const unsigned char*>(c.text), &used), c.glyph) << c.text;
    EXPECT_EQ(used, c.consumed) << c.text;
  }
}

class Graphics : public lokus_test::InDeviceTree {
 protected:
  // The graphics state is global, so it is released after every test, before the base fixture is
  // torn down.
  void TearDown() override {
    fbgfx_exit();
    InDeviceTree::TearDown();
  }
};

TEST_F(Graphics, FontIsCutIntoTwelveTextures) {
  MakeScreen();
  ASSERT_EQ(fbgfx_init(), 0);
  for (int t = 0; t < 11; ++t) {
    ASSERT_NE(fbgfx_texture(t), nullptr);
    EXPECT_EQ(fbgfx_texture(t)->width, 8208u);
    EXPECT_EQ(fbgfx_texture(t)->height, 24u);
    EXPECT_EQ(fbgfx_texture(t)->format, platform::kRasterFormatA8);
  }
  ASSERT_NE(fbgfx_texture(11), nullptr);
  EXPECT_EQ(fbgfx_texture(11)->width, 2256u);  // 94 glyphs
  EXPECT_EQ(fbgfx_texture(12), nullptr);
  // Glyph 3855 is the last of texture 11.
  const platform::RasterSurface* t11 = fbgfx_texture(11);
  // Counts the lit pixels in the last 24 columns; a wrong cut between textures would put other
  // columns there.
  int lit = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 2256 - 24; x < 2256; ++x) {
      lit += static_cast<const uint8_t*>(t11->data)[y * t11->stride + x] != 0;
    }
  }
  EXPECT_EQ(lit, lokus_test::GlyphPixelCount(3855));
}

TEST_F(Graphics, StartsOnABlackPageZeroInGraphicsMode) {
  MakeScreen();
  ASSERT_EQ(fbgfx_init(), 0);
  EXPECT_TRUE(fbgfx_ready());
  EXPECT_EQ(fbgfx_width(), 600);
  EXPECT_EQ(fbgfx_height(), 800);
  EXPECT_EQ(box_.ReadFile("/dev/tty0"), "graphics\n");
  auto pans = Pans();
  // The single pan comes from fbgfx_init, which shows page 0 without a flip.
  ASSERT_EQ(pans.size(), 1u);
  EXPECT_EQ(pans[0].page, 0);
  Picture pic = Frame(pans[0]);
  for (uint16_t p : pic.pixels) ASSERT_EQ(p, 0);
}

TEST_F(Graphics, TextSitsOnItsBaselineAndClipsAtTheTop) {
  MakeScreen();
  ASSERT_EQ(fbgfx_init(), 0);
  fbgfx_color(0, 255, 0, 255);
  EXPECT_EQ(fbgfx_text(0, 20, "A"), 24);
  // Each character takes two bytes, so four bytes advance x by 2 * 24 = 48 pixels.
  EXPECT_EQ(fbgfx_text(100, 300, "\xC3\xC0\xB9\xFA"), 148);  // two characters
  fbgfx_flip();
  auto pans = Pans();
  ASSERT_EQ(pans.size(), 2u);
  EXPECT_EQ(pans[1].page, 1);
  Picture pic = Frame(pans[1]);
  // "A" at y = 20 covers rows -2..21: cell rows 2..23 appear at 0..21, the
  // rest of the screen around it stays black.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // Screen row 0 shows cell row 2 and row 21 shows cell row 23; from row 22 on the cell has
      // ended.
      int cy = y + 2;
      bool on = x < 24 && cy < 24 && lokus_test::GlyphPixel(33, x, cy);
      ASSERT_EQ(pic.At(x, y), on ? kGreen : 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(lokus_test::HasText(pic, 100, 300, "\xC3\xC0\xB9\xFA", kGreen));
  EXPECT_FALSE(lokus_test::HasText(pic, 100, 300, "\xC3\xC0\xB9\xFA", kRed));
}

TEST_F(Graphics, FlipAlternatesPagesAndKeepsTheStride) {
  MakeScreen(100, 40);  // xres_virtual 128
  ASSERT_EQ(fbgfx_init(), 0);
  fbgfx_color(255, 0, 0, 255);
  // The right and bottom edges are exclusive, so this covers one pixel and stays on the screen.
  fbgfx_fill(99, 39, 100, 40);  // the last pixel of the screen
  fbgfx_flip();
  EXPECT_EQ(fbgfx_active_page(), 1);
  // The second flip copies the same off-screen surface again, so page 0 turns red without new
  // drawing.
  fbgfx_flip();
  EXPECT_EQ(fbgfx_active_page(), 0);
  auto pans = Pans();
  ASSERT_EQ(pans.size(), 3u);
  EXPECT_EQ(pans[1].page, 1);
  EXPECT_EQ(pans[2].page, 0);
  EXPECT_EQ(Frame(pans[2]).At(99, 39), kRed);

  // In the frame memory, page 1 starts 128 * 40 pixels in and its rows are
  // 128 pixels apart.
  int fd = open(box_.Path("/dev/graphics/fb0").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (int page = 0; page < 2; ++page) {
    uint16_t px = 0;
    // Pixel (99, 39) as a byte offset: (39 * 128 + 99) * 2 = 10,182 on page 0, and 5,120 pixels
    // further, at 20,422, on page 1.
    off_t at = (static_cast<off_t>(page) * 128 * 40 + 39 * 128 + 99) * 2;
    ASSERT_EQ(pread(fd, &px, 2, at), 2);
    EXPECT_EQ(px, kRed) << "page " << page;
    // The next pixel is column 100, the first one past the visible width, which a flip must not
    // write.
    ASSERT_EQ(pread(fd, &px, 2, at + 2), 2);
    EXPECT_EQ(px, 0) << "padding of page " << page;
  }
  close(fd);
}

// Each case stops fbgfx_init at a different step: setting the console mode, opening the
// framebuffer, and the check of the memory size.
TEST_F(Graphics, StartUpFailuresLeaveNothingToDrawInto) {
  struct Case {
    const char* name;
    bool tty;
    bool fb;
    uint32_t pages;
  } cases[] = {
      {"no console", false, true, 2},
      {"no framebuffer", true, false, 2},
      {"memory for one page only", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nodes left from the previous case would let this one get past the step it should fail at.
    box_.Remove("/dev/tty0");
    box_.Remove("/dev/graphics/fb0");
    if (c.fb) {
      ASSERT_TRUE(platform::FbCreateHostDevice("/dev/graphics/fb0", 600, 800, c.pages));
    }
    if (c.tty) box_.WriteFile("/dev/tty0", "text\n");
    EXPECT_EQ(fbgfx_init(), -1);
    EXPECT_FALSE(fbgfx_ready());
    EXPECT_EQ(fbgfx_width(), 0);
    EXPECT_EQ(fbgfx_height(), 0);
    // Every drawing call is harmless.
    fbgfx_color(255, 255, 255, 255);
    fbgfx_fill(0, 0, 600, 800);
    fbgfx_line(0, 0, 100, 100, 3);
    // Text still advances by 2 * 24 = 48 pixels although nothing is drawn.
    EXPECT_EQ(fbgfx_text(0, 20, "AB"), 48);
    fb_draw_background(nullptr);
    fbgfx_flip();
    // No pan is recorded, because each failure comes before the first fbgfx_set_active_page.
    EXPECT_TRUE(Pans().empty());
    if (c.tty) {
      EXPECT_EQ(box_.ReadFile("/dev/tty0"), "text\n");  // back in text mode
    }
  }
}

}  // namespace
}  // namespace lokus

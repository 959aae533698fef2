// Test helpers: the decoded built-in font and checks of text on a screen
// picture (RGB 5-6-5 rows).
#ifndef PROVISIONING_LOKUS_TEST_SCREEN_H_
#define PROVISIONING_LOKUS_TEST_SCREEN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "provisioning/lokus/bitmap_font.h"
#include "provisioning/lokus/fbgfx.h"
#include "provisioning/lokus/font_runs.h"

namespace lokus_test {

inline constexpr uint16_t kBlack = 0x0000;
inline constexpr uint16_t kRed = 0xF800;
inline constexpr uint16_t kGreen = 0x07E0;
inline constexpr uint16_t kDarkGreen = 0x0400;
inline constexpr uint16_t kYellow = 0xFFE0;

inline const std::vector<uint8_t>& FontImage() {
  static const std::vector<uint8_t> image = [] {
    const lokus::BitmapFont& f = lokus::builtin_font();
    std::vector<uint8_t> img(static_cast<size_t>(f.width) * f.height);
    lokus::font_runs_decode(f.rundata, f.rundata_size, img.data(), img.size());
    return img;
  }();
  return image;
}

inline bool GlyphPixel(int glyph, int cx, int cy) {
  const lokus::BitmapFont& f = lokus::builtin_font();
  return FontImage()[static_cast<size_t>(cy) * f.width + glyph * lokus::kFontCell + cx] != 0;
}

inline int GlyphPixelCount(int glyph) {
  int n = 0;
  for (int y = 0; y < lokus::kFontCell; ++y) {
    for (int x = 0; x < lokus::kFontCell; ++x) n += GlyphPixel(glyph, x, y);
  }
  return n;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  uint16_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

// True when every glyph pixel of `text` drawn with its baseline at (x, y)
// has `color` in the picture (pixels off the picture are skipped) and at
// least one such pixel lies on it.
inline bool HasText(const Picture& pic, int x, int y, const std::string& text, uint16_t color) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
  int seen = 0;
  while (*p) {
    int used = 1;
    int glyph = lokus::fbgfx_glyph_index(p, &used);
    p += used;
    for (int cy = 0; cy < lokus::kFontCell; ++cy) {
      for (int cx = 0; cx < lokus::kFontCell; ++cx) {
        if (!GlyphPixel(glyph, cx, cy)) continue;
        int px = x + cx, py = y - lokus::kGlyphTop + cy;
        if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) continue;
        if (pic.At(px, py) != color) return false;
        ++seen;
      }
    }
    x += lokus::kFontCell;
  }
  return seen > 0;
}

}  // namespace lokus_test

#endif  // PROVISIONING_LOKUS_TEST_SCREEN_H_

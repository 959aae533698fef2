// The built-in 24 x 24 bitmap font: 96 ASCII glyphs (codes 32-127) and the
// 3,760 GB2312 characters of lead bytes 0xB0-0xD7, side by side in one
// image row band, stored as runs (see font_runs.h).
#ifndef PROVISIONING_LOKUS_BITMAP_FONT_H_
#define PROVISIONING_LOKUS_BITMAP_FONT_H_

#include <cstddef>
#include <cstdint>

namespace lokus {

struct BitmapFont {
  uint32_t width;        // 92,544: 3,856 glyphs of 24 pixels
  uint32_t height;       // 24
  uint32_t cell_width;   // 24
  uint32_t cell_height;  // 24
  const uint8_t* rundata;
  size_t rundata_size;   // bytes, the closing 0 included
};

inline constexpr int kFontCell = 24;
inline constexpr int kFontGlyphCount = 3856;
inline constexpr int kFontAsciiGlyphs = 96;

const BitmapFont& builtin_font();

}  // namespace lokus

#endif  // PROVISIONING_LOKUS_BITMAP_FONT_H_

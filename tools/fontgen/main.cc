// fontgen: renders the 24 x 24 bitmap font of Lokus from a TrueType/OpenType
// font and writes its run data (without the closing 0 byte, which the build
// adds).
//   fontgen FONT_FILE OUT_FILE [--size PIXELS] [--baseline ROW] [--face N]
// Glyph order: ASCII 32-127, then GB2312 lead bytes 0xB0-0xD7 with trail
// bytes 0xA1-0xFE. Code 127 and unassigned or missing characters stay blank.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "provisioning/lokus/bitmap_font.h"
#include "provisioning/lokus/font_runs.h"

namespace {

constexpr int kCell = lokus::kFontCell;
constexpr int kWidth = lokus::kFontGlyphCount * kCell;

// Unicode of a GB2312 pair, 0 when it has none.
uint32_t Gb2312ToUnicode(iconv_t cd, unsigned char lead, unsigned char trail) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  uint32_t out = 0;
  char* ip = in;
  char* op = reinterpret_cast<char*>(&out);
  size_t il = 2, ol = sizeof(out);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 0) return 0;
  return out;
}

// Draws one glyph into its cell: centred across, its baseline on `baseline`
// (moved up or down when it would leave the cell).
void RenderGlyph(FT_Face face, uint32_t ucs, int glyph, int baseline, std::vector<uint8_t>* image) {
  if (ucs == 0 || FT_Get_Char_Index(face, ucs) == 0) return;
  if (FT_Load_Char(face, ucs, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return;
  const FT_Bitmap& bm = face->glyph->bitmap;
  int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  if (w == 0 || h == 0) return;
  int left = (kCell - w) / 2;
  int top = baseline - face->glyph->bitmap_top;
  if (top + h > kCell) top = kCell - h;
  if (top < 0) top = 0;
  for (int r = 0; r < h && top + r < kCell; ++r) {
    const unsigned char* row = bm.buffer + r * bm.pitch;
    for (int c = 0; c < w; ++c) {
      int cx = left + c;
      if (cx < 0 || cx >= kCell) continue;
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c >> 3] & (0x80 >> (c & 7))) != 0
                                                    : row[c] >= 128;
      if (on) (*image)[static_cast<size_t>(top + r) * kWidth + glyph * kCell + cx] = 255;
    }
  }
}

int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: fontgen FONT_FILE OUT_FILE [--size PIXELS] [--baseline ROW] [--face N]\n");
  return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Usage(true);
  }
  if (argc < 3) return Usage();
  int size = 22, baseline = 20, face_index = 0;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) size = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--baseline") == 0) baseline = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--face") == 0) face_index = std::atoi(argv[i + 1]);
    else return Usage();
  }
  if (size < 8 || size > 32 || baseline < 1 || baseline > kCell) return Usage();

  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "fontgen: cannot start FreeType\n");
    return 1;
  }
  if (FT_New_Face(lib, argv[1], face_index, &face) != 0) {
    std::fprintf(stderr, "fontgen: cannot open font %s\n", argv[1]);
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "fontgen: no GB2312 conversion\n");
    return 1;
  }

  std::vector<uint8_t> image(static_cast<size_t>(kWidth) * kCell, 0);
  for (int c = 33; c < 127; ++c) RenderGlyph(face, static_cast<uint32_t>(c), c - 32, baseline, &image);
  int glyph = lokus::kFontAsciiGlyphs;
  for (int lead = 0xB0; lead <= 0xD7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail, ++glyph) {
      RenderGlyph(face, Gb2312ToUnicode(cd, static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)),
                  glyph, baseline, &image);
    }
  }
  iconv_close(cd);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  std::vector<uint8_t> runs = lokus::font_runs_encode(image.data(), image.size());
  runs.pop_back();  // the build adds the closing 0
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(runs.data(), 1, runs.size(), out) != runs.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("fontgen: %d glyphs, %zu bytes of runs\n", glyph, runs.size());
  return 0;
}

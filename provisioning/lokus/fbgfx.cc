/*
 * Draws the mini UI into an off-screen RGB565 surface, then shows it by copying it to the hidden
 * one of two framebuffer pages and panning there. fbgfx_init must succeed first: it decodes the
 * font, puts the console into graphics mode, maps the frame memory and points the rasterizer at
 * the off-screen surface. The fbgfx functions share one global state and take no lock; the fbui
 * wrappers hold the update mutex for the length of one call. Drawing becomes visible only at
 * fbgfx_flip.
 */
#include "provisioning/lokus/fbgfx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/tty.h"
#include "provisioning/lokus/bitmap_font.h"
#include "provisioning/lokus/font_runs.h"

namespace lokus {

namespace {

// surface.data points into pixels, so pixels must not be resized once the surface has been set.
struct Texture {
  platform::RasterSurface surface{};
  std::vector<uint8_t> pixels;
};

struct Graphics {
  bool ready = false;
  platform::RasterContext gl;
  std::vector<Texture> textures;
  int tty_fd = -1;
  int fb_fd = -1;
  void* fb_memory = nullptr;
  size_t fb_length = 0;
  platform::FbVarInfo var{};
  platform::RasterSurface pages[2]{};
  std::vector<uint16_t> memory_pixels;
  platform::RasterSurface memory{};
  int active_page = 0;
};

Graphics g;
std::mutex g_update_mutex;

uint32_t RoundUp32(uint32_t v) { return (v + 31) & ~31u; }

// Widens 8 bits to 16.16 fixed point by repeating the byte: 255 gives 0xFFFF + 1 = 0x10000,
// exactly one, and 0 gives 1. The mask drops higher bits, so 256 counts as 0.
int32_t ColorComponent(int c) {
  c &= 0xFF;
  return (c | c << 8) + 1;
}

// Decodes the built-in font and cuts it into alpha textures.
void LoadFont() {
  const BitmapFont& font = builtin_font();
  std::vector<uint8_t> image(static_cast<size_t>(font.width) * font.height);
  font_runs_decode(font.rundata, font.rundata_size, image.data(), image.size());
  // Whole glyphs per texture: (24 + 8191) / 24 = 342, which makes a texture 342 * 24 = 8,208
  // pixels wide. The result must equal kGlyphsPerTexture, by which fbgfx_text finds a glyph's
  // texture and column.
  int per_texture = static_cast<int>(font.cell_width) *
                    ((static_cast<int>(font.cell_width) + 8191) / static_cast<int>(font.cell_width)) /
                    static_cast<int>(font.cell_width);
  int tex_width = per_texture * static_cast<int>(font.cell_width);
  g.textures.clear();
  g.textures.resize(kGlyphTextureCount);
  for (int t = 0; t < kGlyphTextureCount; ++t) {
    int x0 = t * tex_width;
    // The last texture is narrower: 92,544 - 11 * 8,208 = 2,256 pixels.
    int w = std::min<int>(tex_width, static_cast<int>(font.width) - x0);
    Texture& tex = g.textures[t];
    tex.pixels.assign(static_cast<size_t>(w) * font.height, 0);
    for (uint32_t y = 0; y < font.height; ++y) {
      std::memcpy(tex.pixels.data() + static_cast<size_t>(y) * w,
                  image.data() + static_cast<size_t>(y) * font.width + x0, static_cast<size_t>(w));
    }
    tex.surface = {sizeof(platform::RasterSurface), static_cast<uint32_t>(w), font.height,
                   static_cast<uint32_t>(w), tex.pixels.data(), platform::kRasterFormatA8};
  }
}

// Byte offset of page n at 2 bytes a pixel. For 600 x 800 the width rounds up to 608, so page 1
// starts at 608 * 800 * 2 = 972,800.
size_t PageOffset(int n) { return static_cast<size_t>(n) * RoundUp32(g.var.xres) * g.var.yres * 2; }

}  // namespace

int fbgfx_glyph_index(const unsigned char* text, int* consumed) {
  unsigned char b = text[0];
  if (b < 0x80) {
    *consumed = 1;
    return b >= 32 ? b - 32 : 0;
  }
  unsigned char t = text[1];
  if (t == 0) {
    // A lead byte at the end of the text: the terminator is not consumed.
    *consumed = 1;
    return 0;
  }
  *consumed = 2;
  // Each lead byte covers 94 characters, after the 96 ASCII glyphs: 0xC3 0xC0 gives 96 + 19 * 94 +
  // 31 = 1,913. Other pairs fall through to glyph 0, the blank, with both bytes consumed.
  if (b >= 0xB0 && b <= 0xD7 && t >= 0xA1 && t <= 0xFE) return 96 + (b - 0xB0) * 94 + (t - 0xA1);
  return 0;
}

int fbgfx_init() {
  g = Graphics();
  LoadFont();

  g.tty_fd = platform::TtyOpen("/dev/tty0");
  if (g.tty_fd < 0) std::perror("can't open /dev/tty0");
  // A failed open ends here too, since setting the mode on descriptor -1 fails.
  if (platform::TtySetMode(g.tty_fd, platform::kTtyModeGraphics) != 0) {
    std::perror("failed KDSETMODE to KD_GRAPHICS on tty0");
    fbgfx_exit();
    return -1;
  }

  g.fb_fd = platform::FbOpen("/dev/graphics/fb0");
  if (g.fb_fd < 0) {
    std::perror("cannot open fb0");
    fbgfx_exit();
    return -1;
  }
  platform::FbFixedInfo fi;
  if (platform::FbGetFixedInfo(g.fb_fd, &fi) != 0 || platform::FbGetVarInfo(g.fb_fd, &g.var) != 0) {
    std::perror("failed to get fb0 info");
    fbgfx_exit();
    return -1;
  }
  // Both pages must lie inside the frame memory before anything is drawn.
  uint64_t need = static_cast<uint64_t>(PageOffset(1)) + static_cast<uint64_t>(g.var.xres_virtual) * 2 * g.var.yres;
  // need is the end of page 1: its start plus yres rows of xres_virtual pixels. The sum is made in
  // 64 bits before it is compared with the memory size.
  if (g.var.xres == 0 || g.var.yres == 0 || g.var.xres_virtual < g.var.xres || need > fi.smem_len) {
    std::fprintf(stderr, "fb0 memory of %u bytes does not hold two %u x %u pages\n", fi.smem_len, g.var.xres,
                 g.var.yres);
    fbgfx_exit();
    return -1;
  }
  g.fb_memory = platform::FbMap(g.fb_fd, fi.smem_len);
  if (g.fb_memory == nullptr) {
    std::perror("failed to mmap framebuffer");
    fbgfx_exit();
    return -1;
  }
  g.fb_length = fi.smem_len;

  for (int n = 0; n < 2; ++n) {
    platform::RasterSurface& p = g.pages[n];
    p = {sizeof(platform::RasterSurface), g.var.xres, g.var.yres, g.var.xres_virtual,
         static_cast<uint8_t*>(g.fb_memory) + PageOffset(n), platform::kRasterFormatRgb565};
    for (uint32_t y = 0; y < g.var.yres; ++y) {
      std::memset(static_cast<uint16_t*>(p.data) + static_cast<size_t>(y) * p.stride, 0, g.var.xres * 2);
    }
  }
  g.memory_pixels.assign(static_cast<size_t>(g.var.xres) * g.var.yres, 0);
  g.memory = {sizeof(platform::RasterSurface), g.var.xres, g.var.yres, g.var.xres, g.memory_pixels.data(),
              platform::kRasterFormatRgb565};
  std::fprintf(stderr, "framebuffer: fd %d (%d x %d)\n", g.fb_fd, static_cast<int>(g.var.xres),
               static_cast<int>(g.var.yres));
  // Must come before fbgfx_set_active_page, which returns at once while ready is false.
  g.ready = true;
  fbgfx_set_active_page(0);

  g.gl.SetColorBuffer(&g.memory);
  g.gl.ActiveTexture(0);
  g.gl.Enable(platform::kRasterBlend);
  g.gl.BlendFunc(platform::kRasterSrcAlpha, platform::kRasterOneMinusSrcAlpha);
  return 0;
}

// Also the way out for each failure in fbgfx_init, so it runs with state that is only partly set
// up. Clearing ready first turns later drawing calls into no-ops; the font textures stay loaded.
void fbgfx_exit() {
  g.ready = false;
  platform::FbUnmap(g.fb_memory, g.fb_length);
  g.fb_memory = nullptr;
  platform::FbClose(g.fb_fd);
  g.fb_fd = -1;
  g.memory_pixels.clear();
  g.memory = {};
  g.gl.SetColorBuffer(nullptr);
  if (g.tty_fd >= 0) {
    platform::TtySetMode(g.tty_fd, platform::kTtyModeText);
    platform::TtyClose(g.tty_fd);
    g.tty_fd = -1;
  }
}

bool fbgfx_ready() { return g.ready; }
int fbgfx_width() { return g.ready ? static_cast<int>(g.var.xres) : 0; }
int fbgfx_height() { return g.ready ? static_cast<int>(g.var.yres) : 0; }

void fbgfx_color(int r, int gr, int b, int a) {
  g.gl.Color4x(ColorComponent(r), ColorComponent(gr), ColorComponent(b), ColorComponent(a));
}

void fbgfx_fill(int x1, int y1, int x2, int y2) {
  if (!g.ready) return;
  g.gl.Disable(platform::kRasterTexture2D);
  g.gl.Recti(x1, y1, x2, y2);
}

void fbgfx_line(int x1, int y1, int x2, int y2, int width) {
  if (!g.ready) return;
  g.gl.Disable(platform::kRasterTexture2D);
  // The rasterizer takes line ends and width in sixteenths of a pixel.
  int32_t v0[2] = {x1 * 16, y1 * 16};
  int32_t v1[2] = {x2 * 16, y2 * 16};
  g.gl.Linex(v0, v1, width * 16);
}

// Advances x by 24 for each character even while graphics are down, so callers get the same layout
// either way.
int fbgfx_text(int x, int y, const char* text) {
  if (text == nullptr) return x;
  if (g.ready) {
    g.gl.TexEnv(platform::kRasterTextureEnv, platform::kRasterTextureEnvMode, platform::kRasterReplace);
    g.gl.TexGen(platform::kRasterS, platform::kRasterTextureGenMode, platform::kRasterOneToOne);
    g.gl.TexGen(platform::kRasterT, platform::kRasterTextureGenMode, platform::kRasterOneToOne);
    g.gl.Enable(platform::kRasterTexture2D);
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    int used = 1;
    int glyph = fbgfx_glyph_index(p, &used);
    p += used;
    if (g.ready) {
      g.gl.BindTexture(&g.textures[glyph / kGlyphsPerTexture].surface);
      // The offset makes pixel x read the glyph's first column and pixel y - 22 its top row. Glyph
      // 1,913 is number 203 in texture 5, so at x = 100 the offset is 203 * 24 - 100 = 4,772, and
      // pixel 100 reads column 4,872.
      g.gl.TexCoord2i((glyph % kGlyphsPerTexture) * kFontCell - x, kGlyphTop - y);
      g.gl.Recti(x, y - kGlyphTop, x + kFontCell, y + 2);
    }
    x += kFontCell;
  }
  return x;
}

void fbgfx_blit(const platform::RasterSurface* surface, int sx, int sy, int w, int h, int dx, int dy) {
  if (!g.ready || surface == nullptr) return;
  g.gl.BindTexture(surface);
  g.gl.TexEnv(platform::kRasterTextureEnv, platform::kRasterTextureEnvMode, platform::kRasterReplace);
  g.gl.TexGen(platform::kRasterS, platform::kRasterTextureGenMode, platform::kRasterOneToOne);
  g.gl.TexGen(platform::kRasterT, platform::kRasterTextureGenMode, platform::kRasterOneToOne);
  g.gl.Enable(platform::kRasterTexture2D);
  // Maps screen pixel (dx, dy) to source pixel (sx, sy), the same way as in fbgfx_text.
  g.gl.TexCoord2i(sx - dx, sy - dy);
  g.gl.Recti(dx, dy, dx + w, dy + h);
}

void fbgfx_flip() {
  if (!g.ready) return;
  int n = 1 - g.active_page;
  platform::RasterSurface& page = g.pages[n];
  // Copied row by row because the strides differ: off-screen rows are xres pixels apart, page rows
  // xres_virtual. The off-screen surface keeps its contents, so later drawing adds to the last
  // frame.
  for (uint32_t y = 0; y < g.var.yres; ++y) {
    std::memcpy(static_cast<uint16_t*>(page.data) + static_cast<size_t>(y) * page.stride,
                g.memory_pixels.data() + static_cast<size_t>(y) * g.var.xres, g.var.xres * 2);
  }
  fbgfx_set_active_page(n);
}

void fbgfx_set_active_page(int n) {
  if (!g.ready) return;
  platform::FbVarInfo v = g.var;
  v.yres_virtual = v.yres * 2;
  v.yoffset = static_cast<uint32_t>(n) * v.yres;
  v.bits_per_pixel = 16;
  if (platform::FbPutVarInfo(g.fb_fd, &v) != 0) {
    std::perror("active fb swap failed");
    return;
  }
  // Recorded only after a successful pan; after a failure the next flip writes to the same hidden
  // page again.
  g.active_page = n;
}

int fbgfx_active_page() { return g.active_page; }

// Leaves the current colour black, so callers must set their own before they draw on top.
void fb_draw_background(const platform::RasterSurface* image) {
  fbgfx_color(0, 0, 0, 255);
  fbgfx_fill(0, 0, fbgfx_width(), fbgfx_height());
  if (image != nullptr) {
    int w = static_cast<int>(image->width), h = static_cast<int>(image->height);
    // A larger image gets a negative offset and stays centred: 700 pixels on a width of 600 start
    // at -50.
    fbgfx_blit(image, 0, 0, w, h, (fbgfx_width() - w) / 2, (fbgfx_height() - h) / 2);
  }
}

const platform::RasterSurface* fbgfx_texture(int index) {
  if (index < 0 || index >= static_cast<int>(g.textures.size())) return nullptr;
  return &g.textures[index].surface;
}

std::mutex& fbui_update_mutex() { return g_update_mutex; }

// The mutex is not recursive, so code that already holds it must call the fbgfx functions instead.
// The colour is shared as well: to keep a colour and its drawing together, hold the mutex over
// both calls.
void fbui_line(int x1, int y1, int x2, int y2, int width) {
  std::lock_guard<std::mutex> lock(g_update_mutex);
  fbgfx_line(x1, y1, x2, y2, width);
}

void fbui_set_color(int r, int gr, int b, int a) {
  std::lock_guard<std::mutex> lock(g_update_mutex);
  fbgfx_color(r, gr, b, a);
}

int fbui_text(int x, int y, const char* text) {
  std::lock_guard<std::mutex> lock(g_update_mutex);
  return fbgfx_text(x, y, text);
}

void fbui_fill(int x1, int y1, int x2, int y2) {
  std::lock_guard<std::mutex> lock(g_update_mutex);
  fbgfx_fill(x1, y1, x2, y2);
}

void fbui_flip() {
  std::lock_guard<std::mutex> lock(g_update_mutex);
  fbgfx_flip();
}

int fbui_width() {
  std::lock_guard<std::mutex> lock(g_update_mutex);
  return fbgfx_width();
}

int fbui_height() {
  std::lock_guard<std::mutex> lock(g_update_mutex);
  return fbgfx_height();
}

}  // namespace lokus

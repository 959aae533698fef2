// Mini UI graphics: an off-screen 16-bit surface drawn by the rasterizer,
// copied to one of two framebuffer pages that are shown by panning, and the
// built-in 24 x 24 bitmap font as alpha textures.
#ifndef PROVISIONING_LOKUS_FBGFX_H_
#define PROVISIONING_LOKUS_FBGFX_H_

#include <mutex>

#include "platform/raster.h"

namespace lokus {

inline constexpr int kGlyphsPerTexture = 342;
inline constexpr int kGlyphTextureCount = 12;
inline constexpr int kGlyphTop = 22;  // cell height - 2: rows above the baseline

// 0, or -1 when the console or the framebuffer cannot be set up (then
// nothing is drawn until a later init succeeds).
int fbgfx_init();
void fbgfx_exit();
bool fbgfx_ready();
int fbgfx_width();
int fbgfx_height();

void fbgfx_color(int r, int g, int b, int a);
void fbgfx_fill(int x1, int y1, int x2, int y2);
void fbgfx_line(int x1, int y1, int x2, int y2, int width);
// Draws text (ASCII and GB2312) with its baseline at y; returns x after it.
int fbgfx_text(int x, int y, const char* text);
void fbgfx_blit(const platform::RasterSurface* surface, int sx, int sy, int w, int h, int dx, int dy);
void fbgfx_flip();
void fbgfx_set_active_page(int n);
int fbgfx_active_page();
void fb_draw_background(const platform::RasterSurface* image);

// The glyph of the character at `text` and the number of bytes it takes.
int fbgfx_glyph_index(const unsigned char* text, int* consumed);
// The decoded alpha texture that holds glyph texture `index` (null when the
// font is not loaded).
const platform::RasterSurface* fbgfx_texture(int index);

// The update mutex: guards the context, the surfaces and the console.
std::mutex& fbui_update_mutex();

// Locked wrappers of the drawing operations.
void fbui_line(int x1, int y1, int x2, int y2, int width);
void fbui_set_color(int r, int g, int b, int a);
int fbui_text(int x, int y, const char* text);
void fbui_fill(int x1, int y1, int x2, int y2);
void fbui_flip();
int fbui_width();
int fbui_height();

}  // namespace lokus

#endif  // PROVISIONING_LOKUS_FBGFX_H_

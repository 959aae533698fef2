// A small software rasterizer: filled rectangles, wide lines and textured
// rectangles into 16-bit RGB 5-6-5 surfaces, with source-alpha blending and
// 8-bit alpha or RGB 5-6-5 textures. Everything is clipped to the colour
// buffer; texels outside a texture are transparent.
#ifndef PLATFORM_RASTER_H_
#define PLATFORM_RASTER_H_

#include <cstdint>

namespace platform {

enum : uint8_t {
  kRasterFormatRgb565 = 4,
  kRasterFormatA8 = 8,
};

// One surface: a pixel block with its size and row stride in pixels.
struct RasterSurface {
  uint32_t size;    // sizeof(RasterSurface)
  uint32_t width;
  uint32_t height;
  uint32_t stride;  // pixels from one row to the next
  void* data;
  uint8_t format;   // kRasterFormatRgb565 or kRasterFormatA8
};

// Capability, blend, texture-environment and texture-coordinate constants.
enum : uint32_t {
  kRasterTexture2D = 0x0DE1,
  kRasterBlend = 0x0BE2,
  kRasterSrcAlpha = 0x0302,
  kRasterOneMinusSrcAlpha = 0x0303,
  kRasterTextureEnv = 0x2300,
  kRasterTextureEnvMode = 0x2200,
  kRasterReplace = 0x1E01,
  kRasterModulate = 0x2100,
  kRasterS = 0x2000,
  kRasterT = 0x2001,
  kRasterTextureGenMode = 0x2500,
  kRasterOneToOne = 0x80000002,
};

// Fixed-point helpers: colours are 16.16 (0x10000 = 1.0), line coordinates
// and widths 28.4.
inline int32_t RasterFixed16(int v) { return v * 65536; }

class RasterContext {
 public:
  RasterContext() = default;

  void SetColorBuffer(const RasterSurface* surface);
  void ActiveTexture(int unit);
  void Enable(uint32_t capability);
  void Disable(uint32_t capability);
  void Color4x(int32_t r, int32_t g, int32_t b, int32_t a);
  void BlendFunc(uint32_t src, uint32_t dst);
  void TexEnv(uint32_t target, uint32_t name, uint32_t param);
  void TexGen(uint32_t coord, uint32_t name, uint32_t param);
  void BindTexture(const RasterSurface* texture);
  void TexCoord2i(int s, int t);
  // Fills the pixels x1 <= x < x2, y1 <= y < y2 (nothing when x2 <= x1 or
  // y2 <= y1).
  void Recti(int x1, int y1, int x2, int y2);
  // A line from v0 to v1 (28.4) of the given width (28.4), with square ends:
  // every pixel whose centre lies in that band is drawn.
  void Linex(const int32_t v0[2], const int32_t v1[2], int32_t width);

  // 8-bit components of the current colour.
  void CurrentColor(uint8_t rgba[4]) const;

 private:
  void Plot(int x, int y);

  RasterSurface target_{};
  bool has_target_ = false;
  const RasterSurface* texture_ = nullptr;
  bool texturing_ = false;
  bool blending_ = false;
  bool blend_src_alpha_ = false;  // blend function is source alpha / one minus
  uint32_t env_mode_ = kRasterModulate;
  bool gen_s_ = false, gen_t_ = false;
  int tex_s_ = 0, tex_t_ = 0;
  uint8_t color_[4] = {255, 255, 255, 255};
};

// RGB 5-6-5 packing of 8-bit components and back.
uint16_t RasterPack565(uint8_t r, uint8_t g, uint8_t b);
void RasterUnpack565(uint16_t p, uint8_t* r, uint8_t* g, uint8_t* b);

}  // namespace platform

#endif  // PLATFORM_RASTER_H_

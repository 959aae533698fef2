/*
 * Draws rectangles and lines into an RGB565 surface in software. The setters only record state:
 * target, colour, blending, texture and texture modes. Recti and Linex clip their shape to the
 * target and call Plot for each covered pixel, and Plot applies texture, then blending, from the
 * state at that moment. State must therefore be set before the draw call it is meant for.
 */
#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

// Takes 16.16 fixed point, where 0x10000 is 1.0, and clamps outside 0 to 1. Adding 0x8000 rounds:
// 0x8000, one half, gives 128.
uint8_t FixedToByte(int32_t v) {
  if (v <= 0) return 0;
  if (v >= 0x10000) return 255;
  return static_cast<uint8_t>((static_cast<int64_t>(v) * 255 + 0x8000) >> 16);
}

// Weighted mean with rounding: 255 over 0 at alpha 128 is (32640 + 127) / 255 = 128.
uint8_t Mix(uint8_t src, uint8_t dst, uint8_t alpha) {
  return static_cast<uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
}

}  // namespace

// Drops the low bits of each channel: (255, 128, 0) becomes 0xF800 | 0x0400 = 0xFC00.
uint16_t RasterPack565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Copies the top bits into the freed low ones so that full scale stays full: red 31 gives 248 | 7
// = 255, and 0 stays 0.
void RasterUnpack565(uint16_t p, uint8_t* r, uint8_t* g, uint8_t* b) {
  uint8_t r5 = (p >> 11) & 0x1F, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
  *r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
  *g = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
  *b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}

// Copies the description but not the pixels, so the buffer must outlive the drawing. An unusable
// surface clears has_target_, and later draws do nothing.
void RasterContext::SetColorBuffer(const RasterSurface* surface) {
  has_target_ = surface != nullptr && surface->data != nullptr &&
                surface->format == kRasterFormatRgb565 && surface->stride >= surface->width;
  if (has_target_) target_ = *surface;
}

void RasterContext::ActiveTexture(int /*unit*/) {}

void RasterContext::Enable(uint32_t capability) {
  if (capability == kRasterTexture2D) texturing_ = true;
  if (capability == kRasterBlend) blending_ = true;
}

void RasterContext::Disable(uint32_t capability) {
  if (capability == kRasterTexture2D) texturing_ = false;
  if (capability == kRasterBlend) blending_ = false;
}

void RasterContext::Color4x(int32_t r, int32_t g, int32_t b, int32_t a) {
  color_[0] = FixedToByte(r);
  color_[1] = FixedToByte(g);
  color_[2] = FixedToByte(b);
  color_[3] = FixedToByte(a);
}

void RasterContext::CurrentColor(uint8_t rgba[4]) const {
  for (int i = 0; i < 4; ++i) rgba[i] = color_[i];
}

void RasterContext::BlendFunc(uint32_t src, uint32_t dst) {
  // Only this factor pair is supported. With any other, Plot overwrites the pixel even while
  // blending is enabled.
  blend_src_alpha_ = src == kRasterSrcAlpha && dst == kRasterOneMinusSrcAlpha;
}

void RasterContext::TexEnv(uint32_t target, uint32_t name, uint32_t param) {
  if (target == kRasterTextureEnv && name == kRasterTextureEnvMode) env_mode_ = param;
}

void RasterContext::TexGen(uint32_t coord, uint32_t name, uint32_t param) {
  if (name != kRasterTextureGenMode) return;
  // Any other mode switches generation off, and Plot then uses the fixed texture coordinate for
  // every pixel.
  bool one = param == kRasterOneToOne;
  if (coord == kRasterS) gen_s_ = one;
  if (coord == kRasterT) gen_t_ = one;
}

// Keeps the pointer itself, so the surface must stay alive while it is bound; null unbinds it.
void RasterContext::BindTexture(const RasterSurface* texture) { texture_ = texture; }

void RasterContext::TexCoord2i(int s, int t) {
  tex_s_ = s;
  tex_t_ = t;
}

// Requires a valid target and a point inside it. It checks neither; Recti and Linex do so first.
void RasterContext::Plot(int x, int y) {
  uint8_t r = color_[0], g = color_[1], b = color_[2], a = color_[3];
  if (texturing_ && texture_ != nullptr && texture_->data != nullptr) {
    // One-to-one generation: the texel follows the pixel, offset by the
    // texture coordinates.
    long u = gen_s_ ? static_cast<long>(x) + tex_s_ : tex_s_;
    // With tex_t_ at -10, pixel row 12 reads texel row 2, and rows above 10 fall outside and draw
    // nothing.
    long v = gen_t_ ? static_cast<long>(y) + tex_t_ : tex_t_;
    if (u < 0 || v < 0 || u >= static_cast<long>(texture_->width) ||
        v >= static_cast<long>(texture_->height)) {
      return;  // transparent outside the texture
    }
    // The stride counts texels, not bytes, because the index is applied to a typed pointer.
    size_t at = static_cast<size_t>(v) * texture_->stride + static_cast<size_t>(u);
    if (texture_->format == kRasterFormatA8) {
      uint8_t ta = static_cast<const uint8_t*>(texture_->data)[at];
      // Alpha textures give the current colour with the texel's alpha.
      a = env_mode_ == kRasterReplace ? ta : static_cast<uint8_t>((ta * a + 127) / 255);
    } else if (texture_->format == kRasterFormatRgb565) {
      uint8_t tr, tg, tb;
      RasterUnpack565(static_cast<const uint16_t*>(texture_->data)[at], &tr, &tg, &tb);
      if (env_mode_ == kRasterReplace) {
        r = tr, g = tg, b = tb;
      } else {
        // Modes other than replace multiply the texel by the current colour: 128 with 128 gives
        // (16384 + 127) / 255 = 64.
        r = static_cast<uint8_t>((tr * r + 127) / 255);
        g = static_cast<uint8_t>((tg * g + 127) / 255);
        b = static_cast<uint8_t>((tb * b + 127) / 255);
      }
    } else {
      return;
    }
  }
  uint16_t* px = static_cast<uint16_t*>(target_.data) + static_cast<size_t>(y) * target_.stride + x;
  // Alpha has an effect only here; without blending even a texel of alpha 0 writes the current
  // colour.
  if (blending_ && blend_src_alpha_) {
    if (a == 0) return;
    if (a != 255) {
      uint8_t dr, dg, db;
      RasterUnpack565(*px, &dr, &dg, &db);
      r = Mix(r, dr, a);
      g = Mix(g, dg, a);
      b = Mix(b, db, a);
    }
  }
  *px = RasterPack565(r, g, b);
}

// The right and bottom edges are excluded: x from -5 to 10 on a target 8 wide fills columns 0 to
// 7. Reversed corners draw nothing.
void RasterContext::Recti(int x1, int y1, int x2, int y2) {
  if (!has_target_) return;
  long l = std::max<long>(0, x1);
  long t = std::max<long>(0, y1);
  long r = std::min<long>(target_.width, x2);
  long b = std::min<long>(target_.height, y2);
  for (long y = t; y < b; ++y) {
    for (long x = l; x < r; ++x) Plot(static_cast<int>(x), static_cast<int>(y));
  }
}

// Coordinates and width are in sixteenths of a pixel. Each pixel of the clipped bounding box is
// tested once, so a blended line does not mix twice into the same pixel.
void RasterContext::Linex(const int32_t v0[2], const int32_t v1[2], int32_t width) {
  if (!has_target_) return;
  double x0 = v0[0] / 16.0, y0 = v0[1] / 16.0, x1 = v1[0] / 16.0, y1 = v1[1] / 16.0;
  double half = std::max(width, 16) / 32.0;  // at least one pixel wide
  double dx = x1 - x0, dy = y1 - y0;
  double len = std::sqrt(dx * dx + dy * dy);
  // A line of zero length keeps this direction and becomes a square as wide as the line.
  double ux = 1, uy = 0;
  if (len > 0) ux = dx / len, uy = dy / len;
  // Bounding box of the band, clipped to the surface.
  double minx = std::min(x0, x1) - half - 1, maxx = std::max(x0, x1) + half + 1;
  double miny = std::min(y0, y1) - half - 1, maxy = std::max(y0, y1) + half + 1;
  long l = std::max<long>(0, static_cast<long>(std::floor(minx)));
  long t = std::max<long>(0, static_cast<long>(std::floor(miny)));
  long r = std::min<long>(target_.width, static_cast<long>(std::ceil(maxx)) + 1);
  long b = std::min<long>(target_.height, static_cast<long>(std::ceil(maxy)) + 1);
  for (long y = t; y < b; ++y) {
    for (long x = l; x < r; ++x) {
      // Measured from the pixel's centre, then split into distance along the line and signed
      // distance from it.
      double cx = x + 0.5 - x0, cy = y + 0.5 - y0;
      double along = cx * ux + cy * uy;
      double across = -cx * uy + cy * ux;
      // Both ends reach half a width further. From (40, 40) to (104, 40) at width 16, the line
      // runs from 2.5 to 6.5 and covers columns 2 to 6 of row 2.
      if (along >= -half && along <= len + half && across >= -half && across <= half) {
        Plot(static_cast<int>(x), static_cast<int>(y));
      }
    }
  }
}

}  // namespace platform

/*
 * Turns RGB 5-6-5 pixels into a complete PNG in memory and, if asked, writes it to a file. Pixels
 * become raw scanlines, these are wrapped in a zlib stream of stored blocks, and that stream
 * becomes the IDAT chunk between IHDR and IEND. No compression library is needed, at the price of
 * files slightly larger than the raw image.
 */
#include "tools/devsim/png_writer.h"

#include <cstdio>

#include "platform/raster.h"

namespace devsim {

namespace {

// Most significant byte first, as PNG wants: 600 becomes 00 00 02 58.
void Put32(std::string* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<char>((v >> s) & 0xFF));
}

// The length counts the data alone, while the CRC covers type and data.
void Chunk(std::string* out, const char type[4], const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out->append(body);
  Put32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  // Undoes the final inversion of an earlier call, so a sum can be continued by passing its result
  // as crc.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < size; ++i) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half of the
    // result.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

std::string EncodePngRgb565(const std::vector<uint16_t>& pixels, uint32_t width, uint32_t height) {
  // Raw scanlines: filter byte 0, then RGB.
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      size_t at = static_cast<size_t>(y) * width + x;
      // Pixels missing from a short vector come out black.
      uint16_t p = at < pixels.size() ? pixels[at] : 0;
      uint8_t r, g, b;
      platform::RasterUnpack565(p, &r, &g, &b);
      raw.push_back(static_cast<char>(r));
      raw.push_back(static_cast<char>(g));
      raw.push_back(static_cast<char>(b));
    }
  }
  std::string z;
  z.push_back(0x78);
  z.push_back(0x01);
  size_t pos = 0;
  // Runs at least once, so an image without rows still gets its final, empty block.
  do {
    size_t n = raw.size() - pos;
    // A stored block has a 16-bit length.
    if (n > 65535) n = 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  Put32(&z, Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  Put32(&ihdr, width);
  Put32(&ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no filter, no interlace
  Chunk(&png, "IHDR", ihdr);
  Chunk(&png, "IDAT", z);
  Chunk(&png, "IEND", "");
  return png;
}

bool WritePngRgb565(const std::string& path, const std::vector<uint16_t>& pixels, uint32_t width,
                    uint32_t height) {
  std::string png = EncodePngRgb565(pixels, width, height);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // from the last flush.
  return std::fclose(f) == 0 && ok;
}

}  // namespace devsim

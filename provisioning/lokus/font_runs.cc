/*
 * Converts font pixels to run bytes and back; encoding treats pixels as on or off, and decoding
 * bounds both its reads and its writes.
 */
#include "provisioning/lokus/font_runs.h"

#include <cstring>

namespace lokus {

std::vector<uint8_t> font_runs_encode(const uint8_t* pixels, size_t count) {
  std::vector<uint8_t> runs;
  size_t i = 0;
  while (i < count) {
    bool on = pixels[i] != 0;
    size_t n = 1;
    while (i + n < count && n < 0x7F && (pixels[i + n] != 0) == on) ++n;
    // n is at least 1, so an off run never looks like the 0 end byte.
    runs.push_back(static_cast<uint8_t>((on ? 0x80 : 0) | n));
    i += n;
  }
  runs.push_back(0);
  return runs;
}

size_t font_runs_decode(const uint8_t* runs, size_t runs_size, uint8_t* out, size_t count) {
  size_t pos = 0;
  for (size_t i = 0; i < runs_size && pos < count; ++i) {
    uint8_t b = runs[i];
    if (b == 0) break;
    size_t n = b & 0x7F;
    if (n > count - pos) n = count - pos;
    std::memset(out + pos, (b & 0x80) ? 255 : 0, n);
    pos += n;
  }
  if (pos < count) std::memset(out + pos, 0, count - pos);
  return pos;
}

}  // namespace lokus

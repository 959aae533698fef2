// Writes RGB images as PNG files: 8-bit RGB, no filtering, stored (not
// compressed) deflate blocks.
#ifndef TOOLS_DEVSIM_PNG_WRITER_H_
#define TOOLS_DEVSIM_PNG_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// The PNG file of a width x height image of RGB 5-6-5 pixels.
std::string EncodePngRgb565(const std::vector<uint16_t>& pixels, uint32_t width, uint32_t height);
bool WritePngRgb565(const std::string& path, const std::vector<uint16_t>& pixels, uint32_t width,
                    uint32_t height);

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);

}  // namespace devsim

#endif  // TOOLS_DEVSIM_PNG_WRITER_H_

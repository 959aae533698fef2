// The framebuffer device: its fixed and variable screen information, its
// memory mapping and panning between pages.
//
// Host form: the device node is a regular file holding the frame memory; a
// config file beside it ("<node>.conf", lines "xres N" and "yres N", default
// 600 x 800) gives the geometry that the device would report, with
// xres_virtual = xres rounded up to 32, yres_virtual = 2 * yres, 16 bits per
// pixel and the file size as the memory length. Each pan records the page it
// shows: a line "SEQ PAGE WIDTH HEIGHT CHECKSUM" in "<node>.pans/index" and
// the page's pixels (RGB 5-6-5, rows of WIDTH pixels) in
// "<node>.pans/CHECKSUM.rgb565", kept once per distinct picture.
#ifndef PLATFORM_FRAMEBUFFER_H_
#define PLATFORM_FRAMEBUFFER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FbFixedInfo {
  uint32_t smem_len;     // bytes of frame memory
  uint32_t line_length;  // bytes per row
};

struct FbVarInfo {
  uint32_t xres, yres;
  uint32_t xres_virtual, yres_virtual;
  uint32_t xoffset, yoffset;
  uint32_t bits_per_pixel;
};

// Opens a framebuffer device node read-write; -1 with errno on failure.
int FbOpen(const std::string& device_path);
// 0, or -1 with errno (the fixed / variable information requests).
int FbGetFixedInfo(int fd, FbFixedInfo* info);
int FbGetVarInfo(int fd, FbVarInfo* info);
// Puts the variable information (panning to its yoffset); 0 or -1.
int FbPutVarInfo(int fd, const FbVarInfo* info);
// Maps `length` bytes of frame memory shared read-write; null on failure.
void* FbMap(int fd, size_t length);
void FbUnmap(void* memory, size_t length);
void FbClose(int fd);

// Host form only. Creates the device node for an xres x yres screen with
// room for `pages` pages, and its config file; false on failure.
bool FbCreateHostDevice(const std::string& device_path, uint32_t xres, uint32_t yres,
                        uint32_t pages = 2);

// One recorded pan.
struct FbPan {
  int seq = 0;
  int page = 0;
  uint32_t width = 0, height = 0;
  std::string checksum;
};

// The pans recorded for a device node, oldest first.
std::vector<FbPan> FbReadPans(const std::string& device_path);
// The pixels of a recorded pan (width * height values); false when missing.
bool FbLoadPanFrame(const std::string& device_path, const FbPan& pan, std::vector<uint16_t>* pixels);

}  // namespace platform

#endif  // PLATFORM_FRAMEBUFFER_H_

/*
 * Tests the PNG encoder in-process and the devsim program as a child process. Encoder output goes
 * through a small strict decoder written here, so that both structure and pixels are checked. The
 * command tests share a fixture with a sandboxed device root: they run devsim to create devices,
 * then open those devices through the platform functions as a client program would. The last test
 * joins both halves by drawing into the framebuffer, exporting the recorded pans and decoding the
 * resulting files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/input_devices.h"
#include "platform/testing/device_sandbox.h"
#include "tools/devsim/png_writer.h"

namespace devsim {
namespace {

// Reads a big-endian number. The casts through uint8_t keep bytes of 0x80 and above from being
// sign-extended.
uint32_t Get32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// The decoded image: three bytes a pixel, rows from the top, with the filter bytes removed.
struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Reads back a PNG of the form that the writer makes (8-bit RGB, stored
// deflate blocks), checking every CRC and the Adler sum on the way.
bool DecodePng(const std::string& png, Decoded* out, std::string* why) {
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return *why = "signature", false;
  std::string idat;
  size_t at = 8;
  bool ended = false;
  // 12 bytes is the size of an empty chunk: length, type and CRC of 4 bytes each.
  while (at + 12 <= png.size()) {
    uint32_t len = Get32(png, at);
    std::string type = png.substr(at + 4, 4);
    if (at + 12 + len > png.size()) return *why = "chunk past the end", false;
    // Starts at the type, not at the data, because the CRC covers both but leaves out the length.
    const uint8_t* body = reinterpret_cast<const uint8_t*>(png.data() + at + 4);
    if (Crc32(body, 4 + len) != Get32(png, at + 8 + len)) return *why = "crc of " + type, false;
    std::string data = png.substr(at + 8, len);
    if (type == "IHDR") {
      out->width = Get32(data, 0);
      out->height = Get32(data, 4);
      // The explicit length of 5 keeps the zero bytes, at which a plain C string would end.
      if (data.substr(8) != std::string("\x08\x02\x00\x00\x00", 5)) return *why = "header", false;
    } else if (type == "IDAT") {
      idat += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!ended) return *why = "no IEND", false;
  std::string raw;
  // Skips the two-byte zlib header to reach the first deflate block.
  size_t p = 2;
  for (;;) {
    uint8_t head = static_cast<uint8_t>(idat[p]);
    // Bits 1 and 2 hold the block type, 0 for stored; bit 0, tested below, marks the final block.
    if ((head & 6) != 0) return *why = "not a stored block", false;
    uint32_t n = static_cast<uint8_t>(idat[p + 1]) | static_cast<uint8_t>(idat[p + 2]) << 8;
    uint32_t nn = static_cast<uint8_t>(idat[p + 3]) | static_cast<uint8_t>(idat[p + 4]) << 8;
    // Block lengths are little-endian, and the second is the ones' complement of the first.
    if ((n ^ 0xFFFF) != nn) return *why = "block length", false;
    raw += idat.substr(p + 5, n);
    p += 5 + n;
    if (head & 1) break;
  }
  // After the final block p stands on the Adler sum, which is big-endian and covers the scanlines
  // with their filter bytes.
  if (Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()) != Get32(idat, p)) {
    return *why = "adler", false;
  }
  // A row is one filter byte and three bytes a pixel, so 200 pixels take 601 bytes.
  if (raw.size() != out->height * (1 + 3 * out->width)) return *why = "image size", false;
  for (uint32_t y = 0; y < out->height; ++y) {
    size_t row = y * (1 + 3 * out->width);
    if (raw[row] != 0) return *why = "filter", false;
    out->rgb.insert(out->rgb.end(), raw.begin() + row + 1, raw.begin() + row + 1 + 3 * out->width);
  }
  return true;
}

TEST(PngWriter, WritesAReadableImageOverSeveralBlocks) {
  // 200 x 150 RGB is 90,150 bytes of scanlines: two stored blocks.
  uint32_t w = 200, h = 150;
  // Three coloured pixels on black, at the first, last and a middle position, reveal swapped
  // channels or shifted rows.
  std::vector<uint16_t> px(w * h, 0);
  px[0] = 0xF800;
  px[w * h - 1] = 0x07E0;
  px[75 * w + 100] = 0xFFE0;
  Decoded d;
  std::string why;
  ASSERT_TRUE(DecodePng(EncodePngRgb565(px, w, h), &d, &why)) << why;
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  auto rgb = [&](uint32_t x, uint32_t y) {
    size_t at = 3 * (y * w + x);
    return std::vector<int>{d.rgb[at], d.rgb[at + 1], d.rgb[at + 2]};
  };
  EXPECT_EQ(rgb(0, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(rgb(w - 1, h - 1), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(rgb(100, 75), (std::vector<int>{255, 255, 0}));
  EXPECT_EQ(rgb(1, 0), (std::vector<int>{0, 0, 0}));
}

// The usual check string for these sums. For Adler the low half is 1 plus the byte sum, 1 + 477 =
// 478 = 0x01DE.
TEST(PngWriter, KnownChecksums) {
  const std::string text = "123456789";
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_EQ(Crc32(p, text.size()), 0xCBF43926u);
  EXPECT_EQ(Adler32(p, text.size()), 0x091E01DEu);
}

// Gives each test a fresh device root. The order of the members matters: root_ is built from box_
// and is destroyed before it.
class DevsimCommand : public ::testing::Test {
 protected:
  testing_support::RunResult Run(const std::vector<std::string>& args) { return box_.Run(DEVSIM_BIN, args); }

  testing_support::DeviceSandbox box_;
  testing_support::ScopedDeviceRoot root_{box_};
};

TEST_F(DevsimCommand, InitMakesTheScreenAndTheTouchPanel) {
  auto r = Run({"init"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "/dev/input/event0\n");
  EXPECT_EQ(box_.ReadFile("/dev/tty0"), "text\n");
  EXPECT_EQ(box_.ReadFile("/sys/class/input/event0/device/name"), "nqt-tpd touch panel\n");
  int fd = platform::FbOpen("/dev/graphics/fb0");
  ASSERT_GE(fd, 0);
  platform::FbVarInfo vi;
  ASSERT_EQ(platform::FbGetVarInfo(fd, &vi), 0);
  EXPECT_EQ(vi.xres, 600u);
  EXPECT_EQ(vi.yres, 800u);
  platform::FbClose(fd);
  // event0 is taken by the touch panel, so the next device gets number 1.
  r = Run({"input-create", "gpio-keys"});
  EXPECT_EQ(r.out, "/dev/input/event1\n");
}

TEST_F(DevsimCommand, TouchReachesAReaderOfThePanel) {
  ASSERT_EQ(Run({"init"}).exit_code, 0);
  auto r = Run({"touch", "10", "20"});
  EXPECT_EQ(r.exit_code, 1);  // nobody reads the panel yet
  int fd = platform::InputOpen("/dev/input/event0");
  ASSERT_GE(fd, 0);
  r = Run({"touch", "10", "20"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The expected records come from the same helper that devsim uses, so this checks delivery and
  // order rather than the encoding of a touch.
  std::vector<platform::InputEventRecord> want = platform::InputTouchEvents(10, 20);
  for (const auto& w : want) {
    platform::InputEventRecord got;
    ASSERT_EQ(read(fd, &got, sizeof(got)), 16);
    EXPECT_EQ(got.code, w.code);
    EXPECT_EQ(got.value, w.value);
  }
  platform::InputClose(fd);
}

TEST_F(DevsimCommand, PngOfAnyRecordedPan) {
  ASSERT_EQ(Run({"fb-create", "40", "30"}).exit_code, 0);
  EXPECT_NE(Run({"png", box_.Path("/x.png")}).exit_code, 0);  // nothing recorded yet
  int fd = platform::FbOpen("/dev/graphics/fb0");
  ASSERT_GE(fd, 0);
  platform::FbFixedInfo fi;
  platform::FbVarInfo vi;
  ASSERT_EQ(platform::FbGetFixedInfo(fd, &fi), 0);
  ASSERT_EQ(platform::FbGetVarInfo(fd, &vi), 0);
  auto* mem = static_cast<uint16_t*>(platform::FbMap(fd, fi.smem_len));
  ASSERT_NE(mem, nullptr);
  // The index counts pixels by the row stride of 64, not by the visible 40: 2 * 64 + 3 = 131.
  mem[2 * 64 + 3] = 0xF800;            // page 0 (rows of 64), pixel (3, 2)
  mem[64 * 30 + 5 * 64 + 7] = 0x001F;  // page 1, pixel (7, 5)
  // Room for two pages of 30 rows, so that yoffset may be 30 for page 1.
  vi.yres_virtual = 60;
  for (uint32_t page : {0u, 1u}) {
    vi.yoffset = page * 30;
    // Each call records one pan, which gives sequence numbers 0 and 1.
    ASSERT_EQ(platform::FbPutVarInfo(fd, &vi), 0);
  }
  platform::FbUnmap(mem, fi.smem_len);
  platform::FbClose(fd);

  auto r = Run({"pans"});
  // Stops before the end of the size and the checksum; just the numbers and the width are
  // compared.
  EXPECT_EQ(r.out.substr(0, 12), "0 page 0 40x");
  struct {
    std::vector<std::string> extra;
    int x, y;
    std::vector<int> rgb;
  } cases[] = {
      {{"0"}, 3, 2, {255, 0, 0}},
      {{"1"}, 7, 5, {0, 0, 255}},
      {{}, 7, 5, {0, 0, 255}},  // the last pan
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"png", box_.Path("/shot.png")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    r = Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Decoded d;
    std::string why;
    ASSERT_TRUE(DecodePng(box_.ReadFile("/shot.png"), &d, &why)) << why;
    EXPECT_EQ(d.width, 40u);
    EXPECT_EQ(d.height, 30u);
    // The exported image has no row padding, so the stride is 40 here: pixel (3, 2) starts at byte
    // 3 * 83 = 249.
    size_t at = 3 * (c.y * 40 + c.x);
    EXPECT_EQ((std::vector<int>{d.rgb[at], d.rgb[at + 1], d.rgb[at + 2]}), c.rgb);
  }
  // Sequence number 7 was not recorded, so the command has to fail.
  EXPECT_NE(Run({"png", box_.Path("/shot.png"), "7"}).exit_code, 0);
}

}  // namespace
}  // namespace devsim

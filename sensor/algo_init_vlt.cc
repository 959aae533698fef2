/*
 * Brings the fusion library to its starting state and keeps the calibration profiles afterwards.
 * algo_init_vlt sets the chip ids, restores both profiles, reads the two tuning files and turns on
 * the filters. Each profile slot holds a memory copy and a descriptor that stays open, so later
 * mode switches can restore from the copy and save to both without opening the file again. Values
 * from cfg_algo are kept in g_cust, because the compass threshold is applied later, with the
 * rates.
 */
#include "sensor/algo_init_vlt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/device_root.h"
#include "sensor/hw_cntl.h"
#include "sensor/init.h"
#include "sensor/trace.h"

#define TRACE_MODULE "algo_init_vlt"

namespace {

// fd is -1 while no file is open; a save then updates the copy alone.
struct profile_slot {
  char letter;
  const char* path;
  calib_profile copy;
  int fd;
};

profile_slot g_profiles[2] = {
    {'a', kProfileAccPath, {{0}, 0}, -1},
    {'m', kProfileMagPath, {{0}, 0}, -1},
};

// A field of -1 means "not set" and leaves the library's value alone. The second number and the
// final float of cfg_algo have to be present but are not kept.
struct cust_param {
  bool loaded;
  int p1, p3, p4, p5;
};
cust_param g_cust = {false, -1, -1, -1, -1};

profile_slot* slot_of(char letter) {
  for (profile_slot& s : g_profiles) {
    if (s.letter == letter) return &s;
  }
  return nullptr;
}

// False on an error and at the end of the file alike, so an empty file fails the first header
// check.
bool read_byte(int fd, uint8_t* out) { return read(fd, out, 1) == 1; }

}  // namespace

void calib_to_content(const FusionCalib& c, uint8_t content[kProfileContentSize]) {
  const int16_t words[4] = {c.offset_x, c.offset_y, c.offset_z, c.radius};
  for (int i = 0; i < 4; ++i) {
    // Going through uint16_t keeps the shift free of sign bits: -30 is 0xFFE2 and is stored as E2
    // FF.
    uint16_t w = static_cast<uint16_t>(words[i]);
    content[2 * i] = static_cast<uint8_t>(w & 0xFF);
    content[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
  content[8] = static_cast<uint8_t>(c.accuracy);
  // Written as 0 whatever the calibration's reserved field holds.
  content[9] = 0;
}

FusionCalib calib_from_content(const uint8_t content[kProfileContentSize]) {
  auto word = [content](int i) {
    // The cast back to int16_t restores the sign: E2 FF becomes 0xFFE2, then -30.
    return static_cast<int16_t>(static_cast<uint16_t>(content[2 * i] | (content[2 * i + 1] << 8)));
  };
  FusionCalib c;
  c.offset_x = word(0);
  c.offset_y = word(1);
  c.offset_z = word(2);
  c.radius = word(3);
  c.accuracy = static_cast<int8_t>(content[8]);
  c.reserved = 0;
  return c;
}

// Points into the live slot, so a later save or start-up changes what the caller sees.
const calib_profile* algo_profile_copy(char letter) {
  profile_slot* s = slot_of(letter);
  return s != nullptr ? &s->copy : nullptr;
}

void restore_sensor_profile(char letter, calib_profile* copy, int* out) {
  // Cleared first, so each early return below leaves the profile marked as not applied.
  copy->applied = 0;
  const char* path = letter == 'a' ? kProfileAccPath : kProfileMagPath;
  std::string host = platform::DevicePath(path);
  // The first open goes without O_CREAT so that creating a file gets logged. O_NOFOLLOW refuses a
  // symbolic link as the file itself.
  int fd = open(host.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    TRACE_W_ERRNO("file: %s does not exist, will be created", path);
    fd = open(host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kStorageFileMode);
    if (fd < 0) {
      TRACE_E_ERRNO("fail to create file: %s", path);
      *out = -1;
      return;
    }
  }
  *out = fd;
  uint8_t b = 0;
  bool good = false;
  // The || order matters: each check consumes one byte, and the content is read from where the
  // third one stops.
  if (!read_byte(fd, &b) || b != static_cast<uint8_t>(letter)) {
    TRACE_W("invalid magic in file: %s", path);
  } else if (!read_byte(fd, &b) || b != kProfileVersion) {
    TRACE_W("invalid version in file: %s", path);
  } else if (!read_byte(fd, &b) || b != kProfileContentSize) {
    TRACE_W("invalid size in file: %s", path);
  } else {
    good = true;
  }
  if (!good) {
    // The descriptor stays with the caller, so a refused file can still be rewritten; a save seeks
    // to the start itself.
    lseek(fd, 0, SEEK_END);
    return;
  }
  uint8_t content[kProfileContentSize];
  // Read into a local buffer, so a short file cannot leave half a calibration in the copy.
  ssize_t n = read(fd, content, sizeof(content));
  if (n != static_cast<ssize_t>(sizeof(content))) {
    TRACE_W("invalid content in file: %s", path);
    return;
  }
  std::memcpy(copy->content, content, sizeof(content));
  copy->applied = 1;
  TRACE_I("profile of %c applied", letter);
}

void algo_load_calib_profile(char letter) {
  profile_slot* s = slot_of(letter);
  if (s == nullptr) {
    TRACE_W("unknown sensor");
    return;
  }
  FusionCalib c = calib_from_content(s->copy.content);
  // Stricter than start-up, where algo_init_vlt applies a whole profile of any accuracy. Here a
  // copy below 3 leaves the library's present calibration in place.
  if (c.accuracy != 3) return;
  if (letter == 'a') {
    fusion_lib_set_acc_calib(&c);
  } else {
    fusion_lib_set_mag_calib(&c);
  }
}

void algo_save_calib_profile(char letter) {
  profile_slot* s = slot_of(letter);
  if (s == nullptr) {
    TRACE_W("unknown sensor");
    return;
  }
  FusionCalib c;
  std::memset(&c, 0, sizeof(c));
  if (letter == 'a') {
    fusion_lib_get_acc_calib(&c);
  } else {
    fusion_lib_get_mag_calib(&c);
  }
  // A negative accuracy keeps both the copy and the file as they were.
  if (c.accuracy < 0) return;
  calib_to_content(c, s->copy.content);
  if (s->fd < 0) return;
  const uint8_t head[3] = {static_cast<uint8_t>(letter), kProfileVersion,
                           static_cast<uint8_t>(kProfileContentSize)};
  // Rewrites the file from its start, 3 header bytes and 10 of content. The first failed step
  // skips the remaining writes.
  bool ok = lseek(s->fd, 0, SEEK_SET) == 0;
  for (int i = 0; ok && i < 3; ++i) ok = write(s->fd, &head[i], 1) == 1;
  ok = ok && write(s->fd, s->copy.content, kProfileContentSize) ==
                 static_cast<ssize_t>(kProfileContentSize);
  if (!ok) TRACE_E_ERRNO("error writing profile: %s", s->path);
  fsync(s->fd);
}

int algo_load_cust_param(void) {
  int fd = open(platform::DevicePath(kCfgAlgoPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    TRACE_W_ERRNO("no cfg file for algo");
    return -1;
  }
  char text[128];
  // One byte stays free for the terminator, so at most 127 characters are parsed.
  ssize_t n = read(fd, text, sizeof(text) - 1);
  close(fd);
  if (n < 0) {
    TRACE_E_ERRNO("read error");
    return -1;
  }
  text[n] = '\0';
  int p1 = -1, p2 = -1, p3 = -1, p4 = -1, p5 = -1;
  float f = 0;
  // All six fields are needed; with fewer, g_cust stays unchanged and the result is -22.
  if (std::sscanf(text, "%11d,%11d,%11d,%11d,%11d,%10f", &p1, &p2, &p3, &p4, &p5, &f) != 6) {
    TRACE_W("invalid content: %s", text);
    return -22;
  }
  TRACE_I("config of param: %d %d %d %d %d %f", p1, p2, p3, p4, p5, static_cast<double>(f));
  g_cust = {true, p1, p3, p4, p5};
  return 0;
}

// Since -1 marks an unset field, a configured threshold of -1 counts as none, and *out is left
// alone.
bool algo_compass_filter_threshold(int* out) {
  if (!g_cust.loaded || g_cust.p3 == -1) return false;
  *out = g_cust.p3;
  return true;
}

void algo_apply_si_matrix(void) {
  int fd = open(platform::DevicePath(kSicMatrixPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    TRACE_W_ERRNO("manual softiron matrix not provided");
    return;
  }
  char text[256];
  ssize_t n = read(fd, text, 255);
  close(fd);
  if (n < 0) {
    TRACE_E_ERRNO("read error");
    return;
  }
  text[n] = '\0';
  float m[9];
  // Each comma must directly follow its number, but line breaks before a number are skipped, so
  // the matrix may span several lines. Fewer than nine values leave the library untouched.
  if (std::sscanf(text, "%10f,%10f,%10f,%10f,%10f,%10f,%10f,%10f,%10f", &m[0], &m[1], &m[2],
                  &m[3], &m[4], &m[5], &m[6], &m[7], &m[8]) != 9) {
    TRACE_W("invalid content of softiron matrix: %s", text);
    return;
  }
  fusion_lib_enable_soft_iron(1);
  fusion_lib_set_soft_iron(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
  TRACE_I("softiron matrix applied:");
  TRACE_I("\n%f,%f,%f,\n%f,%f,%f,\n%f,%f,%f", static_cast<double>(m[0]),
          static_cast<double>(m[1]), static_cast<double>(m[2]), static_cast<double>(m[3]),
          static_cast<double>(m[4]), static_cast<double>(m[5]), static_cast<double>(m[6]),
          static_cast<double>(m[7]), static_cast<double>(m[8]));
}

int algo_init_vlt(void) {
  // On an error here nothing else is set up and the profile files are not opened.
  int r = fusion_lib_set_hw_ids(kModelIdAcc, kModelIdMag);
  if (r != 0) {
    TRACE_E("err setting hw id: %d", r);
    return r;
  }
  fusion_lib_init();
  fusion_lib_set_acc_remap(0, 0);
  fusion_lib_set_mag_remap(0, 0);

  for (profile_slot& s : g_profiles) {
    if (s.fd >= 0) close(s.fd);  // of an earlier start-up
    std::memset(&s.copy, 0, sizeof(s.copy));
    restore_sensor_profile(s.letter, &s.copy, &s.fd);
    // Without a whole profile the library keeps the calibration it has after fusion_lib_init.
    if (!s.copy.applied) continue;
    FusionCalib c = calib_from_content(s.copy.content);
    if (s.letter == 'a') {
      fusion_lib_set_acc_calib(&c);
    } else {
      fusion_lib_set_mag_calib(&c);
    }
  }

  // Drops the values of an earlier start, which would otherwise survive when cfg_algo is gone or
  // invalid.
  g_cust = {false, -1, -1, -1, -1};
  if (algo_load_cust_param() == 0) {
    if (g_cust.p1 != -1) fusion_lib_set_motion_assist(g_cust.p1 != 0);
    // Cut to 8 bits: 300 becomes 44.
    if (g_cust.p4 != -1) fusion_lib_set_mag_calib_threshold(static_cast<uint8_t>(g_cust.p4 & 0xFF));
    if (g_cust.p5 != -1) fusion_lib_set_compass_filter_level(static_cast<uint8_t>(g_cust.p5 & 0xFF));
  }
  algo_apply_si_matrix();

  fusion_lib_enable_acc_filter(1);
  fusion_lib_set_acc_adaptive_filter(20, 4);
  fusion_lib_enable_mag_filter(1);
  fusion_lib_set_mag_adaptive_filter(20, 5);
  // On just for the set-up: algo_adapter_init switches the compass off again until an orientation
  // user appears.
  fusion_lib_enable_compass(1);
  fusion_lib_enable_linear_acc(0);
  fusion_lib_enable_virtual_gyro(0);
  return 0;
}

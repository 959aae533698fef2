// The chip table of the daemon, its reference counts, the two chip drivers
// (kxacc1 accelerometer, kxmag1 magnetometer) over their sysfs attributes and
// the axis-placement remap.
#ifndef SENSOR_HW_CNTL_H_
#define SENSOR_HW_CNTL_H_

#include <pthread.h>
#include <stdint.h>

inline constexpr int kHwIdAcc = 0;
inline constexpr int kHwIdMag = 4;
inline constexpr uint32_t kModelIdAcc = 0x61000801;
inline constexpr uint32_t kModelIdMag = 0x6D010D00;

inline constexpr const char kAccAttrDir[] = "/sys/devices/platform/gsensor/driver/";
inline constexpr const char kMagAttrDir[] = "/sys/devices/platform/msensor/driver/";

inline constexpr int kPlacementCount = 8;
// Bandwidth key "unset".
inline constexpr uint32_t kBandwidthUnset = 0xFFF;

// kxmag1's repetition counts.
struct hw_mag_cfg {
  int rep_xy;
  int rep_z;
};

struct hw_rec {
  const char* name;
  int32_t hw_id;      // also the chip's bit in dependency masks
  uint32_t model_id;  // handed to the fusion library
  uint32_t available : 1;
  uint32_t configured : 1;
  uint32_t : 10;
  uint32_t ref : 8;
  uint32_t enabled : 1;
  uint32_t : 11;
  void* cfg;
  pthread_mutex_t mutex;
  int (*init)(void);
  int (*enable)(int on);
  int (*restore)(void);
  int (*set_interval)(int ms);
  void* unused;
  // 0 and the placed sample; -5 unreadable, -22 not three numbers (out
  // zeroed).
  int (*read)(int32_t out[3]);
  int (*noop)(void);
};

// kxacc1's record: the common part, its bandwidth and range keys and two
// more handlers.
struct hw_acc_rec {
  hw_rec hw;
  uint32_t bw : 12;    // current bandwidth key, kBandwidthUnset when unset
  uint32_t range : 6;  // current range key
  uint32_t : 14;
  int (*set_bandwidth)(int key);
  int (*set_range)(int key);
};

extern hw_acc_rec g_kxacc1;
extern hw_rec g_kxmag1;

// Axis-placement indexes (negative or above 7: samples stay as read).
extern int32_t g_place_a;
extern int32_t g_place_m;
extern const uint16_t kPlaceCodesA[kPlacementCount];
extern const uint16_t kPlaceCodesM[kPlacementCount];

void hw_cntl_init(void);
// The available chip with that id, else null.
hw_rec* hw_get_hw_by_id(int id);
// -19 for an id that no chip has.
int hw_ref_up(int id);
int hw_ref_down(int id);
void hw_cntl_dump(void);

// Reorders and negates the axes by a placement code.
void axis_remap(int32_t v[3], uint16_t code);
// The placed sample: the code of `index` applied when 0 <= index <= 7.
void hw_apply_placement(int32_t v[3], int32_t index, const uint16_t codes[kPlacementCount]);
// Parses "%11d %11d %11d": 0, or -22 (out zeroed).
int hw_parse_xyz(const char* text, int32_t out[3]);
// Reads an attribute from offset 0 (at most 63 bytes) and parses it: 0, -5
// when nothing is read, -22 when it does not hold three numbers.
int hw_read_xyz(int fd, int32_t out[3]);

// kxacc1.
int hw_init_a(void);
int hw_acc_enable(int on);
int hw_acc_read_xyzdata_fr(int32_t out[3]);
int hw_acc_set_bandwidth(int key);
int hw_acc_set_grange(int key);
int hw_acc_set_powermode(int off);

// kxmag1.
int hw_init_m(void);
int hw_mag_enable(int on);
int hw_mag_restore_cfg(void);
int hw_mag_read_xyzdata(int32_t out[3]);
// Shifts a raw value to 1/4 microtesla; 0x80000000 becomes -32767.
int32_t hw_mag_validate_val(int32_t raw, char axis);
int hw_mag_set_opmode(int mode);

#endif  // SENSOR_HW_CNTL_H_

// kxacc1: the accelerometer over its sysfs attributes.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/device_root.h"
#include "sensor/hw_cntl.h"
#include "sensor/trace.h"
#include "sensor/util_sysfs.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "hw_cntl_a"

namespace {

struct key_reg {
  int key;
  int reg;
};

// Lookups stop after kBandwidthKeys rows, so the trailing {0, 0} rows are not searched.
constexpr key_reg kBandwidthTable[9] = {{0, 8},  {1, 9}, {2, 10}, {3, 11}, {4, 12},
                                        {0, 0}, {0, 0}, {0, 0}, {0, 0}};
constexpr int kBandwidthKeys = 5;
constexpr key_reg kRangeTable[5] = {{0, 3}, {1, 5}, {2, 8}, {3, 12}, {0, 0}};
constexpr int kRangeKeys = 4;
// Settling time of the slowest bandwidth. It halves with each table position: 256000 at position
// 0, 16000 at position 4.
constexpr uint32_t kSettleUs = 256000;

int g_fd_value_a = -1;
// Failure lines of repeated reads are bounded.
trace_repeat g_read_fail = {false, 0, 0};

std::string attr(const char* name) { return std::string(kAccAttrDir) + name; }

// Position of the key in the bandwidth table, -1 when it is not there.
int bandwidth_pos(uint32_t key) {
  for (int i = 0; i < kBandwidthKeys; ++i) {
    if (static_cast<uint32_t>(kBandwidthTable[i].key) == key) return i;
  }
  return -1;
}

// The record's handlers that have nothing to do for this chip return 0, so callers see success.
// Its rate is set through set_bandwidth instead.
int acc_set_interval(int /*ms*/) { return 0; }
int acc_restore(void) { return 0; }
int acc_noop(void) { return 0; }

}  // namespace

// The four zeros after the model id are available, configured, ref and enabled; unnamed bit-fields
// take no initializer.
hw_acc_rec g_kxacc1 = {
    {"kxacc1", kHwIdAcc, kModelIdAcc, 0, 0, 0, 0, nullptr, PTHREAD_MUTEX_INITIALIZER, hw_init_a,
     hw_acc_enable, acc_restore, acc_set_interval, nullptr, hw_acc_read_xyzdata_fr, acc_noop},
    kBandwidthUnset,
    0,
    hw_acc_set_bandwidth,
    hw_acc_set_grange,
};

// The attribute has the opposite sense of the argument: 0 writes 1 and switches the chip on,
// anything else writes 0.
int hw_acc_set_powermode(int off) { return sysfs_write_int(attr("powermode").c_str(), !off); }

// Leaves the chip powered on; hw_cntl_init switches it off afterwards through enable(0). Results
// of the power and range writes are not passed on, so only a failed open makes the chip
// unavailable.
int hw_init_a(void) {
  if (g_fd_value_a >= 0) close(g_fd_value_a);  // of an earlier start-up
  g_fd_value_a = open(platform::DevicePath(attr("rawdata")).c_str(), O_RDONLY | O_CLOEXEC);
  if (g_fd_value_a < 0) {
    TRACE_E_ERRNO("error openning dev file for acc");
    return -5;
  }
  TRACE_I("g_fd_value_a: %d", g_fd_value_a);
  hw_acc_set_powermode(0);
  util_usleep(10000);
  hw_acc_set_grange(0);
  // Forgetting the key makes the next valid hw_acc_set_bandwidth write the attribute even if it
  // asks for the rate used before.
  g_kxacc1.bw = kBandwidthUnset;
  g_kxacc1.hw.configured = 1;
  return 0;
}

int hw_acc_enable(int on) {
  if (!on) return hw_acc_set_powermode(2);
  int r = hw_acc_set_powermode(0);
  if (r != 0) return r;
  util_usleep(10000);
  int pos = bandwidth_pos(g_kxacc1.bw);
  // An unset bandwidth waits the full 256 ms. hw_ref_up calls this with the chip's mutex held, so
  // other users of the chip wait as well.
  util_usleep(kSettleUs >> (pos < 0 ? 0 : pos));
  return 0;
}

int hw_acc_set_bandwidth(int key) {
  TRACE_I("bw: %d, hw->bw: %d", key, static_cast<int>(g_kxacc1.bw));
  // The sign test comes first because the cast would turn a negative key into a large unsigned
  // one.
  if (key >= 0 && static_cast<uint32_t>(key) == g_kxacc1.bw) return 0;
  int pos = key < 0 ? -1 : bandwidth_pos(static_cast<uint32_t>(key));
  if (pos < 0) {
    TRACE_W("invalid bw");
    return -22;
  }
  int r = sysfs_write_int(attr("datarate").c_str(), key);
  if (r == 0) {
    // Stored after a successful write only, so a failed key is written again on the next request.
    // Key 3 then waits 256000 >> 3 = 32000 microseconds.
    g_kxacc1.bw = static_cast<uint32_t>(key) & kBandwidthUnset;
    util_usleep(kSettleUs >> pos);
  }
  return r;
}

int hw_acc_set_grange(int key) {
  int pos = -1;
  for (int i = 0; i < kRangeKeys; ++i) {
    if (kRangeTable[i].key == key) {
      pos = i;
      break;
    }
  }
  if (pos < 0) {
    TRACE_W("invalid grange");
    return -22;
  }
  int reg = kRangeTable[pos].reg;
  // The table's registers are 3, 5, 8 and 12, so all four keys write 0, while range records the
  // key itself.
  int r = sysfs_write_int(attr("range").c_str(), reg <= 2 ? reg : 0);
  if (r == 0) g_kxacc1.range = static_cast<uint32_t>(key) & 0x3F;
  return r;
}

int hw_acc_read_xyzdata_fr(int32_t out[3]) {
  int r = hw_read_xyz(g_fd_value_a, out);
  if (r == -5) {
    TRACE_BOUNDED(g_read_fail, "failed reads", TRACE_E_ERRNO("error reading from acc"));
    return r;
  }
  // Text that does not parse is returned without a log line and does not end a run of read
  // failures.
  if (r != 0) return r;
  TRACE_BOUNDED_END(g_read_fail, "failed reads");
  hw_apply_placement(out, g_place_a, kPlaceCodesA);
  return 0;
}

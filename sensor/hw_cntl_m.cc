// kxmag1: the magnetometer over its sysfs attributes.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/device_root.h"
#include "sensor/hw_cntl.h"
#include "sensor/trace.h"
#include "sensor/util_sysfs.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "hw_cntl_m"

namespace {

constexpr hw_mag_cfg kDefaultCfg = {4, 15};
// Shared with g_kxmag1 through its cfg pointer; hw_mag_restore_cfg writes these values to the
// chip.
hw_mag_cfg g_mag_cfg = kDefaultCfg;

int g_fd_value_m = -1;
// Stays open so that each sample read can start the next measurement without reopening the
// attribute.
int g_fd_op_mode_m = -1;

// Failure lines of repeated reads are bounded.
trace_repeat g_read_fail = {false, 0, 0};
trace_repeat g_forced_fail = {false, 0, 0};
trace_repeat g_overflow = {false, 0, 0};

std::string attr(const char* name) { return std::string(kMagAttrDir) + name; }

int mag_set_interval(int /*ms*/) { return 0; }
int mag_noop(void) { return 0; }

}  // namespace

hw_rec g_kxmag1 = {"kxmag1", kHwIdMag, kModelIdMag, 0, 0, 0, 0, &g_mag_cfg,
                   PTHREAD_MUTEX_INITIALIZER, hw_init_m, hw_mag_enable, hw_mag_restore_cfg,
                   mag_set_interval, nullptr, hw_mag_read_xyzdata, mag_noop};

int hw_mag_set_opmode(int mode) { return sysfs_write_int(attr("cpsopmode").c_str(), mode); }

// Returns 0 even when an open fails, so the chip still becomes available. Reads on a descriptor of
// -1 then give -5, and the forced-mode write is skipped.
int hw_init_m(void) {
  // Descriptors of an earlier start-up.
  if (g_fd_op_mode_m >= 0) close(g_fd_op_mode_m);
  if (g_fd_value_m >= 0) close(g_fd_value_m);
  g_fd_op_mode_m = open(platform::DevicePath(attr("cpsopmode")).c_str(), O_WRONLY | O_CLOEXEC);
  g_fd_value_m = open(platform::DevicePath(attr("cpsdata")).c_str(), O_RDONLY | O_CLOEXEC);
  TRACE_I("g_fd_value_m: %d g_fd_op_mode_m: %d", g_fd_value_m, g_fd_op_mode_m);
  g_kxmag1.configured = 1;
  g_mag_cfg = kDefaultCfg;
  return 0;
}

int hw_mag_enable(int on) {
  if (!on) return hw_mag_set_opmode(2);
  int r = hw_mag_set_opmode(3);
  if (r != 0) return r;
  util_usleep(10000);
  // hw_ref_up calls restore right after this, so switching on puts the default repetition counts
  // back on the chip.
  g_mag_cfg = kDefaultCfg;
  return 0;
}

int hw_mag_restore_cfg(void) {
  int r = sysfs_write_int(attr("cpsreptxy").c_str(), g_mag_cfg.rep_xy);
  // Combining the codes with OR keeps the result nonzero when either write fails; with two
  // different errors it need not equal one of them.
  r |= sysfs_write_int(attr("cpsreptz").c_str(), g_mag_cfg.rep_z);
  util_usleep(2000);
  // Starts the first forced measurement, and the wait after it passes before the caller can read.
  // The result of this write is not part of r.
  hw_mag_set_opmode(1);
  util_usleep(18000);
  return r;
}

// The lowest value is tested before the shift, which would turn it into an ordinary-looking
// -536870912. For other values the shift rounds downwards: 400 gives 100, -5 gives -2.
int32_t hw_mag_validate_val(int32_t raw, char axis) {
  if (raw == INT32_MIN) {
    TRACE_BOUNDED(g_overflow, "overflow lines", TRACE_W("overflow in %c", axis));
    return -32767;
  }
  return raw >> 2;
}

// Fetches the current data first and then triggers a new measurement, so a sample stems from an
// earlier trigger. The trigger also follows a failed read, otherwise one bad read would leave the
// chip without a new measurement.
int hw_mag_read_xyzdata(int32_t out[3]) {
  int r = hw_read_xyz(g_fd_value_m, out);
  if (r == -5) {
    TRACE_BOUNDED(g_read_fail, "failed reads", TRACE_E_ERRNO("error reading from mag"));
  } else if (r == 0) {
    TRACE_BOUNDED_END(g_read_fail, "failed reads");
  }
  // Starts the next forced measurement.
  if (g_fd_op_mode_m >= 0) {
    if (pwrite(g_fd_op_mode_m, "1", 1, 0) != 1) {
      TRACE_BOUNDED(g_forced_fail, "failed writes", TRACE_E_ERRNO("err setting forced mode"));
    } else {
      TRACE_BOUNDED_END(g_forced_fail, "failed writes");
    }
  }
  if (r != 0) return r;
  // Has to be noted before the shifts replace the marker values. A run of overflow lines ends only
  // with a sample in which no axis overflowed.
  bool overflow = out[0] == INT32_MIN || out[1] == INT32_MIN || out[2] == INT32_MIN;
  out[0] = hw_mag_validate_val(out[0], 'x');
  out[1] = hw_mag_validate_val(out[1], 'y');
  out[2] = hw_mag_validate_val(out[2], 'z');
  if (!overflow) TRACE_BOUNDED_END(g_overflow, "overflow lines");
  // Placement comes last, so the axis letters in overflow lines name the chip's own axes.
  hw_apply_placement(out, g_place_m, kPlaceCodesM);
  return 0;
}

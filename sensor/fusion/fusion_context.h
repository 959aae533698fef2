// The library's single context and its set-up, shared by the interface and
// its tests.
#ifndef SENSOR_FUSION_FUSION_CONTEXT_H_
#define SENSOR_FUSION_FUSION_CONTEXT_H_

#include <stdint.h>

#include "sensor/fusion/acc_calibration.h"
#include "sensor/fusion/fusion_filters.h"
#include "sensor/fusion/fusion_numeric.h"
#include "sensor/fusion/mag_calibration.h"
#include "sensor/fusion/orientation.h"

namespace tilfusion {

constexpr int32_t kTimeReset = -99999;
constexpr int kRateCount = 8;
constexpr int kVirtualGyroHistory = 10;

extern const int32_t kRateIntervalMs[kRateCount];
extern const uint8_t kRateBandwidth[kRateCount];
extern const float kRateSmoothing[kRateCount];

struct FusionHooks {
  void (*acc_mode_changed)(uint8_t mode);
  void (*acc_range_changed)(uint8_t range);
  void (*acc_rate_changed)(uint8_t bandwidth);
  void (*mag_mode_changed)(uint8_t mode);
};

struct FusionContext {
  uint8_t acc_variant;
  uint8_t mag_variant;

  uint8_t acc_mode;
  uint8_t acc_range;
  uint8_t acc_rate;
  uint8_t acc_map;
  uint8_t acc_sign;
  uint8_t acc_offset_mode;
  uint8_t acc_adaptive_enable;
  uint8_t motion_assist;
  float mg_per_lsb;
  float lsb_per_mg;
  uint8_t acc_data_ready;
  uint8_t acc_calib_tick;
  int32_t acc_last_data;
  int32_t acc_last_calib;

  uint8_t mag_mode;
  uint8_t mag_rate;
  uint8_t mag_map;
  uint8_t mag_sign;
  uint8_t mag_offset_mode;
  uint8_t mag_adaptive_enable;
  float ut_per_unit;
  float units_per_ut;
  uint8_t mag_data_ready;
  uint8_t mag_calib_tick;
  int32_t mag_last_data;
  int32_t mag_last_calib;

  uint8_t compass_enable;
  uint8_t compass_level;
  uint8_t compass_ready;
  uint8_t vgyro_enable;
  uint8_t vgyro_ready;
  uint8_t linacc_enable;
  uint8_t linacc_ready;
  uint8_t soft_iron_enable;
  float soft_iron[9];
  uint8_t tilt_zone_enable;
  uint8_t hold_counter;
  // An accelerometer sample has been taken since set-up; the compass and
  // virtual-gyroscope inputs (latest, previous) hold such samples; the
  // compass has computed an orientation since it was switched on.
  uint8_t acc_sampled;
  uint8_t compass_acc_valid;
  uint8_t compass_prev_valid;
  uint8_t orientation_valid;
  uint8_t vgyro_acc_valid;
  uint8_t vgyro_prev_valid;
  FusionHooks hooks;

  // Modules and path samples.
  AccCalibration acc_cal;
  MagCalibration mag_cal;
  SmoothingFilter acc_smooth;
  SmoothingFilter mag_smooth;
  AdaptiveFilter acc_adaptive;
  AdaptiveFilter mag_adaptive;
  TiltZone tilt_zone;
  CompassState compass;
  CompassState vgyro;
  DynamicFilter gravity;
  int16_t vgyro_hist[4][kVirtualGyroHistory];

  Vec3 acc_mg;           // scaled and remapped, uncorrected
  Vec3 acc_calibrated;
  Vec3 acc_smoothed;
  Vec3 mag_soft_iron;    // remapped and soft-iron corrected
  Vec3 mag_calibrated;
  Vec3 mag_smoothed;
  Vec3 compass_prev_acc;
  Vec3 compass_acc;
  Vec3 compass_mag;
  Vec3 vgyro_prev_acc;
  Vec3 vgyro_acc;
  Vec3 vgyro_mag;
  Vec3 linear_acc;
};

FusionContext* fusion_context();

int fusion_lib_context_init(uint8_t acc_variant, uint8_t mag_variant);
int fusion_lib_setup_acc(uint8_t variant);
int fusion_lib_setup_mag(uint8_t variant);
int fusion_lib_set_acc_variant(uint8_t variant);

Vec3 scale_acc(Vec3 raw);
Vec3 apply_soft_iron(Vec3 v);
// Noise thresholds of the present variants, modes and rates.
int32_t acc_noise_threshold();
int32_t mag_noise_threshold();

}  // namespace tilfusion

#endif  // SENSOR_FUSION_FUSION_CONTEXT_H_

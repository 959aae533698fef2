// Set-up of the fusion library, the calibration profiles and the tuning
// files cfg_algo and sic_matrix.
#ifndef SENSOR_ALGO_INIT_VLT_H_
#define SENSOR_ALGO_INIT_VLT_H_

#include <stddef.h>
#include <stdint.h>

#include "sensor/fusion/fusion_lib.h"

inline constexpr const char kProfileAccPath[] = "/data/misc/sensor/profile_calib_a";
inline constexpr const char kProfileMagPath[] = "/data/misc/sensor/profile_calib_m";
inline constexpr const char kCfgAlgoPath[] = "/system/etc/sensor/cfg_algo";
inline constexpr const char kSicMatrixPath[] = "/system/etc/sensor/sic_matrix";

// Profile file: magic letter, version '2', content size 10, then the
// content.
inline constexpr uint8_t kProfileVersion = '2';
inline constexpr size_t kProfileContentSize = 10;
inline constexpr size_t kProfileFileSize = 3 + kProfileContentSize;

// In-memory copy of one profile.
struct calib_profile {
  uint8_t content[kProfileContentSize];  // offsets x, y, z, radius (LE), accuracy, reserved
  int32_t applied;                       // 1 when read whole at start-up
};

// The content bytes of a calibration and back.
void calib_to_content(const FusionCalib& calib, uint8_t content[kProfileContentSize]);
FusionCalib calib_from_content(const uint8_t content[kProfileContentSize]);

// 0, or the error of the chip-id step. The adapter's own set-up
// (algo_adapter_init) follows it and writes both profiles once.
int algo_init_vlt(void);
// Reads the profile of `letter` into `copy`; *out gets the open descriptor
// (-1 when the file can neither be opened nor created).
void restore_sensor_profile(char letter, calib_profile* copy, int* out);
void algo_load_calib_profile(char letter);
void algo_save_calib_profile(char letter);
void algo_apply_si_matrix(void);
// Reads cfg_algo: 0 when six fields were read.
int algo_load_cust_param(void);
// The compass filter threshold of cfg_algo, when it sets one.
bool algo_compass_filter_threshold(int* out);
// The copy of a profile ('a' or 'm'), else null.
const calib_profile* algo_profile_copy(char letter);

#endif  // SENSOR_ALGO_INIT_VLT_H_

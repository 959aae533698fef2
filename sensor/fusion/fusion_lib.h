// Public interface of the fusion and calibration library.
//
// Units: acceleration in milli-g, magnetic field in 1/4 microtesla, output
// angles in radians * 4096. The library keeps one static context; it has no
// threads and no locks, so the caller serializes every call.
#ifndef SENSOR_FUSION_FUSION_LIB_H_
#define SENSOR_FUSION_FUSION_LIB_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Calibration record: the 10 content bytes of a calibration profile
// (little-endian on the device and the host).
typedef struct FusionCalib {
  int16_t offset_x;
  int16_t offset_y;
  int16_t offset_z;
  int16_t radius;
  int8_t accuracy;
  uint8_t reserved;
} FusionCalib;

// Version word 0x03020A00, type letter 'C' and the library's banner text.
int fusion_lib_get_version(uint32_t* version, char* type, const char** banner);

// Chip variants from the chips' model ids. An unknown accelerometer id
// returns minus that id and sets nothing; an unknown magnetometer id returns
// minus that id after the accelerometer variant is set.
int fusion_lib_set_hw_ids(uint32_t acc_id, uint32_t mag_id);

// Installs the default hooks and resets the whole context for the variants.
int fusion_lib_init(void);

int fusion_lib_set_acc_mode(uint8_t mode);
int fusion_lib_set_acc_range(uint8_t range);
int fusion_lib_set_acc_rate(uint8_t rate_index);
int fusion_lib_set_acc_remap(uint8_t map, uint8_t sign);
int fusion_lib_set_mag_remap(uint8_t map, uint8_t sign);
int fusion_lib_set_motion_assist(uint8_t flag);

// 1 enables (result 0); any other value disables (result 1).
int fusion_lib_enable_acc_filter(uint8_t flag);
int fusion_lib_enable_mag_filter(uint8_t flag);
// coef below 100 sets the coefficient coef / 100; threshold below 100 sets
// the threshold, otherwise the result is 1.
int fusion_lib_set_acc_adaptive_filter(uint8_t coef, uint8_t threshold);
int fusion_lib_set_mag_adaptive_filter(uint8_t coef, uint8_t threshold);

// 0 off, 1 observe, 2 and above calibrate.
int fusion_lib_set_acc_calib_mode(uint8_t mode);
int fusion_lib_set_mag_calib_mode(uint8_t mode);
int fusion_lib_get_acc_calib(FusionCalib* out);
int fusion_lib_get_mag_calib(FusionCalib* out);
// Offsets and accuracy; the radius stays as it was.
int fusion_lib_set_acc_calib(const FusionCalib* in);
// Offsets, radius and accuracy; the accuracy holds for 30 steps.
int fusion_lib_set_mag_calib(const FusionCalib* in);
int fusion_lib_get_acc_accuracy(int8_t* out);
int fusion_lib_get_mag_accuracy(int8_t* out);

int fusion_lib_set_mag_mode(uint8_t mode);
int fusion_lib_set_mag_rate(uint8_t rate_index);
// Accuracy threshold of the magnetometer calibration: threshold / 100.
int fusion_lib_set_mag_calib_threshold(uint8_t threshold);
int fusion_lib_enable_soft_iron(uint8_t flag);
int fusion_lib_set_soft_iron(float m11, float m12, float m13, float m21,
                             float m22, float m23, float m31, float m32,
                             float m33);

int fusion_lib_enable_compass(uint8_t flag);
int fusion_lib_set_compass_filter_level(uint8_t level);
int fusion_lib_set_compass_filter_threshold(int32_t threshold);
int fusion_lib_enable_virtual_gyro(uint8_t flag);
int fusion_lib_enable_linear_acc(uint8_t flag);
int fusion_lib_enable_tilt_zone(uint8_t flag);

// One step at time_ms with the latest raw samples of both chips. hold
// suspends the acceptance of magnetometer calibration samples. Returns 1
// when a chip variant is not set, else 0.
int fusion_lib_process(int32_t time_ms, const int16_t acc[3],
                       const int16_t mag[3], int32_t reserved, uint8_t hold);

// Calibrated acceleration in m/s2.
int fusion_lib_get_acc(float out[3]);
// Calibrated magnetic field in 1/4 microtesla.
int fusion_lib_get_mag(int16_t out[3]);
// Azimuth, pitch and roll in radians * 4096. Returns 1 (the angles are not
// an orientation) until the compass has computed one since it was switched
// on.
int fusion_lib_get_orientation(int16_t out[3]);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SENSOR_FUSION_FUSION_LIB_H_

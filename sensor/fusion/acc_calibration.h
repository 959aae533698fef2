// Accelerometer calibration: zero offsets from distinct resting positions,
// accuracy grade, motion spread and magnitude flag.
#ifndef SENSOR_FUSION_ACC_CALIBRATION_H_
#define SENSOR_FUSION_ACC_CALIBRATION_H_

#include <stdint.h>

#include "sensor/fusion/fusion_numeric.h"
#include "sensor/fusion/sphere_fit.h"

namespace tilfusion {

constexpr int kAccHistory = 5;
constexpr int kAccMagnitudeHistory = 10;

struct AccCalibration {
  uint8_t mode;
  int16_t hist_x[kAccHistory];
  int16_t hist_y[kAccHistory];
  int16_t hist_z[kAccHistory];
  int16_t sd[3];
  int16_t spread;
  int16_t steady_limit;
  int16_t change_limit;
  uint8_t magnitude_flag;
  int16_t lower;
  int16_t upper;
  uint8_t still_count;
  uint8_t accepted;
  Vec3 reference;
  int16_t buf_x[kBufferCapacity];
  int16_t buf_y[kBufferCapacity];
  int16_t buf_z[kBufferCapacity];
  DistinctSampleBuffer buffer;
  uint8_t add_result;
  SphereFit sphere;
  Vec3 offset;
  int16_t radius;
  uint8_t updated;
  int8_t accuracy;
  int16_t accuracy_step;
  int16_t magnitudes[kAccMagnitudeHistory];
};

void acccal_init(AccCalibration* c);
void acccal_set_window(AccCalibration* c, int16_t upper, int16_t lower);
// One step on a scaled, remapped sample in mg; a and b force the magnitude
// flag.
void acccal_step(AccCalibration* c, Vec3 v, bool a, bool b);
// Publishes restored offsets and accuracy; the radius stays.
void acccal_set(AccCalibration* c, Vec3 offset, int8_t accuracy);

}  // namespace tilfusion

#endif  // SENSOR_FUSION_ACC_CALIBRATION_H_

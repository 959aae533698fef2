// Magnetometer calibration: hard-iron centre and field radius by sphere fit,
// accuracy grade and disturbance test.
#ifndef SENSOR_FUSION_MAG_CALIBRATION_H_
#define SENSOR_FUSION_MAG_CALIBRATION_H_

#include <stdint.h>

#include "sensor/fusion/fusion_numeric.h"
#include "sensor/fusion/sphere_fit.h"

namespace tilfusion {

constexpr int kMagHistory = 5;
constexpr int kMagErrorHistory = 8;

enum MagDisturbance : uint8_t {
  kMagUsable = 0,
  kMagJumpOrMotion = 1,
  kMagOutOfRange = 2,
};

struct MagCalibration {
  float scale;  // units per microtesla
  uint8_t mode;
  int16_t hist_x[kMagHistory];
  int16_t hist_y[kMagHistory];
  int16_t hist_z[kMagHistory];
  int16_t spread;
  int32_t jump_limit;
  int32_t move_limit;
  int32_t init_radius;
  int32_t limit[3];
  int16_t in_range_count;
  uint8_t settle_count;
  uint8_t calm_count;
  Vec3 reference;
  uint8_t disturbed;
  uint8_t warmup_count;
  uint8_t warmup_len;
  float fit_error;
  float soft_bound;
  uint8_t bound_result;
  uint8_t success_count;
  uint8_t accept_count;
  uint8_t accepted;
  Vec3 last_accepted;
  int16_t buf_x[kBufferCapacity];
  int16_t buf_y[kBufferCapacity];
  int16_t buf_z[kBufferCapacity];
  DistinctSampleBuffer buffer;
  uint8_t add_result;
  SphereFit sphere;
  Vec3 centre;
  int16_t radius;
  uint8_t updated;
  int8_t accuracy;
  float errors[kMagErrorHistory];
  int16_t over_count;
  float threshold;
  uint8_t sphere_inited;
  uint8_t restore_countdown;
};

void magcal_init(MagCalibration* m);
void magcal_set_scale(MagCalibration* m, float s);
// Per-axis field limits in microtesla.
void magcal_set_limits(MagCalibration* m, int32_t x, int32_t y, int32_t z);
void magcal_step(MagCalibration* m, Vec3 v, bool still, bool hold);
// Publishes a restored calibration and reseeds the sphere with it.
void magcal_set(MagCalibration* m, Vec3 centre, int16_t radius,
                int8_t accuracy);
int8_t magcal_accuracy(const MagCalibration* m);
// Pushes error a into the history and grades the mean against the threshold.
int8_t magcal_grade(MagCalibration* m, float a);

}  // namespace tilfusion

#endif  // SENSOR_FUSION_MAG_CALIBRATION_H_

// Fixed-point orientation: Q13 quaternions and unit vectors, Q12 output
// angles, tilt compensation and the compass step.
#ifndef SENSOR_FUSION_ORIENTATION_H_
#define SENSOR_FUSION_ORIENTATION_H_

#include <stdint.h>

#include "sensor/fusion/fusion_filters.h"
#include "sensor/fusion/fusion_numeric.h"

namespace tilfusion {

constexpr int16_t kQ13One = 8192;

struct Quat {
  int16_t w;
  int16_t x;
  int16_t y;
  int16_t z;
};

// Azimuth, pitch and roll in radians * 4096.
struct Angles {
  int16_t azimuth;
  int16_t pitch;
  int16_t roll;
};

Quat quat_conjugate(Quat q);
Quat quat_multiply(Quat a, Quat b);
// q v q* in the units of v.
Vec3 quat_rotate(Quat q, Vec3 v);
// angle in Q13 radians.
Quat quat_from_axis_angle(Vec3 axis, int16_t angle);
Vec3 vec_cross(Vec3 ref, Vec3 u);
// Angle between unit vector u (Q13) and the plain unit axis ref, Q13 radians.
int16_t vec_angle(Vec3 u, Vec3 ref);
Vec3 vec_normalize(Vec3 v, int16_t length);
// Rotation that turns the plain unit axis ref onto the direction of v.
Quat quat_align(Vec3 v, Vec3 ref);
// The field m expressed in the frame whose z axis is along a.
Vec3 tilt_compensate(Vec3 a, Vec3 m);
Quat quat_from_acc_mag(Vec3 a, Vec3 m, bool tilt);
int16_t angle_azimuth(Vec3 m);
int16_t angle_pitch(Vec3 a);
int16_t angle_roll(Vec3 a);
Angles orient_compute(Vec3 acc, Vec3 field, bool tilt);

struct CompassState {
  DynamicFilter acc_filter;
  DynamicFilter mag_filter;
  Vec3 held_acc;
  Vec3 held_field;
  Quat quat;
  Angles angles;
};

void compass_reset(CompassState* c);
// hold_counter lives in the library context.
void fusion_step_compass(CompassState* c, uint8_t* hold_counter, bool enabled,
                         Vec3 acc, Vec3 mag, int16_t spread, bool disturbed,
                         bool ready);

}  // namespace tilfusion

#endif  // SENSOR_FUSION_ORIENTATION_H_

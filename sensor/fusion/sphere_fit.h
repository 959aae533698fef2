// Extended Kalman filter over a sphere's centre and radius, and a buffer
// that admits only samples distinct from those it holds.
#ifndef SENSOR_FUSION_SPHERE_FIT_H_
#define SENSOR_FUSION_SPHERE_FIT_H_

#include <stdint.h>

namespace tilfusion {

struct SphereFit {
  float state[4];  // centre x, y, z and radius
  float P[16];     // covariance, row-major
  float Q[4];      // process noise diagonal
  float R;         // measurement noise
  int16_t radius_min;
  int16_t radius_max;
  int16_t reserved;
};

void sphere_set_state(SphereFit* s, float cx, float cy, float cz, float r);
void sphere_set_covariance(SphereFit* s, const float diag[4]);
void sphere_set_noise(SphereFit* s, const float q[4], float r);
void sphere_init(SphereFit* s, const float p[4], const float q[4], float r);
// One filter step with sample (x, y, z); always 1.
int sphere_update(SphereFit* s, float x, float y, float z);

constexpr int kBufferCapacity = 10;

struct DistinctSampleBuffer {
  uint8_t capacity;
  uint8_t quantum;
  uint8_t limit;
  uint8_t count;
  int16_t* x;
  int16_t* y;
  int16_t* z;
  uint8_t last;
};

// The arrays hold kBufferCapacity values each and stay owned by the caller.
void buffer_init(DistinctSampleBuffer* b, int16_t* x, int16_t* y, int16_t* z);
void buffer_clear(DistinctSampleBuffer* b);
// 1 when added, 0 when a stored sample falls into the same cell.
int buffer_add(DistinctSampleBuffer* b, int16_t x, int16_t y, int16_t z);

}  // namespace tilfusion

#endif  // SENSOR_FUSION_SPHERE_FIT_H_

/*
 * Fits a sphere to a stream of 3D samples with a four-state Kalman filter, and keeps a small
 * window of samples with repeats filtered out. sphere_init must run before sphere_update, which
 * reads the noise and bounds set there and carries state and P from one sample to the next. The
 * buffer works on arrays lent by its caller: buffer_init binds them, and buffer_add compares a new
 * sample with the stored ones before it stores anything.
 */
#include "sensor/fusion/sphere_fit.h"

#include "sensor/fusion/fusion_numeric.h"

namespace tilfusion {

void sphere_set_state(SphereFit* s, float cx, float cy, float cz, float r) {
  s->state[0] = cx;
  s->state[1] = cy;
  s->state[2] = cz;
  s->state[3] = r;
}

void sphere_set_covariance(SphereFit* s, const float diag[4]) {
  float d[4] = {diag[0], diag[1], diag[2], diag[3]};
  mat_diag(s->P, d, 4, true);
}

void sphere_set_noise(SphereFit* s, const float q[4], float r) {
  for (int i = 0; i < 4; ++i) s->Q[i] = q[i];
  s->R = r;
}

void sphere_init(SphereFit* s, const float p[4], const float q[4], float r) {
  sphere_set_covariance(s, p);
  sphere_set_noise(s, q, r);
  // Callers with their own start values or bounds set them after this function, which overwrites
  // both. The radius of 1 lies below radius_min until the first update clamps it.
  sphere_set_state(s, 1.0f, 1.0f, 1.0f, 1.0f);
  s->radius_min = 30;
  s->radius_max = 300;
  s->reserved = 0;
}

int sphere_update(SphereFit* s, float x, float y, float z) {
  float d[3] = {x - s->state[0], y - s->state[1], z - s->state[2]};
  float r = s->state[3];

  float qdiag[16];
  float q[4] = {s->Q[0], s->Q[1], s->Q[2], s->Q[3]};
  mat_diag(qdiag, q, 4, true);
  float pp[16];
  mat_add(s->P, qdiag, pp, 4, 4);

  // The measurement is |sample - centre|^2 - r^2, expected to be zero; h is its gradient by centre
  // and radius, taken at the state before the update.
  float h[4] = {-2.0f * d[0], -2.0f * d[1], -2.0f * d[2], -2.0f * r};
  float pht[4];  // P' H^T (4 x 1)
  mat_mul(pp, h, pht, 4, 4, 1);
  float hph;  // H P' H^T (1 x 1)
  mat_mul(h, pht, &hph, 1, 4, 1);
  float sv = hph + s->R;
  float k[4];
  for (int i = 0; i < 4; ++i) k[i] = pht[i] / sv;

  float innovation = r * r - (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);

  float kh[16];
  mat_mul(k, h, kh, 4, 1, 4);
  float ikh[16];
  float eye[16];
  mat_identity(eye, 4);
  mat_sub(eye, kh, ikh, 4, 4);
  mat_mul(ikh, pp, s->P, 4, 4, 4);

  for (int i = 0; i < 4; ++i) s->state[i] += k[i] * innovation;
  // Clamps even when the radius gain is zero, so a start radius outside the bounds moves to the
  // nearer one.
  if (s->state[3] < s->radius_min) s->state[3] = s->radius_min;
  if (s->state[3] > s->radius_max) s->state[3] = s->radius_max;
  return 1;
}

void buffer_init(DistinctSampleBuffer* b, int16_t* x, int16_t* y, int16_t* z) {
  b->capacity = kBufferCapacity;
  b->quantum = 10;
  b->limit = 1;
  b->count = 0;
  b->x = x;
  b->y = y;
  b->z = z;
  b->last = 0;
  for (int i = 0; i < kBufferCapacity; ++i) x[i] = y[i] = z[i] = 0;
}

void buffer_clear(DistinctSampleBuffer* b) { b->count = 0; }

int buffer_add(DistinctSampleBuffer* b, int16_t x, int16_t y, int16_t z) {
  // A quantum of 0 would divide by zero, so it counts as cells of width 1.
  float qn = b->quantum ? static_cast<float>(b->quantum) : 1.0f;
  int32_t qx = floor_f(x / qn), qy = floor_f(y / qn), qz = floor_f(z / qn);
  if (b->count > 0) {
    int equal = 0;
    for (int i = 0; i < b->count; ++i) {
      // Floor keeps the cells equally wide across zero: with quantum 10, -1 falls into cell -1 and
      // 1 into cell 0. Stored values are raw, so a changed quantum also regroups the old samples.
      if (floor_f(b->x[i] / qn) == qx && floor_f(b->y[i] / qn) == qy &&
          floor_f(b->z[i] / qn) == qz)
        ++equal;
    }
    if (equal >= b->limit) {
      b->last = 0;
      return 0;
    }
  }
  if (b->count >= b->capacity) {
    // When full, the oldest sample makes room for the new one. Repeats have returned before this
    // point and push nothing out.
    shift_in16(b->x, 0, b->capacity, x);
    shift_in16(b->y, 0, b->capacity, y);
    shift_in16(b->z, 0, b->capacity, z);
  } else {
    b->x[b->count] = x;
    b->y[b->count] = y;
    b->z[b->count] = z;
    ++b->count;
  }
  b->last = 1;
  return 1;
}

}  // namespace tilfusion

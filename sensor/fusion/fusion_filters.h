// Three-axis filters, axis remap, offsets, rate gate and tilt-zone detector.
#ifndef SENSOR_FUSION_FUSION_FILTERS_H_
#define SENSOR_FUSION_FUSION_FILTERS_H_

#include <stdint.h>

#include "sensor/fusion/fusion_numeric.h"

namespace tilfusion {

// Output smoothing of calibrated samples.
struct SmoothingFilter {
  float c;
  float x, y, z;
};

// Stable-output filter: follows jumps, then holds after eight calm updates.
struct AdaptiveFilter {
  float c;
  uint8_t t;
  int16_t out[3];
  float state[3];
  uint8_t counter;
};

// Motion-dependent smoothing used by the compass, gyroscope and gravity paths.
struct DynamicFilter {
  float c0;
  float k;
  float coef;
  int32_t scale;
  int16_t out[3];
  float state[3];
  int32_t threshold;
  uint8_t counter;
};

void smoothing_reset(SmoothingFilter* f);
Vec3 smoothing_update(SmoothingFilter* f, Vec3 v);

void adaptive_reset(AdaptiveFilter* f);
void adaptive_update(AdaptiveFilter* f, Vec3 v);
Vec3 adaptive_output(const AdaptiveFilter* f);

void dynamic_reset(DynamicFilter* f);
// mode 0 latches v; mode 1 raises and mode 2 lowers the coefficient with
// motion.
void dynamic_update(DynamicFilter* f, Vec3 v, int32_t motion, int mode);
Vec3 dynamic_output(const DynamicFilter* f);

Vec3 remap_axes(Vec3 v, uint8_t map, uint8_t sign);
Vec3 apply_offset(Vec3 v, Vec3 offset, uint8_t mode);
// Ready when |t - *last| >= interval; then *last = t.
bool rate_gate(int32_t t, int32_t* last, int32_t interval);

// Face-up / face-down detector on the z axis in g.
struct TiltZone {
  float upper;
  float lower;
  float margin;
  int16_t count;
  int16_t interval;
  int16_t counters[3];
  uint8_t zone;
};

enum TiltZoneValue : uint8_t {
  kTiltZoneNone = 0,
  kTiltZoneFaceUp = 1,
  kTiltZoneFaceDown = 2,
  kTiltZoneBetween = 3,
};

void tiltzone_init(TiltZone* tz);
void tiltzone_reset(TiltZone* tz);
void tiltzone_set_window(TiltZone* tz, int32_t duration_ms,
                         int32_t interval_ms);
int32_t tiltzone_window(const TiltZone* tz);
void tiltzone_update(TiltZone* tz, float z, bool invalid);

}  // namespace tilfusion

#endif  // SENSOR_FUSION_FUSION_FILTERS_H_

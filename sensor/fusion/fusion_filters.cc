/*
 * Provides the per-sample building blocks of the fusion paths: three smoothing filters, axis
 * remap, offset subtraction, a rate gate and a tilt-zone detector. The adaptive and dynamic
 * filters keep a float state that follows the input and a separate integer output that stops
 * moving once the two agree for long enough. State lives in structs owned by the caller, which
 * must be reset or initialised before the first update.
 */
#include "sensor/fusion/fusion_filters.h"

namespace tilfusion {

namespace {

float axis(Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

}  // namespace

void smoothing_reset(SmoothingFilter* f) {
  f->c = 0.8f;
  f->x = f->y = f->z = 0.0f;
}

Vec3 smoothing_update(SmoothingFilter* f, Vec3 v) {
  float d = 1.0f - f->c;
  // c weights the old state: with the default 0.8, a first input of 1000 after reset yields 200.
  // The unrounded state is kept, so rounding errors do not build up.
  f->x = f->c * f->x + d * v.x;
  f->y = f->c * f->y + d * v.y;
  f->z = f->c * f->z + d * v.z;
  return Vec3{sat16(round_half(f->x)), sat16(round_half(f->y)),
              sat16(round_half(f->z))};
}

void adaptive_reset(AdaptiveFilter* f) {
  f->c = 0.5f;
  f->t = 5;
  for (int i = 0; i < 3; ++i) {
    f->out[i] = 0;
    f->state[i] = 0.0f;
  }
  f->counter = 0;
}

void adaptive_update(AdaptiveFilter* f, Vec3 v) {
  float d = 1.0f - f->c;
  bool jump = false;
  for (int i = 0; i < 3; ++i) {
    f->state[i] = f->c * f->state[i] + d * axis(v, i);
    // The state is compared with the published output, not with the previous input, so a slow
    // drift also counts as a jump once it exceeds t. One axis is enough to release all three.
    if (abs_f(f->state[i] - f->out[i]) > f->t) jump = true;
  }
  if (jump) f->counter = 0;
  // The counter reaches 8 and the output then holds, while the state above goes on tracking the
  // input.
  if (f->counter <= 7) {
    ++f->counter;
    for (int i = 0; i < 3; ++i) {
      double s = 0.4 * f->out[i] + 0.6 * static_cast<double>(f->state[i]);
      f->out[i] = trunc16(static_cast<float>(s));
    }
  }
}

Vec3 adaptive_output(const AdaptiveFilter* f) {
  return Vec3{f->out[0], f->out[1], f->out[2]};
}

void dynamic_reset(DynamicFilter* f) {
  f->c0 = 0.5f;
  f->k = 0.4f;
  f->coef = 0.0f;
  f->scale = 700;
  for (int i = 0; i < 3; ++i) {
    f->out[i] = 0;
    f->state[i] = 0.0f;
  }
  f->threshold = 10;
  f->counter = 0;
}

void dynamic_update(DynamicFilter* f, Vec3 v, int32_t motion, int mode) {
  // Latching leaves state, coef and counter as they were, so a later switch to mode 1 or 2
  // continues from the old state.
  if (mode == 0) {
    f->out[0] = v.x;
    f->out[1] = v.y;
    f->out[2] = v.z;
    return;
  }
  // Motion equal to scale shifts the coefficient by k. With c0 = 0.4, k = 0.3 and motion 700, mode
  // 1 gives 0.7.
  float a = static_cast<float>(motion) / static_cast<float>(f->scale) * f->k;
  float c;
  if (mode == 1) {
    c = f->c0 + a;
    if (c < 0.0f) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
  } else {
    c = f->c0 - a;
    // The floor of 0.1 keeps some smoothing under strong motion. In mode 1 the coefficient may
    // reach 1, where the state stops taking new input.
    if (c < 0.1f) c = 0.1f;
    if (c > 1.0f) c = 1.0f;
  }
  f->coef = c;
  bool jump = false;
  for (int i = 0; i < 3; ++i) {
    f->state[i] = c * f->state[i] + (1.0f - c) * axis(v, i);
    if (abs_f(f->out[i] - f->state[i]) > static_cast<float>(f->threshold))
      jump = true;
  }
  if (jump) f->counter = 0;
  // Seven updates follow a jump, counting the one that detected it; each halves the remaining gap
  // to the state.
  if (f->counter <= 6) {
    ++f->counter;
    for (int i = 0; i < 3; ++i)
      f->out[i] = sat16(round_half(0.5f * f->out[i] + 0.5f * f->state[i]));
  }
}

Vec3 dynamic_output(const DynamicFilter* f) {
  return Vec3{f->out[0], f->out[1], f->out[2]};
}

// Each output axis has two map bits, and the lower one wins when both are set. Inputs are read
// from v, so swaps need no temporary and one input may feed several outputs.
Vec3 remap_axes(Vec3 v, uint8_t map, uint8_t sign) {
  Vec3 o;
  o.x = (map & 0x01) ? v.y : ((map & 0x02) ? v.z : v.x);
  o.y = (map & 0x04) ? v.x : ((map & 0x08) ? v.z : v.y);
  o.z = (map & 0x10) ? v.x : ((map & 0x20) ? v.y : v.z);
  // Negating in 32 bits and saturating turns -32768 into 32767 instead of wrapping.
  if (sign & 0x01) o.x = sat16(-static_cast<int32_t>(o.x));
  if (sign & 0x02) o.y = sat16(-static_cast<int32_t>(o.y));
  if (sign & 0x04) o.z = sat16(-static_cast<int32_t>(o.z));
  return o;
}

Vec3 apply_offset(Vec3 v, Vec3 offset, uint8_t mode) {
  if (mode != 1) return v;
  return Vec3{sat16(v.x - offset.x), sat16(v.y - offset.y),
              sat16(v.z - offset.z)};
}

bool rate_gate(int32_t t, int32_t* last, int32_t interval) {
  // The difference of two int32 times may need 33 bits. Taking its absolute value lets the gate
  // open again after the clock has gone back by at least the interval.
  int64_t d = static_cast<int64_t>(t) - *last;
  if (d < 0) d = -d;
  // *last stays untouched on refusal, so short steps add up until the interval is reached.
  if (d < interval) return false;
  *last = t;
  return true;
}

void tiltzone_init(TiltZone* tz) {
  tz->upper = 0.2588f;
  tz->lower = -0.9659f;
  tz->margin = 0.025f;
  tz->count = 5;
  tz->interval = 100;
  tiltzone_reset(tz);
}

void tiltzone_reset(TiltZone* tz) {
  tz->counters[0] = tz->counters[1] = tz->counters[2] = 0;
  tz->zone = kTiltZoneNone;
}

void tiltzone_set_window(TiltZone* tz, int32_t duration_ms,
                         int32_t interval_ms) {
  // Values out of range keep the old window, but the reset below runs either way. Division rounds
  // down: 500 ms at 20 ms gives 25 updates.
  if (interval_ms >= 5 && interval_ms <= 1000 && duration_ms >= 300 &&
      duration_ms <= 2000) {
    tz->interval = static_cast<int16_t>(interval_ms);
    tz->count = static_cast<int16_t>(duration_ms / interval_ms);
  }
  tiltzone_reset(tz);
}

int32_t tiltzone_window(const TiltZone* tz) {
  return static_cast<int32_t>(tz->interval) * tz->count;
}

void tiltzone_update(TiltZone* tz, float z, bool invalid) {
  if (invalid) {
    tz->counters[0] = tz->counters[1] = tz->counters[2] = 0;
  } else {
    // A z inside a margin, such as 0.25 with the default limits, leaves hit at -1. The counters
    // then keep their values, so wobble at a border neither advances nor cancels a zone.
    int hit = -1;
    if (z > tz->upper)
      hit = 0;
    else if (z < tz->lower)
      hit = 1;
    else if (z > tz->lower + tz->margin && z < tz->upper - tz->margin)
      hit = 2;
    if (hit >= 0) {
      for (int i = 0; i < 3; ++i) {
        if (i != hit) {
          tz->counters[i] = 0;
        } else if (tz->counters[i] < tz->count) {
          // Stopping at count keeps the int16 counter from overflowing in a long-held position.
          ++tz->counters[i];
        }
      }
    }
  }
  // The old zone stays until some counter fills, so an invalid sample clears progress but not the
  // reported zone.
  uint8_t zone = tz->zone;
  if (tz->counters[0] >= tz->count) zone = kTiltZoneFaceUp;
  if (tz->counters[1] >= tz->count) zone = kTiltZoneFaceDown;
  if (tz->counters[2] >= tz->count) zone = kTiltZoneBetween;
  tz->zone = zone;
}

}  // namespace tilfusion

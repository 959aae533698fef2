/*
 * Estimates accelerometer zero offsets by collecting distinct resting positions and fitting a
 * sphere to them. Each step shifts the sample into a short history, checks stillness and corrected
 * magnitude, and may accept a new reference position. Only an accepted position that the buffer
 * also takes reaches the sphere fit, which then supplies the offset used from the next step on.
 * acccal_init must run before the other functions, because it sets up the buffer, the fit and the
 * limits they share.
 */
#include "sensor/fusion/acc_calibration.h"

namespace tilfusion {

namespace {

int32_t absdiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

}  // namespace

void acccal_init(AccCalibration* c) {
  *c = AccCalibration{};
  // Mode 0 skips the step entirely, mode 1 tracks motion and positions without calibrating, and
  // mode 2 or more also updates the offset.
  c->mode = 2;
  c->steady_limit = 45;
  c->change_limit = 150;
  c->lower = 900;
  c->upper = 1200;
  buffer_init(&c->buffer, c->buf_x, c->buf_y, c->buf_z);
  c->buffer.quantum = 150;
  const float p[4] = {1e-4f, 1e-4f, 1e-4f, 0.0f};
  const float q[4] = {1e-6f, 1e-6f, 1e-6f, 0.0f};
  sphere_init(&c->sphere, p, q, 36.0f);
  c->sphere.radius_min = 900;
  c->sphere.radius_max = 1200;
  sphere_set_state(&c->sphere, 0, 0, 0, 1000);
  c->radius = 1000;
  c->accuracy_step = 150;
}

void acccal_set_window(AccCalibration* c, int16_t upper, int16_t lower) {
  c->upper = upper;
  c->lower = lower;
}

void acccal_set(AccCalibration* c, Vec3 offset, int8_t accuracy) {
  c->offset = offset;
  c->accuracy = accuracy;
  sphere_set_state(&c->sphere, offset.x, offset.y, offset.z, c->radius);
  const float p[4] = {1e-6f, 1e-6f, 1e-6f, 0.0f};
  // The restored centre gets a covariance of 1e-6 instead of the initial 1e-4. The zero fourth
  // entry gives the radius no uncertainty.
  sphere_set_covariance(&c->sphere, p);
  buffer_clear(&c->buffer);
}

void acccal_step(AccCalibration* c, Vec3 v, bool a, bool b) {
  if (c->mode == 0) return;

  shift_in16(c->hist_x, 0, kAccHistory, v.x);
  shift_in16(c->hist_y, 0, kAccHistory, v.y);
  shift_in16(c->hist_z, 0, kAccHistory, v.z);

  // Differences are held in 32 bits because two int16 values can lie up to 65535 apart.
  int32_t cx = v.x - c->offset.x, cy = v.y - c->offset.y,
          cz = v.z - c->offset.z;

  c->sd[0] = trunc16(stddev16(c->hist_x, 0, kAccHistory));
  c->sd[1] = trunc16(stddev16(c->hist_y, 0, kAccHistory));
  c->sd[2] = trunc16(stddev16(c->hist_z, 0, kAccHistory));
  c->spread = norm3(c->sd[0], c->sd[1], c->sd[2]);

  int16_t magnitude = norm3(cx, cy, cz);
  // Both limits are exclusive: a magnitude equal to upper or lower already sets the flag.
  c->magnitude_flag =
      (a || b || magnitude >= c->upper || magnitude <= c->lower) ? 1 : 0;

  // Resting test on the three oldest samples.
  c->accepted = 0;
  if (c->sd[0] < c->steady_limit && c->sd[1] < c->steady_limit &&
      c->sd[2] < c->steady_limit && c->magnitude_flag == 0) {
    // The count stops at 8, so a device left lying still keeps testing its position on later steps
    // without overflowing the counter.
    if (c->still_count < 8) ++c->still_count;
    if (c->still_count >= 8) {
      Vec3 rest{sat16(round_half(mean16(c->hist_x, 0, 3))),
                sat16(round_half(mean16(c->hist_y, 0, 3))),
                sat16(round_half(mean16(c->hist_z, 0, 3)))};
      int changed = (absdiff(rest.x, c->reference.x) > c->change_limit) +
                    (absdiff(rest.y, c->reference.y) > c->change_limit) +
                    (absdiff(rest.z, c->reference.z) > c->change_limit);
      // Two axes must move by more than change_limit. The reference starts at zero, so a first
      // position of {0, 0, 1000} changes only z and is not accepted.
      if (changed >= 2) {
        c->reference = rest;
        c->accepted = 1;
      }
    }
  } else {
    c->still_count = 0;
  }

  c->updated = 0;
  c->add_result = 0;
  if (c->mode >= 2 && c->magnitude_flag == 0 && c->accepted) {
    c->add_result = static_cast<uint8_t>(buffer_add(
        &c->buffer, c->reference.x, c->reference.y, c->reference.z));
    if (c->add_result) {
      sphere_update(&c->sphere, c->reference.x, c->reference.y,
                    c->reference.z);
      c->offset = Vec3{sat16(round_half(c->sphere.state[0])),
                       sat16(round_half(c->sphere.state[1])),
                       sat16(round_half(c->sphere.state[2]))};
      c->updated = 1;
    }
  }

  // magnitude was computed with the offset from before this step's update. A deviation of 316 with
  // a step of 150 gives floor(2.1) = 2 and so accuracy 1; capping at 3 keeps the grade from going
  // below 0.
  if (c->magnitude_flag == 0 && c->updated) {
    shift_in16(c->magnitudes, 0, kAccMagnitudeHistory, magnitude);
    float dev = stddev16(c->magnitudes, 0, kAccMagnitudeHistory);
    int32_t steps = floor_f(dev / c->accuracy_step);
    if (steps > 3) steps = 3;
    c->accuracy = static_cast<int8_t>(3 - steps);
  }
}

}  // namespace tilfusion

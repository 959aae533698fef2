/*
 * Tracks the centre and radius of a sphere fitted to three-axis samples and grades how well the
 * samples match it. magcal_init must run first; magcal_step then takes one sample at a time,
 * measures it against the current sphere, decides whether it is usable, and may feed an accepted
 * sample to the fit. A successful fit is published back into the centre and radius that the next
 * step measures against. magcal_set can restore an earlier result, whose accuracy is held for a
 * while. Everything lives in the caller's MagCalibration.
 */
#include "sensor/fusion/mag_calibration.h"

namespace tilfusion {

namespace {

// Works in 32 bits, so the widest gap between two 16-bit samples, 65535, does not overflow.
int32_t absdiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

int16_t axis_stddev(const int16_t* h) {
  return trunc16(stddev16(h, 0, kMagHistory));
}

// Rounds the fitted state into 16 bits, saturating at both conversions. The reference moves along
// with the centre, so the next jump test measures from the new centre.
void publish(MagCalibration* m) {
  m->centre = Vec3{sat16(round_half(m->sphere.state[0])),
                   sat16(round_half(m->sphere.state[1])),
                   sat16(round_half(m->sphere.state[2]))};
  m->radius = sat16(round_half(m->sphere.state[3]));
  m->reference = m->centre;
}

}  // namespace

void magcal_set_scale(MagCalibration* m, float s) {
  m->scale = s;
  m->jump_limit = static_cast<int32_t>(80 * s);
  m->move_limit = static_cast<int32_t>(4 * s);
  m->init_radius = static_cast<int32_t>(30 * s);
}

// Uses the scale already stored, so magcal_set_scale must come first; a later scale change leaves
// these limits as they were.
void magcal_set_limits(MagCalibration* m, int32_t x, int32_t y, int32_t z) {
  m->limit[0] = static_cast<int32_t>(x * m->scale);
  m->limit[1] = static_cast<int32_t>(y * m->scale);
  m->limit[2] = static_cast<int32_t>(z * m->scale);
}

void magcal_init(MagCalibration* m) {
  *m = MagCalibration{};
  m->mode = 2;
  // A scale of 4 gives a jump limit of 320, a move limit of 16 and a starting radius of 120; the
  // axis limits below become 4000.
  magcal_set_scale(m, 4.0f);
  magcal_set_limits(m, 1000, 1000, 1000);
  // Both counters start at their full values, so a new calibration does not first have to earn
  // in-range and settled status.
  m->in_range_count = 20;
  m->settle_count = 2;
  m->warmup_len = 4;
  m->soft_bound = 1.0f;
  buffer_init(&m->buffer, m->buf_x, m->buf_y, m->buf_z);
  const float p[4] = {0.25f, 0.25f, 0.25f, 4.0f};
  const float q[4] = {9e-6f, 9e-6f, 9e-6f, 8.1e-5f};
  sphere_init(&m->sphere, p, q, 7 * m->scale);
  m->sphere.radius_min = 30;
  m->sphere.radius_max = 300;
  sphere_set_state(&m->sphere, 0, 0, 0, static_cast<float>(m->init_radius));
  m->radius = static_cast<int16_t>(m->init_radius);
  m->threshold = 0.6f;
}

// The radius must not be zero, since magcal_step divides by it.
void magcal_set(MagCalibration* m, Vec3 centre, int16_t radius,
                int8_t accuracy) {
  m->centre = centre;
  m->radius = radius;
  m->accuracy = accuracy;
  sphere_set_state(&m->sphere, centre.x, centre.y, centre.z, radius);
  const float p[4] = {9e-6f, 9e-6f, 9e-6f, 8.1e-5f};
  sphere_set_covariance(&m->sphere, p);
  buffer_clear(&m->buffer);
  // Marks the sphere as seeded, so the next fit does not replace the restored state with one built
  // around a sample.
  if (m->sphere_inited == 0) m->sphere_inited = 1;
  m->restore_countdown = 30;
}

int8_t magcal_accuracy(const MagCalibration* m) {
  // While the restore countdown runs, a disturbance does not hide the stored accuracy.
  if (m->disturbed != kMagUsable && m->restore_countdown == 0) return 0;
  return m->accuracy;
}

int8_t magcal_grade(MagCalibration* m, float a) {
  for (int i = 0; i < kMagErrorHistory - 1; ++i) m->errors[i] = m->errors[i + 1];
  m->errors[kMagErrorHistory - 1] = a;
  float sum = 0.0f;
  for (float e : m->errors) sum += e;
  float mean = sum / kMagErrorHistory;
  if (mean > m->threshold) return 0;
  // Splits the range up to the threshold into four bands. With a threshold of 0.6, a mean of 0.1
  // grades 3, 0.2 grades 2, 0.35 grades 1 and 0.5 grades 0. A mean equal to the threshold gives 4,
  // hence the cap.
  int32_t steps = floor_f(4.0f * mean / m->threshold);
  if (steps > 3) steps = 3;
  return static_cast<int8_t>(3 - steps);
}

// The order of the stages matters: the fit error uses the sphere from before this sample, and the
// disturbance result gates the later stages. Mode 0 does nothing, mode 1 tests without fitting,
// mode 2 does both, and higher modes fit without the early-mode counters.
void magcal_step(MagCalibration* m, Vec3 v, bool still, bool hold) {
  if (m->mode == 0) return;
  bool early_modes = m->mode <= 2;

  // 1. Histories and restore countdown.
  shift_in16(m->hist_x, 0, kMagHistory, v.x);
  shift_in16(m->hist_y, 0, kMagHistory, v.y);
  shift_in16(m->hist_z, 0, kMagHistory, v.z);
  if (m->restore_countdown > 0) --m->restore_countdown;

  // 2. Normalised fit error against the present centre and radius.
  {
    float r = m->radius;
    float dx = (v.x - m->centre.x) / r;
    float dy = (v.y - m->centre.y) / r;
    float dz = (v.z - m->centre.z) / r;
    // A squared ratio, equal to 1 on the sphere. With radius 120, an offset of 132 along one axis
    // gives 1.21.
    m->fit_error = dx * dx + dy * dy + dz * dz;
  }

  // 3. Spread of the histories.
  m->spread = norm3(axis_stddev(m->hist_x), axis_stddev(m->hist_y),
                    axis_stddev(m->hist_z));

  // 4. Disturbance test.
  uint8_t r = kMagUsable;
  if (absdiff(v.x, 0) < m->limit[0] && absdiff(v.y, 0) < m->limit[1] &&
      absdiff(v.z, 0) < m->limit[2]) {
    if (early_modes) {
      if (m->in_range_count < 20) ++m->in_range_count;
      // After an out-of-range sample, 19 in-range samples are still rejected and the 20th passes.
      if (m->in_range_count <= 19) r = kMagOutOfRange;
    }
    uint8_t jr;
    if (absdiff(v.x, m->reference.x) < m->jump_limit &&
        absdiff(v.y, m->reference.y) < m->jump_limit &&
        absdiff(v.z, m->reference.z) < m->jump_limit) {
      // A jump takes two nearby samples to clear: the first raises the count to 1 and is still
      // rejected, the second passes.
      if (early_modes && m->settle_count == 0) {
        m->settle_count = 1;
        jr = kMagJumpOrMotion;
      } else {
        m->settle_count = 2;
        jr = kMagUsable;
      }
    } else {
      m->settle_count = 0;
      m->reference = v;
      jr = kMagJumpOrMotion;
    }
    // Out of range takes precedence in the result, yet the jump state above has been updated
    // either way.
    if (r == kMagUsable) r = jr;
  } else {
    m->in_range_count = 0;
    r = kMagOutOfRange;
  }
  if (early_modes) {
    if (r != kMagUsable) {
      m->calm_count = 0;
    } else if (m->spread > 259) {
      m->calm_count = 0;
      r = kMagJumpOrMotion;
    } else {
      if (m->calm_count < 4) ++m->calm_count;
      // Three calm samples in a row are still rejected; the fourth passes.
      if (m->calm_count < 4) r = kMagJumpOrMotion;
    }
  }
  // Warm-up overrides the verdict after the tests have run, so their counters still advance.
  if (m->warmup_count < m->warmup_len) {
    ++m->warmup_count;
    r = kMagUsable;
  }
  m->disturbed = r;

  // 5. Soft bound on the fit error.
  float a = abs_f(m->fit_error - 1.0f);
  if (m->success_count < 20) {
    m->bound_result = 0;
  } else if (r != kMagUsable) {
    m->soft_bound = 0.1f;
    m->bound_result = 1;
  } else if (a > m->soft_bound) {
    float lim = a > 1.2f ? 1.2f : a;
    // Widens by 0.24 to 0.48 per step. From 0.1 with a steady error of 1.0 the bound goes to 0.5,
    // then 0.9, then caps at 1.2, where the flag clears and fitting can resume.
    m->soft_bound += (lim > 0.6f ? lim : 0.6f) * 0.4f;
    m->bound_result = 1;
    if (m->soft_bound >= 1.2f) {
      m->soft_bound = 1.2f;
      m->bound_result = 0;
    }
  } else {
    // Shrinks by at least 0.024 per step, down to the floor of 0.1.
    m->soft_bound -= (a > 0.24000001f ? a : 0.24000001f) * 0.1f;
    if (m->soft_bound < 0.1f) m->soft_bound = 0.1f;
    m->bound_result = 0;
  }

  // 6. Movement acceptance of the oldest history sample.
  m->accepted = 0;
  if (still || hold || r != kMagUsable) {
    m->accept_count = 0;
  } else {
    if (m->accept_count < 4) ++m->accept_count;
    if (m->accept_count >= 4) {
      Vec3 oldest{m->hist_x[0], m->hist_y[0], m->hist_z[0]};
      // All three axes must differ from the last accepted sample by more than the limit; movement
      // along one axis is not enough.
      if (absdiff(oldest.x, m->last_accepted.x) > m->move_limit &&
          absdiff(oldest.y, m->last_accepted.y) > m->move_limit &&
          absdiff(oldest.z, m->last_accepted.z) > m->move_limit) {
        m->last_accepted = oldest;
        m->accepted = 1;
      }
    }
  }

  // 7. Sphere fit.
  m->updated = 0;
  m->add_result = 0;
  if (m->mode >= 2 && r == kMagUsable) {
    if (m->sphere_inited > 0) {
      if (m->accepted) {
        m->add_result = static_cast<uint8_t>(buffer_add(
            &m->buffer, m->last_accepted.x, m->last_accepted.y,
            m->last_accepted.z));
      }
      // Comes after the add and before the count test, so a sample added in this step is subject
      // to the clear too.
      if (m->bound_result == 1) buffer_clear(&m->buffer);
      if (m->add_result && m->buffer.count >= 4) {
        sphere_update(&m->sphere, m->last_accepted.x, m->last_accepted.y,
                      m->last_accepted.z);
        // Below top accuracy, a well-filled buffer contributes two more points, making three
        // sphere updates for one accepted sample.
        if (m->accuracy <= 2 && m->buffer.count >= 9) {
          int i = m->buffer.capacity - 3, j = m->buffer.capacity - 5;
          sphere_update(&m->sphere, m->buffer.x[i], m->buffer.y[i],
                        m->buffer.z[i]);
          sphere_update(&m->sphere, m->buffer.x[j], m->buffer.y[j],
                        m->buffer.z[j]);
        }
        publish(m);
        m->updated = 1;
      }
    } else {
      // Seeds the centre one unit away from the sample on each axis, so the two do not coincide.
      // Nothing is published until a later update.
      sphere_set_state(&m->sphere, v.x + 1.0f, v.y + 1.0f, v.z + 1.0f,
                       static_cast<float>(m->init_radius));
      if (m->sphere_inited < 255) ++m->sphere_inited;
    }
  }

  // 8. Success counter.
  if (m->updated) {
    if (m->success_count < 20) ++m->success_count;
  } else if (r != kMagUsable && m->success_count > 0) {
    // Dropping from 20 to 19 also switches off the soft bound in stage 5 until another update
    // succeeds.
    --m->success_count;
  }

  // 9. Accuracy; a restored accuracy holds through the restore countdown.
  if (m->bound_result == 1) return;
  bool grade = false;
  if (a > m->threshold) {
    ++m->over_count;
    // The sixth sample over the threshold forces a grade even without a new fit, so accuracy can
    // fall while updates are absent.
    if (m->over_count > 5) {
      m->over_count = 0;
      grade = true;
    }
  } else {
    m->over_count = 0;
    grade = m->updated != 0;
  }
  if (grade) {
    // Called even during the countdown, so the error history stays current although the grade is
    // discarded.
    int8_t acc = magcal_grade(m, a);
    if (m->restore_countdown == 0) m->accuracy = acc;
  }
}

}  // namespace tilfusion

/*
 * Turns paired gravity and field samples into an attitude quaternion and three angles, mostly in
 * integer maths. The work rests on quat_align, which builds the shortest rotation from a reference
 * axis to a measured vector; tilt_compensate undoes that rotation to level the field before the
 * heading is taken from it. fusion_step_compass drives the chain on filtered samples and keeps a
 * held pair of filtered gravity and levelled field, from which disturbed steps are answered.
 * compass_reset has to run before the first step.
 */
#include "sensor/fusion/orientation.h"

#include <math.h>

namespace tilfusion {

namespace {

int16_t q13(int64_t v) { return sat16(static_cast<int32_t>(v >> 13)); }

// Product of two quaternion components: p * q * 8 >> 16.
int32_t qprod(int32_t p, int32_t q) {
  // Two Q13 inputs give a Q13 result, since * 8 >> 16 is a shift by 13. At the int16 limits p * q
  // * 8 reaches 2^33, hence the 64-bit product.
  return static_cast<int32_t>((static_cast<int64_t>(p) * q * 8) >> 16);
}

int16_t q12_angle(float radians) {
  float v = radians * 4096.0f;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

}  // namespace

Quat quat_conjugate(Quat q) {
  return Quat{q.w, sat16(-q.x), sat16(-q.y), sat16(-q.z)};
}

Quat quat_multiply(Quat a, Quat b) {
  int64_t aw = a.w, ax = a.x, ay = a.y, az = a.z;
  int64_t bw = b.w, bx = b.x, by = b.y, bz = b.z;
  return Quat{q13(aw * bw - ax * bx - ay * by - az * bz),
              q13(aw * bx + ax * bw + ay * bz - az * by),
              q13(aw * by - ax * bz + ay * bw + az * bx),
              q13(aw * bz + ax * by - ay * bx + az * bw)};
}

Vec3 quat_rotate(Quat q, Vec3 v) {
  int32_t w = q.w, x = q.x, y = q.y, z = q.z;
  // m is half of (R - I) in Q13; the loop doubles each row and adds v back. For 90 degrees about z
  // (w = z = 5792), (1000, 0, 0) becomes (0, 999, 0).
  int32_t m[9] = {
      -qprod(y, y) - qprod(z, z), qprod(x, y) - qprod(w, z),
      qprod(x, z) + qprod(w, y),  qprod(x, y) + qprod(w, z),
      -qprod(x, x) - qprod(z, z), qprod(y, z) - qprod(w, x),
      qprod(x, z) - qprod(w, y),  qprod(y, z) + qprod(w, x),
      -qprod(x, x) - qprod(y, y)};
  int64_t in[3] = {v.x, v.y, v.z};
  int16_t out[3];
  for (int i = 0; i < 3; ++i) {
    int64_t row = m[3 * i] * in[0] + m[3 * i + 1] * in[1] + m[3 * i + 2] * in[2];
    out[i] = q13(2 * row + in[i] * 8192);
  }
  return Vec3{out[0], out[1], out[2]};
}

Quat quat_from_axis_angle(Vec3 axis, int16_t angle) {
  int16_t n = norm3(axis.x, axis.y, axis.z);
  // quat_align relies on this when v is zero or already along ref: the cross product is zero and
  // no turn is wanted.
  if (n == 0) return Quat{kQ13One, 0, 0, 0};
  float half = angle / 16384.0f;
  float s = sinf(half);
  auto comp = [&](int16_t a) {
    int16_t unit = trunc16(static_cast<float>(a) / n * 8192.0f);
    return trunc16(unit * s);
  };
  return Quat{trunc16(cosf(half) * 8192.0f), comp(axis.x), comp(axis.y),
              comp(axis.z)};
}

Vec3 vec_cross(Vec3 r, Vec3 u) {
  return Vec3{sat16(r.y * u.z - r.z * u.y), sat16(r.z * u.x - r.x * u.z),
              sat16(r.x * u.y - r.y * u.x)};
}

int16_t vec_angle(Vec3 u, Vec3 ref) {
  float c = (static_cast<float>(u.x) * ref.x + static_cast<float>(u.y) * ref.y +
             static_cast<float>(u.z) * ref.z) /
            8192.0f;
  // Truncated norms can leave u slightly longer than 8192, and acosf returns NaN outside -1..1.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  return trunc16(acosf(c) * 8192.0f);
}

Vec3 vec_normalize(Vec3 v, int16_t length) {
  int16_t n = norm3(v.x, v.y, v.z);
  if (n == 0) return Vec3{0, 0, 0};
  return Vec3{sat16(v.x * length / n), sat16(v.y * length / n),
              sat16(v.z * length / n)};
}

Quat quat_align(Vec3 v, Vec3 ref) {
  Vec3 u = vec_normalize(v, kQ13One);
  int16_t angle = vec_angle(u, ref);
  Vec3 axis = vec_cross(ref, u);
  return quat_from_axis_angle(axis, angle);
}

Vec3 tilt_compensate(Vec3 a, Vec3 m) {
  Quat q = quat_align(a, Vec3{0, 0, 1});
  Vec3 h = quat_rotate(quat_conjugate(q), m);
  if (h.x == 0) h.x = 1;
  if (h.y == 0) h.y = 1;
  if (h.z == 0) h.z = 1;
  return h;
}

Quat quat_from_acc_mag(Vec3 a, Vec3 m, bool tilt) {
  if (tilt) m = tilt_compensate(a, m);
  // Without z, the turn from the y axis onto m is purely about z, so qm carries heading and qa
  // carries tilt.
  m.z = 0;
  Quat qa = quat_align(a, Vec3{0, 0, 1});
  Quat qm = quat_align(m, Vec3{0, 1, 0});
  Quat q = quat_multiply(qa, qm);
  return Quat{sat16(q.w * 2), sat16(q.x * 2), sat16(q.y * 2), sat16(q.z * 2)};
}

int16_t angle_azimuth(Vec3 m) {
  int16_t a = q12_angle(
      atan2f(static_cast<float>(-static_cast<int32_t>(m.x)), m.y));
  // Wraps by about 2 pi * 4096: m = (200, 0, z) gives -6433, which becomes 19302.
  if (a < 0) a = static_cast<int16_t>(static_cast<int32_t>(a + 25735.986f));
  return a;
}

int16_t angle_roll(Vec3 a) {
  int64_t s = static_cast<int64_t>(a.y) * a.y + static_cast<int64_t>(a.z) * a.z;
  return q12_angle(atan2f(a.x, sqrt_newton(static_cast<float>(s))));
}

int16_t angle_pitch(Vec3 a) {
  float ax = a.x, ay = a.y, az = a.z;
  // Negated as an integer so that ay = 0 gives +0; with a negative e, -0 would turn pi into -pi.
  float neg_ay = static_cast<float>(-static_cast<int32_t>(a.y));
  float b = sqrt_newton(ay * ay + az * az);
  float e = sqrt_newton(ax * ax + az * az);
  // Integer part of b / ax is 0; for ax = 0 the quotient tends to infinity
  // unless b is 0 too.
  bool on_side = a.x != 0 ? abs_f(b / ax) < 1.0f : b == 0.0f;
  // When x outweighs y and z together, e replaces z and keeps its sign. For (900, 300, 200) pitch
  // is about -18 degrees instead of -56.
  if (on_side) {
    if (a.z <= 0) e = -e;
    return q12_angle(atan2f(neg_ay, e));
  }
  return q12_angle(atan2f(neg_ay, az));
}

Angles orient_compute(Vec3 acc, Vec3 field, bool tilt) {
  if (tilt) field = tilt_compensate(acc, field);
  return Angles{angle_azimuth(field), angle_pitch(acc), angle_roll(acc)};
}

void compass_reset(CompassState* c) {
  dynamic_reset(&c->acc_filter);
  dynamic_reset(&c->mag_filter);
  c->held_acc = Vec3{0, 0, 0};
  c->held_field = Vec3{0, 0, 0};
  c->quat = Quat{0, 0, 0, 0};
  c->angles = Angles{0, 0, 0};
}

void fusion_step_compass(CompassState* c, uint8_t* hold_counter, bool enabled,
                         Vec3 acc, Vec3 mag, int16_t spread, bool disturbed,
                         bool ready) {
  if (!ready || !enabled) return;
  // Disturbed steps feed neither filter and leave the counter alone. The held field is already
  // levelled, so tilt stays false.
  if (disturbed) {
    c->quat = quat_from_acc_mag(c->held_acc, c->held_field, false);
    c->angles = orient_compute(c->held_acc, c->held_field, false);
    return;
  }
  dynamic_update(&c->acc_filter, acc, spread, 1);
  dynamic_update(&c->mag_filter, mag, spread, 1);
  Vec3 a = dynamic_output(&c->acc_filter);
  Vec3 m = dynamic_output(&c->mag_filter);
  Vec3 h = tilt_compensate(a, m);
  c->quat = quat_from_acc_mag(a, h, false);
  c->angles = orient_compute(a, h, false);
  ++*hold_counter;
  // The pair is captured on every eleventh undisturbed step.
  if (*hold_counter > 10) {
    *hold_counter = 0;
    c->held_acc = a;
    c->held_field = h;
  }
}

}  // namespace tilfusion

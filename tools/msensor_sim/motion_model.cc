/*
 * Turns a list of planned movements into a pose for a given time, and that pose into sensor
 * readings. MoveTo appends to segments_ and keeps it sorted by start time. RawPoseAt walks the
 * list, PoseAt wraps the heading, and ToDevice rotates the world's up vector or the field into the
 * device frame. The sampling methods add offset and noise; they share rng_, so the order of calls
 * after seeding decides the noise values.
 */
#include "tools/msensor_sim/motion_model.h"

#include <cmath>

namespace msensor_sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

MotionModel::MotionModel() : rng_(1) { SetField(50.0, 60.0); }

void MotionModel::SetField(double microtesla, double dip_degrees) {
  // The east part is zero, so the field points due north; 50 at a dip of 60 degrees gives 25 north
  // and -43.3 up.
  field_world_ = {0.0, microtesla * std::cos(Rad(dip_degrees)),
                  -microtesla * std::sin(Rad(dip_degrees))};
}

void MotionModel::SetNoise(double acc_mg, double mag_microtesla) {
  acc_noise_ = acc_mg;
  mag_noise_ = mag_microtesla;
}

double MotionModel::NormalizeHeading(double degrees) {
  double h = std::fmod(degrees, 360.0);
  // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 here.
  if (h < 0) h += 360.0;
  return h;
}

void MotionModel::MoveTo(const Pose& to, double start_ms, double duration_ms) {
  // Read before the list is trimmed, because a segment dropped below may decide this pose.
  Pose from = RawPoseAt(start_ms);
  // Drop what was planned after the new movement starts.
  while (!segments_.empty() && segments_.back().start_ms >= start_ms) segments_.pop_back();
  if (!segments_.empty()) {
    Segment& last = segments_.back();
    if (last.start_ms + last.duration_ms > start_ms) {
      // Shortening the time and the end pose together keeps the slope, so times before start_ms
      // still give the same poses.
      last.duration_ms = start_ms - last.start_ms;
      last.to = from;
    }
  }
  Pose target = to;
  // From 350 to 10 this gives 20, so the target becomes 370 and the interpolation passes through
  // north instead of turning back by 340.
  double turn = NormalizeHeading(to.heading - from.heading);
  if (turn > 180.0) turn -= 360.0;
  target.heading = from.heading + turn;
  segments_.push_back({start_ms, duration_ms < 0 ? 0 : duration_ms, from, target});
}

Pose MotionModel::PoseAt(double t_ms) const {
  Pose p = RawPoseAt(t_ms);
  p.heading = NormalizeHeading(p.heading);
  return p;
}

Pose MotionModel::RawPoseAt(double t_ms) const {
  Pose p;
  // A later segment overwrites an earlier one, and a finished one has f = 1 and so holds its end
  // pose. Before the first start the pose is all zeros.
  for (const Segment& s : segments_) {
    if (t_ms < s.start_ms) break;
    double f = s.duration_ms <= 0 ? 1.0 : (t_ms - s.start_ms) / s.duration_ms;
    if (f > 1.0) f = 1.0;
    p.heading = s.from.heading + (s.to.heading - s.from.heading) * f;
    p.pitch = s.from.pitch + (s.to.pitch - s.from.pitch) * f;
    p.roll = s.from.roll + (s.to.roll - s.from.roll) * f;
  }
  return p;
}

Vec3 MotionModel::ToDevice(const Pose& pose, const Vec3& w) {
  // Device to world: R = Rz(-heading) Rx(pitch) Ry(roll); world to device is
  // its transpose, applied in reverse order.
  double h = Rad(-pose.heading), p = Rad(pose.pitch), r = Rad(pose.roll);
  // Rz^T
  Vec3 a = {std::cos(h) * w[0] + std::sin(h) * w[1], -std::sin(h) * w[0] + std::cos(h) * w[1],
            w[2]};
  // Rx^T
  Vec3 b = {a[0], std::cos(p) * a[1] + std::sin(p) * a[2], -std::sin(p) * a[1] + std::cos(p) * a[2]};
  // Ry^T
  return {std::cos(r) * b[0] - std::sin(r) * b[2], b[1], std::sin(r) * b[0] + std::cos(r) * b[2]};
}

Vec3 MotionModel::AccAt(double t_ms) const { return ToDevice(PoseAt(t_ms), {0.0, 0.0, 1000.0}); }

Vec3 MotionModel::FieldAt(double t_ms) const { return ToDevice(PoseAt(t_ms), field_world_); }

Vec3 MotionModel::SampleAcc(double t_ms) {
  Vec3 v = AccAt(t_ms);
  std::normal_distribution<double> noise(0.0, acc_noise_);
  if (acc_noise_ > 0) {
    for (double& c : v) c += noise(rng_);
  }
  return v;
}

Vec3 MotionModel::SampleMag(double t_ms) {
  Vec3 v = FieldAt(t_ms);
  std::normal_distribution<double> noise(0.0, mag_noise_);
  for (int i = 0; i < 3; ++i) {
    v[i] += hard_iron_[i];
    if (mag_noise_ > 0) v[i] += noise(rng_);
  }
  return v;
}

}  // namespace msensor_sim

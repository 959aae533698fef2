// Motion model of the simulated device: its orientation over time, the
// Earth's field with its dip, a hard-iron offset and sensor noise.
//
// Frames: the world is east, north, up; the device frame has x to the right,
// y to the top edge and z out of the screen. A pose is heading (clockwise
// from north, of the top edge), pitch (about x, top edge up) and roll (about
// y), in degrees.
#ifndef TOOLS_MSENSOR_SIM_MOTION_MODEL_H_
#define TOOLS_MSENSOR_SIM_MOTION_MODEL_H_

#include <array>
#include <random>
#include <vector>

namespace msensor_sim {

using Vec3 = std::array<double, 3>;

struct Pose {
  double heading = 0;
  double pitch = 0;
  double roll = 0;
};

class MotionModel {
 public:
  MotionModel();

  // Field strength in microtesla and dip below the horizon in degrees.
  void SetField(double microtesla, double dip_degrees);
  // Hard-iron offset in microtesla, in the device frame.
  void SetHardIron(const Vec3& microtesla) { hard_iron_ = microtesla; }
  // Standard deviations of the noise: milli-g and microtesla.
  void SetNoise(double acc_mg, double mag_microtesla);
  void SetSeed(unsigned seed) { rng_.seed(seed); }

  // From start_ms on, turns from the pose held then to `to` in duration_ms
  // (linear in each angle; heading the short way round).
  void MoveTo(const Pose& to, double start_ms, double duration_ms);

  Pose PoseAt(double t_ms) const;
  // Heading in [0, 360).
  static double NormalizeHeading(double degrees);

  // Noise-free readings in the device frame: specific force in milli-g
  // (1000 up when flat, face up) and the Earth's field in microtesla.
  Vec3 AccAt(double t_ms) const;
  Vec3 FieldAt(double t_ms) const;
  // Readings as the chips measure them: with noise (and the hard-iron
  // offset for the magnetometer).
  Vec3 SampleAcc(double t_ms);
  Vec3 SampleMag(double t_ms);

 private:
  struct Segment {
    double start_ms;
    double duration_ms;
    Pose from;
    Pose to;
  };
  // The pose with the heading as turned (not brought into [0, 360)).
  Pose RawPoseAt(double t_ms) const;
  // Device frame of a world vector at the pose.
  static Vec3 ToDevice(const Pose& pose, const Vec3& world);

  std::vector<Segment> segments_;
  Vec3 field_world_;
  Vec3 hard_iron_{0, 0, 0};
  double acc_noise_ = 0;
  double mag_noise_ = 0;
  std::mt19937 rng_;
};

}  // namespace msensor_sim

#endif  // TOOLS_MSENSOR_SIM_MOTION_MODEL_H_

#pragma once

// A player on the keyboard, for the steering tests: the arrow keys are all-or-nothing, so the
// driver presses Left or Right while its steering demand passes a small dead band and the throttle
// or brake key to hold the wanted speed. The demand is proportional: the angle from the car's
// nose to a point a little way down the path. It knows nothing of the car's steering model.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/math.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp::test {

class KeyDriver {
 public:
  KeyDriver(std::vector<Vec3> path, std::vector<float> speeds)
      : path_(std::move(path)), speeds_(std::move(speeds)) {}

  // The keys held this frame for a car at `position` facing `forward` at `speed` m/s.
  VehicleInput Keys(Vec3 position, Vec3 forward, float speed) {
    VehicleInput keys;
    const Vec3 at{position.x, 0, position.z};
    if (!started_) from_ = at;  // the first leg runs from where the driver took over
    started_ = true;
    Advance(at);
    const float look = std::max(4.0f, 0.4f * std::fabs(speed));
    const Vec3 aim = PointAhead(at, look);
    const float heading = std::atan2(forward.x, forward.z);
    const float wanted = std::atan2(aim.x - at.x, aim.z - at.z);
    const float demand = std::remainder(wanted - heading, 2.0f * 3.14159265f) / Quat::kDegToRad;
    if (demand > kDeadBandDegrees) keys.steer = 1;
    if (demand < -kDeadBandDegrees) keys.steer = -1;
    const float target = speeds_.empty() ? 12.0f : speeds_[std::min(next_, speeds_.size() - 1)];
    if (speed < target - 0.3f) keys.throttle = 1;
    if (speed > target + 1.5f) keys.brake = 1;
    return keys;
  }
  [[nodiscard]] bool Finished() const { return next_ >= path_.size(); }

 private:
  static constexpr float kDeadBandDegrees = 1.5f;
  static constexpr float kReach = 2.5f;

  static Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }
  // Passes path points the car is close to or beyond.
  void Advance(Vec3 at) {
    while (next_ < path_.size()) {
      const Vec3 b = Flat(path_[next_]);
      const Vec3 a = next_ == 0 ? from_ : Flat(path_[next_ - 1]);
      const Vec3 leg = b - a;
      const float len2 = leg.SqrMagnitude();
      const float along = len2 > 1e-6f ? (at - a).Dot(leg) / len2 : 1.0f;
      if (Vec3::Distance(at, b) > kReach && along < 1.0f) break;
      ++next_;
    }
  }
  // The point `look` metres down the path from the car's place on its current leg.
  Vec3 PointAhead(Vec3 at, float look) const {
    if (next_ >= path_.size()) return Flat(path_.back());
    const Vec3 a = next_ == 0 ? from_ : Flat(path_[next_ - 1]);
    Vec3 b = Flat(path_[next_]);
    const Vec3 leg = b - a;
    const float len2 = leg.SqrMagnitude();
    const float t = len2 > 1e-6f ? std::clamp((at - a).Dot(leg) / len2, 0.0f, 1.0f) : 1.0f;
    Vec3 cursor = a + leg * t;
    float remaining = look;
    for (std::size_t i = next_;;) {
      const float toEnd = Vec3::Distance(cursor, b);
      if (toEnd >= remaining) return cursor + (b - cursor).Normalized() * remaining;
      remaining -= toEnd;
      cursor = b;
      if (++i >= path_.size()) return b;
      b = Flat(path_[i]);
    }
  }

  std::vector<Vec3> path_;
  std::vector<float> speeds_;
  std::size_t next_ = 0;
  Vec3 from_;
  bool started_ = false;
};

}  // namespace sp::test

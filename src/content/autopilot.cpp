#include "content/autopilot.h"

#include <algorithm>
#include <cmath>

#include "content/catalogue.h"
#include "gameplay/game_manager.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/progress_store.h"

namespace sp {
namespace {

constexpr float kDefaultSpeed = 12;    // m/s when the route gives none
constexpr float kReachRadius = 2.5f;   // a point counts as passed this close (ground plane)
constexpr float kPlannedDecel = 4.5f;  // m/s^2 the speed plan allows for slowing down
constexpr float kWheelbase = 2.6f;     // of the cars; pure pursuit turns a curvature into a lock
// Farther than a car moves in one frame at any speed it reaches: the car was put somewhere else
// (a revive at a checkpoint), so the route is picked up again from there.
constexpr float kJumpDistance = 6;

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

bool Autopilot::finished() const { return next_ >= route.size(); }

void Autopilot::Restart() {
  next_ = 0;
  haveFrom_ = false;
  pickUp_ = false;
}

void Autopilot::PickUp() {
  Restart();
  pickUp_ = true;
}

// The next point becomes the end of the route leg nearest to `pos`, or that leg's start when the
// car is short of it.
void Autopilot::Seek(Vec3 pos) {
  from_ = pos;
  next_ = 0;
  float best = 1e30f;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const Vec3 a = route[i - 1], leg = route[i] - a;
    const float len2 = leg.SqrMagnitude();
    const float t = len2 > 1e-6f ? (pos - a).Dot(leg) / len2 : 1.0f;
    const float d = Vec3::Distance(pos, a + leg * std::clamp(t, 0.0f, 1.0f));
    if (d < best) {
      best = d;
      // Short of the leg's start: that start is still to come.
      next_ = t <= 0 ? i - 1 : i;
    }
  }
}

float Autopilot::SpeedAt(std::size_t i) const {
  return i < routeSpeed.size() ? routeSpeed[i] : kDefaultSpeed;
}

void Autopilot::Update() {
  auto* vc = gameObject().GetComponent<VehicleController>();
  if (vc == nullptr || route.empty()) return;
  const Vec3 pos = transform().position();
  const Quat rot = transform().rotation();
  if (!haveFrom_) {
    from_ = pos;
    haveFrom_ = true;
    if (pickUp_) Seek(pos);
    pickUp_ = false;
  } else if (Vec3::Distance(pos, last_) > kJumpDistance) {
    Seek(pos);
  }
  last_ = pos;

  // Passing a point: close to it, or beyond it along the leg that leads to it.
  while (!finished()) {
    const Vec3 a = Flat(next_ == 0 ? from_ : route[next_ - 1]);
    const Vec3 b = Flat(route[next_]);
    const Vec3 leg = b - a;
    const float len2 = leg.SqrMagnitude();
    const float along = len2 > 1e-6f ? (Flat(pos) - a).Dot(leg) / len2 : 1.0f;
    if (Vec3::Distance(Flat(pos), b) > kReachRadius && along < 1.0f) break;
    ++next_;
  }

  VehicleInput in;
  in.reverse = false;
  if (finished()) {
    in.brake = 1;
    vc->input = in;
    return;
  }

  // Pure pursuit on the polyline: aim at the point `look` metres ahead of the car's projection
  // on its current leg.
  const float speed = vc->speed();
  const float look = std::clamp(3.5f + 0.45f * std::fabs(speed), 4.5f, 12.0f);
  Vec3 a = Flat(next_ == 0 ? from_ : route[next_ - 1]);
  Vec3 b = Flat(route[next_]);
  Vec3 leg = b - a;
  float len = leg.Magnitude();
  float t = len > 1e-3f ? std::clamp((Flat(pos) - a).Dot(leg) / (len * len), 0.0f, 1.0f) : 1.0f;
  float remaining = look;
  Vec3 target = b;
  std::size_t i = next_;
  Vec3 cursor = a + leg * t;
  for (;;) {
    const float toEnd = Vec3::Distance(cursor, b);
    if (toEnd >= remaining) {
      target = cursor + (b - cursor).Normalized() * remaining;
      break;
    }
    remaining -= toEnd;
    cursor = b;
    if (++i >= route.size()) {
      target = b;
      break;
    }
    b = Flat(route[i]);
  }
  Vec3 local = rot.Inverse().Rotate(target - Flat(pos));
  local.y = 0;
  const float dist2 = std::max(local.SqrMagnitude(), 1.0f);
  const float curvature = 2.0f * local.x / dist2;
  const float lockDegrees = std::atan(kWheelbase * curvature) / Quat::kDegToRad;
  const float maxLock = std::max(vc->steerLockDegrees(), 1.0f);
  in.steer = vc->IsGrounded() ? std::clamp(lockDegrees / maxLock, -1.0f, 1.0f) : 0.0f;

  // The speed to hold now: no faster than lets the car slow to each coming point's speed.
  float wanted = SpeedAt(next_);
  float ahead = Vec3::Distance(Flat(pos), Flat(route[next_]));
  for (std::size_t j = next_; j < route.size(); ++j) {
    if (j > next_) ahead += Vec3::Distance(Flat(route[j - 1]), Flat(route[j]));
    wanted = std::min(wanted, std::sqrt(SpeedAt(j) * SpeedAt(j) + 2 * kPlannedDecel * ahead));
    if (ahead > 80) break;
  }
  if (speed < wanted - 0.3f) {
    in.throttle = std::clamp(0.35f + 0.4f * (wanted - speed), 0.0f, 1.0f);
  } else if (speed > wanted + 0.8f) {
    in.brake = std::clamp(0.25f * (speed - wanted), 0.0f, 1.0f);
  } else {
    in.throttle = 0.25f;
  }
  vc->input = in;
}

void Autopilot::OnDisable() {
  // Hand the car back with its pedals released.
  if (auto* vc = gameObject().GetComponent<VehicleController>()) vc->input = {};
}

bool SetAutopilot(Engine& engine, bool on, const CourseSet& courses) {
  VehicleController* car = nullptr;
  for (VehicleController* vc : engine.FindObjectsOfType<VehicleController>())
    if (vc->gameObject().tag == "Player" && !vc->gameObject().destroyed()) {
      car = vc;
      break;
    }
  if (car == nullptr) {
    Log::Error("autopilot", "no \"Player\" car in the scene");
    return false;
  }
  GameObject& root = car->gameObject();
  Autopilot* pilot = root.GetComponent<Autopilot>();
  if (!on) {
    if (pilot != nullptr) engine.Destroy(pilot);
    car->input = {};
    return true;
  }
  int level = -1;
  if (auto* gm = engine.FindObjectOfType<GameManager>())
    level = gm->levelNo;
  else
    level = std::max(engine.prefs().GetInt(keys::kLevelNo, 0), 1) - 1;
  if (level < 0 || level >= static_cast<int>(courses.infos.size()) ||
      courses.infos[static_cast<std::size_t>(level)].route.empty()) {
    Log::Error("autopilot", "no route for level index " + std::to_string(level));
    return false;
  }
  const CourseInfo& info = courses.infos[static_cast<std::size_t>(level)];
  if (pilot == nullptr) pilot = &root.AddComponent<Autopilot>();
  pilot->route = info.route;
  pilot->routeSpeed = info.routeSpeed;
  // At the start the route is driven from its first point; a car already out on the course (the
  // autopilot turned on mid-run) joins the route where it is rather than driving back.
  constexpr float kAtStart = 3;
  if (Vec3::Distance(root.transform().position(), info.spawnPosition) <= kAtStart)
    pilot->Restart();
  else
    pilot->PickUp();
  return true;
}

}  // namespace sp

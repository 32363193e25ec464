#include "platform/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/physics/physics.h"

namespace sp {
namespace {

constexpr float kMaxOrbitPitch = 60;  // degrees above the chase line
constexpr float kMinOrbitPitch = -10;
// A car that moved further than this in one frame was put somewhere (a revive), not driven.
constexpr float kJumpDistance = 15;
constexpr float kLookHeight = 1.0f;  // the camera aims this far above the car's origin
constexpr float kPivotHeight =
    1.6f;                         // the collision cast starts this far above the car, over its roof
constexpr float kWallGap = 0.3f;  // the camera keeps this far in front of a solid it backs onto

}  // namespace

void VehicleCamera::Orbit(float yawDegrees, float pitchDegrees) {
  if (!allowOrbitInChase) return;
  orbitHeld_ = true;
  orbitYaw_ = std::remainder(orbitYaw_ + yawDegrees, 360.0f);
  orbitPitch_ = std::clamp(orbitPitch_ + pitchDegrees, kMinOrbitPitch, kMaxOrbitPitch);
}

VehicleController* VehicleCamera::FindTarget() {
  if (VehicleController* bound = followTarget.get()) return bound;
  // Nothing bound us to a car: follow the one the level spawned, as soon as there is one. The
  // scene is searched only while no live car has been picked up.
  VehicleController* car = pickedUp_.get();
  if (car != nullptr && car->gameObject().activeInHierarchy()) return car;
  pickedUp_ = nullptr;
  for (VehicleController* vc : gameObject().engine().FindObjectsOfType<VehicleController>())
    if (vc->gameObject().tag == kPlayerTag) {
      pickedUp_ = vc;
      return vc;
    }
  return nullptr;
}

void VehicleCamera::Update() {
  VehicleController* target = FindTarget();
  if (target == nullptr) return;
  const Transform& car = target->gameObject().transform();
  const Vec3 carPosition = car.position();
  const bool reset = resetPending_ || target != lastTarget_.get() ||
                     (carPosition - lastCarPosition_).Magnitude() > kJumpDistance;
  if (reset && !keepOrbitOnReset) orbitYaw_ = orbitPitch_ = 0;
  resetPending_ = false;
  lastTarget_ = target;
  lastCarPosition_ = carPosition;

  // A hard hit shakes the view: a sudden change of the car's velocity, not braking or turning.
  const auto* carBody = target->gameObject().GetComponent<Rigidbody>();
  const Vec3 carVelocity = carBody != nullptr ? carBody->velocity() : Vec3{};
  const float jolt = reset ? 0.0f : (carVelocity - lastCarVelocity_).Magnitude();
  lastCarVelocity_ = carVelocity;
  if (jolt > shakeFrom) {
    // A second hit during a shake makes it no smaller.
    shakeSize_ = std::max(shakeLeft_ > 0 ? shakeSize_ : 0.0f, std::min(0.05f * jolt, 0.4f));
    shakeLeft_ = shakeSeconds;
  }

  if (!orbitHeld_) {
    const float dt = static_cast<float>(engine().unscaledDeltaTime());
    const float keep = std::exp(-std::max(springBack, 0.0f) * dt);
    orbitYaw_ *= keep;
    orbitPitch_ *= keep;
  }

  // Chase from behind along the car's heading, flattened so a car on a ramp does not tip the view.
  Vec3 back = car.forward() * -1.0f;
  back.y = 0;
  if (back.Magnitude() < 1e-4f) back = {0, 0, -1};
  back = back.Normalized();
  // Yaw turns around the car; pitch lifts the camera over it (positive is higher).
  const Vec3 up{0, 1, 0};
  const Vec3 dir = Quat::AngleAxis(orbitYaw_, up).Rotate(back);
  const Vec3 lifted = Quat::AngleAxis(orbitPitch_, dir.Cross(up)).Rotate(dir);
  const Vec3 offset = lifted * distance + up * height;
  Vec3 wanted = carPosition + offset;
  // Never inside the course: a solid between the car and the camera's place takes the camera.
  const Vec3 pivot = carPosition + up * kPivotHeight;
  const auto* body = target->gameObject().GetComponent<Rigidbody>();
  const PhysicsWorld::RayHit hit =
      PhysicsWorld::Of(gameObject().engine()).Raycast(pivot, wanted, body);
  if (hit.hit) wanted = hit.point + (pivot - wanted).Normalized() * kWallGap;

  Transform& self = gameObject().transform();
  Vec3 at = wanted;
  if (!reset) {
    const float dt = static_cast<float>(engine().unscaledDeltaTime());
    const float k = 1 - std::exp(-std::max(smoothing, 0.0f) * dt);
    const Vec3 from = self.position() - wobble_;  // last frame's place, without its shake
    at = from + (wanted - from) * k;
  }
  if (hit.hit) at = wanted;  // no easing through a wall
  self.SetPosition(at);
  wobble_ = {};
  // The shake rides on top of the chase place, fading out; it is never eased into.
  shakeNow_ = 0;
  if (shakeLeft_ > 0) {
    const float dt = static_cast<float>(engine().unscaledDeltaTime());
    shakeClock_ += dt;
    const float fade = std::clamp(shakeLeft_ / std::max(shakeSeconds, 1e-3f), 0.0f, 1.0f);
    shakeNow_ = shakeSize_ * fade;
    const Vec3 wobble{std::sin(shakeClock_ * 71.0f), std::sin(shakeClock_ * 53.0f + 1.3f),
                      std::sin(shakeClock_ * 61.0f + 2.1f)};
    wobble_ = wobble * shakeNow_;
    self.SetPosition(at + wobble_);
    shakeLeft_ -= dt;
    if (shakeLeft_ <= 0) shakeSize_ = 0;
  }
  self.LookAt(carPosition - dir * lookAhead + Vec3{0, kLookHeight, 0});
}

void VehicleCamera::Inspect(FieldVisitor& v) {
  SP_FIELD(v, keepOrbitOnReset);
  SP_FIELD(v, allowOrbitInChase);
  SP_FIELD(v, followTarget);
  SP_FIELD(v, distance);
  SP_FIELD(v, height);
  SP_FIELD(v, lookAhead);
  SP_FIELD(v, smoothing);
  SP_FIELD(v, springBack);
}

}  // namespace sp

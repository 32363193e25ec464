#include "platform/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"

namespace sp {
namespace {

constexpr float kMaxOrbitPitch = 60;  // degrees above the chase line
constexpr float kMinOrbitPitch = -10;

VehicleController* SpawnedPlayerCar() {
  for (VehicleController* vc : Engine::Current().FindObjectsOfType<VehicleController>())
    if (vc->gameObject().tag == "Player" && vc->gameObject().activeInHierarchy()) return vc;
  return nullptr;
}

}  // namespace

void VehicleCamera::Orbit(float yawDegrees, float pitchDegrees) {
  if (!allowOrbitInChase) return;
  orbitYaw_ = std::remainder(orbitYaw_ + yawDegrees, 360.0f);
  orbitPitch_ = std::clamp(orbitPitch_ + pitchDegrees, kMinOrbitPitch, kMaxOrbitPitch);
}

void VehicleCamera::Update() { LateUpdateCamera(); }

void VehicleCamera::LateUpdateCamera() {
  VehicleController* target = followTarget.get();
  if (target == nullptr) {
    // Nothing bound us to a car: follow the one the level spawned, as soon as there is one.
    target = SpawnedPlayerCar();
    if (target == nullptr) return;
  }
  const Transform& car = target->gameObject().transform();
  const bool reset = target != lastTarget_;
  if (reset && !keepOrbitOnReset) orbitYaw_ = orbitPitch_ = 0;
  lastTarget_ = target;

  // Chase from behind along the car's heading, flattened so a car on a ramp does not tip the view.
  Vec3 back = car.forward() * -1.0f;
  back.y = 0;
  if (back.Magnitude() < 1e-4f) back = {0, 0, -1};
  back = back.Normalized();
  const Quat orbit = Quat::Euler(orbitPitch_, orbitYaw_, 0);
  const Vec3 offset = orbit.Rotate(back * distance) + Vec3{0, height, 0};
  const Vec3 wanted = car.position() + offset;

  Transform& self = gameObject().transform();
  Vec3 at = wanted;
  if (!reset) {
    const float dt = static_cast<float>(Time::unscaledDeltaTime());
    const float k = 1 - std::exp(-smoothing * dt);
    at = self.position() + (wanted - self.position()) * k;
  }
  self.SetPosition(at);
  self.LookAt(car.position() + Vec3{0, 1.0f, 0});
}

void VehicleCamera::Inspect(FieldVisitor& v) {
  SP_FIELD(v, keepOrbitOnReset);
  SP_FIELD(v, allowOrbitInChase);
  SP_FIELD(v, followTarget);
  SP_FIELD(v, distance);
  SP_FIELD(v, height);
  SP_FIELD(v, smoothing);
}

}  // namespace sp

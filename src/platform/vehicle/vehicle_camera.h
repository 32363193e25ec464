#pragma once

#include "platform/engine/component.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

// A chase camera on a scene camera's object. Follows `followTarget`, or, when nothing sets it,
// the car tagged "Player" once one is spawned (the level never binds it). It runs in Update, so
// a disabled component, or one on an inactive object, does not move the camera.
//
// A reset (the first frame on a car, a change of target, a car that jumped far, as a revive
// does) puts the camera straight behind the car; otherwise it eases toward its chase place in
// real time. The orbit angles are the player's drag around the car (allowOrbitInChase); a reset
// clears them unless keepOrbitOnReset.
class VehicleCamera final : public Component {
  SP_COMPONENT(VehicleCamera)

 public:
  bool keepOrbitOnReset = false;   // a reset or change of target keeps the orbit angles
  bool allowOrbitInChase = false;  // the player may drag to orbit around the car
  Ref<VehicleController> followTarget;
  float distance = 7;
  float height = 2.6f;
  float smoothing = 6;  // per second

  // A drag of the view by the player (window build), in degrees; ignored unless allowed.
  void Orbit(float yawDegrees, float pitchDegrees);
  // Puts the camera behind the car at the next frame.
  void ResetView() { resetPending_ = true; }
  // The car followed in the last frame: followTarget, or the "Player" car picked up.
  [[nodiscard]] VehicleController* target() const { return lastTarget_.get(); }
  [[nodiscard]] float orbitYaw() const { return orbitYaw_; }
  [[nodiscard]] float orbitPitch() const { return orbitPitch_; }

  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  VehicleController* FindTarget();
  float orbitYaw_ = 0, orbitPitch_ = 0;
  bool resetPending_ = false;
  Ref<VehicleController> pickedUp_;
  Ref<VehicleController> lastTarget_;
  Vec3 lastCarPosition_;
};

}  // namespace sp

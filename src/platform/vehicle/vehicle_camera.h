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
// real time. It sits high and far enough to show the road 10 to 30 m ahead over the car, aims a
// little ahead of the car, and never goes inside the course: a solid between the car and the
// camera's place pulls the camera in front of it. The orbit angles are the player's drag around
// the car (allowOrbitInChase); a reset clears them unless keepOrbitOnReset. Once the drag is let
// go (EndOrbit) they spring back to zero, so the camera is behind the car again within 1.5 s.
class VehicleCamera final : public Component {
  SP_COMPONENT(VehicleCamera)

 public:
  bool keepOrbitOnReset = false;   // a reset or change of target keeps the orbit angles
  bool allowOrbitInChase = false;  // the player may drag to orbit around the car
  Ref<VehicleController> followTarget;
  float distance = 8;
  float height = 3.4f;
  float lookAhead = 6;   // m ahead of the car the camera aims at
  float smoothing = 6;   // per second
  float springBack = 4;  // per second, the orbit's return once the drag is let go
  // A hard impact (the car's speed changing by more than shakeFrom m/s in one frame) shakes the
  // view for shakeSeconds, more the harder the hit.
  float shakeFrom = 3;
  float shakeSeconds = 0.35f;

  // A drag of the view by the player (window build), in degrees; ignored unless allowed. The
  // drag holds the orbit until EndOrbit.
  void Orbit(float yawDegrees, float pitchDegrees);
  void EndOrbit() { orbitHeld_ = false; }
  // Puts the camera behind the car at the next frame.
  void ResetView() { resetPending_ = true; }
  // The car followed in the last frame: followTarget, or the "Player" car picked up.
  [[nodiscard]] VehicleController* target() const { return lastTarget_.get(); }
  [[nodiscard]] float orbitYaw() const { return orbitYaw_; }
  [[nodiscard]] float orbitPitch() const { return orbitPitch_; }
  // How far the view is thrown off its place by a shake now, in metres (0 when calm).
  [[nodiscard]] float shake() const { return shakeNow_; }

  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  VehicleController* FindTarget();
  float orbitYaw_ = 0, orbitPitch_ = 0;
  bool resetPending_ = false;
  bool orbitHeld_ = false;
  Ref<VehicleController> pickedUp_;
  Ref<VehicleController> lastTarget_;
  Vec3 lastCarPosition_;
  Vec3 lastCarVelocity_;
  Vec3 wobble_;  // the shake's offset put on the camera last frame
  float shakeLeft_ = 0, shakeSize_ = 0, shakeNow_ = 0, shakeClock_ = 0;
};

}  // namespace sp

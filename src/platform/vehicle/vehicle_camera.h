#pragma once

#include "platform/engine/component.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

// A chase camera on a scene camera's object. Follows `followTarget`, or, when nothing sets it,
// the car tagged "Player" once one is spawned. A disabled component does not move the camera.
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
  void LateUpdateCamera();
  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  float orbitYaw_ = 0, orbitPitch_ = 0;
  VehicleController* lastTarget_ = nullptr;
};

}  // namespace sp

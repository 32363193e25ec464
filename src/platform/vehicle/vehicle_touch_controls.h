#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

// The HUD's on-screen driving controls. Reads the pedals, the steering wheel, the left/right
// buttons and the joystick by their press state (a hidden control gives no input) and drives the
// "Player" car's VehicleController, which it finds by itself. The mode's own steering control
// steers while it is shown; when the HUD shows the other on-screen steering control instead (the
// player chose buttons in wheel mode, or there is no joystick), that one steers. The reading is
// written to the car only when it changes, so another driver of the car (the autopilot) keeps it
// while nobody touches the controls.
//
// Tilt steers with the device's tilt (on a desk: the arrow keys or a gamepad's stick), unless an
// on-screen steering control that is shown is being used: that one wins, so the HUD's buttons
// are never dead. The joystick is shown in joystick mode only; its knob follows the stick.
class VehicleTouchControls final : public Component {
  SP_COMPONENT(VehicleTouchControls)

 public:
  enum Mode { Buttons = 0, Tilt = 1, SteeringWheel = 2, Joystick = 3 };
  // 0 on-screen buttons, 1 device tilt, 2 on-screen steering wheel, 3 on-screen joystick; any
  // other value changes nothing.
  void SetTouchControlMode(int mode);
  [[nodiscard]] int mode() const { return mode_; }

  Ref<Button> gasPedal, brakePedal, handbrakePedal, reversePedal;
  Ref<Button> leftButton, rightButton;
  Ref<DragControl> steeringWheel, joystick;
  Ref<Widget> joystickKnob;  // a picture under the joystick, moved to where the stick is pushed
  Ref<VehicleController> vehicle;  // found by the "Player" tag when empty

  void Start() override;
  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  void ShowJoystick();
  void PlaceKnob();
  int mode_ = SteeringWheel;
  Rect knobRest_;
  bool knobRestTaken_ = false;
  VehicleInput last_;
  Ref<VehicleController> lastVehicle_;  // a weak link: a new car at a freed address is new
  bool written_ = false;
};

}  // namespace sp

#include "platform/vehicle/vehicle_touch_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"

namespace sp {
namespace {

// A control counts only while it is on screen: a hidden pedal or wheel gives nothing. A tap that
// began and ended within this frame counts for the frame, or a quick tap would do nothing.
bool Held(const Ref<Button>& b) {
  const Button* button = b.get();
  return button != nullptr && button->gameObject().activeInHierarchy() && button->heldThisFrame();
}

const DragControl* Shown(const Ref<DragControl>& d) {
  const DragControl* drag = d.get();
  return drag != nullptr && drag->gameObject().activeInHierarchy() ? drag : nullptr;
}

bool Shown(const Ref<Button>& b) {
  return b.get() != nullptr && b->gameObject().activeInHierarchy();
}

bool SameInput(const VehicleInput& a, const VehicleInput& b) {
  return a.throttle == b.throttle && a.brake == b.brake && a.steer == b.steer &&
         a.handbrake == b.handbrake && a.reverse == b.reverse;
}

}  // namespace

void VehicleTouchControls::SetTouchControlMode(int mode) {
  if (mode < Buttons || mode > Joystick) return;
  mode_ = mode;
  ShowJoystick();
}

void VehicleTouchControls::Start() { ShowJoystick(); }

void VehicleTouchControls::ShowJoystick() {
  if (DragControl* stick = joystick.get()) stick->gameObject().SetActive(mode_ == Joystick);
}

// The knob sits at its resting place pushed by the stick's deflection, up to half its own size
// (screen up is positive).
void VehicleTouchControls::PlaceKnob() {
  Widget* knob = joystickKnob.get();
  const DragControl* stick = joystick.get();
  if (knob == nullptr || stick == nullptr) return;
  if (!knobRestTaken_) {
    knobRest_ = knob->rect;
    knobRestTaken_ = true;
  }
  const float reach = knobRest_.w * 0.6f;
  knob->rect = knobRest_;
  knob->rect.x += std::clamp(stick->value.x, -1.0f, 1.0f) * reach;
  knob->rect.y -= std::clamp(stick->value.y, -1.0f, 1.0f) * reach;
}

void VehicleTouchControls::Update() {
  PlaceKnob();
  if (!vehicle) {
    for (VehicleController* vc : gameObject().engine().FindObjectsOfType<VehicleController>())
      if (vc->gameObject().tag == kPlayerTag) {
        vehicle = vc;
        break;
      }
    if (!vehicle) return;
  }
  // A new car gets the current reading even if it equals what the last car was given.
  if (vehicle.get() != lastVehicle_.get()) {
    lastVehicle_ = vehicle.get();
    written_ = false;
  }
  const DeviceInput& device = engine().deviceInput;
  VehicleInput in;

  // The gear is whichever of the two throttle pedals the HUD shows; the keyboard follows it.
  const bool reverseGear = Shown(reversePedal) && !Shown(gasPedal);
  in.reverse = reverseGear;
  const bool pedal = Held(gasPedal) || Held(reversePedal);
  in.throttle = std::max(pedal ? 1.0f : 0.0f, std::clamp(device.throttle, 0.0f, 1.0f));
  in.brake = std::max(Held(brakePedal) ? 1.0f : 0.0f, std::clamp(device.brake, 0.0f, 1.0f));
  in.handbrake = Held(handbrakePedal) || device.handbrake;

  // The mode's own control steers while the HUD shows it. When the HUD shows a different
  // on-screen steering control instead (the player picked buttons while the mode is the wheel,
  // or the HUD has no joystick), that one steers: a car whose visible controls do nothing cannot
  // be played. Hidden controls never give input.
  const bool buttonsShown = Shown(leftButton) || Shown(rightButton);
  const float buttonSteer = (Held(rightButton) ? 1.0f : 0.0f) - (Held(leftButton) ? 1.0f : 0.0f);
  const DragControl* wheel = Shown(steeringWheel);
  const DragControl* stick = Shown(joystick);
  float steer = 0;
  switch (mode_) {
    case Buttons:
      if (buttonsShown)
        steer = buttonSteer;
      else if (wheel != nullptr)
        steer = wheel->value.x;
      break;
    case Tilt: {
      // A shown on-screen control in use wins over the tilt.
      float screen = buttonsShown ? buttonSteer : 0.0f;
      if (wheel != nullptr && std::abs(wheel->value.x) > std::abs(screen)) screen = wheel->value.x;
      steer = screen != 0 ? screen : device.tilt;
      break;
    }
    case SteeringWheel:
      if (wheel != nullptr)
        steer = wheel->value.x;
      else
        steer = buttonSteer;
      break;
    case Joystick:
      if (stick != nullptr) {
        steer = stick->value.x;
        // Pushing the stick forward drives, pulling it back brakes.
        if (stick->value.y > 0) in.throttle = std::max(in.throttle, stick->value.y);
        if (stick->value.y < 0) in.brake = std::max(in.brake, -stick->value.y);
      } else if (wheel != nullptr) {
        steer = wheel->value.x;
      } else {
        steer = buttonSteer;
      }
      break;
    default:
      break;
  }
  if (std::abs(device.steer) > std::abs(steer)) steer = device.steer;
  in.steer = std::clamp(steer, -1.0f, 1.0f);

  // Written only when the reading changes, so another driver of the car (the autopilot, a test)
  // keeps the car while nobody touches the controls.
  if (written_ && SameInput(in, last_)) return;
  vehicle->input = in;
  last_ = in;
  written_ = true;
}

void VehicleTouchControls::Inspect(FieldVisitor& v) {
  v.Field("mode", mode_);
  SP_FIELD(v, gasPedal);
  SP_FIELD(v, brakePedal);
  SP_FIELD(v, handbrakePedal);
  SP_FIELD(v, reversePedal);
  SP_FIELD(v, leftButton);
  SP_FIELD(v, rightButton);
  SP_FIELD(v, steeringWheel);
  SP_FIELD(v, joystick);
  SP_FIELD(v, joystickKnob);
  SP_FIELD(v, vehicle);
}

}  // namespace sp

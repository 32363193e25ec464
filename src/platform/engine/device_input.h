#pragma once

namespace sp {

// Keyboard, gamepad and device-tilt input of the window build and the headless runner, feeding
// the same inputs as the on-screen controls. Each engine has its own (Engine::deviceInput), so a
// second engine in the process never sees the player's keys.
struct DeviceInput {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1
  float steer = 0;     // -1..1
  bool handbrake = false;
  float tilt = 0;  // -1..1, the device's sideways tilt
  // The tilt comes from the device itself (a phone's sensor), not from keys or a stick.
  bool tiltSensed = false;
};

}  // namespace sp

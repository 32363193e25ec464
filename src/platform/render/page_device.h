#pragma once

#include <optional>

#include "platform/engine/engine.h"

namespace sp::render {

// What the page in a phone's browser tells of the device (tools/web/page/pre.js keeps it): the
// safe area of its screen and its tilt. A desktop window has neither.

// How far in from each edge of the window, in window units, its screen can be seen and touched
// (a notch, rounded corners, a home bar). A desktop has none, unless STUNTPARK_SAFE_AREA gives
// them ("left,top,right,bottom"), to see a phone's layout in a window.
Engine::Insets SafeAreaInsets();

// Insets written as "left,top,right,bottom" (each a number of window units, none below 0);
// nothing when the text is not four such numbers.
std::optional<Engine::Insets> InsetsFromText(const char* text);

// The device's sideways tilt as a steering input, -1 (full left) .. 1 (full right), once the
// browser reports the device's orientation (and the player allowed it where the browser asks);
// nothing on a desktop or before that.
std::optional<float> DeviceTilt();

// How far the device is rolled to the right, in degrees, as the player holding its screen the way
// it is turned sees it: from the browser's orientation angles (`beta` front to back, `gamma` left
// to right, in the device's own upright frame) and the angle the screen is turned by (0 upright,
// 90 sideways with the device's top to the left, 180, 270 with its top to the right).
float RollToTheRight(float beta, float gamma, int screenAngle);

// A device's roll as a steering input: `tiltDegrees` to the right of level at full lock, a small
// dead zone around level, clamped to -1..1.
float TiltSteering(float tiltDegrees);

}  // namespace sp::render

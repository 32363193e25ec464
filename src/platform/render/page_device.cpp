#include "platform/render/page_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The page's readings (pre.js): the safe-area insets in CSS pixels; the device's orientation
// (beta, gamma, and the angle the screen is turned by), all NaN until the browser reports one.
EM_JS(void, sp_page_safe_area, (float* out), {
  var s = Module['safeArea'];
  for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = s ? (s[i] || 0) : 0;
});
EM_JS(void, sp_page_orientation, (double* out), {
  var o = Module['deviceOrientation'];
  HEAPF64[out >> 3] = o ? o[0] : NaN;
  HEAPF64[(out >> 3) + 1] = o ? o[1] : NaN;
  HEAPF64[(out >> 3) + 2] = o ? o[2] : NaN;
});
#endif

namespace sp::render {

Engine::Insets SafeAreaInsets() {
#if defined(__EMSCRIPTEN__)
  float v[4] = {0, 0, 0, 0};
  sp_page_safe_area(v);
  return {v[0], v[1], v[2], v[3]};
#else
  return InsetsFromText(std::getenv("STUNTPARK_SAFE_AREA")).value_or(Engine::Insets{});
#endif
}

std::optional<Engine::Insets> InsetsFromText(const char* text) {
  if (text == nullptr) return std::nullopt;
  float v[4] = {0, 0, 0, 0};
  const char* at = text;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtof(at, &end);
    if (end == at || !std::isfinite(v[i]) || v[i] < 0) return std::nullopt;
    at = end;
    if (i < 3 && *at++ != ',') return std::nullopt;
  }
  if (*at != '\0') return std::nullopt;
  return Engine::Insets{v[0], v[1], v[2], v[3]};
}

std::optional<float> DeviceTilt() {
#if defined(__EMSCRIPTEN__)
  double o[3] = {0, 0, 0};
  sp_page_orientation(o);
  if (std::isnan(o[0]) || std::isnan(o[1]) || std::isnan(o[2])) return std::nullopt;
  return TiltSteering(RollToTheRight(static_cast<float>(o[0]), static_cast<float>(o[1]),
                                     static_cast<int>(std::lround(o[2]))));
#else
  return std::nullopt;
#endif
}

float RollToTheRight(float beta, float gamma, int screenAngle) {
  // Upright, rolling right lowers the right edge (gamma grows). Turned sideways, the device's top
  // edge is at one side of the screen and beta (its top rising) is the roll: to the right when the
  // top is on the left (90), to the left when it is on the right (270).
  switch (((screenAngle % 360) + 360) % 360) {
    case 90:
      return beta;
    case 180:
      return -gamma;
    case 270:
      return -beta;
    default:
      return gamma;
  }
}

float TiltSteering(float tiltDegrees) {
  // A quarter turn of the wrists is too much to hold while driving: 25 degrees is full lock, and
  // the 2 degrees around level that a hand never holds still count as straight ahead.
  constexpr float kFullLock = 25, kDeadZone = 2;
  const float away = std::abs(tiltDegrees) - kDeadZone;
  if (!(away > 0)) return 0;
  return std::copysign(std::min(away / (kFullLock - kDeadZone), 1.0f), tiltDegrees);
}

}  // namespace sp::render

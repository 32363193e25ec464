#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sp::render {

inline constexpr float kReferenceWidth = 1280;
inline constexpr float kReferenceHeight = 720;

// Maps the UI's reference resolution onto a window: one uniform scale that fits 1280 x 720 inside
// the window, centred, so circles stay round and nothing is cut off.
struct UiFit {
  float scale = 1, offsetX = 0, offsetY = 0;
  static UiFit For(int windowWidth, int windowHeight);
  // The window showing `screen`, the engine's screen in reference units (`Engine::uiScreen`, laid
  // out for the window's shape): on a phone with a notch the reference box is fitted into the
  // safe area, at another scale than the whole window's.
  static UiFit For(int windowWidth, int windowHeight, const Rect& screen);
  [[nodiscard]] Vec2 ToReference(float px, float py) const {
    return {(px - offsetX) / scale, (py - offsetY) / scale};
  }
  [[nodiscard]] Rect ToPixels(Rect r) const {
    return {offsetX + r.x * scale, offsetY + r.y * scale, r.w * scale, r.h * scale};
  }
};

// What a press at `point` (reference units) lands on.
struct HitTarget {
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  DragControl* drag = nullptr;
  [[nodiscard]] bool any() const {
    return button != nullptr || toggle != nullptr || drag != nullptr;
  }
};

// The topmost control under `point`. A picture or label inside a control counts as the control;
// an opaque panel picture above a control stops the press, as a dialog covers what is behind it.
// A control that is not interactable takes the press and does nothing.
HitTarget HitTest(const Engine& engine, Vec2 point);

// The clickable control on `o` or its nearest ancestor, as a hit target.
HitTarget ControlOf(const GameObject& o);

}  // namespace sp::render

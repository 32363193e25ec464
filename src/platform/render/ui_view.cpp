/*
 * Places the UI's reference units on the window and finds the control under a point given in those
 * units. HitTest walks the widgets from last to first, and ControlOf climbs from each one hit to
 * the control that owns it.
 */
#include "platform/render/ui_view.h"

#include <algorithm>
#include <cmath>

namespace sp::render {
namespace {

bool Blocks(const Widget& w) {
  const auto* img = dynamic_cast<const Image*>(&w);
  return img != nullptr && img->sprite == "panel" && img->color.a * w.EffectiveAlpha() > 0.05f;
}

}  // namespace

// A 1920 x 1200 window gives min(1.5, 1.67) = 1.5 and a 60 pixel band above and below. Sizes are
// raised to 1 so the scale stays above 0, as ToReference divides by it.
UiFit UiFit::For(int windowWidth, int windowHeight) {
  UiFit f;
  const float w = static_cast<float>(std::max(windowWidth, 1));
  const float h = static_cast<float>(std::max(windowHeight, 1));
  f.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
  f.offsetX = (w - kReferenceWidth * f.scale) / 2;
  f.offsetY = (h - kReferenceHeight * f.scale) / 2;
  return f;
}

UiFit UiFit::For(int windowWidth, int windowHeight, const Rect& screen) {
  // A screen laid out for another shape (none yet this frame) says nothing of this window.
  const float w = static_cast<float>(std::max(windowWidth, 1));
  const float h = static_cast<float>(std::max(windowHeight, 1));
  // The negated tests also turn away NaN. Shapes may differ by one part in a thousand, which
  // leaves room for rounding.
  if (!(screen.w > 0) || !(screen.h > 0) || std::abs(screen.w / screen.h - w / h) > 1e-3f * w / h)
    return For(windowWidth, windowHeight);
  UiFit f;
  f.scale = w / screen.w;
  f.offsetX = -screen.x * f.scale;
  f.offsetY = -screen.y * f.scale;
  return f;
}

HitTarget ControlOf(const GameObject& start) {
  for (const GameObject* o = &start; o != nullptr; o = o->parent()) {
    HitTarget t;
    t.button = o->GetComponent<Button>();
    t.toggle = o->GetComponent<Toggle>();
    t.drag = o->GetComponent<DragControl>();
    // A disabled component is dropped on its own, so the climb can go on to an ancestor's enabled
    // control.
    if (t.button != nullptr && !t.button->isActiveAndEnabled()) t.button = nullptr;
    if (t.toggle != nullptr && !t.toggle->isActiveAndEnabled()) t.toggle = nullptr;
    if (t.drag != nullptr && !t.drag->isActiveAndEnabled()) t.drag = nullptr;
    if (t.any()) return t;
  }
  return {};
}

HitTarget HitTest(const Engine& engine, Vec2 point) {
  std::vector<const Widget*> widgets = CollectWidgets(engine);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    const Widget& w = **it;
    if (!w.ScreenRect().Contains(point)) continue;
    // Asked before Blocks, so a panel picture that is part of a control presses that control
    // instead of stopping the search.
    HitTarget t = ControlOf(w.gameObject());
    if (t.any()) return t;
    if (Blocks(w)) return {};
  }
  return {};
}

}  // namespace sp::render

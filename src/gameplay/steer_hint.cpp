#include "gameplay/steer_hint.h"

#include <algorithm>

#include "platform/engine/inspector.h"

namespace sp {
namespace {

template <class T>
const Widget* Shown(const Ref<T>& ref) {
  const T* w = ref.get();
  return w != nullptr && w->gameObject().activeInHierarchy() ? w : nullptr;
}

Rect Union(Rect a, Rect b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void SteerHint::Update() {
  const VehicleTouchControls* t = touch.get();
  auto* self = gameObject().GetComponent<Widget>();
  if (t == nullptr || self == nullptr) return;
  Rect area{};
  bool found = false;
  std::string text;
  const auto take = [&](const Widget* w) {
    if (w == nullptr) return;
    area = found ? Union(area, w->ScreenRect()) : w->ScreenRect();
    found = true;
  };
  if (t->mode() == VehicleTouchControls::Joystick && Shown(t->joystick) != nullptr) {
    take(Shown(t->joystick));
    text = "Drag the stick to steer";
  } else if (Shown(t->leftButton) != nullptr || Shown(t->rightButton) != nullptr) {
    take(Shown(t->leftButton));
    take(Shown(t->rightButton));
    text = "Hold < or > to steer";
  } else if (Shown(t->steeringWheel) != nullptr) {
    take(Shown(t->steeringWheel));
    text = "Turn the wheel to steer";
  }
  if (t->mode() == VehicleTouchControls::Tilt)
    text = engine().deviceInput.tiltSensed ? "Tilt the phone to steer"
                                           : "Tilt to steer: arrow keys or stick";
  if (!found) return;
  if (Text* c = caption.get(); c != nullptr && c->text != text) c->text = text;

  // The hint's rectangle is in its parent's frame, measured from the parent's top left corner
  // (its own anchor says so): the controls' screen place less the parent's.
  self->anchor = kAnchorTopLeft;
  const Rect screen = engine().uiSafeArea();  // clear of a phone's notch and rounded corners
  Rect parent = screen;
  for (GameObject* p = gameObject().parent(); p != nullptr; p = p->parent())
    if (const Widget* w = p->GetComponent<Widget>()) {
      parent = w->ScreenRect();
      break;
    }
  // Room for the hint and its caption (which stands above it) over the controls?
  const float captionHeight = caption.get() != nullptr ? -caption->rect.y : 0.0f;
  Rect r = self->rect;
  if (area.y - gap - r.h - captionHeight >= screen.y) {
    r.x = area.x + area.w / 2 - r.w / 2;
    r.y = area.y - gap - r.h;
  } else {
    r.x = area.x + area.w + gap;
    r.y = area.y + area.h / 2 - r.h / 2;
  }
  // The caption is wider than the hint: it stays whole on the screen.
  if (const Text* c = caption.get()) {
    const float left = std::min(0.0f, c->rect.x), right = std::max(r.w, c->rect.x + c->rect.w);
    r.x = std::clamp(r.x, screen.x - left, screen.x + screen.w - right);
  }
  r.x -= parent.x;
  r.y -= parent.y;
  if (!(r == self->rect)) self->rect = r;
}

void SteerHint::Inspect(FieldVisitor& v) {
  SP_FIELD(v, caption);
  SP_FIELD(v, touch);
  SP_FIELD(v, gap);
}

}  // namespace sp

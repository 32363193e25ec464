/*
 * Places widgets on the screen, runs the handlers of buttons and toggles, and finds the button
 * that answers a key. Layout is authored for 1280 by 720; Place asks the nearest parent widget for
 * its placement, recursively up to the root, and caches nothing. Pointer calls set a button's
 * pressed state, which heldThisFrame reads and OnDisable clears. Key presses go through
 * CollectWidgets, whose order runs from bottom to top, and end in the same Click as any other.
 */
#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inspector.h"

namespace sp {

namespace {

// One axis of a widget's rectangle laid out in a parent `extra` units longer than authored.
void PinAxis(Pin pin, float extra, float& position, float& length) {
  // With position 100, length 50 and 200 extra, Middle moves to 200, End moves to 300, and Stretch
  // stays at 100 with length 250. `extra` is negative when the parent came out shorter than
  // authored.
  switch (pin) {
    case Pin::Middle:
      position += extra / 2;
      break;
    case Pin::Start:
      break;
    case Pin::End:
      position += extra;
      break;
    case Pin::Stretch:
      length += extra;
      break;
  }
}

}  // namespace

Widget::Placement Widget::Place() const {
  // Parent offsets and scales compose from the root down; a scaled panel scales about its centre.
  const Widget* parentWidget = nullptr;
  // Objects without a widget are skipped, and their transforms play no part in the layout.
  for (GameObject* p = gameObject().parent(); p != nullptr; p = p->parent())
    if ((parentWidget = p->GetComponent<Widget>()) != nullptr) break;
  Vec2 origin, scale{1, 1}, extra;
  const Engine& engine = gameObject().engine();
  const Rect screen = engine.uiScreen();
  Rect span = screen;        // where the parent lies on the screen
  Vec2 authored{1280, 720};  // the parent's own size as authored
  if (parentWidget != nullptr) {
    const Placement parent = parentWidget->Place();
    origin = {parent.rect.x, parent.rect.y};
    scale = parent.scale;
    // Measured in the parent's own units, before scaling, because the pins work on authored
    // coordinates.
    extra = {parent.size.x - parentWidget->rect.w, parent.size.y - parentWidget->rect.h};
    span = parent.rect;
    authored = {parentWidget->rect.w, parentWidget->rect.h};
  } else {
    origin = {screen.x, screen.y};
    // A screen 1600 wide gives 320 extra, so a widget pinned to the end at x 1200 lands at 1520.
    extra = {screen.w - 1280, screen.h - 720};
  }
  // On a screen with a notch or rounded corners, what is laid out on a parent that spans the
  // whole screen along an axis is laid out on the safe part of it instead; only what stretches
  // (a backdrop, a fade, a full-screen group) still reaches the edges.
  if (const Rect safe = engine.uiSafeArea(); safe != screen) {
    auto spansScreen = [](float from, float length, float screenFrom, float screenLength) {
      // Half a unit of slack absorbs rounding from the scaled sums.
      constexpr float kNear = 0.5f;
      return std::abs(from - screenFrom) < kNear && std::abs(length - screenLength) < kNear;
    };
    // The scale test also guards the division below, since a parent may be scaled to zero.
    if (anchor.x != Pin::Stretch && scale.x > 0 &&
        spansScreen(span.x, span.w, screen.x, screen.w)) {
      origin.x = safe.x;
      // With a safe part 1480 wide starting at 60, scale 1 and 1280 authored, this gives 200. An
      // end-pinned widget at x 1200, 80 wide, then starts at 1460 and ends at 1540, the safe edge.
      extra.x = safe.w / scale.x - authored.x;
    }
    if (anchor.y != Pin::Stretch && scale.y > 0 &&
        spansScreen(span.y, span.h, screen.y, screen.h)) {
      origin.y = safe.y;
      extra.y = safe.h / scale.y - authored.y;
    }
  }
  // The animation offset is in authored units, so it grows and shrinks with the parent's scale.
  Rect local{rect.x + animOffset.x, rect.y + animOffset.y, rect.w, rect.h};
  PinAxis(anchor.x, extra.x, local.x, local.w);
  PinAxis(anchor.y, extra.y, local.y, local.h);
  Placement out;
  // Taken before the widget's own scale is applied: children compare this size with the authored
  // one and get the scale separately.
  out.size = {local.w, local.h};
  out.rect = {origin.x + local.x * scale.x, origin.y + local.y * scale.y, local.w * scale.x,
              local.h * scale.y};
  const Vec3 own = transform().localScale();
  const float sx = animScale * own.x, sy = animScale * own.y;
  if (sx != 1 || sy != 1) {
    Rect& r = out.rect;
    // A width of 200 at x 100 scaled by 0.5 keeps its centre at 200, giving width 100 at x 150.
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    r.w *= sx;
    r.h *= sy;
    r.x = cx - r.w / 2;
    r.y = cy - r.h / 2;
  }
  out.scale = {scale.x * sx, scale.y * sy};
  return out;
}

Rect Widget::ScreenRect() const { return Place().rect; }

// The vertical scale stands for both axes, even when they differ.
float Widget::ScreenScale() const { return Place().scale.y; }

// Alphas multiply up the tree: 0.5 inside a parent at 0.5 gives 0.25.
float Widget::EffectiveAlpha() const {
  float a = animAlpha;
  for (GameObject* p = gameObject().parent(); p != nullptr; p = p->parent())
    if (const Widget* w = p->GetComponent<Widget>()) a *= w->animAlpha;
  return a;
}

void Widget::Inspect(FieldVisitor& v) {
  v.Field("rect.x", rect.x);
  v.Field("rect.y", rect.y);
  v.Field("rect.w", rect.w);
  v.Field("rect.h", rect.h);
}

void Text::Inspect(FieldVisitor& v) {
  SP_FIELD(v, text);
  Widget::Inspect(v);
}

void Image::Inspect(FieldVisitor& v) {
  SP_FIELD(v, sprite);
  SP_FIELD(v, color);
  SP_FIELD(v, fillAmount);
  Widget::Inspect(v);
}

// True means the click was accepted, even if no handler is registered.
bool Button::Click() {
  if (!isActiveAndEnabled() || !interactable) return false;
  // A handler may deactivate or destroy this button; keep the list alive for the walk.
  auto handlers = onClick;
  for (auto& h : handlers) h();
  return true;
}

void Button::PointerDown() {
  if (!isActiveAndEnabled() || !interactable || pressed_) return;
  // Set before the handlers run, so they already see the button as held, and a repeated down is
  // ignored until the release.
  pressed_ = true;
  pressFrame_ = engine().frameCount();
  auto handlers = onDown;
  for (auto& h : handlers) h();
}

void Button::PointerUp() {
  // `interactable` is not asked here, so a button locked during a press still gets its release.
  if (!pressed_) return;
  pressed_ = false;
  auto handlers = onUp;
  for (auto& h : handlers) h();
}

bool Button::heldThisFrame() const {
  // A press and release within one frame still counts as held for that frame. Zero marks that
  // there is no press to remember.
  return pressed_ || (pressFrame_ != 0 && pressFrame_ == engine().frameCount());
}

void Button::OnDisable() {
  // The release handlers do not run for a button disabled while held; a later PointerUp finds
  // nothing pressed.
  pressed_ = false;
  pressFrame_ = 0;  // a hidden control gives nothing, not even the rest of this frame's tap
}

void Button::Inspect(FieldVisitor& v) {
  SP_FIELD(v, interactable);
  Widget::Inspect(v);
}

Rect ToggleSwitchRect(const Rect& toggle) {
  // A toggle 400 by 60 at the origin gets a switch 54 by 30 at x 331, y 15. From a height of 68 up
  // the switch stays 34 high.
  const float h = std::min(toggle.h * 0.5f, 34.0f), w = h * 1.8f;
  return {toggle.x + toggle.w - w - toggle.h * 0.25f, toggle.y + (toggle.h - h) / 2, w, h};
}

void Toggle::Set(bool on) {
  if (isOn == on) return;
  // Stored before the handlers run, so one that sets the same value again returns at once and does
  // not loop.
  isOn = on;
  auto handlers = onValueChanged;
  for (auto& h : handlers) h(on);
}

void Toggle::Inspect(FieldVisitor& v) {
  SP_FIELD(v, isOn);
  SP_FIELD(v, interactable);
  Widget::Inspect(v);
}

const char* KeyRoleName(KeyRole role) {
  switch (role) {
    case KeyRole::None:
      return "none";
    case KeyRole::Back:
      return "back";
    case KeyRole::Confirm:
      return "confirm";
    case KeyRole::Restart:
      return "restart";
    case KeyRole::Gear:
      return "gear";
    case KeyRole::Reset:
      return "reset";
    case KeyRole::PlayPause:
      return "play-pause";
    case KeyRole::StepFrame:
      return "step";
    case KeyRole::Slower:
      return "slower";
    case KeyRole::Faster:
      return "faster";
    case KeyRole::SeekBack:
      return "seek-back";
    case KeyRole::SeekForward:
      return "seek-forward";
    case KeyRole::SeekStart:
      return "seek-start";
  }
  // Reached only by a value outside the listed roles; a new role needs its own case.
  return "?";
}

namespace {

int LayerOf(const GameObject& o) {
  // The first widget on the object decides, and an object without one sorts as layer 0.
  for (const auto& c : o.components())
    if (const auto* w = dynamic_cast<const Widget*>(c.get())) return w->layer;
  return 0;
}

void WalkWidgets(const GameObject& o, std::vector<const Widget*>& out);

void WalkSorted(const std::vector<std::unique_ptr<GameObject>>& objects,
                std::vector<const Widget*>& out) {
  std::vector<const GameObject*> order;
  order.reserve(objects.size());
  for (const auto& o : objects)
    if (!o->destroyed() && o->activeInHierarchy()) order.push_back(o.get());
  // Stable, so siblings on the same layer keep their order: layers 0, 1, 0 come out as first,
  // third, second. A layer ranks an object among its siblings only, and its whole subtree moves
  // with it.
  std::stable_sort(order.begin(), order.end(), [](const GameObject* a, const GameObject* b) {
    return LayerOf(*a) < LayerOf(*b);
  });
  for (const GameObject* o : order) WalkWidgets(*o, out);
}

void WalkWidgets(const GameObject& o, std::vector<const Widget*>& out) {
  for (const auto& c : o.components())
    if (const auto* w = dynamic_cast<const Widget*>(c.get());
        w != nullptr && w->isActiveAndEnabled())
      out.push_back(w);
  // Children follow their parent and so lie above it. They are walked even when the parent's own
  // widget is disabled.
  WalkSorted(o.children(), out);
}

}  // namespace

std::vector<const Widget*> CollectWidgets(const Engine& engine) {
  std::vector<const Widget*> out;
  WalkSorted(engine.roots(), out);
  return out;
}

Button* TopmostKeyButton(const Engine& engine, KeyRole role) {
  // Otherwise the search would match any button that has no key.
  if (role == KeyRole::None) return nullptr;
  std::vector<const Widget*> widgets = CollectWidgets(engine);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    const auto* b = dynamic_cast<const Button*>(*it);
    // A button that is not interactable is passed over, and the search goes on to those beneath
    // it.
    if (b != nullptr && b->key == role && b->interactable)
      return b->gameObject().GetComponent<Button>();
  }
  return nullptr;
}

bool PressKey(const Engine& engine, KeyRole role) {
  Button* b = TopmostKeyButton(engine, role);
  return b != nullptr && b->Click();
}

}  // namespace sp

#include "platform/render/pointer_router.h"

#include <algorithm>
#include <cmath>

#include "platform/render/ui_view.h"

namespace sp::render {
namespace {

Vec2 DragValue(const DragControl& d, Vec2 start, Vec2 now) {
  const Rect r = d.ScreenRect();
  if (d.absolute)
    return {std::clamp((now.x - r.x) / std::max(r.w, 1.0f) * 2 - 1, -1.0f, 1.0f),
            std::clamp(1 - (now.y - r.y) / std::max(r.h, 1.0f) * 2, -1.0f, 1.0f)};
  const float half = std::max(r.w / 2, 1.0f);
  return {std::clamp((now.x - start.x) / half, -1.0f, 1.0f),
          std::clamp((start.y - now.y) / half, -1.0f, 1.0f)};
}

// Whether a pointer at `point` is still on a held button: on its rectangle widened by a quarter of
// its larger side all round, so the shrink of a pressed pedal or a thumb that rolls a little does
// not let go of it.
bool StillOn(const Button& b, Vec2 point) {
  const Rect r = b.ScreenRect();
  const float slack = std::max(r.w, r.h) / 4;
  return point.x >= r.x - slack && point.x <= r.x + r.w + slack && point.y >= r.y - slack &&
         point.y <= r.y + r.h + slack;
}

}  // namespace

void PointerRouter::Report(InputAct::Kind kind, const Component& control, bool on) const {
  if (observer != nullptr && *observer) (*observer)(InputAct{kind, &control, on, KeyRole::None});
}

void PointerRouter::Down(const Engine& engine, Vec2 point) {
  Cancel();
  HitTarget t = HitTest(engine, point);
  start_ = point;
  last_ = point;
  viewDrag_ = !t.any();
  if (t.button != nullptr) {
    if (!t.button->interactable) return;
    button_ = t.button;
    if (t.button->isActiveAndEnabled() && !t.button->pressed())
      Report(InputAct::Kind::Press, *t.button);
    t.button->PointerDown();
  } else if (t.toggle != nullptr) {
    if (t.toggle->interactable) toggle_ = t.toggle;
  } else if (t.drag != nullptr) {
    drag_ = t.drag;
    Report(InputAct::Kind::Drag, *t.drag);
    t.drag->held = true;
    t.drag->value = t.drag->absolute ? DragValue(*t.drag, point, point) : Vec2{};
  }
}

void PointerRouter::Move(Vec2 point) {
  // A finger that slides off a held button lets go of it (a pedal stops driving), and its release
  // elsewhere clicks nothing.
  if (Button* b = button_.get(); b != nullptr && !StillOn(*b, point)) {
    if (b->pressed()) Report(InputAct::Kind::Release, *b);
    b->PointerUp();
    button_ = nullptr;
  }
  if (DragControl* d = drag_.get(); d != nullptr && d->isActiveAndEnabled()) {
    Report(InputAct::Kind::Drag, *d);
    d->value = DragValue(*d, start_, point);
  }
  if (viewDrag_ && onViewDrag) onViewDrag(point.x - last_.x, point.y - last_.y);
  last_ = point;
}

void PointerRouter::Up(const Engine& engine, Vec2 point) {
  Button* button = button_.get();
  Toggle* toggle = toggle_.get();
  DragControl* drag = drag_.get();
  if (viewDrag_ && onViewDragEnd) onViewDragEnd();
  viewDrag_ = false;
  button_ = nullptr;
  toggle_ = nullptr;
  drag_ = nullptr;
  if (drag != nullptr) {
    drag->held = false;
    drag->value = {};
  }
  if (button == nullptr && toggle == nullptr) return;
  HitTarget over = HitTest(engine, point);
  if (button != nullptr) {
    if (button->pressed()) Report(InputAct::Kind::Release, *button);
    button->PointerUp();
    // A handler of the release may have hidden it; Click checks that itself.
    if (over.button == button) {
      if (button->isActiveAndEnabled() && button->interactable)
        Report(InputAct::Kind::Click, *button);
      button->Click();
    }
  }
  if (toggle != nullptr && over.toggle == toggle && toggle->isActiveAndEnabled() &&
      toggle->interactable) {
    Report(InputAct::Kind::Toggle, *toggle, !toggle->isOn);
    toggle->Set(!toggle->isOn);
  }
}

void PointerRouter::Cancel() {
  if (viewDrag_ && onViewDragEnd) onViewDragEnd();
  viewDrag_ = false;
  if (Button* b = button_.get()) {
    if (b->pressed()) Report(InputAct::Kind::Release, *b);
    b->PointerUp();
  }
  if (DragControl* d = drag_.get()) {
    d->held = false;
    d->value = {};
  }
  button_ = nullptr;
  toggle_ = nullptr;
  drag_ = nullptr;
}

}  // namespace sp::render

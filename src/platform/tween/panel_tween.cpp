#include "platform/tween/panel_tween.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/ui.h"

namespace sp {
namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float PanelTween::Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::OutBack: {
      // Overshoots by about 10% before settling: a panel that pops into place.
      constexpr float c1 = 1.70158f;
      constexpr float c3 = c1 + 1;
      const float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
    case Ease::OutCubic: {
      const float u = 1 - t;
      return 1 - u * u * u;
    }
  }
  return t;
}

void PanelTween::Awake() { Initialise(); }

// A parent's OnEnable can toggle this panel before the engine reaches this component's Awake
// (activation runs parents first); the authored state is taken once, by whichever comes first,
// so that toggle is not undone.
void PanelTween::Initialise() {
  if (initialised_) return;
  initialised_ = true;
  open_ = startOpen;
  progress_ = open_ ? 1.0f : 0.0f;
  Apply();
}

GameObject& PanelTween::Target() const {
  GameObject* target = root.get();
  return target != nullptr ? *target : gameObject();
}

void PanelTween::Toggle() {
  Initialise();
  Target().SetActive(true);
  from_ = progress_;
  to_ = open_ ? 0.0f : 1.0f;
  open_ = !open_;
  elapsed_ = 0;
  animating_ = true;
  if (duration <= 0) {
    elapsed_ = 0;
    progress_ = to_;
    animating_ = false;
    Apply();
    if (!open_) FinishClose();
    return;
  }
  Apply();
}

void PanelTween::Update() {
  if (!animating_) return;
  elapsed_ += unscaledTime ? engine().unscaledDeltaTime() : engine().deltaTime();
  const float t = static_cast<float>(std::min(1.0, elapsed_ / duration));
  // Closing runs the curve backwards so an overshooting open does not undershoot on the way out.
  const float shaped = to_ > from_ ? Evaluate(ease, t) : 1 - Evaluate(ease, 1 - t);
  progress_ = Lerp(from_, to_, shaped);
  if (t >= 1) {
    progress_ = to_;
    animating_ = false;
  }
  Apply();
  if (!animating_ && !open_) FinishClose();
}

void PanelTween::FinishClose() {
  GameObject& target = Target();
  switch (endOfClose) {
    case EndOfClose::Deactivate:
      target.SetActive(false);
      break;
    case EndOfClose::Destroy:
      gameObject().engine().Destroy(&target);
      break;
    case EndOfClose::Nothing:
      break;
  }
}

void PanelTween::Apply() {
  auto* widget = Target().GetComponent<Widget>();
  if (widget == nullptr) return;
  const float p = progress_;
  widget->animOffset = {Lerp(closedOffset.x, 0, p), Lerp(closedOffset.y, 0, p)};
  widget->animScale = Lerp(closedScale, 1, p);
  widget->animAlpha = std::clamp(Lerp(closedAlpha, 1, p), 0.0f, 1.0f);
}

void PanelTween::Inspect(FieldVisitor& v) {
  SP_FIELD(v, root);
  SP_FIELD(v, startOpen);
  SP_FIELD(v, closedOffset);
  SP_FIELD(v, closedScale);
  SP_FIELD(v, closedAlpha);
  SP_FIELD(v, duration);
  SP_FIELD(v, ease);
  SP_FIELD(v, unscaledTime);
  SP_FIELD(v, endOfClose);
  v.Field("open", open_);
  v.Field("animating", animating_);
  v.Field("progress", progress_);
}

}  // namespace sp

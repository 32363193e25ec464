#include "gameplay/hint_tweens.h"

#include "platform/engine/inspector.h"
#include "platform/tween/panel_tween.h"

namespace sp {
namespace {

void ToggleTween(const Ref<GameObject>& holder) {
  if (GameObject* o = holder.get())
    if (auto* tween = o->GetComponent<PanelTween>()) tween->Toggle();
}

}  // namespace

void HIntTweens::OnEnable() {
  LoopAnim();
  InvokeRepeating([this] { LoopAnim(); }, WaitTime, WaitTime);
}

// The repeating call is this component's only sequence; a hidden hint stops animating.
void HIntTweens::OnDisable() { StopAllCoroutines(); }

void HIntTweens::LoopAnim() {
  ToggleTween(Ripple);
  ToggleTween(hand);
}

void HIntTweens::Inspect(FieldVisitor& v) {
  SP_FIELD(v, hand);
  SP_FIELD(v, Ripple);
  SP_FIELD(v, WaitTime);
}

}  // namespace sp

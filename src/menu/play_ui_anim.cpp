/*
 * Plays a panel animation by toggling the object's PanelTween, looked up at each call so that one
 * added after Start still works, and logs an error when none is there.
 */
#include "menu/play_ui_anim.h"

#include "platform/engine/game_object.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"

namespace sp {

void PlayUIAnim::Start() {
  if (isPlayOnStart) Invoke([this] { PlayAnim(); }, delay);
}

void PlayUIAnim::PlayAnim() {
  if (auto* tween = gameObject().GetComponent<PanelTween>()) {
    tween->Toggle();
    return;
  }
  Log::Error("menu", "PlayUIAnim on " + gameObject().Path() + " has no PanelTween to play");
}

void PlayUIAnim::Inspect(FieldVisitor& v) {
  SP_FIELD(v, delay);
  SP_FIELD(v, isPlayOnStart);
}

}  // namespace sp

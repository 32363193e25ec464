#pragma once

#include "platform/engine/component.h"

namespace sp {

// Opens (toggles) the PanelTween on its own object, by itself after `delay` seconds of scaled
// game time when `isPlayOnStart` is set, or whenever a binding calls PlayAnim.
class PlayUIAnim final : public Component {
  SP_COMPONENT(PlayUIAnim)

 public:
  float delay = 0;
  bool isPlayOnStart = false;

  void PlayAnim();

  PlayUIAnim() { receivesUpdates_ = false; }
  void Start() override;
  void Inspect(FieldVisitor& v) override;
};

}  // namespace sp

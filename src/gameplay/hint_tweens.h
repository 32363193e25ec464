#pragma once

#include "platform/engine/engine.h"

namespace sp {

// A first-time hint's animation: while its object is enabled, the ripple and the hand toggle in
// and out in turn, once at once and then every WaitTime seconds of game time.
class HIntTweens final : public Component {
  SP_COMPONENT(HIntTweens)

 public:
  HIntTweens() { receivesUpdates_ = false; }
  Ref<GameObject> hand;    // carries a PanelTween
  Ref<GameObject> Ripple;  // carries a PanelTween
  float WaitTime = 1;      // seconds, scaled game time

  void OnEnable() override;
  void OnDisable() override;
  void Inspect(FieldVisitor& v) override;

 private:
  void LoopAnim();
};

}  // namespace sp

#pragma once

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

namespace sp {

// The splash scene's controller: shows the splash, brings up the consent dialog and then loads
// the menu. Its waits are in scaled time, so they stand still while the dialog holds time at 0.
class splash final : public Component {
  SP_COMPONENT(splash)

 public:
  splash() { receivesUpdates_ = false; }

  static constexpr const char* kReachable = "Internet Is reachable";

  Ref<GameObject> fadePanel;  // carries a PanelTween
  Ref<GameObject> Consent;    // carries the consent dialog; activating it starts that
  Ref<GameObject> loading;
  Ref<GameObject> InternetConnectionPopup;
  Ref<GameObject> connecting;

  // Bound to the retry button.
  void RetryConnection();

  Routine start();
  Routine WaitforConnecting();

  void Start() override;
  void Inspect(FieldVisitor& v) override;

 private:
  void ToggleFade();
};

}  // namespace sp

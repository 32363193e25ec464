#pragma once

#include "menu/main_menu_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace sp {

// The menu scene's splash overlay. On the first menu entry of a session it stays up until
// closeSplashScreen (the session's `firstTime` is false); on every later entry it gets out of the
// way at once and shows the menu controller's object and the main menu panel.
class closeSplash final : public Component {
  SP_COMPONENT(closeSplash)

 public:
  Ref<MainMenuController> mc;
  Ref<GameObject> mainMenuPanel;
  // Hides the overlay; every later menu entry of this session skips it.
  void closeSplashScreen();

  closeSplash() { receivesUpdates_ = false; }
  void Start() override;
  void Inspect(FieldVisitor& v) override;
};

}  // namespace sp

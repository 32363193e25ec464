#pragma once

#include <functional>
#include <string>
#include <vector>

#include "menu/main_menu_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace sp {

// The menu scene's UI, built under the menu canvas and wired to the menu controller. Split out of
// the scene builder: screens in menu_scene_ui.cpp, panels and overlays in menu_scene_overlays.cpp.
namespace menu_ui {

struct MenuScreens {
  Button* dailyButton = nullptr;
  Button* freeCoinsButton = nullptr;  // asks for the rewarded video
};

// The main menu, its button groups, the showroom, level selection and settings, plus the coin bar.
// Level selection has one tile per course, each named by its title.
MenuScreens BuildScreens(GameObject& canvas, MainMenuController& mc,
                         const std::vector<std::string>& courseTitles);
// The no-coins, no-video, rewarded-coins and exit panels, the loading overlay and the fade.
void BuildOverlays(GameObject& canvas, MainMenuController& mc, const MenuScreens& screens);
// The splash overlay that covers the first menu entry of a run; built last so it is on top.
void BuildSplash(GameObject& canvas, MainMenuController& mc);
// The main menu's daily button opens the calendar built by BuildDailyRewards.
void WireDailyButton(const MenuScreens& screens, GameObject& calendar);

// A button binding that calls `op` on the controller while it is there.
inline std::function<void()> Bind(MainMenuController& mc, void (MainMenuController::*op)()) {
  Ref<MainMenuController> ref(&mc);
  return [ref, op] {
    if (MainMenuController* c = ref.get()) (c->*op)();
  };
}

}  // namespace menu_ui
}  // namespace sp

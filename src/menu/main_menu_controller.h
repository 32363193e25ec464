#pragma once

#include "platform/engine/engine.h"
#include "services/ad_placement.h"

namespace sp {

// The menu scene's controller: main menu, showroom, level selection, coins, extras.
// (The menu engineer completes this class; the two cross-scene flags are used by the gameplay
// scene and must keep these names.)
class MainMenuController final : public Component, public IRewardedVideoListener {
  SP_COMPONENT(MainMenuController)

 public:
  // Which screen the menu opens on: true the main menu, false level selection.
  static inline bool isMainMenu = true;
  // Whether the menu animates its six main-menu button panels.
  static inline bool anim = true;

  void RewardedVideoComplete() override {}
};

}  // namespace sp

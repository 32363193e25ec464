#pragma once

#include "platform/engine/engine.h"

namespace sp {

inline constexpr int kSplashScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kGameplayScene = 2;
inline constexpr const char* kMenuSceneName = "MainMenu";
inline constexpr const char* kGameplaySceneName = "CarParking";

// Registers the game's three scenes with the engine.
void RegisterGameScenes(Engine& engine);

// The objects of the services that outlive every scene: the ad service and the daily reminder.
// The splash adds them; a scene a run may start in can add them as well, since a later copy
// removes itself.
void AddServiceObjects(Engine& engine);

// Each scene's builder (one file each).
void BuildSplashScene(Engine& engine);
void BuildMenuScene(Engine& engine);
void BuildGameplayScene(Engine& engine);

}  // namespace sp

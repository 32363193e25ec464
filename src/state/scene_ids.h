#pragma once

namespace sp {

// The game's three scenes: their build indices and names, declared here once for every scene
// change and for the registration.
inline constexpr int kSplashScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kGameplayScene = 2;
inline constexpr const char* kSplashSceneName = "Splash";
inline constexpr const char* kMenuSceneName = "MainMenu";
inline constexpr const char* kGameplaySceneName = "CarParking";

}  // namespace sp

#pragma once

// The web pages the game's buttons open, kept in one place for every scene that links to them:
// the rating buttons of the menu and of a level open the same store page, and so on.
namespace sp::links {

inline constexpr const char* kStorePage = "https://store.stuntpark.example/app/stuntpark";
inline constexpr const char* kDeveloperPage = "https://stuntpark.example/developer";
inline constexpr const char* kPrivacyPolicy = "https://stuntpark.example/privacy";
inline constexpr const char* kCrossPromotionPage1 = "https://games.stuntpark.example/monster-ramps";
inline constexpr const char* kCrossPromotionPage2 = "https://games.stuntpark.example/drift-yard";

}  // namespace sp::links

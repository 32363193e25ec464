#pragma once

#include <string>
#include <string_view>

namespace sp {

class Engine;

// The two analytics operations, sent to the services of `engine` (the sender's own). Events are
// sent whether or not the first service's start-up check has succeeded; results are not looked
// at.
void TrackEvent(Engine& engine, std::string_view name, std::string_view parameterName,
                std::string_view parameterValue);
void TrackCustomEvent(Engine& engine, std::string_view name);

// The catalogue's texts, used by every sender.
namespace events {
inline constexpr std::string_view kLevelProgression = "LevelProgression";
inline constexpr std::string_view kMainMenuEvents = "MainMenuEvents";
inline constexpr std::string_view kLevelDesignEvents = "LevelDesignEvents";
inline constexpr std::string_view kTestEvents = "TestEvents";

inline constexpr std::string_view kStarted = "Started";
inline constexpr std::string_view kComplete = "Complete";
inline constexpr std::string_view kFailed = "Failed";
inline constexpr std::string_view kRestart = "Restart";
inline constexpr std::string_view kBackToMainMenu = "BackToMainMenu";
inline constexpr std::string_view kNextLevel = "NextLevel";
inline constexpr std::string_view kPause = "Pause";
inline constexpr std::string_view kResume = "Resume";

inline constexpr std::string_view kButtonClick = "ButtonClick";
inline constexpr std::string_view kAllCoins2xClicked = "AllCoins2xClicked";
inline constexpr std::string_view kPlay = "Play";
inline constexpr std::string_view kWatchVideo = "WatchVideo";
inline constexpr std::string_view kAdFailed = "AdFailed";
inline constexpr std::string_view kRateUs = "RateUs";
inline constexpr std::string_view kMoreApps = "MoreApps";
inline constexpr std::string_view kQuit = "Quit";
inline constexpr std::string_view kCarSelect = "CarSelect";
inline constexpr std::string_view kBackCarSelection = "Back_CarSelection";
inline constexpr std::string_view kBackLevelSelection = "Back_LevelSelection";
inline constexpr std::string_view kTest = "Test";
inline constexpr std::string_view kT = "T";

inline constexpr std::string_view kCarSelected = "MainMenu car Selected";

// "Level" followed by the zero-based level index: LevelValue(0) is "Level0".
std::string LevelValue(int levelIndex);
// "rated stars = " followed by the star's index plus 1.
std::string StarsValue(int starIndex);
}  // namespace events

}  // namespace sp

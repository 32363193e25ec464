#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sp {

class Engine;
class PreferencesStore;

// Every key of the progress store, declared once. Integer keys read 0 and text keys read ""
// when absent. The texts are what the store holds on players' devices: never change them.
namespace keys {
inline constexpr std::string_view kCoins = "Coins";
inline constexpr std::string_view kCarNo = "CarNo";
inline constexpr std::string_view kLevelNo = "LevelNo";
inline constexpr std::string_view kUnlockLevels = "UnlockLevels";
inline constexpr std::string_view kStarLevelPrefix = "StarLevel";  // + level number, 1..18
inline constexpr std::string_view kCarControls = "CarControls";
inline constexpr std::string_view kBfx = "BFX";
inline constexpr std::string_view kSfx = "SFX";
// Our addition: 0 hides the ghost of the level's best run (the settings switch); on otherwise.
inline constexpr std::string_view kGhost = "Ghost";
inline constexpr std::string_view kShowConsent = "showConsent";
inline constexpr std::string_view kSetConsent = "setConsent";
inline constexpr std::string_view kComingFromOtherScene = "Coming_From_OtherScene";
inline constexpr std::string_view kBought = "Bought";
// 1: the drag hint is no longer shown; 1: the gear hint has been shown (F_Constants names them).
inline constexpr std::string_view kHintDragg = "hintDragg";
inline constexpr std::string_view kHintGear = "hintgear";
// The steering-mode entry ("Steerwheels" or "Steerbuttons"); the text is ours to choose.
inline constexpr std::string_view kSteerType = "SteerType";
inline constexpr std::string_view kDayPrefix = "Day";  // + day number, 1..7
inline constexpr std::string_view kLastReward = "LastReward";
inline constexpr std::string_view kLastRewardTime = "LastRewardTime";
inline constexpr std::string_view kDebugTime = "DebugTime";

// "StarLevel7" for level 7: plain decimal, no leading zeros.
std::string StarLevel(int levelNumber);
// "Day3" for day 3.
std::string Day(int dayNumber);
}  // namespace keys

// The game's persistent progress: a map from text keys to 32-bit integers or texts, kept by the
// preferences store of one engine. Writes are seen by every later read at once and reach the disk
// with the end of the frame. A light view: make one where it is needed, `ProgressStore(engine())`.
class ProgressStore {
 public:
  explicit ProgressStore(Engine& engine);
  [[nodiscard]] std::int32_t ReadInt(std::string_view key, std::int32_t fallback) const;
  void WriteInt(std::string_view key, std::int32_t value) const;
  [[nodiscard]] std::string ReadText(std::string_view key, const std::string& fallback) const;
  void WriteText(std::string_view key, const std::string& value) const;
  [[nodiscard]] bool HasEntry(std::string_view key) const;
  void DeleteEntry(std::string_view key) const;
  // ReadInt(key, 0) + amount, written back in the same step; saturates instead of wrapping.
  std::int32_t AddInt(std::string_view key, std::int32_t amount) const;

 private:
  PreferencesStore* prefs_;
};

// "UnlockLevels" as every reader takes it: below 0 (a damaged or edited store) it reads as 0, so
// level 1 is always open, with one error line.
std::int32_t ReadUnlockedLevels(Engine& engine);

}  // namespace sp

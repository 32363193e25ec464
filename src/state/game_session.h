#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "state/progress_store.h"

namespace sp {

class AdsManager;
class DailyRewards;
class LOcalNotification;

// What one run of the game keeps in memory from scene to scene: the cross-scene flags, the
// steering-mode key text and the single-instance services. It belongs to the engine (one session
// per engine, made on first use), so a fresh engine is a fresh launch and two engines in one
// process (a test, a replay check beside the game) never see each other's flags. Nothing here is
// stored; the progress store keeps what outlives the process.
//
// The flags keep the names of the classes that own them in the game's design: `isMainMenu` and
// `anim` of MainMenuController, `firstTime` of closeSplash, `oneTime` of obstacles. The menu reads
// the first two and the level's controllers write them, through here rather than through each
// other's classes.
class GameSession final : public EngineService {
 public:
  explicit GameSession(Engine& /*engine*/) {}
  static GameSession& Of(Engine& engine) { return engine.GetService<GameSession>(); }
  static GameSession& Of(const Component& component) { return Of(component.engine()); }

  // ---- cross-scene flags ----
  // The menu opens on the main menu (true) or directly on level selection (false).
  bool isMainMenu = true;
  // The menu animates its six main-menu button panels when it starts.
  bool anim = true;
  // The menu's splash overlay has been closed once; later menu entries skip it.
  bool firstTime = false;
  // A hazard has already reported the failure of the current run of the level.
  bool oneTime = false;
  // Which run of hazard contacts is current; a revive starts a new one (see obstacles).
  std::uint32_t hazardRun = 0;
  // This engine plays a recorded run again (a check or a ghost's drive): it shows no ghost of
  // its own and keeps nothing.
  bool replaySimulation = false;
  // Set by a host that can show a replay (the window build): the completion panel's WATCH BEST
  // hands it the level's best replay file. Unset (the headless runner): the control is not
  // offered.
  std::function<void(const std::string& path)> watchReplay;

  // The key text of the steering-mode entry of the progress store.
  std::string Pref_SteerType{keys::kSteerType};

  // ---- single instances that survive scene loads (weak: none once destroyed) ----
  Ref<AdsManager> adsManager;  // `Instance` of AdsManager
  // Told when a rewarded video completes; a destroyed listener reads none.
  Ref<Component> RewardedcallbackObj;
  Ref<Component> AdsInitialiseCallbackObj;
  Ref<DailyRewards> dailyRewards;  // `instance` of DailyRewards
  Ref<LOcalNotification> instanceNotification;
};

}  // namespace sp

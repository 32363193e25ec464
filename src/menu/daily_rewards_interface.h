#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu/daily_reward_ui.h"
#include "menu/daily_rewards.h"
#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/ui.h"

namespace sp {

class PanelTween;

// The daily-reward calendar's window, on the same object as its DailyRewards timer. It shows
// the seven tiles, the claim button or the time left, the claim panel and the claimed-day
// markers, and grants a claimed reward's coins.
//
// Lifecycle: Awake hides `canvas` and finds the timer on its own object; OnEnable subscribes to
// the timer's two events (OnDisable removes them while the timer exists); Start shows the
// claimed-day markers, fills the template tile, binds the buttons and updates the window; the
// timer's start then opens the window by itself when a reward is waiting. Every frame the time
// left is refreshed, and a reward that comes due while the window is open shows its claim button.
//
// A calendar that survives scene loads (the timer's isSingleton) hides its window when its own
// scene is left, and when that scene is loaded again presents itself as at a fresh start of the
// scene: markers and coins read afresh, the window opened when a reward is waiting.
class DailyRewardsInterface final : public Component {
  SP_COMPONENT(DailyRewardsInterface)

 public:
  // Containers.
  Ref<GameObject> canvas;
  Ref<GameObject> dailyPanelReward;  // carries the window's PanelTween
  std::vector<Ref<DailyRewardUI>> dailyRewardsUI;
  Ref<GameObject> dailyRewardGo;
  Ref<GameObject> scrollRect;
  Ref<GameObject> dailyRewardsGroup;
  // Claim panel.
  Ref<GameObject> panelReward;
  Ref<Text> textReward;
  Ref<Image> imageReward;
  Ref<Button> buttonCloseReward;
  // Buttons.
  Ref<Button> buttonClaim;
  Ref<Button> buttonClose;
  Ref<Button> buttonCloseWindow;
  // Texts.
  Ref<Text> textTimeDue;
  Ref<Text> Coinstext;
  // Day markers: element d - 1 marks day d as claimed.
  std::vector<Ref<GameObject>> tick;
  std::vector<Ref<GameObject>> redImg;
  // Testing.
  bool isDebug = false;
  Ref<GameObject> panelDebug;
  Ref<Button> buttonAdvanceDay;
  Ref<Button> buttonAdvanceHour;
  Ref<Button> buttonReset;
  Ref<Button> buttonReloadScene;
  // State.
  bool readyToClaim = false;
  bool isRewardAvailableNow = false;
  Ref<DailyRewards> dailyRewards;
  // Whole days since the last claim, as the timer last computed them.
  int days = 0;
  // Real seconds CloseWindow leaves the window's close animation before hiding `canvas`.
  double closeDelay = 0.35;

  void UpdateUI();
  void CheckTimeDifference();
  void SnapToReward();
  void InitializeDailyRewardsUI();
  // Handlers of the timer's events.
  void OnClaimPrize(int day);
  void OnInitialize(bool error, const std::string& message);

  // Opens the window on demand (the menu's calendar button): shows `canvas`, brings the window
  // up to date and animates it in. Nothing happens when it is already open.
  void OpenWindow();
  // Animates the window out and hides `canvas` once the animation is over (`closeDelay`).
  void CloseWindow();
  // Called by the timer when the calendar's scene was loaded again (see the class comment).
  void SceneReturned();

  // Index of the tile SnapToReward brings into place: the one after the last claimed day.
  [[nodiscard]] int snappedTile() const { return snappedTile_; }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDisable() override;
  void Inspect(FieldVisitor& v) override;

 private:
  [[nodiscard]] PanelTween* Tween() const;
  void ShowClaimedMarkers();
  void ShowDayMarker(int day, bool shown);
  void BindButtons();
  void ShowCoins();
  void PresentAgain();
  // Hides the window at once (leaving its scene), keeping the tween's open/closed state paired.
  void CloseWindowNow();
  Routine HideCanvasAfterClose(std::uint64_t generation);

  Ref<DailyRewards> subscribedTo_;
  SubscriberList<int>::Id claimSubscription_ = 0;
  SubscriberList<bool, const std::string&>::Id initSubscription_ = 0;
  int homeScene_ = -1;
  bool returnPending_ = false;
  std::uint64_t closeGeneration_ = 0;
  int snappedTile_ = 0;
};

}  // namespace sp

/*
 * Paints the calendar window from the DailyRewards timer on the same object and hands out claimed
 * rewards. UpdateUI is the hub: it has the timer recompute its state from the store and the clock,
 * then derives the tile states, the buttons and readyToClaim. A claim runs from the button into
 * the timer's ClaimPrize, back through the event into OnClaimPrize for marker and coins, and ends
 * in UpdateUI once the timer has stored it. While readyToClaim is false, CheckTimeDifference
 * counts down and calls UpdateUI when time is up. Closing hides the canvas after a delay, which a
 * later open or close cancels through closeGeneration_.
 */
#include "menu/daily_rewards_interface.h"

#include <algorithm>

#include "menu/main_menu_controller.h"
#include "menu/round_trip_time.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"
#include "state/progress_store.h"

namespace sp {
namespace {

// This count does not follow the number of rewards; ShowDayMarker skips a day that has no marker
// object.
constexpr int kMarkedDays = 7;

void Show(const Ref<Button>& button, bool shown) {
  if (Button* b = button.get()) b->gameObject().SetActive(shown);
}

void SetText(const Ref<Text>& text, std::string value) {
  if (Text* t = text.get()) t->text = std::move(value);
}

// Binds a handler that does nothing once the panel is gone (a button may outlive it).
void Bind(const Ref<Button>& button, DailyRewardsInterface* panel,
          void (*handler)(DailyRewardsInterface&)) {
  Button* b = button.get();
  if (b == nullptr) return;
  Ref<DailyRewardsInterface> self(panel);
  // Each call adds one more handler to the button, so binding the same button twice would run its
  // action twice per click.
  b->onClick.push_back([self, handler] {
    if (DailyRewardsInterface* p = self.get()) handler(*p);
  });
}

}  // namespace

void DailyRewardsInterface::Awake() {
  SetActive(canvas, false);
  dailyRewards = gameObject().GetComponent<DailyRewards>();
  if (!dailyRewards)
    Log::Error("calendar", "the calendar window " + gameObject().Path() +
                               " has no DailyRewards on its object; it stays empty");
  // Update compares the active scene with this index to notice that a surviving calendar has been
  // carried into another scene.
  homeScene_ = engine().activeSceneIndex();
}

void DailyRewardsInterface::OnEnable() {
  DailyRewards* timer = dailyRewards.get();
  if (timer == nullptr) return;
  Ref<DailyRewardsInterface> self(this);
  claimSubscription_ = timer->onClaimPrize.Subscribe([self](int day) {
    if (DailyRewardsInterface* p = self.get()) p->OnClaimPrize(day);
  });
  initSubscription_ = timer->onInitialize.Subscribe([self](bool error, const std::string& message) {
    if (DailyRewardsInterface* p = self.get()) p->OnInitialize(error, message);
  });
  // The subscription ids belong to this timer. It is remembered apart from the public dailyRewards
  // field, so that OnDisable unsubscribes from the timer that issued them even if that field has
  // changed since.
  subscribedTo_ = timer;
}

void DailyRewardsInterface::OnDisable() {
  if (DailyRewards* timer = subscribedTo_.get()) {
    timer->onClaimPrize.Unsubscribe(claimSubscription_);
    timer->onInitialize.Unsubscribe(initSubscription_);
  }
  subscribedTo_ = nullptr;
}

void DailyRewardsInterface::Start() {
  ShowClaimedMarkers();
  InitializeDailyRewardsUI();
  if (panelDebug) SetActive(panelDebug, isDebug);
  ShowCoins();
  // UpdateUI shows the button again when nothing can be claimed. Without a timer UpdateUI returns
  // early, and the button stays hidden.
  Show(buttonClose, false);
  BindButtons();
  UpdateUI();
}

void DailyRewardsInterface::Update() {
  if (returnPending_) {
    returnPending_ = false;
    PresentAgain();
  }
  // A surviving calendar never shows over another scene.
  if (engine().activeSceneIndex() != homeScene_ && IsActive(canvas)) CloseWindowNow();
  CheckTimeDifference();
}

void DailyRewardsInterface::OnApplicationPause(bool paused) {
  // The timer (earlier on this object) has re-read the clock: show what that changed at once,
  // also a reward that came due, or one no longer due after the clock was set back.
  if (paused || dailyRewards.get() == nullptr || !dailyRewards->isInitialized) return;
  // This recomputes readyToClaim as well, so after a clock set back the countdown in
  // CheckTimeDifference starts running again.
  UpdateUI();
}

void DailyRewardsInterface::ShowDayMarker(int day, bool shown) {
  // Day 3 maps to element 2. For day 0 the conversion wraps to a huge index, which is harmless
  // because the check below returns before the index is used.
  const auto index = static_cast<std::size_t>(day - 1);
  if (day < 1) return;
  // The two lists are checked separately, so they may differ in length.
  if (index < tick.size()) SetActive(tick[index], shown);
  if (index < redImg.size()) SetActive(redImg[index], shown);
}

void DailyRewardsInterface::ShowClaimedMarkers() {
  // A marker shows when the day's entry is exactly 1, the value OnClaimPrize writes; a day with no
  // entry reads as 0 and is hidden.
  for (int d = 1; d <= kMarkedDays; ++d)
    ShowDayMarker(d, ProgressStore(engine()).ReadInt(keys::Day(d), 0) == 1);
}

void DailyRewardsInterface::ShowCoins() {
  SetText(Coinstext, std::to_string(ProgressStore(engine()).ReadInt(keys::kCoins, 0)));
}

void DailyRewardsInterface::InitializeDailyRewardsUI() {
  DailyRewards* timer = dailyRewards.get();
  GameObject* go = dailyRewardGo.get();
  DailyRewardUI* tile = go != nullptr ? go->GetComponent<DailyRewardUI>() : nullptr;
  if (timer == nullptr || tile == nullptr) return;
  for (int d = 1; d <= static_cast<int>(timer->rewards.size()); ++d) {
    tile->day = d;
    tile->reward = timer->GetReward(d);
  }
}

void DailyRewardsInterface::BindButtons() {
  Bind(buttonClaim, this, [](DailyRewardsInterface& p) {
    // ClaimPrize raises the event that grants the coins, stores the claim time and rechecks the
    // rewards. The UpdateUI below then finds availableReward at 0, swaps the claim button for the
    // close button and leaves readyToClaim false, which restarts the countdown.
    if (DailyRewards* timer = p.dailyRewards.get()) timer->ClaimPrize();
    p.readyToClaim = false;
    p.UpdateUI();
  });
  Bind(buttonCloseReward, this, [](DailyRewardsInterface& p) { SetActive(p.panelReward, false); });
  // buttonClose and buttonCloseWindow do what the scene binds to them.
  Bind(buttonAdvanceDay, this, [](DailyRewardsInterface& p) {
    // With a claim 3 hours old, one more day makes 27 hours, which is one whole day, so the next
    // reward becomes available. SetDebugTime limits the offset, and it reaches the store with the
    // next claim.
    if (DailyRewards* timer = p.dailyRewards.get())
      timer->SetDebugTime(timer->debugTime + TimeSpan::FromDays(1));
    p.UpdateUI();
  });
  Bind(buttonAdvanceHour, this, [](DailyRewardsInterface& p) {
    if (DailyRewards* timer = p.dailyRewards.get())
      timer->SetDebugTime(timer->debugTime + TimeSpan::FromHours(1));
    p.UpdateUI();
  });
  Bind(buttonReset, this, [](DailyRewardsInterface& p) {
    if (DailyRewards* timer = p.dailyRewards.get()) {
      // Deleting the entries is not enough: CheckRewards leaves lastRewardTime alone when the
      // stored text is empty, so GetTimeDifference would go on counting from the old claim. With
      // the smallest time the difference is negative, and since readyToClaim is cleared below, the
      // next Update falls through to UpdateUI, which offers day 1.
      timer->Reset();
      timer->debugTime = TimeSpan{};
      timer->lastRewardTime = SmallestRoundTripTime();
    }
    p.readyToClaim = false;
  });
  Bind(buttonReloadScene, this,
       [](DailyRewardsInterface& p) { p.engine().LoadScene(p.engine().activeSceneName()); });
}

void DailyRewardsInterface::UpdateUI() {
  DailyRewards* timer = dailyRewards.get();
  if (timer == nullptr) return;
  // This has to come first, because the tile states below are read from the lastReward and
  // availableReward it recomputes.
  timer->CheckRewards();
  // This becomes true only through a tile whose day matches, so a due day without a tile does not
  // show the claim button.
  isRewardAvailableNow = false;
  for (const Ref<DailyRewardUI>& ref : dailyRewardsUI) {
    DailyRewardUI* tile = ref.get();
    if (tile == nullptr) continue;
    // The available day is tested first because it is also greater than lastReward. With
    // lastReward 3 and availableReward 4, tiles 1 to 3 are claimed, tile 4 is available and the
    // later ones are not. After that claim the values are 4 and 0, and no tile matches.
    if (tile->day == timer->availableReward) {
      tile->state = DailyRewardUI::DailyRewardState::UNCLAIMED_AVAILABLE;
      isRewardAvailableNow = true;
    } else if (tile->day > timer->lastReward) {
      tile->state = DailyRewardUI::DailyRewardState::UNCLAIMED_UNAVAILABLE;
    } else {
      tile->state = DailyRewardUI::DailyRewardState::CLAIMED;
    }
    tile->Refresh();
  }
  Show(buttonClaim, isRewardAvailableNow);
  Show(buttonClose, !isRewardAvailableNow);
  if (isRewardAvailableNow) {
    SnapToReward();
    SetText(textTimeDue, std::string(daily_texts::kRewardWaiting));
  }
  readyToClaim = isRewardAvailableNow;
}

void DailyRewardsInterface::CheckTimeDifference() {
  // The waiting text set by UpdateUI stays in place while a reward can be claimed.
  if (readyToClaim) return;
  DailyRewards* timer = dailyRewards.get();
  if (timer == nullptr || !timer->isInitialized) return;
  const TimeSpan difference = timer->GetTimeDifference();
  // A claim made 5 and a half hours ago leaves 18 and a half, shown as "18:30:00".
  if (difference.micros > 0) {
    SetText(textTimeDue, daily_texts::FillText(daily_texts::kComeBackIn,
                                               {DailyRewards::GetFormattedTime(difference)}));
    return;
  }
  // The reward came due while the window is open.
  readyToClaim = true;
  // UpdateUI sets readyToClaim anew from the tiles, so its result replaces the value set above.
  UpdateUI();
  SnapToReward();
}

void DailyRewardsInterface::SnapToReward() {
  // Tiles are placed when they are built, so there is no layout to force and nothing scrolls;
  // the tile after the last claimed one is kept for a scrolling layout to show.
  const int lastIndex = std::max(0, static_cast<int>(dailyRewardsUI.size()) - 1);
  int lastClaimed = -1;
  for (std::size_t i = 0; i < dailyRewardsUI.size(); ++i)
    if (DailyRewardUI* tile = dailyRewardsUI[i].get();
        tile != nullptr && tile->state == DailyRewardUI::DailyRewardState::CLAIMED)
      lastClaimed = static_cast<int>(i);
  // With no claimed tile this gives -1 + 1 = 0, the first tile. With seven claimed tiles 6 + 1 is
  // capped at 6, and an empty list gives 0.
  snappedTile_ = std::min(lastClaimed + 1, lastIndex);
}

// Runs inside the timer's ClaimPrize, before the claim is stored, so the timer's lastReward does
// not include this day yet and `day` has to be used instead.
void DailyRewardsInterface::OnClaimPrize(int day) {
  SetActive(panelReward, true);
  ShowDayMarker(day, true);
  ProgressStore(engine()).WriteInt(keys::Day(day), 1);

  DailyRewards* timer = dailyRewards.get();
  const Reward reward = timer != nullptr ? timer->GetReward(day) : Reward{};
  if (Image* image = imageReward.get()) image->sprite = reward.sprite;
  // A reward with an amount below 1 is shown by its label and adds no coins.
  if (reward.reward >= 1) {
    SetText(textReward, daily_texts::FillText(daily_texts::kGotAmount,
                                              {std::to_string(reward.reward), reward.unit}));
    const std::int32_t coins = ProgressStore(engine()).AddInt(keys::kCoins, reward.reward);
    SetText(Coinstext, std::to_string(coins));
    // The menu's coin displays are separate from Coinstext. UpdateCoins reads the store, so it
    // must follow AddInt.
    if (MainMenuController* menu = engine().FindObjectOfType<MainMenuController>())
      menu->UpdateCoins();
  } else {
    SetText(textReward, daily_texts::FillText(daily_texts::kGotLabel, {reward.unit}));
  }
}

void DailyRewardsInterface::OnInitialize(bool error, const std::string& /*message*/) {
  if (error) return;
  // UpdateUI decides readyToClaim, which the next line uses to show or hide the canvas.
  UpdateUI();
  SetActive(canvas, readyToClaim);
  SnapToReward();
  CheckTimeDifference();
  // The toggle does not ask isOpen, so it relies on the tween being closed when the timer starts.
  if (IsActive(canvas))
    if (PanelTween* tween = Tween()) tween->Toggle();
}

PanelTween* DailyRewardsInterface::Tween() const {
  // The result is null when the panel or its tween is missing; callers then show or hide the
  // canvas without animation.
  GameObject* panel = dailyPanelReward.get();
  return panel != nullptr ? panel->GetComponent<PanelTween>() : nullptr;
}

void DailyRewardsInterface::OpenWindow() {
  ++closeGeneration_;  // a close still waiting to hide the canvas is called off
  SetActive(canvas, true);
  ShowCoins();
  UpdateUI();
  SnapToReward();
  CheckTimeDifference();
  // The isOpen test keeps a second call from toggling an open window shut.
  if (PanelTween* tween = Tween(); tween != nullptr && !tween->isOpen()) tween->Toggle();
}

void DailyRewardsInterface::CloseWindow() {
  PanelTween* tween = Tween();
  if (tween == nullptr) {
    SetActive(canvas, false);
    return;
  }
  if (tween->isOpen()) tween->Toggle();
  // The coroutine carries the number of this close. If it is 5 and OpenWindow raises the counter
  // to 6 during the delay, the numbers differ and the canvas stays visible.
  StartCoroutine(HideCanvasAfterClose(++closeGeneration_));
}

Routine DailyRewardsInterface::HideCanvasAfterClose(std::uint64_t generation) {
  co_await WaitRealtime(closeDelay);
  if (generation == closeGeneration_) SetActive(canvas, false);
}

void DailyRewardsInterface::CloseWindowNow() {
  ++closeGeneration_;
  // If the tween were left open, the next OpenWindow would find isOpen true and skip its opening
  // animation.
  if (PanelTween* tween = Tween(); tween != nullptr && tween->isOpen()) tween->Toggle();
  SetActive(panelReward, false);
  SetActive(canvas, false);
}

// The timer calls this from the Awake of the duplicate calendar, so it just sets a flag and leaves
// the work to the next Update.
void DailyRewardsInterface::SceneReturned() { returnPending_ = true; }

void DailyRewardsInterface::PresentAgain() {
  ShowClaimedMarkers();
  ShowCoins();
  UpdateUI();
  // The calendar opens by itself on the first menu entry of the process only (its timer starts
  // once); on later entries a due reward waits for the daily button.
  CloseWindowNow();
  CheckTimeDifference();
}

void DailyRewardsInterface::Inspect(FieldVisitor& v) {
  SP_FIELD(v, canvas);
  SP_FIELD(v, dailyPanelReward);
  SP_FIELD(v, dailyRewardsUI);
  SP_FIELD(v, dailyRewardGo);
  SP_FIELD(v, scrollRect);
  SP_FIELD(v, dailyRewardsGroup);
  SP_FIELD(v, panelReward);
  SP_FIELD(v, textReward);
  SP_FIELD(v, imageReward);
  SP_FIELD(v, buttonCloseReward);
  SP_FIELD(v, buttonClaim);
  SP_FIELD(v, buttonClose);
  SP_FIELD(v, buttonCloseWindow);
  SP_FIELD(v, textTimeDue);
  SP_FIELD(v, Coinstext);
  SP_FIELD(v, tick);
  SP_FIELD(v, redImg);
  SP_FIELD(v, isDebug);
  SP_FIELD(v, panelDebug);
  SP_FIELD(v, buttonAdvanceDay);
  SP_FIELD(v, buttonAdvanceHour);
  SP_FIELD(v, buttonReset);
  SP_FIELD(v, buttonReloadScene);
  SP_FIELD(v, readyToClaim);
  SP_FIELD(v, isRewardAvailableNow);
  SP_FIELD(v, dailyRewards);
  SP_FIELD(v, days);
  SP_FIELD(v, closeDelay);
}

}  // namespace sp

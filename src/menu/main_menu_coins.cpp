// Rewarded coins and the coin displays.
#include "menu/main_menu_controller.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/progress_store.h"

namespace sp {
namespace {

constexpr int kVideoReward = 1000;
constexpr const char* kRewardLine = "reward SuccessFull ";

}  // namespace

void MainMenuController::ShowRewardedAd() {
  AdsManager* ads = AdsManager::Get(Component::engine());
  // Without an ad service there is no video to offer: the player sees the no-video popup.
  if (ads != nullptr && ads->IsRewardedReady()) {
    ads->CallRewardedAd(this);
    TrackEvent(Component::engine(), events::kMainMenuEvents, events::kButtonClick,
               events::kWatchVideo);
    SetActive(addpanel, true);
    TogglePanel(addanim);
  } else {
    SetActive(video_popup, true);
    TogglePanel(addanim);
    TrackEvent(Component::engine(), events::kMainMenuEvents, events::kAllCoins2xClicked,
               events::kAdFailed);
  }
}

void MainMenuController::RwardedComplete() { StartCoroutine(GiveReward()); }

Routine MainMenuController::GiveReward() {
  ProgressStore(Component::engine()).AddInt(keys::kCoins, kVideoReward);
  UpdateCoins();
  Log::Info(kRewardLine);
  co_await Wait(0.15);
}

void MainMenuController::adopen() {
  SetActive(addpanel, true);
  TogglePanel(addanim);
}

void MainMenuController::adclose() {
  TogglePanel(addanim);
  StartCoroutine(addelay());
}

Routine MainMenuController::addelay() {
  co_await Wait(0.7);
  // The player may have opened the coins offer again during the wait: an open panel stays up.
  if (GameObject* anim = addanim.get())
    if (auto* tween = anim->GetComponent<PanelTween>(); tween != nullptr && tween->isOpen())
      co_return;
  SetActive(addpanel, false);
}

void MainMenuController::UpdateCoins() {
  for (const Ref<Text>& display : coinText)
    if (Text* text = display.get())
      text->text = std::to_string(ProgressStore(Component::engine()).ReadInt(keys::kCoins, 0));
  TotalCoins = ProgressStore(Component::engine()).ReadInt(keys::kCoins, 0);
}

}  // namespace sp

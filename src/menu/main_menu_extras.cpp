// Settings, the exit confirmation and the web links.
#include "menu/main_menu_controller.h"
#include "platform/tween/panel_tween.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/sound_manager.h"

namespace sp {

void MainMenuController::openSettings() {
  SetActive(mainMenu, false);
  SetActive(gp, false);
  SetActive(Settings, true);
  SoundManager::Click();
}

void MainMenuController::backFromSettings() {
  SetActive(mainMenu, true);
  SetActive(gp, true);
  SetActive(Settings, false);
  SoundManager::Click();
}

void MainMenuController::bGToggle() {
  // The menu's music switch plays no click.
  if (SoundManager* sound = SoundManager::Find()) sound->CheckSoundsbfx(bfxToggle->isOn ? 0 : 1);
}

void MainMenuController::sfxToggle(bool /*isOn*/) {
  // The widget is read rather than the argument, so a binding that passes a stale value cannot
  // set the switch against what the player sees.
  if (SoundManager* sound = SoundManager::Find()) sound->checkSoundsSfx(SfxToggle->isOn ? 0 : 1);
}

void MainMenuController::exitpanelopen() {
  SetActive(exitpanel, true);
  if (AdsManager* ads = AdsManager::Get()) ads->SHOW_INTERTITIAL(AdPlacement::AppExit);
  TogglePanel(exitanim);
}

void MainMenuController::exitpanelclose() {
  TogglePanel(exitanim);
  StartCoroutine(exitdelay());
}

Routine MainMenuController::exitdelay() {
  co_await Wait(0.7);
  // The player may have opened the panel again during the wait: an open panel stays up.
  if (GameObject* anim = exitanim.get())
    if (auto* tween = anim->GetComponent<PanelTween>(); tween != nullptr && tween->isOpen())
      co_return;
  SetActive(exitpanel, false);
}

void MainMenuController::exit() {
  TrackEvent(events::kMainMenuEvents, events::kButtonClick, events::kQuit);
  Application::Quit();
}

void MainMenuController::rateus() {
  TrackEvent(events::kMainMenuEvents, events::kButtonClick, events::kRateUs);
  Application::OpenURL(storePage);
}

void MainMenuController::more() {
  Application::OpenURL(developerPage);
  TrackEvent(events::kMainMenuEvents, events::kButtonClick, events::kMoreApps);
}

void MainMenuController::privacy() { Application::OpenURL(privacyPolicyPage); }

void MainMenuController::adone() { Application::OpenURL(crossPromotionPage1); }

void MainMenuController::adtwo() { Application::OpenURL(crossPromotionPage2); }

// Opens the first cross-promotion page, like adone.
void MainMenuController::adthree() { Application::OpenURL(crossPromotionPage1); }

}  // namespace sp

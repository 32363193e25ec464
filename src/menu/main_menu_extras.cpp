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
  SoundManager::Click(Component::engine());
}

void MainMenuController::backFromSettings() {
  SetActive(mainMenu, true);
  SetActive(gp, true);
  SetActive(Settings, false);
  SoundManager::Click(Component::engine());
}

void MainMenuController::bGToggle() {
  // The menu's music switch plays no click.
  if (SoundManager* sound = SoundManager::Find(Component::engine()))
    sound->CheckSoundsbfx(bfxToggle->isOn ? 0 : 1);
}

void MainMenuController::sfxToggle(bool /*isOn*/) {
  // The widget is read rather than the argument, so a binding that passes a stale value cannot
  // set the switch against what the player sees.
  if (SoundManager* sound = SoundManager::Find(Component::engine()))
    sound->checkSoundsSfx(SfxToggle->isOn ? 0 : 1);
}

void MainMenuController::exitpanelopen() {
  SetActive(exitpanel, true);
  if (AdsManager* ads = AdsManager::Get(Component::engine()))
    ads->SHOW_INTERTITIAL(AdPlacement::AppExit);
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
  TrackEvent(Component::engine(), events::kMainMenuEvents, events::kButtonClick, events::kQuit);
  Component::engine().Quit();
}

void MainMenuController::rateus() {
  TrackEvent(Component::engine(), events::kMainMenuEvents, events::kButtonClick, events::kRateUs);
  Component::engine().OpenURL(storePage);
}

void MainMenuController::more() {
  Component::engine().OpenURL(developerPage);
  TrackEvent(Component::engine(), events::kMainMenuEvents, events::kButtonClick, events::kMoreApps);
}

void MainMenuController::privacy() { Component::engine().OpenURL(privacyPolicyPage); }

void MainMenuController::adone() { Component::engine().OpenURL(crossPromotionPage1); }

void MainMenuController::adtwo() { Component::engine().OpenURL(crossPromotionPage2); }

// Opens the first cross-promotion page, like adone.
void MainMenuController::adthree() { Component::engine().OpenURL(crossPromotionPage1); }

}  // namespace sp

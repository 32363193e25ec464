// The pause panel, the in-level settings panel, the sound toggles and the cross-promotion links
// of the HUD controller.
#include "gameplay/game_manager.h"
#include "gameplay/ui_controller.h"
#include "platform/tween/panel_tween.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

void ToggleTween(const Ref<GameObject>& button) {
  if (GameObject* o = button.get())
    if (auto* tween = o->GetComponent<PanelTween>()) tween->Toggle();
}

std::string LevelValueOf(const Ref<GameManager>& gm) {
  const GameManager* g = gm.get();
  return events::LevelValue(g != nullptr ? g->levelNo : 0);
}

}  // namespace

// A second tap while the same sequence still runs would toggle each button's tween once more and
// leave it open after the panel is gone; the next pause would then animate the buttons out and
// leave a frozen game with no way to resume. One pause and one resume may interleave.
void UIController::PauseButton() {
  if (pausing_) return;
  StartCoroutine(waitforPasuedelay());
}

void UIController::Resume() {
  if (resuming_) return;
  StartCoroutine(waitfotResumeDelay());
}

// Game time runs on while the buttons animate in; it stops only at the end.
Routine UIController::waitforPasuedelay() {
  pausing_ = true;
  isTimer = false;
  SetActive(pausePanel, true);
  SetActive(controlsPanel, false);
  ToggleTween(Resumebutton);
  co_await WaitRealtime(0.15);
  ToggleTween(Restartbutton);
  co_await WaitRealtime(0.15);
  ToggleTween(Mainmenubutton);
  co_await WaitRealtime(0.1);
  SoundManager::Click(engine());
  if (AdsManager* ads = AdsManager::Get(engine())) {
    ads->SHOW_INTERTITIAL(AdPlacement::OnPause);
    ads->SHOW_BANNER(AdPlacement::OnPause);
  }
  engine().SetTimeScale(0);
  TrackEvent(engine(), events::kLevelProgression, events::kPause, LevelValueOf(gm));
  pausing_ = false;
}

// The game moves again at once; the driving HUD comes back when the buttons have gone.
Routine UIController::waitfotResumeDelay() {
  resuming_ = true;
  engine().SetTimeScale(1);
  ToggleTween(Resumebutton);
  co_await WaitRealtime(0.15);
  ToggleTween(Restartbutton);
  co_await WaitRealtime(0.15);
  ToggleTween(Mainmenubutton);
  co_await WaitRealtime(0.5);
  SetActive(pausePanel, false);
  isTimer = true;
  SetActive(controlsPanel, true);
  if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_BANNER(AdPlacement::MainMenu);
  TrackEvent(engine(), events::kLevelProgression, events::kResume, LevelValueOf(gm));
  resuming_ = false;
}

void UIController::OpenSettingPanel() {
  isTimer = false;
  SetActive(settingPanel, true);
  SetActive(controlsPanel, false);
  SoundManager::Click(engine());
  if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_BANNER(AdPlacement::OnPause);
  engine().SetTimeScale(0);
}

void UIController::CloseSettingPanel() {
  isTimer = true;
  SetActive(settingPanel, false);
  SetActive(controlsPanel, true);
  SoundManager::Click(engine());
  if (AdsManager* ads = AdsManager::Get(engine())) ads->HIDE_BANNER();
  engine().SetTimeScale(1);
}

void UIController::bGToggle() {
  const Toggle* toggle = bgSound.get();
  const bool on = toggle != nullptr && toggle->isOn;
  SoundManager::Click(engine());
  if (SoundManager* sound = SoundManager::Find(engine())) sound->CheckSoundsbfx(on ? 0 : 1);
}

// Our effects switch: the toggle off mutes the click and impact cues for the rest of the scene.
// The click of this very tap sounds before the switch.
void UIController::sfxToggle() {
  const Toggle* toggle = sfxSound.get();
  const bool on = toggle != nullptr && toggle->isOn;
  SoundManager::Click(engine());
  if (SoundManager* sound = SoundManager::Find(engine())) sound->checkSoundsSfx(on ? 0 : 1);
}

void UIController::OpenCrossPromotion1() { engine().OpenURL(crossPromotionPage1); }

void UIController::OpenCrossPromotion2() { engine().OpenURL(crossPromotionPage2); }

}  // namespace sp

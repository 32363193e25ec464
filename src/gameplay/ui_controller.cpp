/*
 * Runs the in-level HUD: steering choice, gear and pedal buttons, first-time hints, reward counter
 * and clock. OnEnable must come before Start, because it stores a default steering choice that
 * Start then reads through SetSteerUI. The steering buttons write their choice to the progress
 * store and call SetSteerUI again, so the stored text decides what is shown. Update advances the
 * counter and the clock and touches their texts only when the displayed number changes.
 */
#include "gameplay/ui_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gameplay/f_constants.h"
#include "gameplay/game_manager.h"
#include "gameplay/obstacles.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// These two texts are what the progress store holds, so renaming one makes SetSteerUI stop
// recognizing choices saved earlier.
constexpr const char* kSteerWheels = "Steerwheels";
constexpr const char* kSteerButtons = "Steerbuttons";
constexpr float kPressedScale = 0.8f;
constexpr const char* kLevelLabel = "LEVEL : ";  // + the level number

// A null on either side is no match, so callers can dereference the reference once this returns
// true.
bool IsObjectOf(const Ref<Transform>& tr, const GameObject* btn) {
  const Transform* t = tr.get();
  return t != nullptr && btn != nullptr && &t->gameObject() == btn;
}

}  // namespace

void UIController::OnEnable() {
  // This string is the key of the store entry, not the chosen steering; the value under it is one
  // of the two texts above.
  const std::string& Pref_SteerType = GameSession::Of(*this).Pref_SteerType;
  if (Transform* tr = _trGasButton.get()) OrignalScaleGasbutton = tr->localScale();
  if (Transform* tr = _trBrakeButton.get()) OrignalScaleBrakebutton = tr->localScale();
  if (Transform* tr = _trHandbrakeButton.get()) OrignalScaleHandBrakeButton = tr->localScale();
  // The default is written only when no entry exists, so an earlier choice by the player survives.
  if (!ProgressStore(engine()).HasEntry(Pref_SteerType))
    ProgressStore(engine()).WriteText(GameSession::Of(*this).Pref_SteerType, kSteerButtons);
  HintManage();
}

void UIController::Start() {
  obstacles::NewRun(GameSession::Of(*this));
  SetSteerUI();
  SelectCarControls(ProgressStore(engine()).ReadInt(keys::kCarControls, 0));
  // The run always starts in drive.
  _isReverse = true;
  // GearChange flips the flag, so setting it to true first lands on false and brings all four gear
  // and pedal objects into line.
  GearChange();
  // The car's own drag, for a revive after the finish trigger braked it (see Revive).
  if (GameManager* g = gm.get())
    if (GameObject* car = g->CurrentCar.get())
      if (auto* body = car->GetComponent<Rigidbody>()) drivingDrag_ = body->drag;
}

void UIController::Update() {
  if (isclaimReward) {
    // The reward counts from 0 to 1000 over one second of accumulated frame time: 0.25 shows 250.
    // The clamp then holds it at 1000 while claimCoins keeps growing.
    claimCoins += static_cast<float>(engine().deltaTime());
    const float factor = std::clamp(claimCoins, 0.0f, 1.0f);
    const int shown = static_cast<int>(1000.0f * factor);
    if (shown != shownCoins_) {
      shownCoins_ = shown;
      if (Text* txt = rewtxt.get()) txt->text = std::to_string(shown);
    }
  }
  if (isTimer) {
    // At 3725 seconds this gives 5 seconds, 2 minutes and 1 hour, shown as 01:02:05, and the stamp
    // is 3725 again. Hours wrap to 0 after 24.
    t = static_cast<float>(engine().time());
    sec = static_cast<int>(std::fmod(t, 60.0f));
    minutes = static_cast<int>(std::fmod(t / 60.0f, 60.0f));
    hours = static_cast<int>(std::fmod(t / 3600.0f, 24.0f));
    // The text only changes once a second; formatting it every frame would be wasted work.
    const int stamp = (hours * 60 + minutes) * 60 + sec;
    if (stamp != shownClock_) {
      shownClock_ = stamp;
      if (Text* txt = timertext.get()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hours, minutes, sec);
        txt->text = buf;
      }
    }
  }
}

void UIController::ChangeLevelNo(int i) {
  if (Text* txt = _txtLevelNo.get()) txt->text = kLevelLabel + std::to_string(i);
}

void UIController::HintManage() {
  // With no level stored this is 0, and neither hint opens. HINT_DRAGG is read but not written
  // here, so the drag hint opens on each enable in level 1 until that entry is set elsewhere.
  const int levelNumber = ProgressStore(engine()).ReadInt(keys::kLevelNo, 0);
  if (ProgressStore(engine()).ReadInt(F_Constants::HINT_DRAGG, 0) == 0 && levelNumber == 1)
    SetActive(_go_DraggHint, true);
  if (ProgressStore(engine()).ReadInt(F_Constants::HINT_GEAR, 0) == 0 && levelNumber == 2) {
    // Marked as seen before it opens, so the gear hint is not opened here a second time.
    ProgressStore(engine()).WriteInt(F_Constants::HINT_GEAR, 1);
    SetActive(_go_gearHint, true);
  }
}

void UIController::SetSteerUI() {
  const std::string stored =
      ProgressStore(engine()).ReadText(GameSession::Of(*this).Pref_SteerType, "");
  // Any other text, or none, leaves _StreeningType as it was, and the HUD is then set from that
  // value.
  if (stored == kSteerWheels)
    _StreeningType = SteeringType::SteeringWheel;
  else if (stored == kSteerButtons)
    _StreeningType = SteeringType::SteeringButtons;
  const bool wheel = _StreeningType == SteeringType::SteeringWheel;
  SetActive(_goSteeringWheel, wheel);
  for (auto& button : _goLeftRightButtons) SetActive(button, !wheel);
  SetActive(SteerSelectedImage, wheel);
  SetActive(ButtonsSelectedImage, !wheel);
}

void UIController::SelectSteerSteerType() {
  ProgressStore(engine()).WriteText(GameSession::Of(*this).Pref_SteerType, kSteerWheels);
  SetSteerUI();
}

void UIController::SelelctButtonSteerType() {
  ProgressStore(engine()).WriteText(GameSession::Of(*this).Pref_SteerType, kSteerButtons);
  SetSteerUI();
}

void UIController::SelectCarControls(int controlNo) {
  if (VehicleTouchControls* controls = touchControls.get())
    controls->SetTouchControlMode(controlNo);
  // The click is requested even when no touch controls are attached.
  SoundManager::Click(engine());
}

// Drive shows the accelerate button and reverse shows the reverse button, never both. Only the
// flag and these four objects change here; no call goes to the vehicle.
void UIController::GearChange() {
  _isReverse = !_isReverse;
  SetActive(DriveGearBtn, !_isReverse);
  SetActive(ReverseGearBtn, _isReverse);
  SetActive(_goAccelerateBtn, !_isReverse);
  SetActive(_goReverseBtn, _isReverse);
}

// The pressed size is computed from the scale saved in OnEnable, not from the current one, so a
// second press without a release stays at 0.8 and does not shrink to 0.64.
void UIController::NewScalingOnButtonsDown(GameObject* btn) {
  if (IsObjectOf(_trGasButton, btn))
    _trGasButton->SetLocalScale(OrignalScaleGasbutton * kPressedScale);
  else if (IsObjectOf(_trBrakeButton, btn))
    _trBrakeButton->SetLocalScale(OrignalScaleBrakebutton * kPressedScale);
  else if (IsObjectOf(_trHandbrakeButton, btn))
    _trHandbrakeButton->SetLocalScale(OrignalScaleHandBrakeButton * kPressedScale);
}

// Restores the saved scale outright, so a release without a press, or two in a row, ends at the
// same size.
void UIController::NewScalingOnButtonsUp(GameObject* btn) {
  if (IsObjectOf(_trGasButton, btn))
    _trGasButton->SetLocalScale(OrignalScaleGasbutton);
  else if (IsObjectOf(_trBrakeButton, btn))
    _trBrakeButton->SetLocalScale(OrignalScaleBrakebutton);
  else if (IsObjectOf(_trHandbrakeButton, btn))
    _trHandbrakeButton->SetLocalScale(OrignalScaleHandBrakeButton);
}

void UIController::Inspect(FieldVisitor& v) {
  SP_FIELD(v, gm);
  SP_FIELD(v, levelComplete);
  SP_FIELD(v, championPanel);
  SP_FIELD(v, levelFail);
  SP_FIELD(v, controlsPanel);
  SP_FIELD(v, pausePanel);
  SP_FIELD(v, loading);
  SP_FIELD(v, Resumebutton);
  SP_FIELD(v, Restartbutton);
  SP_FIELD(v, Mainmenubutton);
  SP_FIELD(v, settingPanel);
  SP_FIELD(v, audioplay);
  SP_FIELD(v, star1);
  SP_FIELD(v, isclaimReward);
  SP_FIELD(v, star2);
  SP_FIELD(v, star3);
  SP_FIELD(v, timertext);
  SP_FIELD(v, touchControls);
  SP_FIELD(v, bgSound);
  SP_FIELD(v, sfxSound);
  SP_FIELD(v, ReviveButton);
  SP_FIELD(v, rewtxt);
  SP_FIELD(v, bestTimeText);
  SP_FIELD(v, sec);
  SP_FIELD(v, minutes);
  SP_FIELD(v, hours);
  SP_FIELD(v, t);
  SP_FIELD(v, isTimer);
  SP_FIELD(v, _go_DraggHint);
  SP_FIELD(v, _go_gearHint);
  SP_FIELD(v, _bAdsOnButtonAfterCompleteFail);
  SP_FIELD(v, CurrentScreenName);
  SP_FIELD(v, _trGasButton);
  SP_FIELD(v, _trBrakeButton);
  SP_FIELD(v, _trHandbrakeButton);
  SP_FIELD(v, OrignalScaleGasbutton);
  SP_FIELD(v, OrignalScaleBrakebutton);
  SP_FIELD(v, OrignalScaleHandBrakeButton);
  SP_FIELD(v, ReverseGearBtn);
  SP_FIELD(v, DriveGearBtn);
  SP_FIELD(v, _goAccelerateBtn);
  SP_FIELD(v, _goReverseBtn);
  SP_FIELD(v, _isReverse);
  SP_FIELD(v, _StreeningType);
  SP_FIELD(v, _goLeftRightButtons);
  SP_FIELD(v, _goSteeringWheel);
  SP_FIELD(v, SteerSelectedImage);
  SP_FIELD(v, ButtonsSelectedImage);
  // Not a member of this class: the string belongs to the GameSession, so it is passed by name. It
  // is the key the steering choice is stored under, so another value means another store entry.
  v.Field("Pref_SteerType", GameSession::Of(*this).Pref_SteerType);
  SP_FIELD(v, _txtLevelNo);
  SP_FIELD(v, i_TotalLevelsInGame);
  SP_FIELD(v, crossPromotionPage1);
  SP_FIELD(v, crossPromotionPage2);
}

}  // namespace sp

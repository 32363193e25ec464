/*
 * Runs the menu scene: Start restores the stored choices and opens either the main menu or the
 * level selection, and the button handlers start coroutines that change screens in timed steps.
 * The camera rig is driven in turn by its Animator, by the pull towards campos in FixedUpdate
 * after Play, and by the flight back in Update. Two counters keep overlapping steps apart. Moves
 * marks a running transition so that a second press is ignored, and cameraClaims_ tells a
 * coroutine that Play has taken the camera during its wait, so it must not switch the Animator
 * back on.
 */
#include "menu/main_menu_controller.h"

#include "platform/engine/animator.h"
#include "platform/engine/camera.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"
#include "platform/vehicle/vehicle_camera.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

constexpr const char* kCameraAnimation = "cameraAnimation";
// The showroom viewpoint pull, in units per second.
constexpr float kCamposPullSpeed = 2;
// Two positions closer than 0.00001 count as the same place.
bool SamePlace(Vec3 a, Vec3 b) { return (a - b).SqrMagnitude() < 1e-10f; }

}  // namespace

void MainMenuController::Start() {
  const GameSession& session = GameSession::Of(*this);
  if (session.anim) ToggleMenuButtonPanels();
  ShowStarMarks();
  ShowBestTimes();
  // The steering mode is reset at every menu entry, whatever the player chose before.
  SelectCarControls(2);
  // The five stat tables are the cars' own bars, set with the scene.
  if (AdsManager* ads = AdsManager::Get(Component::engine()))
    ads->SHOW_BANNER(AdPlacement::MainMenu);
  // The scale may have been changed by the scene before; the timed motion here expects time to run
  // at normal speed.
  Component::engine().SetTimeScale(1);

  currentCar = ProgressStore(Component::engine()).ReadInt(keys::kCarNo, 0);
  if (currentCar < 0 || currentCar >= static_cast<int>(cars.size())) {
    // A damaged or foreign store: show the first car rather than index outside the list.
    Log::Error("menu", "the stored car number " + std::to_string(currentCar) +
                           " is not a car of the showroom (" + std::to_string(cars.size()) +
                           " cars); showing car 0");
    // With an empty car list even 0 lies outside it, so code that indexes cars still needs its own
    // range check, as PlayButton has.
    currentCar = 0;
  }
  checkCar();

  unlockLevels = ReadUnlockedLevels(Component::engine());
  TotalCoins = ProgressStore(Component::engine()).ReadInt(keys::kCoins, 0);
  checkLevels();
  UpdateCoins();

  SetCameraAnimator(true);
  DisableVehicleCamera();
  // FlyBackStep divides by this length. Markers in the same place are logged below but do not stop
  // the menu, since the step then uses 1 instead of dividing.
  journeyLength = Vec3::Distance(startMarker->position(), endMarker->position());
  if (journeyLength <= 0)
    Log::Error("menu", "the camera's start and end markers are in the same place");

  // When the session does not ask for the main menu, the scene opens directly on the level
  // selection, with the showroom and its camera object hidden.
  if (session.isMainMenu) {
    StartCoroutine(waitForCamera());
    SetActive(mainMenu, true);
    SetActive(gp, true);
  } else {
    SetActive(CarSelect, false);
    SetActive(cam, false);
    SetActive(mainMenu, false);
    SetActive(gp, false);
    SetActive(levelSelect, true);
  }
  WritePriceLabels();
}

void MainMenuController::Update() {
  if (isLerping) FlyBackStep();
  if (meterLerp) MeterStep();
}

void MainMenuController::FixedUpdate() {
  // PlayButton sets this flag. Arrival does not clear it, so the rig keeps following campos if
  // that object moves.
  if (!isCampos) return;
  GameObject* rig = cameraMain.get();
  GameObject* target = campos.get();
  if (rig == nullptr || target == nullptr) return;
  Transform& t = rig->transform();
  // At a step of 0.02 seconds this is 2 * 0.02 = 0.04 units. MoveTowards stops at the target, so a
  // long step cannot overshoot it.
  auto maxStep = static_cast<float>(kCamposPullSpeed * Component::engine().deltaTime());
  t.SetPosition(Vec3::MoveTowards(t.position(), target->transform().position(), maxStep));
}

// ---- screens ----

Routine MainMenuController::waitForCamera() {
  // The count is copied before the wait. If Play is pressed within the 0.1 seconds, the numbers
  // differ and the Animator stays off; switching it on again would set it against the pull towards
  // campos.
  const int claims = cameraClaims_;
  co_await WaitRealtime(0.1);
  if (claims != cameraClaims_) co_return;
  SetCameraAnimator(true);
  DisableVehicleCamera();
}

void MainMenuController::PlayButton() {
  // playclicked holds its Play count until the car selection is up, so a press during the
  // transition does not start a second one.
  if (MoveRunning(Move::Play)) return;
  // Raising the count makes a waitForCamera or WaitForAnimator that is still waiting give up its
  // change to the camera.
  ++cameraClaims_;
  TrackEvent(Component::engine(), events::kMainMenuEvents, events::kButtonClick, events::kPlay);
  SetCameraAnimator(false);
  checkCarButtonMode();
  SoundManager::Click(Component::engine());
  DisableVehicleCamera();
  isCampos = true;
  StartCoroutine(playclicked());
  // The camera is bound to the car on show; it stays disabled in the menu.
  if (auto* follow = cameraMain->GetComponent<VehicleCamera>()) {
    // The range is checked again because currentCar can be 0 with no cars in the list; the follow
    // target is then null.
    GameObject* car = currentCar >= 0 && currentCar < static_cast<int>(cars.size())
                          ? cars[static_cast<std::size_t>(currentCar)].get()
                          : nullptr;
    follow->followTarget = car != nullptr ? car->GetComponent<VehicleController>() : nullptr;
  }
}

Routine MainMenuController::playclicked() {
  // Raised here and lowered on the last line. An early co_return added in between would leave the
  // count up, and Play would stop responding.
  ++Moves(Move::Play);
  ToggleMenuButtonPanels();
  // The fade is toggled four times in this routine, in two pairs 0.3 seconds apart, so it ends in
  // the state it started in. Adding or removing one toggle would leave it reversed.
  TogglePanel(fadepanel);
  co_await Wait(0.3);

  TogglePanel(fadepanel);
  SetActive(loading, true);
  TogglePanel(loadingcar);
  SetActive(mainMenu, false);
  SetActive(gp, false);
  co_await Wait(1);

  // The ad is requested while the loading screen is up. Without an ad service the waits stay the
  // same, so the whole change takes 0.3 + 1 + 1.5 + 0.3 = 3.1 seconds of waiting either way.
  if (AdsManager* ads = AdsManager::Get(Component::engine()))
    ads->SHOW_INTERTITIAL(AdPlacement::MidScene1);
  co_await Wait(1.5);

  TogglePanel(fadepanel);
  co_await Wait(0.3);

  TogglePanel(fadepanel);
  // The new screen appears in the same step that toggles the fade back, after the fade has had its
  // 0.3 seconds.
  SetActive(cam, true);
  SetActive(CarSelect, true);
  SetActive(loading, false);
  --Moves(Move::Play);
}

void MainMenuController::backFromCarSelect() {
  // WaitForAnimator holds this count for one second, so a second press cannot toggle the button
  // groups again and reverse them.
  if (MoveRunning(Move::BackToMenu)) return;
  TrackEvent(Component::engine(), events::kLevelDesignEvents, events::kButtonClick,
             events::kBackCarSelection);
  SetActive(mainMenu, true);
  SetActive(gp, true);
  SetActive(CarSelect, false);
  SetActive(cam, false);
  // Always: the way back to the main menu must reopen the button groups, whatever `anim` says.
  ToggleMenuButtonPanels();

  // The target, the flag and the start time together set up FlyBackStep, which measures its
  // progress from startTime. An old start time would make the first step far too long.
  endTarget = endMarker2;
  isLerping = true;
  startTime = static_cast<float>(Component::engine().time());
  if (auto* view = cameraMain->GetComponentInChildren<Camera>()) view->fieldOfView = 60;
  DisableVehicleCamera();
  StartCoroutine(WaitForAnimator());
  SoundManager::Click(Component::engine());
}

// ---- camera ----

void MainMenuController::FlyBackStep() {
  Transform& rig = cameraMain->transform();
  // With speed 2 and a journey of 10 units, half a second gives a distance of 1 and f = 0.1. The
  // rig then moves at most 0.1 units in this frame and turns a tenth of the remaining angle.
  distCovered = (static_cast<float>(Component::engine().time()) - startTime) * speed;
  // The step is a distance per frame that grows with the time since the fly began.
  float f = journeyLength > 0 ? distCovered / journeyLength : 1.0f;
  rig.SetPosition(Vec3::MoveTowards(rig.position(), startMarker->position(), f));
  // The place of endTarget selects the mode: at endMarker the rig jumps to startMarker and faces
  // the car pivot, elsewhere it turns gradually to the rotation of endMarker2.
  if (SamePlace(endTarget->position(), endMarker->position())) {
    rig.LookAt(carPivot->transform().position());
    rig.SetPosition(startMarker->position());
  } else {
    rig.SetRotation(Quat::Slerp(rig.rotation(), endMarker2->localRotation(), f));
  }
  // The rig moves towards startMarker, but the end is tested against endTarget. Where the two are
  // apart, WaitForAnimator ends the flight by clearing isLerping.
  if (SamePlace(rig.position(), endTarget->position())) isLerping = false;
}

Routine MainMenuController::WaitForAnimator() {
  ++Moves(Move::BackToMenu);
  const int claims = cameraClaims_;
  co_await Wait(1);
  // The count and the flight are released before the claim is tested, so both end even when Play
  // has taken the camera. Returning first would leave the back button blocked.
  --Moves(Move::BackToMenu);
  isLerping = false;
  if (claims != cameraClaims_) co_return;
  SetCameraAnimator(true);
  DisableVehicleCamera();
  if (auto* animator = cameraMain->GetComponent<Animator>()) animator->Play(kCameraAnimation);
}

void MainMenuController::SetCameraAnimator(bool enabled) {
  if (auto* animator = cameraMain->GetComponent<Animator>()) animator->SetEnabled(enabled);
}

void MainMenuController::DisableVehicleCamera() {
  if (auto* follow = cameraMain->GetComponent<VehicleCamera>()) follow->SetEnabled(false);
}

// ---- steering control ----

void MainMenuController::SelectCarControls(int controlNo) {
  // The mode is stored first because CheckControls reads it from the store. Start also comes
  // through here, so the click sound is requested at menu entry too.
  ProgressStore(Component::engine()).WriteInt(keys::kCarControls, controlNo);
  SoundManager::Click(Component::engine());
  CheckControls();
}

void MainMenuController::CheckControls() {
  auto look = [](const Ref<Button>& button) -> Image* {
    Button* b = button.get();
    return b != nullptr ? b->gameObject().GetComponent<Image>() : nullptr;
  };
  // Dimming the whole row first means that no earlier choice stays highlighted.
  for (const Ref<Button>& button : carControlsButton)
    if (Image* image = look(button)) image->color = {1, 1, 1, 0.5f};
  // A mode with no button (a stored value from elsewhere) highlights none.
  int mode = ProgressStore(Component::engine()).ReadInt(keys::kCarControls, 0);
  // With three buttons, mode 2 lights the third, while -1 or 3 leaves the row dimmed.
  if (mode >= 0 && mode < static_cast<int>(carControlsButton.size()))
    if (Image* image = look(carControlsButton[static_cast<std::size_t>(mode)]))
      image->color = {1, 1, 1, 1};
}

// ---- shared helpers ----

void MainMenuController::ToggleMenuButtonPanels() {
  // These calls flip each group rather than set it. playclicked and backFromCarSelect form a pair,
  // so an extra call on one side would leave the groups closed in the menu.
  TogglePanel(exitbtnanim);
  TogglePanel(moregamesanim);
  TogglePanel(privacybtnanim);
  TogglePanel(ratebtnanim);
  TogglePanel(bottomanim);
  TogglePanel(dailyanim);
}

void MainMenuController::TogglePanel(const Ref<GameObject>& panel) {
  // The reference has to be set, as it is used directly; a panel that lacks a PanelTween is logged
  // with its path and left unchanged.
  GameObject& o = *panel;
  if (auto* tween = o.GetComponent<PanelTween>()) {
    tween->Toggle();
    return;
  }
  Log::Error("menu", "the panel " + o.Path() + " has no PanelTween to toggle");
}

void MainMenuController::Inspect(FieldVisitor& v) {
  SP_FIELD(v, mainMenu);
  SP_FIELD(v, gp);
  SP_FIELD(v, CarSelect);
  SP_FIELD(v, cam);
  SP_FIELD(v, levelSelect);
  SP_FIELD(v, loading);
  SP_FIELD(v, loadingcar);
  SP_FIELD(v, fadepanel);
  SP_FIELD(v, exitbtnanim);
  SP_FIELD(v, moregamesanim);
  SP_FIELD(v, privacybtnanim);
  SP_FIELD(v, ratebtnanim);
  SP_FIELD(v, bottomanim);
  SP_FIELD(v, dailyanim);
  SP_FIELD(v, cameraMain);
  SP_FIELD(v, startMarker);
  SP_FIELD(v, endMarker);
  SP_FIELD(v, endMarker2);
  SP_FIELD(v, endTarget);
  SP_FIELD(v, carPivot);
  SP_FIELD(v, campos);
  SP_FIELD(v, speed);
  SP_FIELD(v, startTime);
  SP_FIELD(v, journeyLength);
  SP_FIELD(v, distCovered);
  SP_FIELD(v, isLerping);
  SP_FIELD(v, isCampos);
  SP_FIELD(v, carControlsButton);
  SP_FIELD(v, cars);
  SP_FIELD(v, currentCar);
  SP_FIELD(v, carPoint);
  SP_FIELD(v, carPrices);
  SP_FIELD(v, price);
  SP_FIELD(v, prices);
  SP_FIELD(v, buyButtonCar);
  SP_FIELD(v, select);
  SP_FIELD(v, selected);
  SP_FIELD(v, Buy);
  SP_FIELD(v, noCoinsPopUp);
  SP_FIELD(v, carNames);
  SP_FIELD(v, carName);
  SP_FIELD(v, buyConfirm);
  SP_FIELD(v, buyQuestion);
  SP_FIELD(v, topspeed);
  // This field hides the inherited accessor of the same name, which is why the class writes
  // Component::engine() to reach the engine.
  SP_FIELD(v, engine);
  SP_FIELD(v, acceleration);
  SP_FIELD(v, grip);
  SP_FIELD(v, brake);
  SP_FIELD(v, topspeedfill);
  SP_FIELD(v, enginefill);
  SP_FIELD(v, accelerationfill);
  SP_FIELD(v, gripfill);
  SP_FIELD(v, brakefill);
  SP_FIELD(v, meterLerp);
  SP_FIELD(v, currentTime);
  SP_FIELD(v, percentageCompleted);
  SP_FIELD(v, levels);
  SP_FIELD(v, unlockLevels);
  SP_FIELD(v, lvnum);
  SP_FIELD(v, selectbtn);
  SP_FIELD(v, star1);
  SP_FIELD(v, star2);
  SP_FIELD(v, star3);
  SP_FIELD(v, starLevels);
  SP_FIELD(v, TotalCoins);
  SP_FIELD(v, coinText);
  SP_FIELD(v, video_popup);
  SP_FIELD(v, addpanel);
  SP_FIELD(v, addanim);
  SP_FIELD(v, Settings);
  SP_FIELD(v, exitpanel);
  SP_FIELD(v, exitanim);
  SP_FIELD(v, bfxToggle);
  SP_FIELD(v, SfxToggle);
  SP_FIELD(v, storePage);
  SP_FIELD(v, developerPage);
  SP_FIELD(v, privacyPolicyPage);
  SP_FIELD(v, crossPromotionPage1);
  SP_FIELD(v, crossPromotionPage2);
}

}  // namespace sp

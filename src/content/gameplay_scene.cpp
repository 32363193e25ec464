// The gameplay scene "CarParking": the level run, the chase camera, the sound manager and the
// whole HUD with its result, pause, settings and rating panels.
#include <functional>
#include <string>
#include <vector>

#include "content/cars.h"
#include "content/catalogue.h"
#include "content/course_data.h"
#include "content/ghost_car.h"
#include "content/replay_watch.h"
#include "content/scenes.h"
#include "content/ui_builder.h"
#include "content/web_links.h"
#include "gameplay/car_recovery.h"
#include "gameplay/game_manager.h"
#include "gameplay/hint_tweens.h"
#include "gameplay/run_display.h"
#include "gameplay/stars_panel.h"
#include "gameplay/steer_hint.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/tween/panel_tween.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// Scene settings.
// Ads wait for the player's next button rather than landing on top of the result panel: the
// player sees the stars and coins first.
constexpr bool kAdsOnButtonAfterResult = true;
constexpr const char* kCrossPromotionPage1 = links::kCrossPromotionPage1;
constexpr const char* kCrossPromotionPage2 = links::kCrossPromotionPage2;
constexpr const char* kStorePage = links::kStorePage;
constexpr float kHintPeriod = 1.2f;

const Color kPanelColour{0.05f, 0.07f, 0.12f, 0.88f};
const Color kGreen{0.2f, 0.7f, 0.3f, 1};
const Color kRed{0.8f, 0.25f, 0.2f, 1};
const Color kGrey{0.35f, 0.38f, 0.45f, 1};

using Action = void (UIController::*)();

std::function<void()> Call(UIController& ui, Action action) {
  return [ref = Ref<UIController>(&ui), action] {
    if (UIController* u = ref.get()) (u->*action)();
  };
}

// A press-and-hold pedal: its press and release shrink and restore it through the HUD.
Button& Pedal(GameObject& parent, UIController& ui, std::string name, Rect rect, std::string label,
              Color colour) {
  Button& b = ui::MakeButton(parent, std::move(name), rect, std::move(label), {}, colour);
  Ref<UIController> hud(&ui);
  Ref<GameObject> self(&b.gameObject());
  b.onDown.push_back([hud, self] {
    if (UIController* u = hud.get()) u->NewScalingOnButtonsDown(self.get());
  });
  b.onUp.push_back([hud, self] {
    if (UIController* u = hud.get()) u->NewScalingOnButtonsUp(self.get());
  });
  return b;
}

// A button that animates in and out with the pause panel, in real time (the game is frozen).
PanelTween& PauseTween(GameObject& button, float fromLeft) {
  PanelTween& tween = button.AddComponent<PanelTween>();
  tween.closedOffset = {fromLeft, 0};
  tween.closedScale = 0.7f;
  tween.closedAlpha = 0;
  tween.duration = 0.25;
  tween.ease = PanelTween::Ease::OutBack;
  tween.unscaledTime = true;
  tween.endOfClose = PanelTween::EndOfClose::Deactivate;
  return tween;
}

GameObject& HintPiece(GameObject& hint, std::string name, Rect rect, std::string sprite,
                      float closedScale) {
  Image& img = ui::Picture(hint, std::move(name), rect, std::move(sprite));
  PanelTween& tween = img.gameObject().AddComponent<PanelTween>();
  tween.closedScale = closedScale;
  tween.closedAlpha = 0.2f;
  tween.duration = 0.5;
  tween.ease = PanelTween::Ease::InOutQuad;
  tween.unscaledTime = false;
  tween.endOfClose = PanelTween::EndOfClose::Nothing;
  return img.gameObject();
}

// A first-time hint: a hand and a ripple that pulse over the control they explain.
GameObject& Hint(GameObject& parent, std::string name, Rect rect, std::string caption) {
  GameObject& hint = ui::Panel(parent, std::move(name), rect);
  HIntTweens& tweens = hint.AddComponent<HIntTweens>();
  tweens.Ripple =
      &HintPiece(hint, "Ripple", {rect.w / 2 - 60, rect.h / 2 - 60, 120, 120}, "ripple", 0.4f);
  tweens.hand = &HintPiece(hint, "Hand", {rect.w / 2 - 30, rect.h / 2 - 10, 70, 90}, "hand", 0.85f);
  tweens.WaitTime = kHintPeriod;
  // Room for two lines above the hint: the tilt mode's caption says which keys steer.
  ui::Label(hint, "Caption", {-60, -60, rect.w + 120, 56}, std::move(caption), 20);
  hint.SetActive(false);
  return hint;
}

void BuildDrivingHud(GameObject& canvas, UIController& ui, VehicleTouchControls& touch) {
  GameObject& controls = ui::Panel(canvas, "ControlsPanel", {0, 0, 1280, 720});
  ui.controlsPanel = &controls;

  // Steering, bottom left: the wheel or the two buttons, as the player chose.
  DragControl& wheel = controls.CreateChild("SteeringWheel").AddComponent<DragControl>();
  wheel.rect = {40, 420, 260, 260};
  // Each control keeps to the screen's edge or corner it is authored at, on any screen shape.
  wheel.anchor = kAnchorBottomLeft;
  ui::Picture(wheel.gameObject(), "WheelRim", {0, 0, 260, 260}, "steering_wheel");
  ui._goSteeringWheel = &wheel.gameObject();
  touch.steeringWheel = &wheel;
  // Every control stays clear of the banner's strip at the bottom middle of the screen.
  Button& left =
      ui::Anchored(ui::MakeButton(controls, "LeftButton", {20, 550, 140, 130}, "<", {}, kGrey),
                   kAnchorBottomLeft);
  Button& right =
      ui::Anchored(ui::MakeButton(controls, "RightButton", {170, 550, 140, 130}, ">", {}, kGrey),
                   kAnchorBottomLeft);
  ui._goLeftRightButtons = {&left.gameObject(), &right.gameObject()};
  touch.leftButton = &left;
  touch.rightButton = &right;

  // The joystick of the joystick mode, above the steering controls where a thumb reaches: the
  // touch controls show it in that mode only, and move its knob with the stick.
  DragControl& stick = controls.CreateChild("Joystick").AddComponent<DragControl>();
  stick.rect = {60, 190, 200, 200};
  stick.anchor = kAnchorBottomLeft;
  ui::Picture(stick.gameObject(), "StickBase", {0, 0, 200, 200}, "ripple", {1, 1, 1, 0.6f});
  touch.joystickKnob = &ui::Picture(stick.gameObject(), "StickKnob", {55, 55, 90, 90}, "control");
  touch.joystick = &stick;
  stick.gameObject().SetActive(false);

  // Pedals, bottom right.
  Button& gas = Pedal(controls, ui, "GasPedal", {1140, 470, 110, 210}, "GAS", kGreen);
  Button& reverse = Pedal(controls, ui, "ReversePedal", {1140, 470, 110, 210}, "REV", kGrey);
  Button& brake = Pedal(controls, ui, "BrakePedal", {1000, 530, 120, 150}, "BRAKE", kRed);
  Button& handbrake =
      Pedal(controls, ui, "HandbrakeButton", {1000, 430, 120, 86}, "HAND", {0.75f, 0.5f, 0.1f, 1});
  for (Button* pedal : {&gas, &reverse, &brake, &handbrake})
    ui::Anchored(*pedal, kAnchorBottomRight);
  ui._trGasButton = &gas.gameObject().transform();
  ui._trBrakeButton = &brake.gameObject().transform();
  ui._trHandbrakeButton = &handbrake.gameObject().transform();
  ui._goAccelerateBtn = &gas.gameObject();
  ui._goReverseBtn = &reverse.gameObject();
  touch.gasPedal = &gas;
  touch.reversePedal = &reverse;
  touch.brakePedal = &brake;
  touch.handbrakePedal = &handbrake;

  // The gear switch above the pedals: one face each for drive and reverse.
  Button& gear = ui::Anchored(ui::MakeButton(controls, "GearSwitch", {1150, 330, 100, 120}, "",
                                             Call(ui, &UIController::GearChange), kGrey),
                              kAnchorBottomRight);
  gear.key = KeyRole::Gear;
  ui.DriveGearBtn =
      &ui::Picture(gear.gameObject(), "DriveGear", {10, 10, 80, 100}, "gear_drive", kGreen)
           .gameObject();
  ui::Label(*ui.DriveGearBtn.get(), "Label", {0, 0, 80, 100}, "D", 44);
  ui.ReverseGearBtn =
      &ui::Picture(gear.gameObject(), "ReverseGear", {10, 10, 80, 100}, "gear_reverse", kRed)
           .gameObject();
  ui::Label(*ui.ReverseGearBtn.get(), "Label", {0, 0, 80, 100}, "R", 44);

  // Top right: settings and pause.
  ui::Anchored(ui::MakeButton(controls, "SettingsButton", {1080, 16, 80, 70}, "SET",
                              Call(ui, &UIController::OpenSettingPanel), kGrey),
               kAnchorTopRight);
  ui::Anchored(ui::MakeButton(controls, "PauseButton", {1180, 16, 80, 70}, "II",
                              Call(ui, &UIController::PauseButton), kGrey),
               kAnchorTopRight)
      .key = KeyRole::Back;
  ui::Anchored(ui::MakeButton(controls, "RestartLevelButton", {980, 16, 80, 70}, "\u21bb",
                              Call(ui, &UIController::Restart), kGrey),
               kAnchorTopRight)
      .key = KeyRole::Restart;

  // Shown only while the car is stranded off the course or on its roof.
  CarRecovery& recovery = canvas.AddComponent<CarRecovery>();
  recovery.gm = ui.gm;
  Ref<CarRecovery> recoveryRef(&recovery);
  Button& reset = ui::MakeButton(controls, "ResetButton", {540, 130, 200, 76}, "RESET",
                                 [recoveryRef] {
                                   if (CarRecovery* r = recoveryRef.get()) r->ResetCar();
                                 },
                                 {0.85f, 0.55f, 0.1f, 1});
  reset.key = KeyRole::Reset;
  ui::Anchored(reset, kAnchorTop);
  reset.gameObject().SetActive(false);
  recovery.resetButton = &reset.gameObject();

  // The steering hint follows the steering controls on show and says how to use them; the gear
  // hint stands left of the gear switch and above the handbrake, over neither.
  GameObject& dragHint = Hint(controls, "DragHint", {60, 320, 220, 220}, "Drag to steer");
  SteerHint& steerHint = dragHint.AddComponent<SteerHint>();
  steerHint.touch = &touch;
  std::vector<Text*> texts;
  dragHint.GetComponentsInChildren(texts, true);
  for (Text* t : texts)
    if (t->gameObject().name() == "Caption") steerHint.caption = t;
  ui._go_DraggHint = &dragHint;
  ui._go_gearHint = &ui::Anchored(
      Hint(controls, "GearHint", {910, 250, 220, 180}, "Tap to reverse"), kAnchorBottomRight);
}

void BuildCompletePanel(GameObject& canvas, UIController& ui, GameObject& ratePanel,
                        std::shared_ptr<const Catalogue> catalogue) {
  // Below the level label and the clock, which stay whole above it.
  GameObject& panel = ui::Panel(canvas, "LevelCompletePanel", {340, 108, 600, 524}, kPanelColour);
  ui.levelComplete = &panel;
  ui::Label(panel, "Title", {0, 20, 600, 60}, "LEVEL COMPLETE", 44);
  const char* names[] = {"Star1", "Star2", "Star3"};
  Ref<GameObject>* stars[] = {&ui.star1, &ui.star2, &ui.star3};
  for (int i = 0; i < 3; ++i) {
    Image& star =
        ui::Picture(panel, names[i], {135.0f + 120.0f * static_cast<float>(i), 100, 100, 100},
                    "star_full", {1, 0.85f, 0.2f, 1});
    star.gameObject().SetActive(false);
    *stars[i] = &star.gameObject();
  }
  ui.bestTimeText = &ui::Label(panel, "RunTime", {0, 204, 600, 32}, "", 24);
  ui::Label(panel, "RewardCaption", {0, 238, 600, 30}, "COINS", 24);
  ui.rewtxt = &ui::Label(panel, "RewardText", {0, 268, 600, 56}, "0", 46, {1, 0.85f, 0.2f, 1});
  ui::MakeButton(panel, "NextButton", {200, 340, 200, 70}, "NEXT", Call(ui, &UIController::Next),
                 kGreen)
      .key = KeyRole::Confirm;
  ui::MakeButton(panel, "RestartButton", {40, 440, 160, 64}, "RESTART",
                 Call(ui, &UIController::Restart))
      .key = KeyRole::Restart;
  ui::MakeButton(panel, "MenuButton", {220, 440, 160, 64}, "MENU",
                 Call(ui, &UIController::MainMenu))
      .key = KeyRole::Back;
  // The rating prompt is offered on every completion, never forced: the player opens it.
  Ref<GameObject> rate(&ratePanel);
  ui::MakeButton(panel, "RateButton", {400, 440, 160, 64}, "RATE US",
                 [rate] { SetActive(rate, true); }, {0.75f, 0.5f, 0.1f, 1});
  // Our addition: the best run played again, when one is kept that this game can play.
  WatchBestControl& watch = panel.AddComponent<WatchBestControl>();
  watch.catalogue = std::move(catalogue);
  Ref<WatchBestControl> watchRef(&watch);
  Button& watchButton =
      ui::MakeButton(panel, "WatchBestButton", {420, 343, 160, 64}, "WATCH BEST", [watchRef] {
        if (WatchBestControl* w = watchRef.get()) w->Watch();
      });
  watch.button = &watchButton.gameObject();
  watchButton.gameObject().SetActive(false);
  panel.SetActive(false);
}

// Over the completion panel when the last level is completed for the first time: a shade over
// the whole screen and the crown in the middle.
void BuildChampionPanel(GameObject& canvas, UIController& ui, int levelCount) {
  GameObject& shade = ui::Panel(canvas, "ChampionPanel", {0, 0, 1280, 720}, {0, 0, 0, 0.6f});
  shade.GetComponent<Image>()->layer = 4;
  ui.championPanel = &shade;
  GameObject& panel = ui::Panel(shade, "Box", {290, 100, 700, 520}, {0.05f, 0.07f, 0.12f, 0.98f});
  for (int i = 0; i < 3; ++i)
    ui::Picture(panel, "Star" + std::to_string(i + 1),
                {215.0f + 95.0f * static_cast<float>(i), 40, 80, 80}, "star_full",
                {1, 0.85f, 0.2f, 1});
  ui::Label(panel, "Title", {0, 140, 700, 64}, "You are the course champion!", 36,
            {1, 0.85f, 0.2f, 1});
  ui::Label(panel, "Text", {50, 220, 600, 120},
            "All " + std::to_string(levelCount) +
                " courses driven. Every course stays open: go back for three stars on each.",
            28);
  Ref<GameObject> self(&shade);
  ui::MakeButton(
      panel, "ChampionContinue", {250, 400, 200, 70}, "CONTINUE",
      [self] { SetActive(self, false); }, kGreen)
      .key = KeyRole::Confirm;
  ui::MakeButton(
      panel, "ChampionClose", {644, 8, 48, 48}, "X", [self] { SetActive(self, false); }, kGrey)
      .key = KeyRole::Back;
  shade.SetActive(false);
}

void BuildFailPanel(GameObject& canvas, UIController& ui) {
  GameObject& panel = ui::Panel(canvas, "LevelFailPanel", {390, 140, 500, 440}, kPanelColour);
  ui.levelFail = &panel;
  ui::Label(panel, "Title", {0, 30, 500, 60}, "LEVEL FAILED", 44, {1, 0.4f, 0.35f, 1});
  Button& revive = ui::MakeButton(panel, "ReviveButton", {150, 130, 200, 70}, "REVIVE",
                                  Call(ui, &UIController::Revive), kGreen);
  revive.gameObject().SetActive(false);
  ui.ReviveButton = &revive.gameObject();
  // Enter takes revive when it is offered (drawn above its siblings, so it is the topmost
  // confirm control), else retry.
  revive.key = KeyRole::Confirm;
  revive.layer = 1;
  Button& retry = ui::MakeButton(panel, "FailRestartButton", {60, 300, 170, 70}, "RESTART",
                                 Call(ui, &UIController::Restart));
  retry.key = KeyRole::Confirm;
  ui::MakeButton(panel, "FailMenuButton", {270, 300, 170, 70}, "MENU",
                 Call(ui, &UIController::MainMenu))
      .key = KeyRole::Back;
  panel.SetActive(false);
}

void BuildPausePanel(GameObject& canvas, UIController& ui) {
  GameObject& panel = ui::Panel(canvas, "PausePanel", {440, 120, 400, 480}, kPanelColour);
  ui.pausePanel = &panel;
  ui::Label(panel, "Title", {0, 20, 400, 60}, "PAUSED", 44);
  Button& resume = ui::MakeButton(panel, "PauseResumeButton", {80, 120, 240, 70}, "RESUME",
                                  Call(ui, &UIController::Resume), kGreen);
  resume.key = KeyRole::Back;
  Button& restart = ui::MakeButton(panel, "PauseRestartButton", {80, 220, 240, 70}, "RESTART",
                                   Call(ui, &UIController::Restart));
  restart.key = KeyRole::Restart;
  Button& menu = ui::MakeButton(panel, "PauseMenuButton", {80, 320, 240, 70}, "MENU",
                                Call(ui, &UIController::MainMenu));
  PauseTween(resume.gameObject(), -300);
  PauseTween(restart.gameObject(), -300);
  PauseTween(menu.gameObject(), -300);
  ui.Resumebutton = &resume.gameObject();
  ui.Restartbutton = &restart.gameObject();
  ui.Mainmenubutton = &menu.gameObject();
  panel.SetActive(false);
}

void BuildSettingsPanel(GameObject& canvas, UIController& ui, GhostCar& ghost) {
  // Below the top bar, so the level label and the clock stay whole above it, and above the
  // banner's strip.
  GameObject& panel = ui::Panel(canvas, "SettingsPanel", {340, 112, 600, 504}, kPanelColour);
  ui.settingPanel = &panel;
  ui::Label(panel, "Title", {0, 12, 600, 52}, "SETTINGS", 40);
  Ref<UIController> hud(&ui);
  ui.bgSound = &ui::MakeToggle(panel, "MusicToggle", {40, 76, 240, 64}, "MUSIC", true, [hud](bool) {
    if (UIController* u = hud.get()) u->bGToggle();
  });
  ui.sfxSound =
      &ui::MakeToggle(panel, "EffectsToggle", {320, 76, 240, 64}, "EFFECTS", true, [hud](bool) {
        if (UIController* u = hud.get()) u->sfxToggle();
      });
  ui::Label(panel, "SteeringCaption", {0, 156, 600, 36}, "STEERING", 28);
  Button& wheel = ui::MakeButton(panel, "WheelChoiceButton", {40, 196, 240, 76}, "WHEEL",
                                 Call(ui, &UIController::SelectSteerSteerType), kGrey);
  Button& buttons = ui::MakeButton(panel, "ButtonsChoiceButton", {320, 196, 240, 76}, "BUTTONS",
                                   Call(ui, &UIController::SelelctButtonSteerType), kGrey);
  ui.SteerSelectedImage =
      &ui::Picture(wheel.gameObject(), "WheelSelected", {200, 4, 34, 34}, "tick", kGreen)
           .gameObject();
  ui.ButtonsSelectedImage =
      &ui::Picture(buttons.gameObject(), "ButtonsSelected", {200, 4, 34, 34}, "tick", kGreen)
           .gameObject();
  ui::Label(panel, "MoreGamesCaption", {0, 286, 600, 36}, "MORE GAMES", 28);
  ui::MakeButton(panel, "CrossPromo1Button", {40, 326, 240, 70}, "MONSTER RAMPS",
                 Call(ui, &UIController::OpenCrossPromotion1), {0.45f, 0.3f, 0.7f, 1});
  ui::MakeButton(panel, "CrossPromo2Button", {320, 326, 240, 70}, "DRIFT YARD",
                 Call(ui, &UIController::OpenCrossPromotion2), {0.45f, 0.3f, 0.7f, 1});
  // Our addition: the ghost of the level's best run, beside the way out.
  Ref<GhostCar> ghostRef(&ghost);
  ghost.toggle =
      &ui::MakeToggle(panel, "GhostToggle", {40, 420, 240, 64}, "GHOST", true, [ghostRef](bool on) {
        if (GhostCar* g = ghostRef.get()) g->SetShown(on);
      });
  ui::MakeButton(panel, "CloseSettingsButton", {320, 420, 240, 64}, "CLOSE",
                 Call(ui, &UIController::CloseSettingPanel), kGreen)
      .key = KeyRole::Back;
  panel.SetActive(false);
}

// The rating prompt (its parent panel closes after a tap) and its two follow-ups.
GameObject& BuildRatingPrompt(GameObject& canvas) {
  GameObject& thanks = ui::Panel(canvas, "ThanksPanel", {390, 200, 500, 320}, kPanelColour);
  ui::Label(thanks, "Text", {20, 30, 460, 90}, "Thank you! Would you rate us in the store?", 28);
  ui::MakeButton(
      thanks, "RateStoreButton", {60, 200, 180, 70}, "RATE",
      [e = &thanks.engine()] { e->OpenURL(kStorePage); }, kGreen);
  Ref<GameObject> thanksRef(&thanks);
  ui::MakeButton(thanks, "CloseThanksButton", {260, 200, 180, 70}, "LATER", [thanksRef] {
    SetActive(thanksRef, false);
  }).key = KeyRole::Back;
  thanks.SetActive(false);

  GameObject& improve = ui::Panel(canvas, "ImprovePanel", {390, 200, 500, 320}, kPanelColour);
  ui::Label(improve, "Text", {20, 30, 460, 120},
            "Thanks! Tell us what to improve: we read every message.", 28);
  Ref<GameObject> improveRef(&improve);
  ui::MakeButton(
      improve, "CloseImproveButton", {160, 200, 180, 70}, "OK",
      [improveRef] { SetActive(improveRef, false); }, kGreen)
      .key = KeyRole::Back;
  improve.SetActive(false);

  // Over the completion panel's stars and coins (all of them, not half a line), clear of its
  // buttons, with its own close control.
  GameObject& panel = ui::Panel(canvas, "RatePanel", {340, 114, 600, 324}, kPanelColour);
  ui::Label(panel, "Title", {0, 24, 600, 50}, "ENJOYING STUNTPARK?", 36);
  Ref<GameObject> self(&panel);
  ui::MakeButton(
      panel, "CloseRateButton", {544, 8, 48, 48}, "X", [self] { SetActive(self, false); }, kGrey)
      .key = KeyRole::Back;
  GameObject& prompt = ui::Panel(panel, "RatePrompt", {50, 110, 500, 110});
  StarsPanel& stars = prompt.AddComponent<StarsPanel>();
  stars.starEmptyImage = "star_empty";
  stars.feedBack = &thanks;
  stars.valuableFeedBack = &improve;
  Ref<StarsPanel> starsRef(&stars);
  for (int i = 0; i < 5; ++i) {
    Button& star =
        ui::MakeButton(prompt, "RateStar" + std::to_string(i + 1),
                       {10.0f + 100.0f * static_cast<float>(i), 10, 90, 90}, "", [starsRef, i] {
                         if (StarsPanel* s = starsRef.get()) s->starClicked(i);
                       });
    Image* look = star.gameObject().GetComponent<Image>();
    look->sprite = "star_full";
    look->color = {1, 0.85f, 0.2f, 1};
    stars.totalStars.emplace_back(look);
  }
  panel.SetActive(false);
  return panel;
}

void BuildHud(Engine& engine, GameManager& gm, GhostCar& ghost, int levelCount) {
  GameObject& canvas = ui::Canvas(engine, "HUD");
  UIController& ui = canvas.AddComponent<UIController>();
  VehicleTouchControls& touch = canvas.AddComponent<VehicleTouchControls>();
  AudioSource& starSound = canvas.AddComponent<AudioSource>();
  starSound.clip = "star";
  ui.gm = &gm;
  ui.touchControls = &touch;
  ui.audioplay = &starSound;
  ui.i_TotalLevelsInGame = levelCount;
  ui._bAdsOnButtonAfterCompleteFail = kAdsOnButtonAfterResult;
  ui.isTimer = true;
  ui.crossPromotionPage1 = kCrossPromotionPage1;
  ui.crossPromotionPage2 = kCrossPromotionPage2;

  // Level label and clock stay on screen above every panel of the run.
  GameObject& top = ui::Anchored(ui::Panel(canvas, "TopBar", {440, 8, 400, 96}), kAnchorTop);
  ui._txtLevelNo = &ui::Label(top, "LevelLabel", {0, 0, 400, 48}, "LEVEL : ", 34);
  ui.timertext = &ui::Label(top, "Clock", {0, 50, 400, 40}, "00:00:00", 28);

  BuildDrivingHud(canvas, ui, touch);

  // The run's own time against the next star, under the clock; the speed, top left. Both belong
  // to the driving HUD and go with it.
  RunDisplay& run = canvas.AddComponent<RunDisplay>();
  run.gm = &gm;
  GameObject& controls = *ui.controlsPanel.get();
  run.runTime = &ui::Anchored(
      ui::Label(controls, "RunTime", {440, 100, 400, 36}, "", 26, {1, 0.9f, 0.45f, 1}), kAnchorTop);
  run.speedometer = &ui::Anchored(
      ui::Label(controls, "Speedometer", {20, 20, 220, 50}, "0 km/h", 32), kAnchorTopLeft);
  run.speedometer->align = Text::Align::Left;

  // The tip card shown on the trickier courses; the player dismisses it.
  GameObject& can =
      ui::Anchored(ui::Panel(canvas, "Can", {20, 110, 360, 120}, kPanelColour), kAnchorTopLeft);
  ui::Label(can, "Text", {10, 10, 300, 100}, "Tricky course: take it slow and use the brake!", 24);
  ui::MakeButton(can, "CanCloseButton", {314, 6, 40, 40}, "X", [ref = Ref<GameManager>(&gm)] {
    if (GameManager* g = ref.get()) g->disable();
  }).key = KeyRole::Back;
  can.SetActive(false);
  gm.can = &can;

  GameObject& ratePanel = BuildRatingPrompt(canvas);
  BuildCompletePanel(canvas, ui, ratePanel, ghost.catalogue);
  BuildChampionPanel(canvas, ui, levelCount);
  BuildFailPanel(canvas, ui);
  BuildPausePanel(canvas, ui);
  BuildSettingsPanel(canvas, ui, ghost);
  // The rating prompt opens over the completion panel.
  ratePanel.GetComponent<Image>()->layer = 2;
  for (const char* name : {"ThanksPanel", "ImprovePanel"})
    for (auto& child : canvas.children())
      if (child->name() == name) child->GetComponent<Image>()->layer = 3;

  GameObject& loading = ui::Panel(canvas, "Loading", {0, 0, 1280, 720}, {0, 0, 0, 0.92f});
  loading.GetComponent<Image>()->layer = 10;
  ui::Label(loading, "Text", {440, 330, 400, 60}, "LOADING...", 40);
  loading.SetActive(false);
  ui.loading = &loading;
}

void BuildSoundManager(Engine& engine) {
  GameObject& root = engine.CreateObject("SoundManager");
  SoundManager& sound = root.AddComponent<SoundManager>();
  GameObject& music = root.CreateChild("Music");
  AudioSource& musicSource = music.AddComponent<AudioSource>();
  musicSource.clip = "music";
  musicSource.loop = true;
  musicSource.volume = 0.5f;
  GameObject& effects = root.CreateChild("Effects");
  GameObject& click = effects.CreateChild("Click");
  click.AddComponent<AudioSource>().clip = "click";
  GameObject& impact = effects.CreateChild("Impact");
  impact.AddComponent<AudioSource>().clip = "impact";
  GameObject& chime = effects.CreateChild("CheckpointChime");
  chime.AddComponent<AudioSource>().clip = "chime";
  sound.checkpointChime = &chime;
  sound.bfxSound = &music;
  sound.clickSound = &click;
  sound.sfxSound = &effects;
  sound.carImpact = &impact;
}

}  // namespace

void BuildGameplayScene(Engine& engine, const std::shared_ptr<const Catalogue>& cataloguePtr) {
  const Catalogue& catalogue = *cataloguePtr;
  // First object of the scene, so its Awake spawns the run before anything else wakes.
  GameObject& managerObject = engine.CreateObject("GameManager");
  GameManager& gm = managerObject.AddComponent<GameManager>();
  // The best run's ghost starts once the run's car is there.
  GhostCar& ghost = managerObject.AddComponent<GhostCar>();
  ghost.catalogue = cataloguePtr;
  ghost.gm = &gm;
  gm.playerCars = PlayerCarPrefabs(catalogue.cars);
  for (const CarData& car : catalogue.cars) gm.carHashes.push_back(car.contentHash);
  const CourseSet& courses = catalogue.courses;
  gm.levels = courses.prefabs;
  // Each course names its own start; the one spawn point is moved there when the level loads.
  for (std::size_t i = 0; i < courses.infos.size(); ++i) {
    const CourseInfo& info = courses.infos[i];
    gm.courseSpawnPositions.push_back(info.spawnPosition);
    gm.courseSpawnRotations.push_back(info.spawnRotation);
    gm.courseHashes.push_back(info.contentHash);
    for (const std::string& prop : info.props)
      if (prop == kCanProp) gm.canLevels.push_back(static_cast<int>(i));
    gm.courseFallHeights.push_back(info.fallHeight);
  }

  GameObject& spawn = engine.CreateObject("SpawnPos");
  gm.SpawnPos = &spawn.transform();

  GameObject& cameraObject = engine.CreateObject("ChaseCamera");
  cameraObject.AddComponent<Camera>().fieldOfView = 60;
  gm.chaseCamera = &cameraObject.AddComponent<VehicleCamera>();

  BuildSoundManager(engine);
  BuildHud(engine, gm, ghost, catalogue.levelCount());
}

}  // namespace sp

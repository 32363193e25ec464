/*
 * Builds a small playable scene wholly in code and gives tests a fixture to drive it. A test first
 * sets the options and the store entries, then StartLevel loads the scene and runs one frame. From
 * there the test calls components directly or advances time in fixed 1/60 s frames, and reads the
 * outcome from the scene objects, the store, the log and the analytics events. GameManager,
 * UIController and the touch controls are wired to objects of that one scene, so references must
 * be fetched again after each load.
 */
#pragma once

// A small gameplay scene of the tests' own: one test car, a flat course with a finish trigger
// (and, on request, a revive manager), and a HUD with every UIController field wired. It does not
// depend on the shipped course files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/f_constants.h"
#include "gameplay/finish_line.h"
#include "gameplay/game_manager.h"
#include "gameplay/hint_tweens.h"
#include "gameplay/obstacles.h"
#include "gameplay/revive_manager.h"
#include "gameplay/ui_controller.h"
#include "menu/main_menu_controller.h"
#include "platform/analytics/analytics_service.h"
#include "platform/analytics/custom_analytics_service.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics.h"
#include "platform/tween/panel_tween.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "services/ads_manager.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/sound_manager.h"

namespace sp::testing {

inline constexpr double kFrame = 1.0 / 60.0;

// Root tagged "Player" with the rigid body and the VehicleController; two "Player" colliders
// two levels below (collider, "Body", root); a finishCamera with an inactive end camera.
inline Prefab TestCarPrefab() {
  Prefab p;
  p.name = "TestCar";
  // Runs once for each car instantiated, so everything the car needs has to be made under the root
  // passed in; nothing is shared between two cars.
  p.build = [](GameObject& root) {
    root.tag = "Player";
    Rigidbody& body = root.AddComponent<Rigidbody>();
    body.mass = 1000;
    VehicleController& vc = root.AddComponent<VehicleController>();
    vc.wheels = {{{-0.8f, 0.0f, 1.3f}, 0.35f, true, {}},
                 {{0.8f, 0.0f, 1.3f}, 0.35f, true, {}},
                 {{-0.8f, 0.0f, -1.3f}, 0.35f, false, {}},
                 {{0.8f, 0.0f, -1.3f}, 0.35f, false, {}}};
    GameObject& shell = root.CreateChild("Body");
    GameObject& front = shell.CreateChild("FrontCollider");
    front.tag = "Player";
    BoxCollider& frontBox = front.AddComponent<BoxCollider>();
    // Centre 0.9 with length 1.8 covers z from 0 to 1.8, and the rear box covers -1.8 to 0. They
    // meet at the car's middle without overlapping, so a trigger the car drives through meets two
    // separate "Player" colliders.
    frontBox.center = {0, 0.5f, 0.9f};
    frontBox.size = {1.8f, 0.8f, 1.8f};
    GameObject& rear = shell.CreateChild("RearCollider");
    rear.tag = "Player";
    BoxCollider& rearBox = rear.AddComponent<BoxCollider>();
    rearBox.center = {0, 0.5f, -0.9f};
    rearBox.size = {1.8f, 0.8f, 1.8f};
    GameObject& endCamera = root.CreateChild("EndCamera");
    endCamera.AddComponent<Camera>();
    // Starts inactive so that a test can tell when the end camera has been switched on.
    endCamera.SetActive(false);
    root.AddComponent<finishCamera>().endCamera = &endCamera;
  };
  return p;
}

// A flat floor and a finish trigger 40 m ahead of the spawn point; with `revive`, a revive
// manager whose record the test fills.
inline Prefab TestCoursePrefab(bool revive) {
  Prefab p;
  p.name = "TestCourse";
  p.build = [revive](GameObject& root) {
    GameObject& floor = root.CreateChild("Floor");
    // A 1 m thick box centred at -0.5 puts the driving surface at y = 0. Along z it reaches from
    // -20 to 60, so there is floor behind the spawn point and beyond the finish at 40.
    floor.transform().SetLocalPosition({0, -0.5f, 20});
    floor.AddComponent<BoxCollider>().size = {20, 1, 80};
    GameObject& finish = root.CreateChild("Finish");
    finish.transform().SetLocalPosition({0, 1, 40});
    BoxCollider& trigger = finish.AddComponent<BoxCollider>();
    // Without this the box would be a solid wall across the course instead of something the car
    // enters. It spans z 38 to 42 and x -5 to 5, half the width of the floor.
    trigger.isTrigger = true;
    trigger.size = {10, 3, 4};
    finish.AddComponent<FinishLine>();
    if (revive) {
      GameObject& manager = root.CreateChild("ReviveManager");
      manager.AddComponent<reviveManager>();
      GameObject& marker = root.CreateChild("CheckpointMarker");
      // Lies between the spawn point and the finish, and is not connected to the manager here; a
      // test that wants a checkpoint assigns it.
      marker.transform().SetLocalPosition({0, 0.5f, 10});
    }
  };
  return p;
}

// Read only while the scene is being built, so a change made after the load has no effect until
// the next one.
struct SceneOptions {
  int levelCount = 18;
  bool revive = false;
  bool adsOnButton = true;
  bool invalidFirstCourse = false;
  int carCount = 1;
  // The level indices whose course shows the tip card, tested in this order.
  std::vector<int> canLevels = {3, 2, 9, 13, 15, 16, 17};
};

struct Hud {
  UIController* ui = nullptr;
  GameManager* gm = nullptr;
  VehicleTouchControls* touch = nullptr;
  AudioSource* click = nullptr;
};

inline GameObject& Child(GameObject& parent, const std::string& name) {
  return parent.CreateChild(name);
}

// Builds the test gameplay scene; GameManager first so its Awake runs first.
inline void BuildTestGameplayScene(Engine& engine, const SceneOptions& o) {
  GameObject& gmObject = engine.CreateObject("GameManager");
  GameManager& gm = gmObject.AddComponent<GameManager>();
  for (int i = 0; i < o.carCount; ++i) gm.playerCars.push_back(TestCarPrefab());
  for (int i = 0; i < o.levelCount; ++i) gm.levels.push_back(TestCoursePrefab(o.revive));
  // An empty Prefab has no build function and stands for a course that failed to load. The check
  // for an empty list matters when levelCount is 0, where levels[0] would be out of bounds.
  if (o.invalidFirstCourse && !gm.levels.empty()) gm.levels[0] = Prefab{};

  GameObject& spawn = engine.CreateObject("SpawnPos");
  // Above the floor's surface at y = 0, so the car does not start inside it.
  spawn.transform().SetPosition({0, 0.6f, 0});
  gm.SpawnPos = &spawn.transform();
  GameObject& cam = engine.CreateObject("ChaseCamera");
  cam.AddComponent<Camera>();
  gm.chaseCamera = &cam.AddComponent<VehicleCamera>();
  GameObject& can = engine.CreateObject("Can");
  // Hidden from the start, so a visible Can means that GameManager turned it on for this level.
  can.SetActive(false);
  gm.can = &can;
  gm.canLevels = o.canLevels;

  GameObject& soundObject = engine.CreateObject("SoundManager");
  SoundManager& sound = soundObject.AddComponent<SoundManager>();
  GameObject& music = Child(soundObject, "Music");
  music.AddComponent<AudioSource>().clip = "music";
  GameObject& click = Child(soundObject, "Click");
  click.AddComponent<AudioSource>().clip = "click";
  GameObject& impact = Child(soundObject, "Impact");
  impact.AddComponent<AudioSource>().clip = "impact";
  sound.bfxSound = &music;
  sound.clickSound = &click;
  sound.sfxSound = &Child(soundObject, "Effects");
  sound.carImpact = &impact;
  GameObject& chime = Child(soundObject, "CheckpointChime");
  chime.AddComponent<AudioSource>().clip = "chime";
  sound.checkpointChime = &chime;

  GameObject& hud = engine.CreateObject("HUD");
  UIController& ui = hud.AddComponent<UIController>();
  VehicleTouchControls& touch = hud.AddComponent<VehicleTouchControls>();
  ui.gm = &gm;
  ui.touchControls = &touch;
  ui.audioplay = &hud.AddComponent<AudioSource>();
  // Fixed at 18 and independent of o.levelCount, which only sets how many courses GameManager
  // holds.
  ui.i_TotalLevelsInGame = 18;
  ui._bAdsOnButtonAfterCompleteFail = o.adsOnButton;
  ui.crossPromotionPage1 = "https://games.stuntpark.example/one";
  ui.crossPromotionPage2 = "https://games.stuntpark.example/two";
  ui._txtLevelNo = &Child(hud, "LevelLabel").AddComponent<Text>();
  ui.timertext = &Child(hud, "Clock").AddComponent<Text>();

  GameObject& controls = Child(hud, "ControlsPanel");
  ui.controlsPanel = &controls;
  // Makes a button whose press and release go to the UIController's scaling methods. The handlers
  // stay in the button after this function returns, so they capture Ref copies by value and not
  // the local references.
  auto pedal = [&](const char* name) -> Button& {
    Button& b = Child(controls, name).AddComponent<Button>();
    Ref<UIController> u(&ui);
    Ref<GameObject> self(&b.gameObject());
    b.onDown.push_back([u, self] { u->NewScalingOnButtonsDown(self.get()); });
    b.onUp.push_back([u, self] { u->NewScalingOnButtonsUp(self.get()); });
    return b;
  };
  Button& gas = pedal("GasPedal");
  // The other pedals keep the default scale. With 1.25 here, a release that put back a plain 1
  // instead of the pedal's own scale would be noticed.
  gas.gameObject().transform().SetLocalScale({1.25f, 1.25f, 1});
  Button& reverse = pedal("ReversePedal");
  Button& brake = pedal("BrakePedal");
  Button& handbrake = pedal("HandbrakeButton");
  ui._trGasButton = &gas.gameObject().transform();
  ui._trBrakeButton = &brake.gameObject().transform();
  ui._trHandbrakeButton = &handbrake.gameObject().transform();
  ui._goAccelerateBtn = &gas.gameObject();
  ui._goReverseBtn = &reverse.gameObject();
  // The touch controls get the same Button objects as the UIController, so one press reaches both
  // the scaling handlers above and the driving input.
  touch.gasPedal = &gas;
  touch.reversePedal = &reverse;
  touch.brakePedal = &brake;
  touch.handbrakePedal = &handbrake;
  GameObject& gear = Child(controls, "GearSwitch");
  ui.DriveGearBtn = &Child(gear, "DriveGear");
  ui.ReverseGearBtn = &Child(gear, "ReverseGear");
  DragControl& wheel = Child(controls, "SteeringWheel").AddComponent<DragControl>();
  ui._goSteeringWheel = &wheel.gameObject();
  touch.steeringWheel = &wheel;
  Button& left = Child(controls, "LeftButton").AddComponent<Button>();
  Button& right = Child(controls, "RightButton").AddComponent<Button>();
  // UIController holds the pair as objects it can show or hide together, while the touch controls
  // below read each as a button.
  ui._goLeftRightButtons = {&left.gameObject(), &right.gameObject()};
  touch.leftButton = &left;
  touch.rightButton = &right;
  Child(controls, "PauseButton")
      .AddComponent<Button>()
      .onClick.push_back([u = Ref<UIController>(&ui)] { u->PauseButton(); });

  auto hint = [&](const char* name) -> GameObject& {
    GameObject& h = Child(controls, name);
    HIntTweens& tweens = h.AddComponent<HIntTweens>();
    GameObject& hand = Child(h, "Hand");
    // Hint animations follow game time and so stand still while the time scale is 0, unlike those
    // of the pause panel's buttons.
    hand.AddComponent<PanelTween>().unscaledTime = false;
    GameObject& ripple = Child(h, "Ripple");
    ripple.AddComponent<PanelTween>().unscaledTime = false;
    tweens.hand = &hand;
    tweens.Ripple = &ripple;
    tweens.WaitTime = 1.0f;
    // Hidden only after its parts are wired; the hint then waits for the controller to show it.
    h.SetActive(false);
    return h;
  };
  ui._go_DraggHint = &hint("DragHint");
  ui._go_gearHint = &hint("GearHint");

  GameObject& complete = Child(hud, "LevelCompletePanel");
  ui.star1 = &Child(complete, "Star1");
  ui.star2 = &Child(complete, "Star2");
  ui.star3 = &Child(complete, "Star3");
  // The loop goes over the addresses of the three fields, so it switches off the objects they
  // point to. Each star must start dark for a test to count the ones awarded.
  for (auto* s : {&ui.star1, &ui.star2, &ui.star3}) (*s)->SetActive(false);
  ui.rewtxt = &Child(complete, "RewardText").AddComponent<Text>();
  ui.bestTimeText = &Child(complete, "RunTime").AddComponent<Text>();
  // The result, pause and settings panels and the loading screen all start inactive, so
  // activeSelf() tells whether the controller has opened one.
  complete.SetActive(false);
  ui.levelComplete = &complete;
  GameObject& champion = Child(hud, "ChampionPanel");
  champion.SetActive(false);
  ui.championPanel = &champion;

  GameObject& fail = Child(hud, "LevelFailPanel");
  ui.ReviveButton = &Child(fail, "ReviveButton");
  ui.ReviveButton->SetActive(false);
  fail.SetActive(false);
  ui.levelFail = &fail;

  GameObject& pause = Child(hud, "PausePanel");
  auto tweenButton = [&](const char* name) -> GameObject& {
    GameObject& b = Child(pause, name);
    // Runs on unscaled time; with game time these buttons would never finish moving in while the
    // pause holds the time scale at 0.
    b.AddComponent<PanelTween>().unscaledTime = true;
    return b;
  };
  ui.Resumebutton = &tweenButton("PauseResumeButton");
  ui.Restartbutton = &tweenButton("PauseRestartButton");
  ui.Mainmenubutton = &tweenButton("PauseMenuButton");
  pause.SetActive(false);
  ui.pausePanel = &pause;

  GameObject& settings = Child(hud, "SettingsPanel");
  ui.bgSound = &Child(settings, "MusicToggle").AddComponent<Toggle>();
  ui.sfxSound = &Child(settings, "EffectsToggle").AddComponent<Toggle>();
  ui.SteerSelectedImage = &Child(settings, "WheelSelected");
  ui.ButtonsSelectedImage = &Child(settings, "ButtonsSelected");
  settings.SetActive(false);
  ui.settingPanel = &settings;

  GameObject& loading = Child(hud, "Loading");
  loading.SetActive(false);
  ui.loading = &loading;
}

// The engine with the stand-in menu (build index 1) and the test gameplay scene (index 2).
class GameplayTest : public ::testing::Test {
 protected:
  // The log is static and shared by all tests in the process, so it is emptied here; the engine is
  // new for each test.
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    engine_ = std::make_unique<Engine>();
    engine_->RegisterScene({1, "MainMenu", [](Engine& e) { e.CreateObject("MenuStandIn"); }});
    // Captures the fixture and not a copy of the options, so what a test sets after SetUp but
    // before the load still counts.
    engine_->RegisterScene(
        {2, "CarParking", [this](Engine& e) { BuildTestGameplayScene(e, options); }});
  }
  // Destroys the engine while the fixture's options still exist, since the scene builder it holds
  // refers to them.
  void TearDown() override { engine_.reset(); }

  Engine& engine() { return *engine_; }

  // Writes the store entries, loads the gameplay scene and runs its first frame (the Start
  // hooks).
  void StartLevel(int levelNumber) {
    ProgressStore(engine()).WriteInt(keys::kLevelNo, levelNumber);
    engine().LoadSceneNow(2);
    Frames(1);
  }
  // Uses the same step for each frame, so a test's timing does not depend on the speed of the
  // machine.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine().RunFrameSeconds(kFrame);
  }
  // Runs whole frames of 1/60 s for `seconds` (rounded to frames).
  void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

  // Searches again on each call, so it finds the HUD of the scene now loaded; a reference kept
  // across StartLevel would belong to the old scene. The same goes for gm() and Find().
  UIController& ui() {
    auto* u = engine().FindObjectOfType<UIController>();
    SP_ASSERT(u != nullptr, "no HUD");
    return *u;
  }
  GameManager& gm() {
    auto* g = engine().FindObjectOfType<GameManager>();
    SP_ASSERT(g != nullptr, "no GameManager");
    return *g;
  }
  // Finds inactive objects too, which the tests rely on when they check that a panel or the Can is
  // hidden. An unknown name stops at the assertion instead of giving a null reference.
  GameObject& Find(const char* name) {
    GameObject* o = engine().FindByName(name);
    SP_ASSERT(o != nullptr, "no such object");
    return *o;
  }
  int Clicks() { return Find("Click").GetComponent<AudioSource>()->playCount(); }

  // Picks events by their parameter name and skips those that have none. The result is a copy in
  // log order, so it does not change when later frames log more.
  std::vector<AnalyticsEvent> Events(std::string_view param) {
    std::vector<AnalyticsEvent> out;
    for (const AnalyticsEvent& e : AnalyticsService::Of(engine()).log().events())
      if (e.param && *e.param == param) out.push_back(e);
    return out;
  }
  // Compares the whole line, so a text that is only part of a logged line does not count.
  bool Logged(std::string_view text) {
    for (const LogLine& l : Log::Lines())
      if (l.text == text) return true;
    return false;
  }
  // Counts since the last Log::Clear(); a test that loads several levels has to clear the log
  // between them to get a count for each.
  int ErrorLines() {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.level == LogLevel::Error ? 1 : 0;
    return n;
  }

  SceneOptions options;

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace sp::testing

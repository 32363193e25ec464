#pragma once

// The shipped menu scene in a headless engine with the game's three scenes registered. By default
// the run is a later menu entry (the splash overlay was closed before), so the menu controller
// starts with the first frame; tests of the first entry clear the session's `firstTime` first.
// Each test has an engine of its own, so its session starts as a fresh launch does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/scenes.h"
#include "menu/close_splash.h"
#include "menu/main_menu_controller.h"
#include "platform/ads/ad_network.h"
#include "platform/analytics/analytics_service.h"
#include "platform/analytics/custom_analytics_service.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/tween/panel_tween.h"
#include "platform/vehicle/vehicle_camera.h"
#include "services/ads_manager.h"
#include "state/game_session.h"
#include "state/progress_store.h"

namespace sp::testing {

inline constexpr double kFrame = 1.0 / 60.0;

class MenuSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    engine_ = std::make_unique<Engine>();
    RegisterGameScenes(*engine_);
    GameSession::Of(engine()).firstTime = true;
  }
  void TearDown() override { engine_.reset(); }

  Engine& engine() { return *engine_; }

  // The ad service as the splash scene leaves it, with an interstitial and a rewarded video
  // loaded; interstitials are not held back by a frequency cap.
  AdNetwork& StartAdService() {
    AdNetwork& net = AdNetwork::Of(engine());
    net.settings.interstitialCapSeconds = 0;
    net.settings.loadDelaySeconds = 1;
    AnalyticsService::Of(engine()).forcedStatus = DependencyStatus::Available;
    engine().CreateObject("AdsManager").AddComponent<AdsManager>();
    Seconds(1.2);
    EXPECT_TRUE(net.interstitialLoaded());
    EXPECT_TRUE(net.rewardedVideoLoaded());
    return net;
  }

  // Loads the menu scene and runs its first frame (the Start hooks).
  void OpenMenu() {
    engine().LoadSceneNow(kMenuScene);
    Frames(1);
  }
  // Opens the menu and lets its start finish handing the rig to its animator (0.1 s), which the
  // play control waits for.
  void OpenMenuAndSettle() {
    OpenMenu();
    Seconds(0.2);
  }
  // Opens the menu and goes into the showroom (the play control's 3.1 s move under the fade).
  MainMenuController& InShowroom() {
    OpenMenuAndSettle();
    mc().PlayButton();
    Seconds(3.1);
    EXPECT_TRUE(Shown(mc().CarSelect));
    return mc();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine().RunFrameSeconds(kFrame);
  }
  // Whole frames of 1/60 s for `seconds`.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

  MainMenuController& mc() {
    auto all = engine().FindObjectsOfType<MainMenuController>(true);
    SP_ASSERT(!all.empty(), "no menu controller");
    return *all.front();
  }
  GameObject& Find(std::string_view name) {
    GameObject* o = engine().FindByName(name);
    SP_ASSERT(o != nullptr, "no such object");
    return *o;
  }
  bool Shown(std::string_view name) { return Find(name).activeInHierarchy(); }
  static bool Shown(const Ref<GameObject>& o) { return o->activeInHierarchy(); }
  static bool Shown(const GameObject& o) { return o.activeInHierarchy(); }
  // A tap on a button of the scene; gives whether the button took it.
  bool Tap(std::string_view name) {
    auto* b = Find(name).GetComponent<Button>();
    SP_ASSERT(b != nullptr, "not a button");
    return b->Click();
  }
  int Clicks() { return Find("Click").GetComponent<AudioSource>()->playCount(); }

  // The six main-menu button panels, in their toggling order.
  std::vector<PanelTween*> MenuButtonPanels() {
    MainMenuController& c = mc();
    std::vector<PanelTween*> out;
    for (const Ref<GameObject>* p : {&c.exitbtnanim, &c.moregamesanim, &c.privacybtnanim,
                                     &c.ratebtnanim, &c.bottomanim, &c.dailyanim})
      out.push_back((*p)->GetComponent<PanelTween>());
    return out;
  }
  // Whether every menu-button panel is open (true), every one closed (false); fails when they
  // disagree, since they are only ever toggled together.
  bool MenuButtonsOpen() {
    auto panels = MenuButtonPanels();
    const bool first = panels.front()->isOpen();
    for (PanelTween* p : panels) EXPECT_EQ(p->isOpen(), first) << p->gameObject().name();
    return first;
  }

  // Analytics events with the given name, parameter and value.
  int EventCount(std::string_view name, std::string_view param, std::string_view value) {
    const auto& all = AnalyticsService::Of(engine()).log().events();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const AnalyticsEvent& e) {
      return e.name == name && e.param && *e.param == param && e.value && *e.value == value;
    }));
  }
  int CustomEventCount(std::string_view name) {
    const auto& all = CustomAnalyticsService::Of(engine()).log().events();
    return static_cast<int>(std::count_if(all.begin(), all.end(),
                                          [&](const AnalyticsEvent& e) { return e.name == name; }));
  }
  // Placements of the interstitials the ad network put on screen, in order.
  // The player closes the full-screen ad on screen at once: the game, held under it, goes on.
  void CloseAd() {
    AdNetwork& net = AdNetwork::Of(engine());
    EXPECT_TRUE(net.onScreen().has_value()) << "no full-screen ad to close";
    net.Close();
  }

  std::vector<AdPlacement> InterstitialsShown() {
    std::vector<AdPlacement> out;
    for (const AdHistoryEntry& e : AdNetwork::Of(engine()).history())
      if (e.action == AdAction::Show && e.kind == AdKind::Interstitial)
        out.push_back(static_cast<AdPlacement>(e.placement));
    return out;
  }

  bool Logged(std::string_view text) {
    for (const LogLine& l : Log::Lines())
      if (l.text == text) return true;
    return false;
  }
  // Error lines of the menu's own code (other layers tag theirs with their own names).
  int MenuErrorLines() {
    int n = 0;
    for (const LogLine& l : Log::Lines())
      n += l.level == LogLevel::Error && l.text.starts_with("menu: ") ? 1 : 0;
    return n;
  }

  std::string EquipSprite() {
    return mc().buyButtonCar->gameObject().GetComponent<Image>()->sprite;
  }

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace sp::testing

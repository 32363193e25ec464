#pragma once

// Launches of the shipped splash scene on a given store, with a stand-in menu scene that only
// counts how often it was loaded, so a test sees when and how often the splash moves on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/analytics/analytics_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/notify/notification_service.h"
#include "state/progress_store.h"

namespace sp::testing {

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr std::int64_t kMinuteMicros = 60LL * 1'000'000;
inline constexpr std::int64_t kDayMicros = 24 * 60 * kMinuteMicros;
// 2026-06-01 10:00 local time, two hours east of UTC.
inline constexpr LocalTime kTenOClock{1780300800LL * 1'000'000, 120};

inline LocalTime Plus(LocalTime t, std::int64_t micros) {
  t.unixMicros += micros;
  return t;
}

class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() { Log::SetEcho(false); }
  ~LaunchTest() override { engine_.reset(); }

  // A fresh process: a new engine on a store holding `stored`, on the splash scene.
  void Launch(PrefsMap stored = {}) {
    engine_.reset();
    Log::Clear();
    menuLoads_ = 0;
    Engine::Options options;
    options.prefsBackend = std::make_unique<MemoryPrefsBackend>(std::move(stored));
    engine_ = std::make_unique<Engine>(std::move(options));
    Engine& e = *engine_;
    e.deviceClock = DeviceClock::Manual(kTenOClock);
    NotificationService::Of(e).desktopDelivery = false;
    AnalyticsService::Of(e).forcedStatus = DependencyStatus::Available;
    e.RegisterScene({kSplashScene, "Splash", BuildSplashScene});
    e.RegisterScene({kMenuScene, kMenuSceneName, [this](Engine& en) {
                       ++menuLoads_;
                       en.CreateObject("MenuStandIn");
                       if (menuAddsServices) AddServiceObjects(en);
                     }});
    e.LoadSceneNow(kSplashScene);
  }

  // What the store holds now, to launch again with (the next run of the game).
  PrefsMap Stored() { return engine().prefs().entries(); }

  Engine& engine() { return *engine_; }

  // Runs whole frames of real time; stops early, at the end of the frame that loaded the menu,
  // when `untilMenu` is set.
  void Run(double seconds, bool untilMenu = false) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
      engine().RunFrameSeconds(kFrame);
      if (untilMenu && OnMenu()) return;
    }
  }

  // Runs until the menu is loaded (at most `limit` seconds) and gives the real time it took.
  double RunUntilMenu(double limit = 60) {
    Run(limit, true);
    return Now();
  }

  [[nodiscard]] double Now() const { return TicksToSeconds(engine_->realTicks()); }
  [[nodiscard]] bool OnMenu() const { return engine_->activeSceneIndex() == kMenuScene; }
  [[nodiscard]] int menuLoads() const { return menuLoads_; }

  // Whether the stand-in menu adds its own service objects, as a scene a run may start in does.
  bool menuAddsServices = false;

  GameObject& Find(const char* name) {
    GameObject* o = engine().FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    if (o == nullptr) throw std::runtime_error(std::string("no object ") + name);
    return *o;
  }
  bool Active(const char* name) { return Find(name).activeInHierarchy(); }

  // Taps a button in the input phase of one more frame, as the player's touch arrives; fails
  // the test when the button was not there to be tapped.
  void Tap(const char* name) {
    Button* b = Find(name).GetComponent<Button>();
    ASSERT_NE(b, nullptr) << name;
    Ref<Button> ref(b);
    bool clicked = false;
    engine().QueueInput([ref, &clicked] {
      if (Button* button = ref.get()) clicked = button->Click();
    });
    engine().RunFrameSeconds(kFrame);
    EXPECT_TRUE(clicked) << name << " could not be tapped";
  }

  static bool Logged(const std::string& text) {
    auto lines = Log::Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLine& l) { return l.text == text; });
  }

 private:
  std::unique_ptr<Engine> engine_;
  int menuLoads_ = 0;
};

}  // namespace sp::testing

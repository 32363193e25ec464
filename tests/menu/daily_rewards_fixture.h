#pragma once

// The shipped daily-reward calendar on a small menu scene of the tests' own: the calendar's
// content, and a menu controller that only keeps its coin display (it never starts). The device
// clock is a manual one, and the store starts from entries the test gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/daily_rewards_content.h"
#include "content/ui_builder.h"
#include "menu/daily_reward_ui.h"
#include "menu/daily_rewards.h"
#include "menu/daily_rewards_interface.h"
#include "menu/main_menu_controller.h"
#include "menu/round_trip_time.h"
#include "menu/time_span.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"
#include "platform/tween/panel_tween.h"
#include "state/game_session.h"
#include "state/progress_store.h"

namespace sp::daily_testing {

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr std::int64_t kMicrosPerHour = TimeSpan::kMicrosPerHour;
// 2026-12-23T10:00:00+01:00, when the game is first launched.
inline constexpr LocalTime kLaunch{1'798'016'400'000'000, 60};

inline LocalTime HoursFrom(LocalTime t, double hours) {
  return {t.unixMicros + std::llround(hours * static_cast<double>(kMicrosPerHour)),
          t.utcOffsetMinutes};
}

// The store of a player whose last claim was day `day`, `hoursAgo` hours before kLaunch
// (negative: after it, as when the device clock was set back since).
inline PrefsMap ClaimedBefore(int day, double hoursAgo) {
  PrefsMap stored;
  stored.emplace(std::string(keys::kLastReward), day);
  stored.emplace(std::string(keys::kLastRewardTime),
                 FormatRoundTrip(HoursFrom(kLaunch, -hoursAgo)));
  stored.emplace(std::string(keys::kDebugTime), 0);
  for (int d = 1; d <= day; ++d) stored.emplace(keys::Day(d), 1);
  return stored;
}

class DailyRewardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
  }
  void TearDown() override { engine_.reset(); }

  // Starts the game with `stored` in the store: the menu is loaded and its first frame has run,
  // in which the calendar started with the device clock at `clock`.
  void Launch(PrefsMap stored = {}, LocalTime clock = kLaunch) {
    engine_.reset();
    auto backend = std::make_unique<MemoryPrefsBackend>(std::move(stored));
    backend_ = backend.get();
    Engine::Options options;
    options.prefsBackend = std::move(backend);
    engine_ = std::make_unique<Engine>(std::move(options));
    // The first frame moves the device clock on by its length: the calendar starts at `clock`.
    const std::int64_t firstFrame = SecondsToTicks(kFrame) * 1'000'000 / kTicksPerSecond;
    engine_->deviceClock =
        DeviceClock::Manual({clock.unixMicros - firstFrame, clock.utcOffsetMinutes});
    engine_->RegisterScene({1, "MainMenu", [this](Engine& e) { BuildMenu(e); }});
    engine_->RegisterScene({2, "CarParking", [](Engine& e) { e.CreateObject("Course"); }});
    engine_->LoadSceneNow(1);
    Frames(1);
  }
  // Quits and starts the game again with what the store holds durably, at `clock`.
  void Relaunch(LocalTime clock) {
    Frames(1);  // the frame in progress commits
    PrefsMap stored = backend_->committed();
    Launch(std::move(stored), clock);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->RunFrameSeconds(kFrame);
  }
  // The application goes to the background, `hours` pass on the device clock, and it resumes.
  void AwayFor(double hours) {
    engine_->SetApplicationPaused(true);
    engine_->deviceClock.Set(HoursFrom(engine_->deviceClock.Now(), hours));
    engine_->SetApplicationPaused(false);
  }

  Engine& engine() { return *engine_; }
  MemoryPrefsBackend& backend() { return *backend_; }
  DailyRewards& timer() {
    DailyRewards* t = GameSession::Of(engine()).dailyRewards.get();
    SP_ASSERT(t != nullptr, "no calendar");
    return *t;
  }
  DailyRewardsInterface& window() {
    auto* w = timer().gameObject().GetComponent<DailyRewardsInterface>();
    SP_ASSERT(w != nullptr, "no calendar window");
    return *w;
  }
  MainMenuController& menu() { return *menu_; }

  bool WindowOpen() { return IsActive(window().canvas); }
  // Whether the window shows the button when the window itself is up.
  static bool Shown(const Ref<Button>& b) { return b && b->gameObject().activeSelf(); }
  PanelTween& Tween() { return *window().dailyPanelReward->GetComponent<PanelTween>(); }
  std::string TimeDue() { return window().textTimeDue->text; }
  // The tiles' states in day order: A available, U unavailable, C claimed.
  std::string Tiles() {
    std::string out;
    for (const Ref<DailyRewardUI>& t : window().dailyRewardsUI) {
      switch (t->state) {
        case DailyRewardUI::DailyRewardState::UNCLAIMED_AVAILABLE:
          out += 'A';
          break;
        case DailyRewardUI::DailyRewardState::UNCLAIMED_UNAVAILABLE:
          out += 'U';
          break;
        case DailyRewardUI::DailyRewardState::CLAIMED:
          out += 'C';
          break;
      }
    }
    return out;
  }
  // The claimed-day markers in day order: 1 when both of the day's markers show.
  std::string Markers() {
    std::string out;
    for (std::size_t i = 0; i < window().tick.size(); ++i)
      out += IsActive(window().tick[i]) && IsActive(window().redImg[i]) ? '1' : '0';
    return out;
  }
  // What the durable store holds for an integer key (nullopt: no entry).
  std::optional<std::int32_t> CommittedInt(std::string_view key) {
    const auto it = backend_->committed().find(key);
    if (it == backend_->committed().end()) return std::nullopt;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v != nullptr ? std::optional<std::int32_t>(*v) : std::nullopt;
  }
  std::optional<std::string> CommittedText(std::string_view key) {
    const auto it = backend_->committed().find(key);
    if (it == backend_->committed().end()) return std::nullopt;
    const auto* v = std::get_if<std::string>(&it->second);
    return v != nullptr ? std::optional<std::string>(*v) : std::nullopt;
  }

  static bool Logged(std::string_view text) {
    for (const LogLine& l : Log::Lines())
      if (l.text == text) return true;
    return false;
  }
  static int ErrorLines() {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.level == LogLevel::Error ? 1 : 0;
    return n;
  }

 private:
  void BuildMenu(Engine& e) {
    GameObject& controller = e.CreateObject("MenuController");
    menu_ = &controller.AddComponent<MainMenuController>();
    // Only its coin display and cached balance take part here; it never starts.
    menu_->SetEnabled(false);
    menu_->coinText.push_back(&controller.CreateChild("CoinText").AddComponent<Text>());
    GameObject& canvas = ui::Canvas(e, "MenuCanvas");
    BuildDailyRewards(canvas);
  }

  std::unique_ptr<Engine> engine_;
  MemoryPrefsBackend* backend_ = nullptr;
  Ref<MainMenuController> menu_;
};

}  // namespace sp::daily_testing

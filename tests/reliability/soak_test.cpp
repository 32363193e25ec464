// A seeded random player through many level runs: taps whatever button is on screen, drives at
// random, sends the game to the background and back, and moves the device clock. Nothing may
// crash or trip a sanitizer. Memory is judged apart, by the heap in use over identical cycles of
// play: the resident size of a random run moved by -3 % to +13 % on a busy machine.
//
// It also hunts dead ends: on every screen it reaches it records whether some shown control the
// player can press (or the Escape key) leads on, and fails when a screen offers no way on for
// 10 s of game time outside a full-screen ad.
//
// STUNTPARK_SOAK_RUNS sets the number of level runs (tools/soak.sh runs a thousand).

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "reliability/reliability_fixture.h"
#include "state/progress_store.h"
#include "support/screen_walk.h"
#include "support/under_node.h"

namespace sp::test {
namespace {

constexpr int kGameplayScene = 2;
// A player who has not reached a level after this long is sent to one, so the soak always
// counts runs rather than wandering the menu.
constexpr int kFramesBeforeNudge = 60 * 20;
constexpr int kFramesPerRunAtMost = 60 * 90;

// A screen with no way on for this long (game time, which stands still under a full-screen ad)
// is a dead end.
constexpr double kDeadEndSeconds = 10;
// Screens are looked at every few frames; a way on that lasts less than that is no way on.
constexpr int kFramesBetweenLooks = 6;

// What a screen offers the player: a shown, interactable control that no dialog or overlay
// covers, or a control that Escape presses.
bool HasWayOn(const Engine& engine) {
  if (TopmostKeyButton(engine, KeyRole::Back) != nullptr) return true;
  for (const ShownControl& c : ShownControls(engine))
    if (CoveredBy(engine, *c.widget) == nullptr) return true;
  return false;
}

// The screen as the player sees it: the scene and its shown panels, for the report.
std::string ScreenName(const Engine& engine) {
  std::string name = engine.activeSceneName();
  for (const auto& root : engine.roots()) {
    if (root->destroyed() || !root->activeInHierarchy()) continue;
    for (const auto& child : root->children())
      if (child->activeInHierarchy() && child->GetComponent<Widget>() != nullptr)
        name += " " + child->name();
  }
  return name;
}

// Follows how long the screen has offered no way on.
class DeadEndHunter {
 public:
  void Look(const Engine& engine) {
    const double now = TicksToSeconds(engine.realTicks());
    const bool wayOn = HasWayOn(engine);
    seen_[ScreenName(engine)] |= wayOn;
    if (wayOn) {
      since_.reset();
      return;
    }
    if (!since_) {
      since_ = now;
      screen_ = ScreenName(engine);
    } else if (now - *since_ >= kDeadEndSeconds && found_.empty()) {
      found_ = screen_ + " (no way on since " + std::to_string(*since_) + " s)";
    }
  }
  void NewLaunch() { since_.reset(); }
  [[nodiscard]] const std::string& found() const { return found_; }
  // Every screen looked at, and whether it offered a way on at some look.
  [[nodiscard]] const std::map<std::string, bool>& seen() const { return seen_; }

 private:
  std::map<std::string, bool> seen_;
  std::optional<double> since_;
  std::string screen_;
  std::string found_;
};

int RunsWanted() {
  const char* text = std::getenv("STUNTPARK_SOAK_RUNS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : STUNTPARK_DEFAULT_SOAK_RUNS;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class RandomPlayer {
 public:
  explicit RandomPlayer(std::uint32_t seed) : random_(seed) {}

  void Act(Engine& engine) {
    std::uniform_int_distribution<int> action(0, 99);
    const int a = action(random_);
    if (engine.covered()) {
      // A full-screen ad takes every tap; now and then the player closes it.
      if (a < 2) AdNetwork::Of(engine).Close();
      return;
    }
    if (a < 6) {
      TapSomething(engine);
    } else if (a == 21 && std::uniform_int_distribution<int>(0, 9)(random_) == 0) {
      // Escape now and then (it also opens the exit question on the main menu).
      PressKey(engine, KeyRole::Back);
    } else if (a < 16) {
      Drive(engine);
    } else if (a == 16) {
      engine.SetApplicationPaused(true);
      paused_ = true;
    } else if (a < 20 && paused_) {
      engine.SetApplicationPaused(false);
      paused_ = false;
    } else if (a == 20) {
      // The player changes the device clock: forwards a few hours or back a little.
      std::uniform_int_distribution<std::int64_t> jump(-2LL * 3600, 30LL * 3600);
      engine.deviceClock.Advance(jump(random_) * 1'000'000);
    }
  }

  void Release(Engine& engine) {
    if (paused_) engine.SetApplicationPaused(false);
    paused_ = false;
    engine.deviceInput = DeviceInput{};
  }

 private:
  void TapSomething(Engine& engine) {
    std::vector<Button*> shown;
    // Only what a finger can reach: a control under a dialog or an overlay is out of reach.
    for (Button* b : engine.FindObjectsOfType<Button>())
      if (b->gameObject().activeInHierarchy() && b->interactable &&
          (b->pressed() || CoveredBy(engine, *b) == nullptr))
        shown.push_back(b);
    if (shown.empty()) return;
    std::uniform_int_distribution<std::size_t> pick(0, shown.size() - 1);
    Button* b = shown[pick(random_)];
    // Pedals are held for a while; everything else is a tap.
    if (b->pressed())
      b->PointerUp();
    else if (std::uniform_int_distribution<int>(0, 3)(random_) == 0)
      b->PointerDown();
    else
      b->Click();
  }

  void Drive(Engine& engine) {
    DeviceInput& in = engine.deviceInput;
    std::uniform_real_distribution<float> unit(0, 1);
    in.throttle = unit(random_) < 0.7f ? 1.0f : 0.0f;
    in.brake = unit(random_) < 0.15f ? 1.0f : 0.0f;
    in.steer = unit(random_) * 2 - 1;
    in.handbrake = unit(random_) < 0.05f;
    in.tilt = unit(random_) * 2 - 1;
  }

  std::mt19937 random_;
  bool paused_ = false;
};

TEST(Soak, RandomPlayerThroughManyLevelRuns) {
  const int runsWanted = RunsWanted();
  Log::SetEcho(false);
  std::mt19937 random(7);
  RandomPlayer player(11);
  int runs = 0, restarts = 0;
  DeadEndHunter hunter;
  long residentAfter50 = 0;
  std::uint64_t frames = 0;

  // Far more frames than the runs can take even when each one runs to the give-up time: past it
  // the game no longer reaches its levels, and the soak says so rather than running on.
  const std::uint64_t frameBudget =
      static_cast<std::uint64_t>(runsWanted) * (kFramesPerRunAtMost + kFramesBeforeNudge) * 2;
  while (runs < runsWanted) {
    ASSERT_LT(frames, frameBudget) << "only " << runs << " level runs started";
    // A fresh launch: at the start, and whenever the random player found the exit.
    std::string error;
    RunnerOptions options;
    options.seed = random();
    auto host = GameHost::Create(options, error);
    ASSERT_NE(host, nullptr) << error;
    ++restarts;
    Engine& engine = host->engine();
    hunter.NewLaunch();
    int framesInScene = 0;
    int lastScene = engine.activeSceneIndex();
    std::uint64_t loads = engine.sceneLoads();
    while (runs < runsWanted && !engine.quitRequested() && frames < frameBudget) {
      player.Act(engine);
      host->RunFrame();
      engine.deviceClock.Advance(1'000'000 / 60);
      ++frames;
      ++framesInScene;
      if (frames % kFramesBetweenLooks == 0) hunter.Look(engine);
      if (engine.sceneLoads() != loads) framesInScene = 0;
      loads = engine.sceneLoads();
      lastScene = engine.activeSceneIndex();
      if (lastScene == kGameplayScene && framesInScene == 0) {
        ++runs;
        if (runs == 50) residentAfter50 = ResidentKiB();
      }
      const bool stuck = lastScene != kGameplayScene ? framesInScene > kFramesBeforeNudge
                                                     : framesInScene > kFramesPerRunAtMost;
      if (stuck && !engine.loadPending()) {
        player.Release(engine);
        const int unlocked = ProgressStore(engine).ReadInt(keys::kUnlockLevels, 0);
        std::uniform_int_distribution<int> level(1, std::clamp(unlocked + 1, 1, 18));
        ProgressStore(engine).WriteInt(keys::kLevelNo, level(random));
        engine.LoadScene(kGameplayScene);
      }
      if (engine.frameCount() % 600 == 0) Log::Clear();
    }
    player.Release(engine);
    host.reset();
  }
  EXPECT_EQ(hunter.found(), "") << "a screen with no way on";
  std::printf("dead-end hunt: %zu screens looked at\n", hunter.seen().size());
  const long residentAtEnd = ResidentKiB();
  std::printf(
      "%d level runs in %d launches, %llu frames; resident %ld KiB after 50 runs, %ld KiB "
      "at the end\n",
      runs, restarts, static_cast<unsigned long long>(frames), residentAfter50, residentAtEnd);
}

#if !STUNTPARK_SANITIZED
// Bytes handed out by malloc and not freed, after the allocator gave back what it could. Unlike
// the resident size it does not move with the machine's load or with how pages happen to be
// reused.
std::size_t HeapInUse() {
#if defined(__EMSCRIPTEN__)
  // The browser build's allocator gives nothing back and has the older counters only.
  return ::mallinfo().uordblks;
#else
  ::malloc_trim(0);
  return ::mallinfo2().uordblks;
#endif
}

// One cycle of play that ends where it began: a launch, the menu, level 1 driven for a while,
// back to the menu, and the game closed. Every cycle is the same, frame for frame.
void PlayOneCycle() {
  RunnerOptions options;
  options.scene = 1;
  options.seed = 5;
  std::string error;
  auto host = GameHost::Create(options, error);
  ASSERT_NE(host, nullptr) << error;
  Engine& engine = host->engine();
  RunSeconds(*host, 1);
  ProgressStore(engine).WriteInt(keys::kLevelNo, 1);
  engine.LoadScene(kGameplayScene);
  engine.deviceInput.throttle = 1;
  RunSeconds(*host, 4);
  engine.deviceInput = DeviceInput{};
  engine.LoadScene(1);
  RunSeconds(*host, 1);
  host.reset();
  Log::Clear();
}

// The growth of the heap in use per cycle, from the cycles after the first few (which fill
// caches that are made once) to the last; `extra` runs after each cycle.
double HeapGrowthPerCycle(const std::function<void()>& extra) {
  constexpr int kWarmUp = 3;
  constexpr int kMeasured = 8;
  for (int i = 0; i < kWarmUp; ++i) {
    PlayOneCycle();
    extra();
  }
  const std::size_t start = HeapInUse();
  for (int i = 0; i < kMeasured; ++i) {
    PlayOneCycle();
    extra();
  }
  const std::size_t end = HeapInUse();
  return (static_cast<double>(end) - static_cast<double>(start)) / kMeasured;
}

// Far below the leak the second case puts in, far above what a repeated cycle can vary by.
constexpr double kLeakPerCycle = 64 * 1024;
constexpr double kAllowedGrowthPerCycle = 8 * 1024;

TEST(Soak, HeapInUseStaysFlatOverIdenticalCyclesOfPlay) {
  SP_SKIP_UNDER_NODE("the figure read is the native allocator's");
  Log::SetEcho(false);
  const double growth = HeapGrowthPerCycle([] {});
  std::printf("heap in use grew by %.0f bytes per cycle\n", growth);
  EXPECT_LT(growth, kAllowedGrowthPerCycle) << "the game keeps memory from cycle to cycle";

  // The check catches a leak of this size, put in on purpose.
  std::vector<std::unique_ptr<char[]>> leaked;
  const double leaking = HeapGrowthPerCycle([&] {
    leaked.push_back(std::make_unique<char[]>(static_cast<std::size_t>(kLeakPerCycle)));
    std::memset(leaked.back().get(), 1, static_cast<std::size_t>(kLeakPerCycle));
  });
  std::printf("with a leak of %.0f bytes per cycle it grew by %.0f bytes per cycle\n",
              kLeakPerCycle, leaking);
  EXPECT_GE(leaking, kAllowedGrowthPerCycle) << "the injected leak went unseen";
}
#endif

}  // namespace
}  // namespace sp::test

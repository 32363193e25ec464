// A seeded random player through many level runs: taps whatever button is on screen, drives at
// random, sends the game to the background and back, and moves the device clock. Nothing may
// crash or trip a sanitizer, and memory must not grow with the number of runs.
//
// STUNTPARK_SOAK_RUNS sets the number of level runs (tools/soak.sh runs a thousand).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "state/progress_store.h"

namespace sp::test {
namespace {

constexpr int kGameplayScene = 2;
// A player who has not reached a level after this long is sent to one, so the soak always
// counts runs rather than wandering the menu.
constexpr int kFramesBeforeNudge = 60 * 40;
constexpr int kFramesPerRunAtMost = 60 * 90;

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
    if (a < 6) {
      TapSomething(engine);
    } else if (a < 16) {
      Drive();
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
    DeviceInput::Get() = DeviceInput{};
  }

 private:
  void TapSomething(Engine& engine) {
    std::vector<Button*> shown;
    for (Button* b : engine.FindObjectsOfType<Button>())
      if (b->gameObject().activeInHierarchy() && b->interactable) shown.push_back(b);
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

  void Drive() {
    DeviceInput& in = DeviceInput::Get();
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
    int framesInScene = 0;
    int lastScene = engine.activeSceneIndex();
    std::uint64_t loads = engine.sceneLoads();
    while (runs < runsWanted && !engine.quitRequested() && frames < frameBudget) {
      player.Act(engine);
      host->RunFrame();
      engine.deviceClock.Advance(1'000'000 / 60);
      ++frames;
      ++framesInScene;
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
        const int unlocked = ProgressStore::ReadInt(keys::kUnlockLevels, 0);
        std::uniform_int_distribution<int> level(1, std::clamp(unlocked + 1, 1, 18));
        ProgressStore::WriteInt(keys::kLevelNo, level(random));
        engine.LoadScene(kGameplayScene);
      }
      if (engine.frameCount() % 600 == 0) Log::Clear();
    }
    player.Release(engine);
    host.reset();
  }
  const long residentAtEnd = ResidentKiB();
  std::printf(
      "%d level runs in %d launches, %llu frames; resident %ld KiB after 50 runs, %ld KiB "
      "at the end\n",
      runs, restarts, static_cast<unsigned long long>(frames), residentAfter50, residentAtEnd);
#if !STUNTPARK_SANITIZED
  // The sanitizers hold freed memory back on purpose, so memory is judged in the plain build.
  if (runsWanted >= 100) {
    EXPECT_LE(residentAtEnd, residentAfter50 + residentAfter50 / 10)
        << "memory grew by more than a tenth between run 50 and run " << runs;
  }
#endif
}

}  // namespace
}  // namespace sp::test

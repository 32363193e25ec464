// Per-frame cost of the gameplay scene while the autopilot drives a course: once with the
// physics step removed (every component hook and timed sequence of the scene: the game's own
// logic, the vehicle package's hooks included) and once whole, physics and the car included.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "content/autopilot.h"
#include "content/scenes.h"
#include "gameplay/obstacles.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "state/progress_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

// Median cost of one frame over `frames` frames of the running scene, in nanoseconds.
double MedianFrameNanos(sp::Engine& engine, int frames) {
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock::now();
    engine.RunFrameSeconds(kFrame);
    samples.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The gameplay scene of `levelNumber`, two seconds in, with the autopilot on the pedals.
std::unique_ptr<sp::Engine> DrivingScene(int levelNumber) {
  auto engine = std::make_unique<sp::Engine>();
  sp::RegisterGameScenes(*engine);
  sp::obstacles::oneTime = false;
  sp::ProgressStore::WriteInt(sp::keys::kLevelNo, levelNumber);
  sp::ProgressStore::WriteInt(sp::keys::kCarNo, 0);
  sp::ProgressStore::WriteInt(sp::keys::kCarControls, 2);
  engine->LoadSceneNow(sp::kGameplayScene);
  engine->RunFrameSeconds(kFrame);
  sp::SetAutopilot(*engine, true);
  for (int i = 0; i < 120; ++i) engine->RunFrameSeconds(kFrame);
  return engine;
}

// An engine with no scene: what a frame costs before any game object exists.
double EmptyFrameNanos() {
  sp::Engine engine;
  return MedianFrameNanos(engine, 2001);
}

void LogicOnly(int levelNumber, double empty) {
  auto engine = DrivingScene(levelNumber);
  engine->RemoveFixedStepSystem(&sp::PhysicsWorld::Of(*engine));
  const double ns = MedianFrameNanos(*engine, 2001);
  PrintGoal("gameplay-logic-frame-level" + std::to_string(levelNumber), ns / 1000, "us",
            empty / 1000, "20 us", ns < 20000);
}

void WithPhysics(int levelNumber, double empty) {
  auto engine = DrivingScene(levelNumber);
  // Twelve seconds of driving: the car moving on the course, not parked at the start.
  const double ns = MedianFrameNanos(*engine, 720);
  PrintGoal("gameplay-frame-with-physics-level" + std::to_string(levelNumber), ns / 1000, "us",
            empty / 1000, "500 us", ns < 500000);
}

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  const double empty = EmptyFrameNanos();
  // The first, straight course and the last stunt course with the most pieces and hazards.
  for (int level : {1, 18}) {
    LogicOnly(level, empty);
    WithPhysics(level, empty);
  }
  return 0;
}

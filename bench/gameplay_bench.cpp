// Per-frame cost of the gameplay scene while the autopilot drives a course, against the physics
// step inside the same frames: the frame is the game's logic, the vehicle package's hooks and
// the physics world; the baseline is the world's step alone, the work a frame cannot do without.
// Only frames while the car is on its way count (not those after it has stopped).
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "content/autopilot.h"
#include "content/catalogue.h"
#include "content/scenes.h"
#include "gameplay/obstacles.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/progress_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

double Nanos(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The physics world's step, timed where the engine runs it.
class TimedPhysics final : public sp::FixedStepSystem {
 public:
  explicit TimedPhysics(sp::PhysicsWorld& world) : world_(world) {}
  void Step(double dt) override {
    const auto t0 = Clock::now();
    world_.Step(dt);
    nanos += Nanos(Clock::now() - t0);
  }
  void OnObjectDestroyed(sp::GameObject& o) override { world_.OnObjectDestroyed(o); }
  double nanos = 0;

 private:
  sp::PhysicsWorld& world_;
};

// The gameplay scene of `levelNumber`, two seconds in, with the autopilot on the pedals.
std::unique_ptr<sp::Engine> DrivingScene(int levelNumber) {
  auto engine = std::make_unique<sp::Engine>();
  sp::RegisterGameScenes(*engine);
  sp::ProgressStore(*engine).WriteInt(sp::keys::kLevelNo, levelNumber);
  sp::ProgressStore(*engine).WriteInt(sp::keys::kCarNo, 0);
  sp::ProgressStore(*engine).WriteInt(sp::keys::kCarControls, 2);
  engine->LoadSceneNow(sp::kGameplayScene);
  engine->RunFrameSeconds(kFrame);
  sp::SetAutopilot(*engine, true, sp::ShippedCatalogue().courses);
  for (int i = 0; i < 120; ++i) engine->RunFrameSeconds(kFrame);
  return engine;
}

void Drive(int levelNumber) {
  auto engine = DrivingScene(levelNumber);
  sp::PhysicsWorld& world = sp::PhysicsWorld::Of(*engine);
  TimedPhysics timed(world);
  engine->RemoveFixedStepSystem(&world);
  engine->AddFixedStepSystem(&timed);
  std::vector<double> frames, physics, logic;
  for (int i = 0; i < 60 * 60; ++i) {
    const auto* pilot = engine->FindObjectOfType<sp::Autopilot>();
    const auto* car =
        pilot != nullptr ? pilot->gameObject().GetComponent<sp::VehicleController>() : nullptr;
    if (car == nullptr || pilot->finished()) break;
    timed.nanos = 0;
    const auto t0 = Clock::now();
    engine->RunFrameSeconds(kFrame);
    const double ns = Nanos(Clock::now() - t0);
    // A car standing still (at a wall, waiting to be revived) is not driving.
    if (std::abs(car->speed()) < 0.5f) continue;
    frames.push_back(ns);
    physics.push_back(timed.nanos);
    logic.push_back(ns - timed.nanos);
  }
  engine->RemoveFixedStepSystem(&timed);
  const std::string level = "-level" + std::to_string(levelNumber);
  const double frame = Median(frames), step = Median(physics), own = Median(logic);
  std::printf("gameplay: level %d, %zu driving frames\n", levelNumber, frames.size());
  // The goals sit within twice the figures of the courses as they now stand (their props,
  // hazards and checkpoints): since the wheels' rays meet the road's boxes by a direct test the
  // step is cheaper, so the logic takes 0.7 (level 18) to 1.1 (level 1) steps and the whole
  // frame 1.7 to 2.1 steps; a machine busy with other work moves both by a tenth or so.
  PrintGoal("gameplay-frame-with-physics" + level, frame / 1000, "us", step / 1000, "3x baseline",
            !frames.empty() && frame <= 3 * step);
  PrintGoal("gameplay-logic-frame" + level, own / 1000, "us", step / 1000, "2x baseline",
            !frames.empty() && own <= 2 * step);
}

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  // The first, straight course and the last stunt course with the most pieces and hazards.
  for (int level : {1, 18}) Drive(level);
  return 0;
}

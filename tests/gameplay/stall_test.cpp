// A stall of the window build (a slow frame) on the real gameplay scene: the run's clock counts
// only the time the car was driven.
#include <gtest/gtest.h>

#include "app/runner/game_host.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp::test {
namespace {

class StepCounter final : public FixedStepSystem {
 public:
  void Step(double /*dt*/) override { ++steps; }
  int steps = 0;
};

TEST(Stall, AFrameAdvancesTheRunsClockByNoMoreThanTheFixedStepsItRuns) {
  Log::SetEcho(false);
  RunnerOptions options;
  options.scene = 2;
  std::string error;
  auto host = GameHost::Create(options, error);
  ASSERT_NE(host, nullptr) << error;
  Engine& engine = host->engine();
  for (int i = 0; i < 60; ++i) host->RunFrame();
  StepCounter counter;
  engine.AddFixedStepSystem(&counter);
  // Stalls of several lengths, each after steady frames: a short one is caught up in full, a long
  // one runs the most steps a frame may and its clock goes no further than they do.
  for (double stall : {0.05, 0.133, 0.25, 2.0}) {
    host->RunFrame();
    counter.steps = 0;
    const double before = engine.timeSinceLevelLoad();
    engine.RunFrameSeconds(stall);
    const double advanced = engine.timeSinceLevelLoad() - before;
    EXPECT_LE(counter.steps, 8) << "a stall of " << stall << " s";
    // What is short of a whole step waits for the next frame's step; nothing beyond that.
    EXPECT_LT(advanced, (counter.steps + 1) * Engine::fixedDeltaTime())
        << "a stall of " << stall << " s ran " << counter.steps << " steps";
    EXPECT_GE(advanced, std::min(stall, 8 * Engine::fixedDeltaTime()) - Engine::fixedDeltaTime())
        << "a stall of " << stall << " s lost game time it did run";
  }
  engine.RemoveFixedStepSystem(&counter);
}

}  // namespace
}  // namespace sp::test

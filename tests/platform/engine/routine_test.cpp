/*
 * Tests coroutine sequences: when they start, on which frame a wait ends, whether they follow
 * scaled or real time, and when they are dropped. Sequencer's coroutines note their progress in
 * steps, and Run() advances the engine by whole frames of 1/60 second, so the expected results can
 * be worked out in frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

class Sequencer final : public Component {
  SP_COMPONENT(Sequencer)

 public:
  std::vector<std::string> steps;
  Routine Scaled(double s) {
    steps.push_back("scaled-begin");
    co_await Wait(s);
    steps.push_back("scaled-end");
  }
  Routine Real(double s) {
    steps.push_back("real-begin");
    co_await WaitRealtime(s);
    steps.push_back("real-end");
  }
  Routine Chain() {
    for (int i = 0; i < 3; ++i) {
      co_await Wait(0.5);
      steps.push_back("tick" + std::to_string(i));
    }
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEcho(false); }
  void Run(double seconds) {
    // The added 0.5 rounds to the nearest frame; without it a product such as 28.999 would be cut
    // to 28 frames.
    int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) engine.RunFrameSeconds(1.0 / 60);
  }
  Engine engine;
  // Has to come after engine, because members are initialised in the order they are declared.
  Sequencer& seq = engine.CreateObject("s").AddComponent<Sequencer>();
};

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWait) {
  seq.StartCoroutine(seq.Scaled(1));
  EXPECT_EQ(seq.steps, (std::vector<std::string>{"scaled-begin"}));
}

TEST_F(RoutineTest, ScaledWaitEndsOnTheExactFrame) {
  seq.StartCoroutine(seq.Scaled(0.5));
  // The wait of 0.5 s is 30 frames long, so it still stands after 29 and ends on the next.
  Run(29.0 / 60);
  EXPECT_EQ(seq.steps.size(), 1u);
  Run(1.0 / 60);
  EXPECT_EQ(seq.steps.back(), "scaled-end");
}

TEST_F(RoutineTest, AtTimeScaleZeroScaledWaitsStandAndRealWaitsRun) {
  seq.StartCoroutine(seq.Scaled(0.5));
  seq.StartCoroutine(seq.Real(0.5));
  engine.SetTimeScale(0);
  Run(10);
  EXPECT_EQ(seq.steps, (std::vector<std::string>{"scaled-begin", "real-begin", "real-end"}));
  // The scaled wait used up nothing during the 600 frames at scale zero, so it still needs its
  // full 0.5 s from here.
  engine.SetTimeScale(1);
  Run(0.5);
  EXPECT_EQ(seq.steps.back(), "scaled-end");
}

TEST_F(RoutineTest, DroppedWhenOwnerDestroyedButNotWhenDeactivated) {
  seq.StartCoroutine(seq.Chain());
  seq.gameObject().SetActive(false);
  Run(1.0);
  // Ticks fell due at 0.5 and 1.0 s although the object was inactive. The third, due at 1.5 s, is
  // lost with the object below.
  EXPECT_EQ(seq.steps, (std::vector<std::string>{"tick0", "tick1"}));
  Ref<Sequencer> ref(&seq);
  engine.Destroy(&seq.gameObject());
  Run(2);
  EXPECT_FALSE(ref);
  EXPECT_EQ(engine.scheduler().pendingCount(), 0u);
}

TEST_F(RoutineTest, ZeroWaitResumesNextFrameNotThisOne) {
  seq.StartCoroutine(seq.Scaled(0));
  EXPECT_EQ(seq.steps.back(), "scaled-begin") << "not resumed within the call that started it";
  engine.RunFrameSeconds(1.0 / 60);
  EXPECT_EQ(seq.steps.back(), "scaled-end");
  int resumes = 0;
  struct Looper final : Component {
    const char* ClassName() const override { return "Looper"; }
    int* out = nullptr;
    Routine Loop() {
      // Would spin within one frame if a zero wait resumed at once.
      for (;;) {
        co_await NextFrame();
        ++*out;
      }
    }
  };
  auto& looper = engine.CreateObject("l").AddComponent<Looper>();
  looper.out = &resumes;
  looper.StartCoroutine(looper.Loop());
  Run(1);
  EXPECT_EQ(resumes, 60) << "one resume in each of the 60 frames";
  // The endless loop is still waiting for its next frame; the earlier Scaled sequence has ended
  // and no longer counts.
  EXPECT_EQ(engine.scheduler().pendingCount(), 1u);
}

TEST_F(RoutineTest, InvokeAndInvokeRepeating) {
  int once = 0, repeated = 0;
  seq.Invoke([&] { ++once; }, 1.0);
  seq.InvokeRepeating([&] { ++repeated; }, 0, 0.5);
  Run(2.0);
  EXPECT_EQ(once, 1);
  // A zero delay still waits for the next frame, so the calls come at 1/60, 0.5 + 1/60, ...
  EXPECT_EQ(repeated, 4);
  // Ends the repeating call too: two more seconds would otherwise bring four more.
  seq.StopAllCoroutines();
  Run(2.0);
  EXPECT_EQ(repeated, 4);
}

TEST_F(RoutineTest, SequencesDueInOneFrameResumeInTheOrderTheirWaitsBegan) {
  std::vector<int> order;
  struct Orderer final : Component {
    const char* ClassName() const override { return "Orderer"; }
    std::vector<int>* out = nullptr;
    Routine Mark(int n) {
      co_await Wait(1);
      out->push_back(n);
    }
  };
  auto& o = engine.CreateObject("o").AddComponent<Orderer>();
  o.out = &order;
  // Five equal waits begun one after another fall due in the same frame, so only the order of
  // starting can decide between them.
  for (int i = 0; i < 5; ++i) o.StartCoroutine(o.Mark(i));
  Run(1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(RoutineTest, TimeSinceLevelLoadRestartsWithEachLoad) {
  engine.RegisterScene({0, "A", [](Engine& e) { e.CreateObject("x"); }});
  Run(2);
  engine.LoadSceneNow(0);
  EXPECT_EQ(engine.timeSinceLevelLoad(), 0);
  Run(1.5);
  // The load restarts only the level's time; the engine's total keeps the 2 s before it, giving 2
  // + 1.5 = 3.5.
  EXPECT_DOUBLE_EQ(engine.timeSinceLevelLoad(), 1.5);
  EXPECT_DOUBLE_EQ(engine.time(), 3.5);
}

}  // namespace
}  // namespace sp

// The engine's promises about time, timed sequences and the store that the game's rules stand on.
// Each case here fails if one of them is broken in a single place: the cap on fixed steps, fixed
// steps following scaled time, the dropped backlog after a stall, the generation check of a
// sequence handle, a destroyed component's sequences, and the flush on pause and quit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

// Counts the fixed steps the engine runs, as the physics world takes them.
class StepCounter final : public FixedStepSystem {
 public:
  void Step(double /*dt*/) override { ++steps; }
  int steps = 0;
};

struct StepCase {
  const char* what;
  double timeScale;
  Ticks frame;  // real time of each frame
  int frames;
  int steps;  // fixed steps run in all
};

TEST(FixedSteps, FollowScaledTimeAndStopAtEightPerFrame) {
  Log::SetEcho(false);
  const Ticks f = Engine::kFixedStep;  // one frame at 60 frames a second
  const StepCase cases[] = {
      {"frames at 60 fps", 1, f, 60, 60},
      {"frames twice as long", 1, 2 * f, 30, 60},
      {"half speed", 0.5, f, 60, 30},
      {"double speed", 2, f, 3, 6},
      {"paused: physics stands", 0, f, 120, 0},
      {"paused through a long frame", 0, kTicksPerSecond, 1, 0},
      {"a stall of one second", 1, kTicksPerSecond, 1, 8},
      {"a stall of ten seconds", 1, 10 * kTicksPerSecond, 1, 8},
      {"eight steps' worth exactly", 1, 8 * f, 1, 8},
  };
  for (const StepCase& c : cases) {
    Engine engine;
    StepCounter counter;
    engine.AddFixedStepSystem(&counter);
    engine.timeScale = c.timeScale;
    for (int i = 0; i < c.frames; ++i) engine.RunFrame(c.frame);
    EXPECT_EQ(counter.steps, c.steps) << c.what;
    engine.RemoveFixedStepSystem(&counter);
  }
}

// After a stall the engine drops what it could not run instead of owing it: the frames after it
// run one step each again, they do not catch up eight at a time.
TEST(FixedSteps, TheBacklogOfAStallIsDroppedNotCaughtUpLater) {
  Log::SetEcho(false);
  Engine engine;
  StepCounter counter;
  engine.AddFixedStepSystem(&counter);
  engine.RunFrame(3 * kTicksPerSecond);
  ASSERT_EQ(counter.steps, 8);
  for (int frame = 1; frame <= 10; ++frame) {
    engine.RunFrame(Engine::kFixedStep);
    EXPECT_EQ(counter.steps, 8 + frame) << "frame " << frame << " after the stall";
  }
  engine.RemoveFixedStepSystem(&counter);
}

// Sequences that report into counters the test owns, so nothing reads a destroyed component.
class Ticker final : public Component {
  SP_COMPONENT(Ticker)

 public:
  int* done = nullptr;
  Routine After(double seconds) {
    co_await Wait(seconds);
    ++*done;
  }
  Routine Now() {
    ++*done;
    co_return;
  }
};

class SequenceContractTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEcho(false); }
  Ticker& Add(GameObject& o, int* done) {
    Ticker& t = o.AddComponent<Ticker>();
    t.done = done;
    return t;
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i)
      engine.RunFrame(Engine::kFixedStep);
  }
  Engine engine;
};

// A handle outlives its sequence; its slot goes to the next sequence with a new generation, and
// stopping by the old handle must leave the new sequence alone.
TEST_F(SequenceContractTest, StoppingByAStaleHandleLeavesTheSequenceNowInItsSlot) {
  int done = 0;
  Ticker& t = Add(engine.CreateObject("t"), &done);
  Scheduler& scheduler = engine.scheduler();
  const RoutineId finished = scheduler.Start(&t, t.Now());
  ASSERT_EQ(done, 1);
  ASSERT_FALSE(scheduler.IsRunning(finished));
  const RoutineId later = scheduler.Start(&t, t.After(0.5));
  ASSERT_EQ(later.slot, finished.slot) << "the case needs the freed slot to be used again";
  scheduler.Stop(finished);
  EXPECT_TRUE(scheduler.IsRunning(later));
  Run(0.5);
  EXPECT_EQ(done, 2) << "the later sequence ran to its end";
}

// Destroying one component (its object stays) drops the sequences it started, and only those.
TEST_F(SequenceContractTest, DestroyingAComponentDropsItsOwnSequencesOnly) {
  int gone = 0, kept = 0;
  GameObject& o = engine.CreateObject("both");
  Ticker& doomed = Add(o, &gone);
  Ticker& neighbour = Add(o, &kept);
  doomed.StartCoroutine(doomed.After(0.5));
  neighbour.StartCoroutine(neighbour.After(0.5));
  engine.Destroy(&doomed);
  Run(1.0);
  EXPECT_EQ(gone, 0) << "a destroyed component's sequence never resumes";
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(engine.scheduler().pendingCount(), 0u);
  EXPECT_TRUE(o.activeSelf());
}

// A backend that remembers what a disk would hold: batches queue until a flush makes them
// durable.
class DurableBackend final : public PrefsBackend {
 public:
  PrefsMap Load() override { return {}; }
  void Commit(std::vector<PrefsChange> batch) override {
    for (PrefsChange& c : batch) {
      if (c.value)
        queued.insert_or_assign(c.key, *c.value);
      else
        queued.erase(c.key);
    }
  }
  void Flush() override { durable = queued; }
  PrefsMap queued, durable;
};

struct DurableCase {
  const char* what;
  std::function<void(Engine&)> after;  // what happens in the frame after the write
  bool durableAtOnce;
};

// Going to the background or quitting may be the last thing the process does: the writes made so
// far, those of the running frame included, are durable before the call returns.
TEST(StoreContract, PauseAndQuitMakeTheWritesDurableAtOnce) {
  Log::SetEcho(false);
  const DurableCase cases[] = {
      {"nothing: the frame's end only queues", [](Engine&) {}, false},
      {"pause", [](Engine& e) { e.SetApplicationPaused(true); }, true},
      {"quit", [](Engine& e) { e.Quit(); }, true},
  };
  for (const DurableCase& c : cases) {
    auto backend = std::make_unique<DurableBackend>();
    DurableBackend& disk = *backend;
    Engine engine(Engine::Options{std::move(backend)});
    bool durableInFrame = false;
    engine.QueueInput([&] {
      engine.prefs().SetInt("Coins", 1000);
      c.after(engine);
      durableInFrame = disk.durable.contains("Coins");
    });
    engine.RunFrame(Engine::kFixedStep);
    EXPECT_EQ(durableInFrame, c.durableAtOnce) << c.what;
    EXPECT_EQ(disk.durable.contains("Coins"), c.durableAtOnce) << c.what;
    EXPECT_TRUE(disk.queued.contains("Coins")) << c.what << ": the frame's end commits";
  }
}

}  // namespace
}  // namespace sp

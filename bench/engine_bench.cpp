// Engine runtime costs against raw baselines measured in the same binary, because the machines
// are shared and only a ratio measured in one run holds. Each cost and its baseline take turns and
// are timed in the processor time of their thread, so a burst of other work meets both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {

// ---- per-frame dispatch ----

struct RawBase {
  virtual ~RawBase() = default;
  virtual void Update() = 0;
};
struct RawThing final : RawBase {
  int n = 0;
  void Update() override { ++n; }
};

class Trivial final : public sp::Component {
  SP_COMPONENT(Trivial)

 public:
  int n = 0;
  void Update() override { ++n; }
};

// The baseline must make a real virtual call: without these flags GCC sees the one derived
// class, guesses it and inlines the body, which no engine can do for its components. Clang does
// not guess a callee from the one class it sees, and has no such flags.
#if defined(__clang__)
#define SP_REAL_VIRTUAL_CALLS __attribute__((noinline))
#else
#define SP_REAL_VIRTUAL_CALLS \
  __attribute__((noinline, optimize("no-devirtualize", "no-devirtualize-speculatively")))
#endif
SP_REAL_VIRTUAL_CALLS void UpdateAll(std::vector<std::unique_ptr<RawBase>>& raw) {
  for (auto& r : raw) r->Update();
}

void Dispatch() {
  constexpr int kCount = 10000;
  std::vector<std::unique_ptr<RawBase>> raw;
  for (int i = 0; i < kCount; ++i) raw.push_back(std::make_unique<RawThing>());

  sp::Engine engine;
  for (int i = 0; i < kCount; ++i) engine.CreateObject("o").AddComponent<Trivial>();
  engine.RunFrameSeconds(1.0 / 60);  // starts
  // A whole frame at time scale 1: input, starts, one fixed step, updates, sequences, end.
  const auto [ours, baseline] = MedianCpuNanosInTurn(
      301, [&] { engine.RunFrame(sp::kTicksPerSecond / 60); }, [&] { UpdateAll(raw); });
  PrintGoal("frame-dispatch-10k", ours / 1000, "us", baseline / 1000, "2x baseline",
            ours <= 2 * baseline);
}

// ---- timed sequences ----

// The baseline: plain C++20 coroutines resumed from a binary heap of due times, first come first
// served among those due at the same time, as the engine guarantees.
struct RawTask {
  struct promise_type {
    RawTask get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
};
struct RawHeap {
  struct Item {
    std::int64_t due;
    std::uint64_t order;  // when it started waiting
    std::coroutine_handle<> h;
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
  std::int64_t now = 0;
  std::uint64_t next = 0;
  struct Awaiter {
    RawHeap* q;
    std::int64_t delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
      q->heap.push({q->now + delay, q->next++, h});
    }
    void await_resume() const noexcept {}
  };
  void RunDue() {
    while (!heap.empty() && heap.top().due <= now) {
      auto h = heap.top().h;
      heap.pop();
      h.resume();
    }
  }
};
RawTask RawLoop(RawHeap& q, std::int64_t period) {
  for (;;) co_await RawHeap::Awaiter{&q, period};
}

class Waiter final : public sp::Component {
  SP_COMPONENT(Waiter)

 public:
  Waiter() { receivesUpdates_ = false; }
  sp::Routine Loop(double period) {
    for (;;) co_await sp::Wait(period);
  }
};

void SequencesIdle() {
  constexpr int kCount = 10000;
  // A frame with nothing due costs a few nanoseconds, less than reading a clock: the frames are
  // timed a thousand at a time.
  constexpr int kFrames = 1000;
  RawHeap raw;
  for (int i = 0; i < kCount; ++i) RawLoop(raw, 3600 + i);
  sp::Engine engine;
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  for (int i = 0; i < kCount; ++i) w.StartCoroutine(w.Loop(3600.0 + i));
  sp::Scheduler& s = engine.scheduler();
  sp::Ticks now = engine.scaledTicks();
  std::uint64_t frame = engine.frameCount() + 1;
  const auto [ours, baseline] = MedianCpuNanosInTurn(
      201,
      [&] {
        for (int i = 0; i < kFrames; ++i) {
          s.ResumeDue(now, now, frame++);
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (int i = 0; i < kFrames; ++i) {
          raw.RunDue();
          benchmark::ClobberMemory();
        }
      });
  // The scheduler's frame looks at two heaps and keeps the frame's clocks, the plain heap's
  // compares one entry in the caller's loop: about five times as much, so 10x is the goal.
  PrintGoal("sequences-idle-10k", ours / kFrames, "ns", baseline / kFrames, "10x baseline",
            ours <= 10 * baseline);
}

void SequenceResume() {
  constexpr int kCount = 10000;

  // Each due resume: 10,000 sequences all due in one go, re-waiting after each resume.
  RawHeap raw;
  for (int i = 0; i < kCount; ++i) RawLoop(raw, 1);
  sp::Engine engine;
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  for (int i = 0; i < kCount; ++i) w.StartCoroutine(w.Loop(1.0 / 60));
  sp::Scheduler& s = engine.scheduler();
  const sp::Ticks period = sp::SecondsToTicks(1.0 / 60);
  sp::Ticks now = engine.scaledTicks();
  std::uint64_t frame = engine.frameCount() + 1;
  const auto [oursAll, rawAll] = MedianCpuNanosInTurn(
      51,
      [&] {
        now += period;
        s.ResumeDue(now, now, frame++);
      },
      [&] {
        raw.now += 1;
        raw.RunDue();
      });
  PrintGoal("sequence-resume", oursAll / kCount, "ns", rawAll / kCount, "2x baseline",
            oursAll <= 2 * rawAll);
  // The raw coroutines are suspended forever; leave them (process exit).
}

// ---- scene load ----

// The baseline: the same 100 objects of 9 children, each child with one component on a list of
// those to update, built from plain allocations and destroyed again.
struct PlainObject {
  std::string name;
  sp::Vec3 position{}, scale{1, 1, 1};
  sp::Quat rotation{};
  PlainObject* parent = nullptr;
  std::vector<std::unique_ptr<PlainObject>> children;
  std::vector<std::unique_ptr<RawBase>> components;
};

void SceneLoad() {
  sp::Engine engine;
  engine.RegisterScene({0, "Big", [](sp::Engine& e) {
                          for (int i = 0; i < 100; ++i) {
                            sp::GameObject& root = e.CreateObject("root");
                            for (int j = 0; j < 9; ++j)
                              root.CreateChild("child").AddComponent<Trivial>();
                          }
                        }});
  engine.RegisterScene({1, "Empty", [](sp::Engine&) {}});
  std::vector<std::unique_ptr<PlainObject>> scene;
  std::vector<RawBase*> updates;
  const auto [ours, baseline] = MedianCpuNanosInTurn(
      51,
      [&] {
        engine.LoadSceneNow(0);
        engine.LoadSceneNow(1);
      },
      [&] {
        for (int i = 0; i < 100; ++i) {
          auto root = std::make_unique<PlainObject>();
          root->name = "root";
          for (int j = 0; j < 9; ++j) {
            auto child = std::make_unique<PlainObject>();
            child->name = "child";
            child->parent = root.get();
            child->components.push_back(std::make_unique<RawThing>());
            updates.push_back(child->components.back().get());
            root->children.push_back(std::move(child));
          }
          scene.push_back(std::move(root));
        }
        benchmark::DoNotOptimize(updates.data());
        updates.clear();
        scene.clear();
      });
  // An engine object carries more than the plain one (its transform, its place in the lists of
  // hooks): about 2.6 times the plain allocations.
  PrintGoal("scene-load-1000", ours / 1e6, "ms", baseline / 1e6, "5x baseline",
            ours <= 5 * baseline);
}

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  Dispatch();
  SequencesIdle();
  SequenceResume();
  SceneLoad();
  return 0;
}

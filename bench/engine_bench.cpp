// Engine runtime costs against raw baselines measured in the same binary, because the machines
// are shared and only a ratio measured in one run holds.
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <queue>
#include <vector>

#include "bench_goal.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  double baseline = MedianNanos(301, [&] { UpdateAll(raw); });

  sp::Engine engine;
  for (int i = 0; i < kCount; ++i) engine.CreateObject("o").AddComponent<Trivial>();
  engine.RunFrameSeconds(1.0 / 60);  // starts
  // A whole frame at time scale 1: input, starts, one fixed step, updates, sequences, end.
  double ours = MedianNanos(301, [&] { engine.RunFrame(sp::kTicksPerSecond / 60); });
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
  sp::Engine engine;
  auto& w = engine.CreateObject("w").AddComponent<Waiter>();
  for (int i = 0; i < kCount; ++i) w.StartCoroutine(w.Loop(3600.0 + i));
  sp::Scheduler& s = engine.scheduler();
  sp::Ticks now = engine.scaledTicks();
  std::uint64_t frame = engine.frameCount() + 1;
  double idle = MedianNanos(2001, [&] { s.ResumeDue(now, now, frame++); });
  PrintGoal("sequences-idle-10k", idle / 1000, "us", 0, "0.08 us per frame", idle < 80);
}

void SequenceResume() {
  constexpr int kCount = 10000;

  // Each due resume: 10,000 sequences all due in one go, re-waiting after each resume.
  RawHeap raw;
  for (int i = 0; i < kCount; ++i) RawLoop(raw, 1);
  double rawAll = MedianNanos(51, [&] {
    raw.now += 1;
    raw.RunDue();
  });
  sp::Engine engine2;
  auto& w2 = engine2.CreateObject("w").AddComponent<Waiter>();
  for (int i = 0; i < kCount; ++i) w2.StartCoroutine(w2.Loop(1.0 / 60));
  double oursAll = MedianNanos(51, [&] { engine2.RunFrame(sp::kTicksPerSecond / 60); });
  PrintGoal("sequence-resume", oursAll / kCount, "ns", rawAll / kCount, "2x baseline",
            oursAll <= 2 * rawAll);
  // The raw coroutines are suspended forever; leave them (process exit).
}

// ---- scene load ----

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
  double ours = MedianNanos(51, [&] {
    engine.LoadSceneNow(0);
    engine.LoadSceneNow(1);
  });
  PrintGoal("scene-load-1000", ours / 1e6, "ms", 0, "1.3 ms", ours < 1.3e6);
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

#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace sp {

class Component;
class Scheduler;

// Engine time counts in ticks of 1/60,000,000 s, so that frames of 1/60 s and the waits the game
// uses (0.1, 0.15, 0.3, 0.5 s ...) are exact and a wait of 4 s after a contact lands exactly on
// the frame it names.
using Ticks = std::int64_t;
inline constexpr Ticks kTicksPerSecond = 60'000'000;
Ticks SecondsToTicks(double seconds);
inline double TicksToSeconds(Ticks t) { return static_cast<double>(t) / kTicksPerSecond; }

struct RoutineId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

// A timed sequence: a C++20 coroutine whose waits are `co_await Wait(s)` (scaled game time),
// `co_await WaitRealtime(s)` (real time) or `co_await NextFrame()`. Created suspended; the
// engine runs it when a component starts it.
class Routine {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    std::uint32_t slot = 0;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine frame over (the scheduler owns it from then on).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

struct WaitAwaiter {
  Ticks ticks;
  bool realtime;
  [[nodiscard]] bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits in scaled game time: stands still while the time scale is 0.
inline WaitAwaiter Wait(double seconds) { return {SecondsToTicks(seconds), false}; }
// Waits in real (unscaled) time: runs on during a pause.
inline WaitAwaiter WaitRealtime(double seconds) { return {SecondsToTicks(seconds), true}; }
// Resumes in the next frame.
inline WaitAwaiter NextFrame() { return {0, true}; }

// Owns every running sequence. Waits are kept in two binary heaps (scaled and real clocks), so
// a frame in which nothing is due costs two comparisons, whatever the number of waits.
class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `routine` at once up to its first wait; it belongs to `owner` (may be null).
  RoutineId Start(Component* owner, Routine routine);
  // Drops a sequence; one that is running at the moment is dropped when it next waits.
  void Stop(RoutineId id);
  [[nodiscard]] bool IsRunning(RoutineId id) const;
  // Drops every sequence started on `owner`.
  void StopOwnedBy(const Component* owner);

  // Resumes every sequence whose wait has elapsed, in the order the waits were begun. A wait
  // begun in this frame resumes in a later frame at the earliest.
  void ResumeDue(Ticks scaledNow, Ticks realNow, std::uint64_t frame);

  [[nodiscard]] std::size_t pendingCount() const { return live_; }

  // Called by the awaiter.
  void Schedule(std::uint32_t slot, Ticks delay, bool realtime);

  // Clock readings of the moment (the engine keeps them current).
  Ticks scaledNow = 0;
  Ticks realNow = 0;
  std::uint64_t frame = 0;

 private:
  // Kept small: the heaps move entries on every wait. The clock is the heap's; the frame a wait
  // began in follows from its sequence number (see frameFirstSeq_).
  struct Entry {
    Ticks due;
    std::uint64_t seq;
    std::uint32_t slot;
    std::uint32_t generation;
  };
  struct Slot {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::uint32_t generation = 1;
    bool running = false;
    bool cancelled = false;
    bool used = false;
  };
  static bool Later(const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
  void Resume(std::uint32_t slot);
  void Release(std::uint32_t slot);
  bool TopDue(std::vector<Entry>& heap, Ticks now) const;

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Entry> scaled_;
  std::vector<Entry> real_;
  std::vector<Entry> deferredScaled_, deferredReal_;
  // Sequence numbers are handed out in order, so the waits begun in frame seqFrame_ are exactly
  // those numbered frameFirstSeq_ and up.
  std::uint64_t seqFrame_ = ~std::uint64_t{0};
  std::uint64_t frameFirstSeq_ = 0;
  std::uint64_t seq_ = 0;
  std::size_t live_ = 0;
};

}  // namespace sp

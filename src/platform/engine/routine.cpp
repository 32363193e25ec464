/*
 * Runs timed coroutines from a table of slots and two heaps of waits, one per clock. Start puts a
 * coroutine in a slot and resumes it; a wait inside it reaches Schedule, which pushes a heap
 * entry, and ResumeDue later pops the due entries and resumes their slots. Slot and generation
 * together name a sequence, so ids and heap entries left over from an earlier user of a slot are
 * recognised and ignored.
 */
#include "platform/engine/routine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/component.h"
#include "platform/engine/log.h"

namespace sp {

Ticks SecondsToTicks(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  double t = seconds * static_cast<double>(kTicksPerSecond);
  // The cap lies below the Ticks maximum of about 9.22e18, so the rounding stays in range and
  // Schedule has room to add the current clock. An ordinary wait of 0.15 s gives 9,000,000 ticks.
  if (t > 9.0e18) return static_cast<Ticks>(9.0e18);
  return static_cast<Ticks>(std::llround(t));
}

void Routine::promise_type::unhandled_exception() noexcept {
  // A sequence that throws ends there; the game goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("engine", std::string("a timed sequence failed: ") + e.what());
  } catch (...) {
    Log::Error("engine", "a timed sequence failed");
  }
}

void WaitAwaiter::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->Schedule(h.promise().slot, ticks, realtime);
}

Scheduler::~Scheduler() {
  for (auto& s : slots_)
    if (s.used && s.handle) s.handle.destroy();
}

RoutineId Scheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& s = slots_[slot];
  s.handle = h;
  s.owner = owner;
  s.used = true;
  s.cancelled = false;
  h.promise().scheduler = this;
  h.promise().slot = slot;
  ++live_;
  // Taken before Resume, because a sequence that ends without waiting is released there and its
  // generation goes up; the id returned then reads as not running.
  RoutineId id{slot, s.generation};
  Resume(slot);
  return id;
}

void Scheduler::Resume(std::uint32_t slot) {
  Slot* s = &slots_[slot];
  s->running = true;
  Routine::Handle h = s->handle;
  h.resume();
  s = &slots_[slot];  // the vector may have grown while the sequence ran
  s->running = false;
  if (h.done() || s->cancelled) Release(slot);
}

void Scheduler::Release(std::uint32_t slot) {
  Slot& s = slots_[slot];
  if (!s.used) return;
  Routine::Handle h = s.handle;
  // The slot is emptied before the frame is destroyed, as destructors of the sequence's locals may
  // call back into the scheduler and grow slots_.
  s.handle = {};
  s.used = false;
  s.owner = nullptr;
  ++s.generation;
  freeSlots_.push_back(slot);
  --live_;
  if (h) h.destroy();
}

void Scheduler::Stop(RoutineId id) {
  if (id.slot >= slots_.size()) return;
  Slot& s = slots_[id.slot];
  if (!s.used || s.generation != id.generation) return;
  // A coroutine must not be destroyed while it runs, so it is only marked here and Resume releases
  // it once it suspends.
  if (s.running) {
    s.cancelled = true;
  } else {
    Release(id.slot);
  }
}

void Scheduler::StopOwnedBy(const Component* owner) {
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.used || s.owner != owner) continue;
    if (s.running) {
      s.cancelled = true;
    } else {
      Release(i);
    }
  }
}

bool Scheduler::IsRunning(RoutineId id) const {
  return id.slot < slots_.size() && slots_[id.slot].used &&
         slots_[id.slot].generation == id.generation && !slots_[id.slot].cancelled;
}

void Scheduler::Schedule(std::uint32_t slot, Ticks delay, bool realtime) {
  if (frame != seqFrame_) {
    seqFrame_ = frame;
    frameFirstSeq_ = seq_;
  }
  Entry e{(realtime ? realNow : scaledNow) + delay, seq_++, slot, slots_[slot].generation};
  auto& heap = realtime ? real_ : scaled_;
  heap.push_back(e);
  std::push_heap(heap.begin(), heap.end(), Later);
}

bool Scheduler::TopDue(std::vector<Entry>& heap, Ticks now) const {
  return !heap.empty() && heap.front().due <= now;
}

void Scheduler::ResumeDue(Ticks scaledClock, Ticks realClock, std::uint64_t frameNo) {
  scaledNow = scaledClock;
  realNow = realClock;
  frame = frameNo;
  for (;;) {
    bool sDue = TopDue(scaled_, scaledClock);
    bool rDue = TopDue(real_, realClock);
    if (!sDue && !rDue) break;
    std::vector<Entry>* heap;
    if (sDue && rDue) {
      // With both fronts due, the wait begun first wins, even if the other has the earlier due
      // time.
      heap = scaled_.front().seq < real_.front().seq ? &scaled_ : &real_;
    } else {
      heap = sDue ? &scaled_ : &real_;
    }
    std::pop_heap(heap->begin(), heap->end(), Later);
    Entry e = heap->back();
    heap->pop_back();
    Slot& s = slots_[e.slot];
    if (!s.used || s.generation != e.generation) continue;  // dropped meanwhile
    // NextFrame waits 0 ticks and is due at once, so without this test a sequence looping on it
    // would keep the loop from ending. The check of seqFrame_ covers a frame in which no wait has
    // begun yet, when frameFirstSeq_ still belongs to an older one.
    if (seqFrame_ == frameNo && e.seq >= frameFirstSeq_) {
      (heap == &real_ ? deferredReal_ : deferredScaled_).push_back(e);
      continue;
    }
    Resume(e.slot);
  }
  // Waits begun this frame go back to their heap unchanged.
  for (auto [deferred, heap] : {std::pair{&deferredScaled_, &scaled_}, {&deferredReal_, &real_}}) {
    for (const Entry& e : *deferred) {
      heap->push_back(e);
      std::push_heap(heap->begin(), heap->end(), Later);
    }
    deferred->clear();
  }
}

}  // namespace sp

#include "platform/engine/component.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inspector.h"

namespace sp {
namespace {

Routine InvokeRoutine(std::function<void()> fn, Ticks delay) {
  co_await WaitAwaiter{delay, false};
  fn();
}

Routine InvokeRepeatingRoutine(std::function<void()> fn, Ticks delay, Ticks period) {
  co_await WaitAwaiter{delay, false};
  for (;;) {
    fn();
    // A zero period would spin within one frame; it repeats every frame instead.
    co_await WaitAwaiter{period, false};
  }
}

}  // namespace

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (owner_ != nullptr) owner_->engine().RefreshComponent(*this);
}

void Component::StartCoroutine(Routine routine) {
  if (destroyed_ || owner_ == nullptr) return;
  Scheduler& scheduler = owner_->engine().scheduler();
  if (routines_.size() >= 16) {
    std::erase_if(routines_, [&](RoutineId id) { return !scheduler.IsRunning(id); });
  }
  RoutineId id = scheduler.Start(this, std::move(routine));
  if (scheduler.IsRunning(id)) routines_.push_back(id);
}

void Component::Invoke(std::function<void()> fn, double delaySeconds) {
  StartCoroutine(InvokeRoutine(std::move(fn), SecondsToTicks(delaySeconds)));
}

void Component::InvokeRepeating(std::function<void()> fn, double delaySeconds,
                                double periodSeconds) {
  StartCoroutine(InvokeRepeatingRoutine(std::move(fn), SecondsToTicks(delaySeconds),
                                        SecondsToTicks(periodSeconds)));
}

void Component::StopAllCoroutines() {
  if (owner_ == nullptr) return;
  Scheduler& scheduler = owner_->engine().scheduler();
  auto ids = std::move(routines_);
  routines_.clear();
  for (RoutineId id : ids) scheduler.Stop(id);
}

void Component::Inspect(FieldVisitor& /*visitor*/) {}

}  // namespace sp

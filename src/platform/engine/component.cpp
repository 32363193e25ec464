/*
 * Gives components their memory and connects them to the engine that runs their object. Storage
 * comes from free lists by size, refilled a slab at a time. Invoke and InvokeRepeating wrap a
 * callback in a small coroutine and pass it to StartCoroutine, which registers it with the
 * scheduler under this component. That ownership is what StopAllCoroutines uses to drop them.
 */
#include "platform/engine/component.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inspector.h"

namespace sp {
namespace {

// The callback is taken by value so that it lives in the coroutine frame across the wait; a
// reference could dangle by the time it is called.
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

// Size classes of 16 bytes up to 512; slabs of 64 KiB are kept for reuse and never returned.
// Sanitizer builds use the ordinary heap so that use-after-free stays visible.
class ComponentPool {
 public:
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kMaxPooled = 512;
  static constexpr std::size_t kSlab = 64 * 1024;

  static void* Allocate(std::size_t size) {
    if (!Enabled() || size > kMaxPooled) return ::operator new(size);
    // Rounds up to whole granules: 40 bytes gives (40 + 15) / 16 = 3, the list of 48-byte blocks.
    std::size_t cls = (size + kGranule - 1) / kGranule;
    Free*& head = Lists()[cls];
    if (head == nullptr) Refill(cls);
    Free* f = head;
    head = f->next;
    return f;
  }
  // The size must be the one passed to Allocate, because it alone decides which list, or the heap,
  // gets the block back.
  static void Release(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    if (!Enabled() || size > kMaxPooled) {
      ::operator delete(p);
      return;
    }
    std::size_t cls = (size + kGranule - 1) / kGranule;
    auto* f = static_cast<Free*>(p);
    f->next = Lists()[cls];
    Lists()[cls] = f;
  }

 private:
  struct Free {
    // The link is stored in the unused block itself, so a free list needs no extra memory.
    Free* next;
  };
  static bool Enabled() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
  }
  // One set of lists serves the whole process and takes no lock, so pooled components must not be
  // created or deleted on several threads at once.
  static Free** Lists() {
    static Free* lists[kMaxPooled / kGranule + 1] = {};
    return lists;
  }
  // Replaces the list head, so it may run only when that list is empty; otherwise its blocks would
  // be lost.
  static void Refill(std::size_t cls) {
    std::size_t bytes = cls * kGranule;
    auto* slab = static_cast<char*>(::operator new(kSlab));
    // Hand out in address order: the first allocation gets the lowest address.
    Free* head = nullptr;
    // Runs from the last whole block down to offset 0. For 48 bytes, 65536 / 48 = 1365 blocks, so
    // off starts at 65520 and the last 16 bytes stay unused.
    for (std::size_t off = (kSlab / bytes) * bytes; off >= bytes; off -= bytes) {
      auto* f = reinterpret_cast<Free*>(slab + off - bytes);
      f->next = head;
      head = f;
    }
    Lists()[cls] = head;
  }
};

}  // namespace

void* Component::operator new(std::size_t size) { return ComponentPool::Allocate(size); }

void Component::operator delete(void* p, std::size_t size) noexcept {
  ComponentPool::Release(p, size);
}

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Without an owner only the flag changes, as there is no engine to tell yet.
  if (owner_ != nullptr) owner_->engine().RefreshComponent(*this);
}

void Component::StartCoroutine(Routine routine) {
  if (destroyed_ || owner_ == nullptr) return;
  // Set before Start because the routine runs at once up to its first wait and may call
  // StopAllCoroutines, which returns early while this is false.
  hasRoutines_ = true;
  owner_->engine().scheduler().Start(this, std::move(routine));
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
  if (owner_ == nullptr || !hasRoutines_) return;
  owner_->engine().scheduler().StopOwnedBy(this);
}

void Component::Inspect(FieldVisitor& /*visitor*/) {}

}  // namespace sp

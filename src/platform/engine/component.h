#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace sp {

class Engine;
class GameObject;
class Transform;
class Collider;
class FieldVisitor;

// What a solid contact reports to each side: the other side's object (the one carrying the
// rigid body when there is one, else the object of the touching collider) and its collider.
struct Collision {
  GameObject* gameObject = nullptr;
  Collider* collider = nullptr;
  Vec3 point;
  float impulse = 0;
};

// Gives a component its class name for the inspector, the runner and error lines.
#define SP_COMPONENT(Name)                                      \
 public:                                                        \
  static constexpr const char* kClassName = #Name;              \
  const char* ClassName() const override { return kClassName; } \
                                                                \
 private:

// A behaviour attached to a scene object. The engine calls the hooks below; none is called
// while the engine walks a list that the hook could change.
//
// Lifecycle, per component:
//   Awake      once, when its object is first active in a loaded scene (after the whole scene or
//              template was built, so authored fields are set), before any Start.
//   OnEnable   each time it becomes enabled and its object active in the hierarchy (after Awake).
//   Start      once, at the start of the first frame in which it is enabled and active.
//   Update     every frame while enabled and active, after Start.
//   FixedUpdate every fixed physics step while enabled and active, after Start.
//   OnTriggerEnter / OnCollisionEnter  from the fixed step, when physics reports a begin.
//   OnApplicationPause(paused)  when the application goes to the background and comes back.
//   OnApplicationQuit  when the application quits.
//   OnDisable  when it stops being enabled and active (also before destruction).
//   OnDestroy  once, when its object or the component is destroyed.
// Within a scene load, objects are visited depth first in creation order, parents first.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  // Components of one size come from one pool, so the per-frame walk reads memory in order.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  [[nodiscard]] virtual const char* ClassName() const = 0;

  [[nodiscard]] GameObject& gameObject() const { return *owner_; }
  [[nodiscard]] Transform& transform() const;
  // The engine that runs this component's object: its clocks, scenes, store and services.
  [[nodiscard]] Engine& engine() const;

  // 1 for the engine's first component, then counting up: tools tell components of one class
  // apart by it.
  [[nodiscard]] std::uint64_t creationOrder() const { return creationOrder_; }

  [[nodiscard]] bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  [[nodiscard]] bool isActiveAndEnabled() const { return live_; }

  // Starts a timed sequence on this component. It runs at once up to its first wait. It is
  // dropped when this component is destroyed, not when the object is only deactivated.
  void StartCoroutine(Routine routine);
  // Calls `fn` once after `delaySeconds` of scaled game time.
  void Invoke(std::function<void()> fn, double delaySeconds);
  // Calls `fn` after `delaySeconds`, then every `periodSeconds`, in scaled game time.
  void InvokeRepeating(std::function<void()> fn, double delaySeconds, double periodSeconds);
  // Drops every sequence and delayed call this component started.
  void StopAllCoroutines();

  // Lists the authored fields by their own names (tools address them as Class.field).
  virtual void Inspect(FieldVisitor& visitor);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions tell the engine that the class has no such hook, and the engine stops
  // calling it (so the per-frame walks only visit components that do something).
  virtual void Update() { noUpdate_ = true; }
  virtual void FixedUpdate() { noFixedUpdate_ = true; }
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scheduler;

  GameObject* owner_ = nullptr;
  std::uint64_t creationOrder_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // OnEnable has run and OnDisable has not
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  bool noUpdate_ = false;
  bool noFixedUpdate_ = false;
  std::int32_t tickIndex_ = -1;   // slot in the engine's per-frame list, -1 when not in it
  std::int32_t fixedIndex_ = -1;  // slot in the engine's fixed-step list
  bool hasRoutines_ = false;      // it started a sequence at some time (the scheduler knows which)

 protected:
  // Components without an every-frame or fixed-step hook clear this, so the engine's per-frame
  // walk skips them.
  bool receivesUpdates_ = true;
};

}  // namespace sp

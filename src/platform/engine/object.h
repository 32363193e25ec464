#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace sp {

// A programmer's mistake in our own code: says what broke and stops. Bad data and bad
// environments never come here; they fail soft with a log line.
[[noreturn]] void AssertFailed(const char* expr, const char* message, const char* file, int line);

#define SP_ASSERT(expr, message) \
  ((expr) ? static_cast<void>(0) : ::sp::AssertFailed(#expr, message, __FILE__, __LINE__))

// Base of everything a weak reference can point at: scene objects and components. The alive
// token dies the moment the engine destroys the object, so every Ref to it reads as none from
// then on, even before the memory is released at the end of the frame.
class Object {
 public:
  Object() : alive_(std::make_shared<char>(0)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  [[nodiscard]] bool IsAlive() const { return alive_ != nullptr; }

 protected:
  void KillAliveToken() { alive_.reset(); }

 private:
  std::shared_ptr<char> alive_;
  friend class RefBase;
};

// Untyped part of a weak reference (tools walk fields through it).
class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(Object* o) : obj_(o) {
    if (o != nullptr) alive_ = o->alive_;
  }
  [[nodiscard]] Object* object() const {
    return obj_ != nullptr && !alive_.expired() ? obj_ : nullptr;
  }

 protected:
  Object* obj_ = nullptr;
  std::weak_ptr<char> alive_;
};

// A weak reference to a scene object or component. Reads as none once the target is destroyed;
// get() then gives nullptr. Dereferencing a none reference is a scene-wiring fault and asserts.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}     // NOLINT(google-explicit-constructor)
  Ref(T* p) : RefBase(p) {}  // NOLINT(google-explicit-constructor)
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
      : RefBase(o.get()) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] T* get() const { return static_cast<T*>(object()); }
  T* operator->() const {
    T* p = get();
    SP_ASSERT(p != nullptr, "a scene reference is empty or its target was destroyed");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
};

}  // namespace sp

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace sp {

class Engine;

// Position, rotation and scale of a scene object relative to its parent; world values are
// derived on request. Every change bumps `version`, so physics can tell a teleport from its own
// writes.
class Transform final : public Component {
  SP_COMPONENT(Transform)

 public:
  Transform() { receivesUpdates_ = false; }
  [[nodiscard]] Vec3 localPosition() const { return localPosition_; }
  [[nodiscard]] Quat localRotation() const { return localRotation_; }
  [[nodiscard]] Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);

  [[nodiscard]] Vec3 position() const;
  [[nodiscard]] Quat rotation() const;
  [[nodiscard]] Vec3 lossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 world, Quat rotation);

  [[nodiscard]] Vec3 forward() const { return rotation().Rotate({0, 0, 1}); }
  [[nodiscard]] Vec3 right() const { return rotation().Rotate({1, 0, 0}); }
  [[nodiscard]] Vec3 up() const { return rotation().Rotate({0, 1, 0}); }
  [[nodiscard]] Vec3 TransformPoint(Vec3 local) const;
  [[nodiscard]] Vec3 InverseTransformPoint(Vec3 world) const;
  // Turns the object so its forward points at `worldPoint`.
  void LookAt(Vec3 worldPoint, Vec3 up = {0, 1, 0});

  [[nodiscard]] Transform* parent() const;
  [[nodiscard]] int childCount() const;
  // Child `index` in creation order, or nullptr when out of range.
  [[nodiscard]] Transform* GetChild(int index) const;

  [[nodiscard]] std::uint64_t version() const { return version_; }

 private:
  void Touch();

  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  std::uint64_t version_ = 0;
};

// A scene object: name, tag, active flag, parent and children, a transform and components. It
// owns its children and components. Create objects through the engine (Engine::CreateObject,
// Instantiate) or as children (CreateChild); destroy them through Engine::Destroy.
class GameObject final : public Object {
 public:
  GameObject(Engine& engine, std::string name, GameObject* parent);
  ~GameObject() override;

  [[nodiscard]] const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::string tag = "Untagged";

  [[nodiscard]] bool activeSelf() const { return activeSelf_; }
  [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activates or deactivates the object; components below it get OnEnable/OnDisable.
  void SetActive(bool active);

  [[nodiscard]] Transform& transform() const { return *transform_; }
  [[nodiscard]] GameObject* parent() const { return parent_; }
  [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& children() const {
    return children_;
  }
  [[nodiscard]] GameObject* child(int index) const;
  GameObject& CreateChild(std::string name);
  // "/Root/Child/..." from the scene root.
  [[nodiscard]] std::string Path() const;

  // Adds a component. Inside a scene or template build its Awake waits until the build is done;
  // otherwise Awake and OnEnable run at once when the object is active.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  [[nodiscard]] T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) return t;
    return nullptr;
  }
  // On this object or its nearest ancestor that has one.
  template <class T>
  [[nodiscard]] T* GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // On this object or the first descendant (depth first) that has one.
  template <class T>
  [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren(out, includeInactive);
  }
  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const {
    return components_;
  }

  // Kept across scene loads (only meaningful on a root object).
  bool dontDestroyOnLoad = false;
  [[nodiscard]] bool destroyed() const { return destroyed_; }
  [[nodiscard]] Engine& engine() const { return *engine_; }

 private:
  friend class Engine;
  friend class Transform;

  void Attach(std::unique_ptr<Component> c);
  void UpdateHierarchyFlags(bool parentActive, std::vector<Ref<Component>>& changed);
  void CollectComponents(std::vector<Ref<Component>>& out);

  Engine* engine_;
  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Sets an object active when the reference holds one; a none reference changes nothing.
inline void SetActive(const Ref<GameObject>& obj, bool active) {
  if (GameObject* o = obj.get()) o->SetActive(active);
}
inline bool IsActive(const Ref<GameObject>& obj) {
  GameObject* o = obj.get();
  return o != nullptr && o->activeInHierarchy();
}

}  // namespace sp

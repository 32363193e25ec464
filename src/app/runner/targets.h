#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"

namespace sp {

// What a script's TARGET word names: `Class.field`, `Class.field[i]`, `/Root/Child/...`,
// `#name`, or a component and optionally its field: `Class[N]` is the N-th component of the class
// (from 0, in creation order, inactive ones included), `Class@/Path/To/Object` the one on that
// object; `Class[N].field`, `Class@/Path.field` a field of it.
struct Target {
  std::string text;
  Component* owner = nullptr;  // the component whose field was named (field targets)
  bool isField = false;
  FieldAccess field;
  // The scene object named: the object of a path or name, or the target of a reference field
  // (nullptr when the reference reads none).
  GameObject* object = nullptr;
  // A reference field's component target (a Ref<Button> gives the Button).
  Component* component = nullptr;
};

struct ResolvedTarget {
  bool ok = false;
  std::string error;  // why it names nothing
  Target target;
};

// The one live component of the class named (ClassName()), active in the hierarchy and enabled;
// when there is none live, the first one on an inactive object; nullptr when there is none.
Component* FindComponentByClass(const Engine& engine, std::string_view className);

// Adds every component of the class at or below `o` that is not destroyed, depth first.
void CollectComponentsOfClass(GameObject& o, std::string_view className,
                              std::vector<Component*>& out);
// Every component of the class that is not destroyed, in the order they were created.
std::vector<Component*> ComponentsOfClass(const Engine& engine, std::string_view className);

ResolvedTarget ResolveTarget(const Engine& engine, std::string_view text);

// The component of type T a target stands for: the referenced component, else one on the
// target's object.
template <class T>
T* TargetComponent(const Target& t) {
  if (auto* c = dynamic_cast<T*>(t.component)) return c;
  if (t.object != nullptr) return t.object->GetComponent<T>();
  return nullptr;
}

}  // namespace sp

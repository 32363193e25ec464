#pragma once

#include "platform/engine/engine.h"

namespace sp {

// One per course that offers revive: where the car goes back to and which car.
class reviveManager final : public Component {
  SP_COMPONENT(reviveManager)

 public:
  Ref<Transform> revivePosition;
  Ref<GameObject> car;

  void Revive();
  void Inspect(FieldVisitor& v) override;

 private:
  Routine WaitForRevive();
};

}  // namespace sp

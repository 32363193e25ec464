#pragma once

#include "platform/engine/engine.h"
#include "platform/physics/physics.h"

namespace sp {

class reviveManager;

// A checkpoint: a trigger whose first child marks where and how the car is put back.
class reviveTriggerPoint final : public Component {
  SP_COMPONENT(reviveTriggerPoint)

 public:
  Ref<GameObject> previousPosition;
  Ref<reviveManager> Rm;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void Inspect(FieldVisitor& v) override;

 private:
  Ref<Transform> positionForCar;
  bool chimed_ = false;  // the chime greets the car once, whichever of its shapes came first
};

}  // namespace sp

#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/physics.h"

namespace sp {

class GameManager;

// The finish trigger of a course: every "Player" collider entering it stops the car's input,
// sets drag 2 and starts one more completion sequence.
class FinishLine final : public Component {
  SP_COMPONENT(FinishLine)

 public:
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Ref<GameManager> Gm;
};

// On each car's root: the end-of-level camera, an inactive camera object under the car.
class finishCamera final : public Component {
  SP_COMPONENT(finishCamera)

 public:
  Ref<GameObject> endCamera;
  // Lifts the end camera out of any finish trigger it would see the car from inside (a car that
  // stops in the gate would otherwise be filmed through the gate's own walls), still looking at
  // the car. Done again every frame while the end camera shows: the car rolls on under it.
  void KeepOutOfFinish();
  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  // The course's finish triggers, found at the first look and kept: a walk of the whole scene
  // every frame the end camera shows cost more than everything else the camera does.
  std::vector<Ref<FinishLine>> finishes_;
  bool searched_ = false;
};

}  // namespace sp

/*
 * When an object with the player's tag enters the trigger, this chimes once, destroys the previous
 * checkpoint's object and hands the reviveManager the marker and the car that its Revive needs.
 */
#include "gameplay/revive_trigger_point.h"

#include "gameplay/revive_manager.h"
#include "platform/engine/inspector.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/sound_manager.h"

namespace sp {

void reviveTriggerPoint::Start() { positionForCar = transform().GetChild(0); }

void reviveTriggerPoint::OnTriggerEnter(Collider& other) {
  GameObject& hit = other.gameObject();
  if (hit.tag != kPlayerTag) return;
  if (!chimed_) {
    chimed_ = true;
    if (SoundManager* sound = SoundManager::Find(engine())) sound->PlayCheckpointChime();
  }
  // The checkpoint before this one leaves the course: it can no longer be recorded.
  if (GameObject* previous = previousPosition.get()) engine().Destroy(previous);
  reviveManager* rm = Rm.get();
  if (rm == nullptr) return;
  // The car is taken to be two levels above the shape that was hit; without such an ancestor it is
  // null, and Revive then only logs.
  GameObject* parent = hit.parent();
  rm->car = parent != nullptr ? parent->parent() : nullptr;
  rm->revivePosition = positionForCar;
}

void reviveTriggerPoint::Inspect(FieldVisitor& v) {
  SP_FIELD(v, previousPosition);
  SP_FIELD(v, Rm);
}

}  // namespace sp

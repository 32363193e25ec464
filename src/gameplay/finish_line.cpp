#include "gameplay/finish_line.h"

#include "gameplay/game_manager.h"
#include "platform/engine/inspector.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

void FinishLine::Start() { Gm = engine().FindObjectOfType<GameManager>(); }

// No guard against repeats: each "Player" collider of the car starts one more completion
// sequence, and the HUD controller lets only the first to finish award the result.
void FinishLine::OnTriggerEnter(Collider& other) {
  GameObject& object = other.gameObject();
  if (object.tag != kPlayerTag) return;
  if (auto* vehicle = object.GetComponentInParent<VehicleController>())
    vehicle->controlEnabled = false;
  if (auto* body = object.GetComponentInParent<Rigidbody>()) body->drag = 2;
  if (GameManager* gm = Gm.get()) gm->LevelComplete();
}

void finishCamera::Inspect(FieldVisitor& v) { SP_FIELD(v, endCamera); }

}  // namespace sp

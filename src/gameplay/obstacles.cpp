#include "gameplay/obstacles.h"

#include "gameplay/game_manager.h"
#include "platform/engine/inspector.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/sound_manager.h"

namespace sp {

void obstacles::Start() {
  material = gameObject().GetComponent<MeshRenderer>();
  if (MeshRenderer* r = material.get()) tempMainMaterial = r->material;
  Gm = FindObjectOfType<GameManager>();
}

void obstacles::OnCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject;
  if (other == nullptr || other->tag != "Player") return;
  if (auto* vc = other->GetComponentInParent<VehicleController>()) vc->controlEnabled = false;
  StartCoroutine(waitForCollision());
  if (SoundManager* sound = SoundManager::Find()) sound->carImpactSound();
}

Routine obstacles::waitForCollision() {
  co_await Wait(0.5);
  if (MeshRenderer* r = material.get()) r->material = materialCollision;
  co_await Wait(0.5);
  if (MeshRenderer* r = material.get()) r->material = tempMainMaterial;
  if (!oneTime) {
    // Set before the call, so nothing the failure sequence starts can report a second time.
    oneTime = true;
    if (GameManager* gm = Gm.get()) gm->LevelFail();
  }
  if (totalBlinks <= 4) {
    ++totalBlinks;
    StartCoroutine(waitForCollision());
  } else if (MeshRenderer* r = material.get()) {
    r->material = tempMainMaterial;
  }
}

void obstacles::Inspect(FieldVisitor& v) {
  SP_FIELD(v, material);
  SP_FIELD(v, Gm);
  SP_FIELD(v, oneTime);
}

}  // namespace sp

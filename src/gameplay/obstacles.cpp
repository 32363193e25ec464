#include "gameplay/obstacles.h"

#include "gameplay/game_manager.h"
#include "platform/engine/inspector.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/game_session.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

constexpr double kBlinkHalf = 0.5;  // seconds of game time per half cycle
constexpr int kLastRestart = 4;     // cycles restart while totalBlinks is at most this: six in all

}  // namespace

void obstacles::NewRun(GameSession& session) {
  session.oneTime = false;
  ++session.hazardRun;
}

void obstacles::Start() {
  material = gameObject().GetComponent<MeshRenderer>();
  if (MeshRenderer* r = material.get()) tempMainMaterial = r->material;
  Gm = engine().FindObjectOfType<GameManager>();
}

// For the car the contact's object is its root, the object carrying the rigid body.
void obstacles::OnCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject;
  if (other == nullptr || other->tag != kPlayerTag) return;
  if (auto* vc = other->GetComponentInParent<VehicleController>()) vc->controlEnabled = false;
  StartCoroutine(waitForCollision(GameSession::Of(*this).hazardRun));
  if (SoundManager* sound = SoundManager::Find(engine())) sound->carImpactSound();
}

Routine obstacles::waitForCollision(std::uint32_t run) {
  co_await Wait(kBlinkHalf);
  if (MeshRenderer* r = material.get()) r->material = materialCollision;
  co_await Wait(kBlinkHalf);
  if (MeshRenderer* r = material.get()) r->material = tempMainMaterial;
  if (GameSession& session = GameSession::Of(*this); !session.oneTime && run == session.hazardRun) {
    // Set before the call, so nothing the failure sequence starts can report a second time.
    session.oneTime = true;
    if (GameManager* gm = Gm.get()) gm->LevelFail();
  }
  if (totalBlinks <= kLastRestart) {
    ++totalBlinks;
    StartCoroutine(waitForCollision(run));
  } else if (MeshRenderer* r = material.get()) {
    r->material = tempMainMaterial;
  }
}

void obstacles::Inspect(FieldVisitor& v) {
  SP_FIELD(v, material);
  v.Field("tempMainMaterial", tempMainMaterial.name);
  v.Field("materialCollision", materialCollision.name);
  SP_FIELD(v, Gm);
  v.Field("oneTime", GameSession::Of(*this).oneTime);
  v.Field("totalBlinks", totalBlinks);
}

}  // namespace sp

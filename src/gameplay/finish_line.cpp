#include "gameplay/finish_line.h"

#include <cmath>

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

void finishCamera::KeepOutOfFinish() {
  GameObject* cam = endCamera.get();
  if (cam == nullptr) return;
  constexpr float kMargin = 0.5f;  // m clear of the gate's faces
  constexpr Vec3 kLookAt{0, 0.9f, 0};
  Transform& t = cam->transform();
  if (!searched_) {
    for (FinishLine* finish : gameObject().engine().FindObjectsOfType<FinishLine>(true))
      finishes_.emplace_back(finish);
    searched_ = true;
  }
  bool moved = false;
  for (const Ref<FinishLine>& ref : finishes_) {
    FinishLine* finish = ref.get();
    if (finish == nullptr || !finish->gameObject().activeInHierarchy()) continue;
    const auto* box = finish->gameObject().GetComponent<BoxCollider>();
    if (box == nullptr) continue;
    const Transform& gate = finish->transform();
    const Vec3 local =
        gate.rotation().Inverse().Rotate(t.position() - gate.position()) - box->center;
    const Vec3 half = box->size * 0.5f + Vec3{kMargin, kMargin, kMargin};
    if (std::fabs(local.x) >= half.x || std::fabs(local.y) >= half.y ||
        std::fabs(local.z) >= half.z)
      continue;
    // Up and over the gate's top: the view from above keeps the car in the middle of the picture.
    t.SetPosition(t.position() + Vec3{0, half.y - local.y, 0});
    moved = true;
  }
  if (moved) t.LookAt(transform().position() + kLookAt);
}

void finishCamera::Update() {
  if (GameObject* cam = endCamera.get(); cam != nullptr && cam->activeSelf()) KeepOutOfFinish();
}

void finishCamera::Inspect(FieldVisitor& v) { SP_FIELD(v, endCamera); }

}  // namespace sp

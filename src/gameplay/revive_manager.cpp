#include "gameplay/revive_manager.h"

#include "gameplay/ui_controller.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

void reviveManager::Revive() {
  GameObject* carObject = car.get();
  Transform* marker = revivePosition.get();
  if (carObject == nullptr || marker == nullptr) {
    // No checkpoint has recorded the car yet: the failure panel stays.
    Log::Info("revive", "no checkpoint passed yet");
    return;
  }
  carObject->transform().SetPositionAndRotation(marker->position(), marker->rotation());
  if (UIController* ui = engine().FindObjectOfType<UIController>()) {
    SetActive(ui->controlsPanel, true);
    SetActive(ui->levelFail, false);
  }
  if (auto* vc = carObject->GetComponent<VehicleController>()) vc->controlEnabled = true;
  if (auto* rb = carObject->GetComponent<Rigidbody>()) {
    rb->SetKinematic(true);
    // Whatever speed the car had when it failed is not carried to the checkpoint.
    rb->SetVelocity({});
    rb->SetAngularVelocity({});
  }
  StartCoroutine(WaitForRevive());
}

Routine reviveManager::WaitForRevive() {
  co_await Wait(0.1);
  if (GameObject* carObject = car.get())
    if (auto* rb = carObject->GetComponent<Rigidbody>()) rb->SetKinematic(false);
}

void reviveManager::Inspect(FieldVisitor& v) {
  SP_FIELD(v, revivePosition);
  SP_FIELD(v, car);
}

}  // namespace sp

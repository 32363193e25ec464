/*
 * Watches the current car every frame, offers a reset while it is stranded, and carries that reset
 * out. Update keeps two timers and the stranded flag; ResetCar acts only on that flag, records the
 * event and calls PutBack. PutBack moves the car, clears the timers and holds the body kinematic
 * until SettleAfterReset releases it.
 */
#include "gameplay/car_recovery.h"

#include "gameplay/game_manager.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/revive_manager.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

void CarRecovery::Update() {
  GameManager* g = gm.get();
  GameObject* car = g != nullptr ? g->CurrentCar.get() : nullptr;
  auto* vc = car != nullptr ? car->GetComponent<VehicleController>() : nullptr;
  const UIController* ui = g != nullptr ? g->UC.get() : nullptr;
  // Only a car in the player's hands: a hazard's failure, a result or a pause owns the screen.
  const bool driving = vc != nullptr && vc->controlEnabled && ui != nullptr &&
                       IsActive(ui->controlsPanel) && engine().timeScale > 0;
  // Time stuck before a pause does not carry over: both timers start again from zero when driving
  // resumes.
  if (!driving) {
    airborne_ = upsideDown_ = 0;
    stranded_ = false;
    SetActive(resetButton, false);
    return;
  }
  const double dt = engine().deltaTime();
  // Only unbroken time counts: after 1.9 s in the air, one grounded frame sets the timer back to
  // 0.
  airborne_ = vc->IsGrounded() ? 0 : airborne_ + dt;
  // The car's own up axis in world space; its y turns negative once the car has tipped past 90
  // degrees.
  const Vec3 up = car->transform().rotation().Rotate({0, 1, 0});
  upsideDown_ = up.y < 0 ? upsideDown_ + dt : 0;
  // Falling below the course strands the car at once, without the wait.
  stranded_ = car->transform().position().y < g->fallHeight || airborne_ >= kStrandedSeconds ||
              upsideDown_ >= kStrandedSeconds;
  SetActive(resetButton, stranded_);
}

void CarRecovery::ResetCar() {
  GameManager* g = gm.get();
  GameObject* car = g != nullptr ? g->CurrentCar.get() : nullptr;
  if (car == nullptr || !stranded_) return;
  // Recorded after the checks above, so a refused reset leaves no event in the replay.
  if (auto* recorder = car->GetComponent<ReplayRecorder>())
    recorder->AddEvent(ReplayEventKind::Reset);
  PutBack();
}

void CarRecovery::PutBack() {
  GameManager* g = gm.get();
  GameObject* car = g != nullptr ? g->CurrentCar.get() : nullptr;
  if (car == nullptr) return;
  // The last checkpoint the car passed, as a revive would use it; else where the run began.
  Vec3 where;
  Quat facing;
  const char* to = "the spawn point";
  const reviveManager* rm = engine().FindObjectOfType<reviveManager>();
  if (const Transform* marker = rm != nullptr ? rm->revivePosition.get() : nullptr) {
    where = marker->position();
    facing = marker->rotation();
    to = "the last checkpoint passed";
  } else if (const Transform* spawn = g->SpawnPos.get()) {
    where = spawn->position();
    facing = spawn->rotation();
  }
  car->transform().SetPositionAndRotation(where, facing);
  if (auto* rb = car->GetComponent<Rigidbody>()) {
    rb->SetKinematic(true);
    rb->SetVelocity({});
    rb->SetAngularVelocity({});
  }
  ++resets_;
  // Cleared here rather than at the next Update, so a second ResetCar in the same frame does
  // nothing.
  airborne_ = upsideDown_ = 0;
  stranded_ = false;
  SetActive(resetButton, false);
  Log::Info("gameplay", std::string("car reset to ") + to);
  StartCoroutine(SettleAfterReset());
}

Routine CarRecovery::SettleAfterReset() {
  // A moment held in place, as after a revive, so the car starts from rest on its wheels.
  co_await Wait(0.1);
  // Looked up again after the wait, as the manager or the car may be gone by then.
  if (GameManager* g = gm.get())
    if (GameObject* car = g->CurrentCar.get())
      if (auto* rb = car->GetComponent<Rigidbody>()) rb->SetKinematic(false);
}

void CarRecovery::Inspect(FieldVisitor& v) {
  SP_FIELD(v, gm);
  SP_FIELD(v, resetButton);
  v.Field("stranded", stranded_);
  v.Field("resets", resets_);
}

}  // namespace sp

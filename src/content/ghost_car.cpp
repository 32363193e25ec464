/*
 * Replays the level's best run in a second simulation and copies the pose of its car and wheels
 * onto a visible car in the player's scene. Start loads and checks the kept replay, builds the
 * simulation and the visible car, and pairs up their wheels. Follow then brings the simulation
 * level with the player's fixed steps and copies the poses; it is called from Start, from Update
 * and when SetShown turns the ghost on. Without a usable replay run_ stays null and Update does
 * nothing.
 */
#include "content/ghost_car.h"

#include <filesystem>
#include <system_error>

#include "content/cars.h"
#include "content/catalogue.h"
#include "content/replay_check.h"
#include "gameplay/game_manager.h"
#include "gameplay/replay_recorder.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/game_session.h"
#include "state/progress_store.h"

namespace sp {

// Defined here because the header only forward-declares ReplaySimulation, and unique_ptr needs the
// full type to destroy it.
GhostCar::GhostCar() = default;
GhostCar::~GhostCar() = default;

void GhostCar::Start() {
  on_ = ProgressStore(engine()).ReadInt(keys::kGhost, 1) != 0;
  // Set before the early returns, so the switch shows the stored choice even on a level without a
  // ghost.
  if (Toggle* t = toggle.get()) t->isOn = on_;
  // An engine that plays a replay again shows no ghost of its own.
  if (GameSession::Of(*this).replaySimulation || catalogue == nullptr) return;
  const GameManager* g = gm.get();
  if (g == nullptr || g->CurrentCar.get() == nullptr || engine().dataDirectory.empty()) return;
  // levelNo is one less than the replay's level number: levelNo 4 looks for level 5.
  const std::filesystem::path path = BestReplayPath(engine().dataDirectory, g->levelNo + 1);
  std::error_code ec;
  // A level with no kept replay ends here quietly, while one that can't be read is logged below.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
  std::string error;
  std::optional<Replay> best = ReadReplayFile(path, error);
  if (!best) {
    Log::Error("ghost", error);
    return;
  }
  // The level's start has already moved aside a replay of another course; one of another car
  // version or level cannot be driven here.
  if (std::string why = ReplayMismatch(*best, *catalogue);
      !why.empty() || best->levelNumber != g->levelNo + 1) {
    Log::Info("ghost", "no ghost: " + (why.empty() ? std::string("another level") : why));
    return;
  }
  replay_ = std::make_unique<Replay>(std::move(*best));
  run_ = std::make_unique<ReplaySimulation>(*replay_, catalogue);
  GameObject* runCar = run_->car();
  if (runCar == nullptr) {
    run_.reset();
    return;
  }
  GameObject& ghost =
      engine().Instantiate(GhostCarPrefab(catalogue->cars[replay_->carNumber]),
                           runCar->transform().position(), runCar->transform().rotation());
  ghost_ = &ghost;
  if (const auto* vc = runCar->GetComponent<VehicleController>()) {
    for (const WheelSpec& wheel : vc->wheels) {
      GameObject* visual = wheel.visual.get();
      if (visual == nullptr) continue;
      for (const auto& child : ghost.children())
        if (child->name() == visual->name()) {
          // Both lists grow together, so one index in them gives a ghost wheel and its source.
          ghostWheels_.emplace_back(child.get());
          runWheels_.emplace_back(visual);
        }
    }
  }
  ghost.SetActive(on_);
  Follow();
}

void GhostCar::Update() {
  if (run_ == nullptr || !on_) return;
  Follow();
}

void GhostCar::Follow() {
  // As many fixed steps as the player's run has had; the best run's own finish ends its drive.
  const std::uint64_t steps = engine().fixedStepsSinceLevelLoad();
  // A ghost hidden from step 250 to step 350 runs the 100 missed steps here in one go.
  while (run_->step() < steps && run_->Step()) {
  }
  GameObject* ghost = ghost_.get();
  const GameObject* runCar = run_->car();
  if (ghost == nullptr || runCar == nullptr) return;
  ghost->transform().SetPositionAndRotation(runCar->transform().position(),
                                            runCar->transform().rotation());
  for (std::size_t i = 0; i < ghostWheels_.size(); ++i) {
    GameObject* to = ghostWheels_[i].get();
    const GameObject* from = runWheels_[i].get();
    if (to == nullptr || from == nullptr) continue;
    to->transform().SetLocalPosition(from->transform().localPosition());
    to->transform().SetLocalRotation(from->transform().localRotation());
  }
}

void GhostCar::SetShown(bool on) {
  on_ = on;
  ProgressStore(engine()).WriteInt(keys::kGhost, on ? 1 : 0);
  if (GameObject* ghost = ghost_.get()) {
    ghost->SetActive(on);
    if (on && run_ != nullptr) Follow();
  }
}

bool GhostCar::shown() const {
  const GameObject* ghost = ghost_.get();
  return ghost != nullptr && ghost->activeSelf();
}

void GhostCar::Inspect(FieldVisitor& v) {
  SP_FIELD(v, gm);
  SP_FIELD(v, toggle);
  v.Field("on", on_);
}

}  // namespace sp

#pragma once

#include <memory>
#include <vector>

#include "gameplay/replay.h"
#include "platform/engine/engine.h"

namespace sp {

struct Catalogue;
class GameManager;
class ReplaySimulation;
class Toggle;

// The level's best run, driven alongside the player's as a see-through car. It is played again
// in an engine of its own, step for step with the run (the ghost stands where the best run's car
// stood after as many fixed steps), and drawn with shapes alone: no body, no collider, so it
// touches nothing and no trigger sees it. Shown unless the settings switch ("Ghost" 0) is off,
// and only when the level's kept replay matches the course and cars being played.
class GhostCar final : public Component {
  SP_COMPONENT(GhostCar)

 public:
  GhostCar();
  ~GhostCar() override;

  std::shared_ptr<const Catalogue> catalogue;  // scene data
  Ref<GameManager> gm;
  Ref<Toggle> toggle;  // the settings switch

  // The switch: shows or hides the ghost and keeps the choice in the store.
  void SetShown(bool on);
  [[nodiscard]] bool shown() const;
  // The see-through car, or null when there is no best run to show.
  [[nodiscard]] GameObject* ghost() const { return ghost_.get(); }

  void Start() override;
  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  void Follow();
  std::unique_ptr<Replay> replay_;
  std::unique_ptr<ReplaySimulation> run_;
  Ref<GameObject> ghost_;
  std::vector<Ref<GameObject>> ghostWheels_, runWheels_;
  bool on_ = true;
};

}  // namespace sp

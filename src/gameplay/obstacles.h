#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"

namespace sp {

class GameManager;

// A hazard. A solid contact with the player's car takes control away at once, plays the impact
// cue and starts a blink cycle; the first cycle of a run reports the level failure.
class obstacles final : public Component {
  SP_COMPONENT(obstacles)

 public:
  Ref<MeshRenderer> material;  // the hazard's own renderer
  Material tempMainMaterial;
  Material materialCollision;
  Ref<GameManager> Gm;
  // A hazard has already reported the failure of the current run (one for all hazards).
  static inline bool oneTime = false;

  [[nodiscard]] int totalBlinksForTests() const { return totalBlinks; }
  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;
  void Inspect(FieldVisitor& v) override;

 private:
  Routine waitForCollision();
  int totalBlinks = 0;
};

}  // namespace sp

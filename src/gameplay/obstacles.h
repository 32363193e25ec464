#pragma once

#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"

namespace sp {

class GameManager;
class GameSession;

// A hazard. A solid contact with the player's car takes control away at once, plays the impact
// cue and starts a blink cycle `waitForCollision` (0.5 s plain, 0.5 s `materialCollision`, in game
// time). The first contact blinks six cycles, each later contact one more; cycles of separate
// contacts run side by side. The first cycle to end while `oneTime` is false reports the level
// failure, so a run fails once, 1 s after the first contact, however many hazards it touches.
//
// A revive starts a new run of contacts (NewRun): cycles still blinking from contacts made before
// it never report, so a revived car is not failed by a hazard it touched before it was put back.
class obstacles final : public Component {
  SP_COMPONENT(obstacles)

 public:
  Ref<MeshRenderer> material;  // the hazard's own renderer
  Material tempMainMaterial;   // taken from the renderer when the hazard starts
  Material materialCollision;  // shown during the "on" half of a blink
  Ref<GameManager> Gm;
  // Clears the session's `oneTime` (a hazard has already reported the failure of the current
  // run, one flag for all hazards) and retires the contacts made so far: at scene start and at
  // every revive.
  static void NewRun(GameSession& session);

  [[nodiscard]] int totalBlinksForTests() const { return totalBlinks; }
  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;
  void Inspect(FieldVisitor& v) override;

 private:
  // `run` is the run of contacts that started this cycle.
  Routine waitForCollision(std::uint32_t run);
  int totalBlinks = 0;
};

}  // namespace sp

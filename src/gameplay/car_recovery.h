#pragma once

#include "platform/engine/engine.h"

namespace sp {

class GameManager;

// The player's way back onto the course. Leaving the course does not end a run, so a car that
// fell off it, lies on its roof or hangs with no wheel on the ground would keep the run going
// for ever: once it has left the course (below the course's fall height, or no wheel on the
// ground for 2 s) or lain upside down for 2 s, the RESET control shows on the driving HUD. It
// and the reset key put the car, at rest, on the last checkpoint passed, or at the spawn point
// if none. The run and its clock go on, so the stars pay for the mistake.
class CarRecovery final : public Component {
  SP_COMPONENT(CarRecovery)

 public:
  static constexpr double kStrandedSeconds = 2;

  Ref<GameManager> gm;
  Ref<GameObject> resetButton;  // the HUD's RESET control, shown while the car is stranded

  // The reset, an input of the run (the RESET control and the reset key): does nothing unless
  // the car is stranded and in the player's hands.
  void ResetCar();
  // The reset itself, stranded or not: a replay puts the car back where its run did.
  void PutBack();
  [[nodiscard]] bool stranded() const { return stranded_; }
  [[nodiscard]] int resets() const { return resets_; }

  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  Routine SettleAfterReset();
  double airborne_ = 0, upsideDown_ = 0;
  bool stranded_ = false;
  int resets_ = 0;
};

}  // namespace sp

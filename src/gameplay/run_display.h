#pragma once

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sp {

class GameManager;

// The star rule's clock: stars go by the scaled time since the scene loaded, read when the
// result is shown, which is this long after the car enters the finish.
inline constexpr double kThreeStarSeconds = 30;
inline constexpr double kTwoStarSeconds = 50;
inline constexpr double kFinishToResultSeconds = 4;

// The run's own time and the best star still to be had with the time by which the car must
// reach the finish for it: "0:18 / ★★★ 0:26", then "0:27 / ★★ 0:46", then "0:47 / ★".
std::string RunTimeText(double secondsSinceLoad);

// Beside the HUD's clock (which shows the application's time): the run's time against the next
// star bound, and the car's speed. Both texts change only when what they show changes.
class RunDisplay final : public Component {
  SP_COMPONENT(RunDisplay)

 public:
  Ref<GameManager> gm;
  Ref<Text> runTime;
  Ref<Text> speedometer;  // "42 km/h"

  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  int shownTenths_ = -1;
  int shownSpeed_ = -1;
};

}  // namespace sp

#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace sp {

class VehicleController;

// Drives a car along a route through the same inputs a player uses (VehicleController::input).
// Added to a car's root by the headless runner's "autopilot on" and by the drivability test.
class Autopilot final : public Component {
  SP_COMPONENT(Autopilot)

 public:
  std::vector<Vec3> route;
  std::vector<float> routeSpeed;
  [[nodiscard]] bool finished() const;
  void Update() override;
  void OnDisable() override;

 private:
  std::size_t next_ = 0;
};

// Turns the autopilot on or off for the spawned "Player" car of the loaded gameplay scene,
// following the current course's route. Gives false when there is no car or course.
bool SetAutopilot(Engine& engine, bool on);

}  // namespace sp

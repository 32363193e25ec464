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
  // Index of the route point driven to now.
  [[nodiscard]] std::size_t nextPoint() const { return next_; }
  // Starts the route again from its first point (after a new route). A car that is put somewhere
  // else while driving (a revive) picks the route up at the leg nearest to it.
  void Restart();
  // Picks the route up where the car is now: from the end of the leg nearest to it.
  void PickUp();
  void Update() override;
  void OnDisable() override;

 private:
  [[nodiscard]] float SpeedAt(std::size_t i) const;
  void Seek(Vec3 pos);

  std::size_t next_ = 0;
  Vec3 from_;  // where the car was when the route began: the first leg starts there
  bool haveFrom_ = false;
  bool pickUp_ = false;
  Vec3 last_;  // the car's position last frame: a sudden jump (a revive) means seek again
};

struct CourseSet;

// Turns the autopilot on or off for the spawned "Player" car of the loaded gameplay scene,
// following the route of the current course of `courses`. Gives false when there is no car or
// course.
bool SetAutopilot(Engine& engine, bool on, const CourseSet& courses);

}  // namespace sp

/*
 * Turns the time since the level loaded into a clock with the next star bound, and the car's speed
 * into a km/h text. Update compares coarse values with the last ones shown; both start at -1, so
 * the first pass writes the texts.
 */
#include "gameplay/run_display.h"

#include <cmath>
#include <cstdio>

#include "gameplay/game_manager.h"
#include "platform/engine/inspector.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {
namespace {

std::string Clock(int seconds) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
  return buf;
}

}  // namespace

std::string RunTimeText(double secondsSinceLoad) {
  const double t = std::max(secondsSinceLoad, 0.0);
  std::string out = Clock(static_cast<int>(t)) + " / ";
  // The finish is due before the result appears: 30 - 4 gives 0:26 and 50 - 4 gives 0:46. Arriving
  // exactly on a bound still earns its stars.
  const double threeBy = kThreeStarSeconds - kFinishToResultSeconds;
  const double twoBy = kTwoStarSeconds - kFinishToResultSeconds;
  if (t <= threeBy) return out + "★★★ " + Clock(static_cast<int>(threeBy));
  if (t <= twoBy) return out + "★★ " + Clock(static_cast<int>(twoBy));
  return out + "★";
}

void RunDisplay::Update() {
  const double t = engine().timeSinceLevelLoad();
  // Tenths, so the bound changes over on the exact frame the star is lost.
  const int tenths = static_cast<int>(t * 10);
  if (tenths != shownTenths_) {
    shownTenths_ = tenths;
    if (Text* txt = runTime.get()) txt->text = RunTimeText(t);
  }
  const GameManager* g = gm.get();
  const GameObject* car = g != nullptr ? g->CurrentCar.get() : nullptr;
  const auto* vc = car != nullptr ? car->GetComponent<VehicleController>() : nullptr;
  // Reversing shows a positive speed too, and 5 m/s reads 18 km/h. Without a manager, car or
  // controller it reads 0.
  const int kmh = vc != nullptr ? static_cast<int>(std::lround(std::fabs(vc->speed()) * 3.6f)) : 0;
  if (kmh != shownSpeed_) {
    shownSpeed_ = kmh;
    if (Text* txt = speedometer.get()) txt->text = std::to_string(kmh) + " km/h";
  }
}

void RunDisplay::Inspect(FieldVisitor& v) {
  SP_FIELD(v, gm);
  SP_FIELD(v, runTime);
  SP_FIELD(v, speedometer);
}

}  // namespace sp

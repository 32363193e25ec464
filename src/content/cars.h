#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

// The showroom's five stat bars of a car, each 0..1 (the bar's fill). The car's handling is
// derived from them, so a car drives the way its bars promise.
struct CarStats {
  float topSpeed = 0, engine = 0, acceleration = 0, grip = 0, brake = 0;
};

// The six cars, in showroom order (the car number is the index). Colours, bars and handling are
// the car's data; prices live in the menu content.
struct CarData {
  std::string name;
  Color body;
  Color trim;
  CarStats stats;
  VehicleHandling handling;
};
const std::vector<CarData>& Cars();

// A drivable car for the gameplay scene: root with VehicleController, Rigidbody and tag
// "Player"; "Player" colliders two levels below the root; a finishCamera whose endCamera is an
// inactive camera object under the car.
Prefab PlayerCarPrefab(int carNumber);
std::vector<Prefab> PlayerCarPrefabs();
// The same car for the showroom: the shape and the VehicleController, without physics.
Prefab ShowroomCarPrefab(int carNumber);

}  // namespace sp

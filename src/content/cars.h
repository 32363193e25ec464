#pragma once

#include <vector>

#include "content/car_data.h"
#include "platform/engine/engine.h"

namespace sp {

// A drivable car for the gameplay scene: root with VehicleController, Rigidbody and tag
// "Player"; the solid parts as "Player" colliders two levels below the root (under "Body"); a
// finishCamera whose endCamera is an inactive camera object under the car.
Prefab PlayerCarPrefab(const CarData& car);
std::vector<Prefab> PlayerCarPrefabs(const std::vector<CarData>& cars);
// The same car for the showroom: the shape and the VehicleController, without physics.
Prefab ShowroomCarPrefab(const CarData& car);
// The car's shapes alone, see-through: no body, collider, controller or tag, so nothing in the
// world touches it or finds it (the ghost of a best run).
Prefab GhostCarPrefab(const CarData& car);

}  // namespace sp

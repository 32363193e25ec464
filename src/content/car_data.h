#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

// The showroom's five stat bars of a car, each 0..1 (the bar's fill). Unless the car's file gives
// its handling, the handling is derived from them, so a car drives the way its bars promise.
struct CarStats {
  float topSpeed = 0, engine = 0, acceleration = 0, grip = 0, brake = 0;
};

// One shape of a car's look, in the car's frame (the root sits where the wheels meet the ground
// at rest; +Z is forward). A solid part is also the car's collision shape.
struct CarPart {
  std::string name;
  MeshRenderer::Shape shape = MeshRenderer::Shape::Box;
  Vec3 size;
  Vec3 offset;    // centre of the shape
  Vec3 rotation;  // degrees: pitch (X), yaw (Y), roll (Z)
  Color colour;
  bool solid = false;
};

struct CarWheel {
  std::string name;  // "Wheel FL" ...
  Vec3 position;     // wheel centre: x across, z along, y = the wheel radius
  bool front = false;
};

// A car as cars.json describes it, checked: the car number is its place in the file.
struct CarData {
  std::string name;
  int price = 0;  // coins; car 0 is usually free
  std::vector<CarPart> parts;
  float wheelRadius = 0.36f;
  float wheelWidth = 0.28f;
  std::vector<CarWheel> wheels;
  CarStats stats;
  VehicleHandling handling;
  std::uint64_t contentHash = 0;  // of its entry in the cars file: a replay names its car by it
};

}  // namespace sp

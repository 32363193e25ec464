#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace sp {

struct Material {
  std::string name;
  Color color = Color::White();
  bool emissive = false;
  bool operator==(const Material&) const = default;
};

// Draws a simple shape of the object's size in its material.
class MeshRenderer final : public Component {
  SP_COMPONENT(MeshRenderer)

 public:
  MeshRenderer() { receivesUpdates_ = false; }
  enum class Shape { Box, Cylinder, Wedge, Sphere };
  Shape shape = Shape::Box;
  // Full extent in local units (before the object's scale).
  Vec3 size{1, 1, 1};
  Material material;
  void Inspect(FieldVisitor& visitor) override;
};

}  // namespace sp

#pragma once

#include "platform/engine/component.h"

namespace sp {

// A viewpoint. The renderer draws from the enabled camera on an active object with the highest
// depth.
class Camera final : public Component {
  SP_COMPONENT(Camera)

 public:
  Camera() { receivesUpdates_ = false; }
  float fieldOfView = 60;
  int depth = 0;
  void Inspect(FieldVisitor& visitor) override;
};

}  // namespace sp

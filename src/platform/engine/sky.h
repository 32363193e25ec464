#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace sp {

// The colours around a scene: the sky overhead and at the horizon (which distant things fade
// into) and the ground far below. The renderer uses the first enabled one on an active object;
// without one it draws a clear day over grass.
class Sky final : public Component {
  SP_COMPONENT(Sky)

 public:
  Sky() { receivesUpdates_ = false; }
  Color top{0.22f, 0.45f, 0.82f, 1};
  Color horizon{0.78f, 0.85f, 0.9f, 1};
  Color ground{0.36f, 0.52f, 0.3f, 1};
  void Inspect(FieldVisitor& visitor) override;
};

}  // namespace sp

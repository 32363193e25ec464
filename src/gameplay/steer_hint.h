#pragma once

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_touch_controls.h"

namespace sp {

// On the first-time steering hint: its caption says how to steer with what the HUD shows in the
// steering mode on hand (hold the buttons, turn the wheel, drag the stick, or tilt), and the hint
// sits beside those controls, above them where there is room, so its hand and ripple never
// cover the control they explain. When and whether the hint shows is the HUD's business.
class SteerHint final : public Component {
  SP_COMPONENT(SteerHint)

 public:
  Ref<Text> caption;
  Ref<VehicleTouchControls> touch;
  float gap = 10;  // reference units between the hint and the controls

  void Update() override;
  void Inspect(FieldVisitor& v) override;
};

}  // namespace sp

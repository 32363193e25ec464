#pragma once

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace sp {

// Animates a panel in and out. Toggle() activates the panel's root at once, then opens a closed
// panel or closes an open one; the state flips when the animation starts, so two toggles in one
// frame leave it where it was. At the end of a close, `endOfClose` applies.
class PanelTween final : public Component {
  SP_COMPONENT(PanelTween)

 public:
  enum class Ease { Linear, OutQuad, InOutQuad, OutBack, OutCubic };
  enum class EndOfClose { Deactivate, Destroy, Nothing };

  Ref<GameObject> root;  // the panel's root object; its own object when empty
  bool startOpen = false;
  // The closed look, relative to the open one: offset (reference pixels), scale and alpha.
  Vec2 closedOffset;
  float closedScale = 1;
  float closedAlpha = 0;
  double duration = 0.3;
  Ease ease = Ease::OutQuad;
  bool unscaledTime = true;
  EndOfClose endOfClose = EndOfClose::Deactivate;

  void Toggle();
  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] bool animating() const { return animating_; }
  // 0 closed .. 1 open, as currently shown.
  [[nodiscard]] float progress() const { return progress_; }

  void Awake() override;
  void Update() override;
  void Inspect(FieldVisitor& v) override;

  static float Evaluate(Ease ease, float t);

 private:
  // The panel's root, or this object when none is set (or it is gone).
  [[nodiscard]] GameObject& Target() const;
  void Initialise();
  void Apply();
  void FinishClose();
  bool initialised_ = false;
  bool open_ = false;
  bool animating_ = false;
  float progress_ = 0;
  float from_ = 0;
  float to_ = 0;
  double elapsed_ = 0;
};

}  // namespace sp

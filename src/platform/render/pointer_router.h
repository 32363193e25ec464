#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sp::render {

// What the player's input did, as it reached the game: a recorded session writes these down.
// `control` is the button, toggle or drag control acted on; a key stands for a control role.
struct InputAct {
  enum class Kind { Press, Release, Click, Toggle, Drag, Key, CloseAd, Background, Foreground };
  Kind kind = Kind::Press;
  const Component* control = nullptr;
  bool on = false;               // a toggle's new state
  KeyRole role = KeyRole::None;  // a key's
};
using InputObserver = std::function<void(const InputAct&)>;

// Turns presses, moves and releases of one pointer (the mouse or one finger), in reference units,
// into what the widgets expect: a button is held down while pressed and clicked when released
// over it (a pointer that slides well off it lets go of it and clicks nothing), a toggle flips when
// released over it, a drag control follows the pointer from where it was pressed (half its width
// for full deflection; screen up is positive) and springs back to the middle when let go. Call
// these from the engine's input phase.
class PointerRouter {
 public:
  void Down(const Engine& engine, Vec2 point);
  void Move(Vec2 point);
  void Up(const Engine& engine, Vec2 point);
  // The pointer went away (the window lost focus): release without clicking.
  void Cancel();

  [[nodiscard]] const Button* heldButton() const { return button_.get(); }
  [[nodiscard]] const DragControl* heldDrag() const { return drag_.get(); }

  // A drag that began where no control is (the view itself) reports each move, in reference
  // units; the window turns the chase camera with it.
  std::function<void(float dx, float dy)> onViewDrag;
  // That drag was let go (or the pointer went away).
  std::function<void()> onViewDragEnd;
  // Told of every act on a control, just before it happens (unset: nobody listens).
  const InputObserver* observer = nullptr;

 private:
  void Report(InputAct::Kind kind, const Component& control, bool on = false) const;

  Ref<Button> button_;
  Ref<Toggle> toggle_;
  Ref<DragControl> drag_;
  Vec2 start_;
  Vec2 last_;
  bool viewDrag_ = false;
};

}  // namespace sp::render

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace sp {

class Engine;

// How a widget follows its parent along one axis when the parent is laid out larger than it was
// authored (the screen wider or taller than 16:9, a stretched panel): it keeps its distance to
// the parent's start (left or top) edge, to its end (right or bottom) edge, stays as far from the
// middle, or keeps both distances and grows.
enum class Pin : std::uint8_t { Middle, Start, End, Stretch };
struct Anchor {
  Pin x = Pin::Middle, y = Pin::Middle;
  constexpr bool operator==(const Anchor&) const = default;
};
inline constexpr Anchor kAnchorMiddle{Pin::Middle, Pin::Middle};
inline constexpr Anchor kAnchorTop{Pin::Middle, Pin::Start};
inline constexpr Anchor kAnchorBottom{Pin::Middle, Pin::End};
inline constexpr Anchor kAnchorLeft{Pin::Start, Pin::Middle};
inline constexpr Anchor kAnchorRight{Pin::End, Pin::Middle};
inline constexpr Anchor kAnchorTopLeft{Pin::Start, Pin::Start};
inline constexpr Anchor kAnchorTopRight{Pin::End, Pin::Start};
inline constexpr Anchor kAnchorBottomLeft{Pin::Start, Pin::End};
inline constexpr Anchor kAnchorBottomRight{Pin::End, Pin::End};
inline constexpr Anchor kAnchorFill{Pin::Stretch, Pin::Stretch};

// Base of every UI widget: a rectangle in the reference resolution (1280 x 720), relative to the
// nearest ancestor widget's rectangle, plus the offset, scale and alpha that a panel animation
// applies to it and everything below it. The object's own local scale (X and Y) sizes the widget
// about its centre too, for drawing and for hit tests alike (a pressed pedal shrinks).
//
// A widget without a parent widget is placed on the screen (`Engine::uiScreen`), whose middle
// is the 1280 x 720 box: on a wider or taller screen its anchor moves it to the screen's edges.
class Widget : public Component {
 public:
  Widget() { receivesUpdates_ = false; }
  Rect rect;
  Anchor anchor;
  Vec2 animOffset;
  float animScale = 1;
  float animAlpha = 1;
  // Draw order among siblings; higher draws later (on top).
  int layer = 0;

  // The rectangle on screen in reference units, after every ancestor's offset and scale.
  [[nodiscard]] Rect ScreenRect() const;
  // How much larger than its own rectangle the widget is drawn (the scales of it and its
  // ancestors, not the window's): text is sized by it.
  [[nodiscard]] float ScreenScale() const;
  // Where the widget is on the screen, how large one of its own units is there along each axis,
  // and the size its rectangle was laid out to (its own units, after the anchor).
  struct Placement {
    Rect rect;
    Vec2 scale{1, 1};
    Vec2 size;
  };
  [[nodiscard]] Placement Place() const;
  // Product of this and every ancestor widget's alpha.
  [[nodiscard]] float EffectiveAlpha() const;
  void Inspect(FieldVisitor& visitor) override;
};

// A widget that only groups and places others (panels, canvases).
class Panel final : public Widget {
  SP_COMPONENT(Panel)
};

class Text final : public Widget {
  SP_COMPONENT(Text)

 public:
  std::string text;
  float fontSize = 28;
  Color color = Color::White();
  enum class Align { Left, Center, Right };
  Align align = Align::Center;
  void Inspect(FieldVisitor& visitor) override;
};

// A picture: a sprite name drawn by the renderer's own shapes, tinted by `color`, cut to
// `fillAmount` (0..1, from the left) for bars.
class Image final : public Widget {
  SP_COMPONENT(Image)

 public:
  std::string sprite;
  Color color = Color::White();
  float fillAmount = 1;
  void Inspect(FieldVisitor& visitor) override;
};

// What a key of the keyboard or a pad stands for on a control, so that the keys do exactly what
// the on-screen buttons do. Content marks its controls; the key presses the topmost one shown.
//  - Back (Escape, a pad's B or Start, a phone's back key): closes the topmost dialog, leaves the
//    screen, pauses the run or asks whether to exit.
//  - Confirm (Enter): the main action of a result panel: next level, or revive or retry.
//  - Restart (Delete): restarts the level.
//  - Gear (R, a pad's X or Y): the drive/reverse switch.
//  - Reset (Backspace): puts a car that left the course back on it.
//  - The controls of a replay being watched: PlayPause (Space), StepFrame (the full stop: one
//    fixed step while paused), Slower and Faster (minus, plus), SeekBack and SeekForward (the
//    left and right arrows: five seconds), SeekStart (Home).
enum class KeyRole {
  None,
  Back,
  Confirm,
  Restart,
  Gear,
  Reset,
  PlayPause,
  StepFrame,
  Slower,
  Faster,
  SeekBack,
  SeekForward,
  SeekStart
};
const char* KeyRoleName(KeyRole role);

// A clickable control. Its look is the Image on the same object. Click handlers run in order;
// press/release handlers serve pedals and hold-to-steer controls.
class Button final : public Widget {
  SP_COMPONENT(Button)

 public:
  bool interactable = true;
  KeyRole key = KeyRole::None;
  std::vector<std::function<void()>> onClick;
  std::vector<std::function<void()>> onDown;
  std::vector<std::function<void()>> onUp;
  [[nodiscard]] bool pressed() const { return pressed_; }
  // Held at some moment of this frame: held now, or pressed and let go again within the frame
  // (a quick tap, or a slow frame): a control that is read once a frame still sees that press.
  [[nodiscard]] bool heldThisFrame() const;

  // Runs the click handlers when active and interactable; gives whether it did.
  bool Click();
  void PointerDown();
  void PointerUp();
  void OnDisable() override;  // a hidden control is never held down
  void Inspect(FieldVisitor& visitor) override;

 private:
  bool pressed_ = false;
  std::uint64_t pressFrame_ = 0;  // the frame of the last press, counted from 1
};

// The switch a toggle draws at the right end of its rectangle (screen units in, screen units
// out): its label keeps clear of it.
Rect ToggleSwitchRect(const Rect& toggle);

class Toggle final : public Widget {
  SP_COMPONENT(Toggle)

 public:
  bool isOn = true;
  bool interactable = true;
  std::vector<std::function<void(bool)>> onValueChanged;
  // Sets the state and runs the change handlers when it changed.
  void Set(bool on);
  void Inspect(FieldVisitor& visitor) override;
};

// A drag area that reads as a steering value -1..1 (the on-screen wheel) or a 2-D stick, or,
// `absolute`, as where on it the pointer is (a timeline bar: -1 its left or bottom edge, 1 its
// right or top edge).
class DragControl final : public Widget {
  SP_COMPONENT(DragControl)

 public:
  Vec2 value;  // each axis -1..1
  bool held = false;
  bool absolute = false;
  void OnDisable() override {
    value = {};
    held = false;
  }
};

// Every enabled widget on an active object in the order they are drawn: parents before their
// children, siblings (and scene roots) by `layer`, equal layers in creation order.
std::vector<const Widget*> CollectWidgets(const Engine& engine);

// The shown, interactable button marked with `role` that is drawn on top, or nullptr.
Button* TopmostKeyButton(const Engine& engine, KeyRole role);
// Clicks that button; gives whether one was clicked.
bool PressKey(const Engine& engine, KeyRole role);

}  // namespace sp

#pragma once

#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sp::ui {

// Small helpers for authoring screens in code. Rectangles are in the 1280 x 720 reference
// resolution, relative to the parent widget. A panel authored over its whole parent (the
// 1280 x 720 screen) stretches with it; everything else keeps to the middle unless anchored.

// A full-screen root for a scene's UI.
GameObject& Canvas(Engine& engine, std::string name);
// A rectangle with a background colour (alpha 0 for an invisible group).
GameObject& Panel(GameObject& parent, std::string name, Rect rect, Color background = {0, 0, 0, 0});
Text& Label(GameObject& parent, std::string name, Rect rect, std::string text, float fontSize = 28,
            Color color = Color::White());
Image& Picture(GameObject& parent, std::string name, Rect rect, std::string sprite,
               Color color = Color::White());
// A button: an Image for its look, the Button, and a child "Label" with its text.
Button& MakeButton(GameObject& parent, std::string name, Rect rect, std::string label,
                   std::function<void()> onClick = {}, Color color = {0.2f, 0.45f, 0.85f, 1});
// Anchors every widget of the object (a button's look and its control alike) to its parent's
// edges or corners; gives what it was given.
GameObject& Anchored(GameObject& object, Anchor anchor);
template <class W>
W& Anchored(W& widget, Anchor anchor) {
  Anchored(widget.gameObject(), anchor);
  return widget;
}
// A toggle's label sits at its left, clear of the switch drawn at its right end.
Toggle& MakeToggle(GameObject& parent, std::string name, Rect rect, std::string label, bool isOn,
                   std::function<void(bool)> onChanged = {});

}  // namespace sp::ui

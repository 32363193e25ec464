#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace sp::render {

// One corner of a flat triangle: a point in the picture's own pixels (0..w across, 0..h down) and
// a shade that multiplies the widget's tint (white keeps the tint, darker draws a shadow or an
// outline, alpha fades).
struct SpriteVertex {
  Vec2 p;
  Color shade;
};

// The pictures the content names, drawn from simple shapes so the game needs no image files.
// Names it does not know draw as a plain rounded rectangle. The result is a triangle list (three
// vertices per triangle) filling a w x h box.
std::vector<SpriteVertex> BuildSprite(std::string_view name, float w, float h);

// Whether BuildSprite has a picture of its own for `name` (tests; the debug overlay).
bool IsKnownSprite(std::string_view name);

}  // namespace sp::render

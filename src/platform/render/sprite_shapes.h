#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/picture.h"

namespace sp::render {

// The triangle list (three vertices per triangle) of the picture `name` filling a w x h box: the
// game's picture from `book` when it has one, else one of the renderer's own plain shapes ("rect"
// a square box, "bar" a rounded bar, "knob" a disc); any other name draws as a rounded panel.
std::vector<SpriteVertex> BuildSprite(const PictureBook* book, std::string_view name, float w,
                                      float h);

// Whether `name` is one of the renderer's own shapes or a picture of `book` (tests; the debug
// overlay).
bool IsKnownSprite(const PictureBook* book, std::string_view name);

}  // namespace sp::render

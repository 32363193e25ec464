/*
 * Turns a sprite name and a box size into triangles through a Painter. "rect", "bar" and "knob"
 * are settled before the book is asked, so they keep their plain form whatever it holds; "panel"
 * has no branch and reaches the rounded fallback when the book lacks it.
 */
#include "platform/render/sprite_shapes.h"

#include <algorithm>
#include <array>

namespace sp::render {
namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr std::array<std::string_view, 4> kOwnShapes{"rect", "bar", "knob", "panel"};

}  // namespace

bool IsKnownSprite(const PictureBook* book, std::string_view name) {
  if (std::find(kOwnShapes.begin(), kOwnShapes.end(), name) != kOwnShapes.end()) return true;
  return book != nullptr && book->Find(name) != nullptr;
}

std::vector<SpriteVertex> BuildSprite(const PictureBook* book, std::string_view name, float w,
                                      float h) {
  std::vector<SpriteVertex> out;
  if (w <= 0 || h <= 0) return out;
  Painter p(out);
  const float s = std::min(w, h);
  if (name == "rect") {
    p.Box(0, 0, w, h, kWhite);
  } else if (name == "bar") {
    p.RoundBox(0, 0, w, h, h / 2, kWhite);
  } else if (name == "knob") {
    p.Circle({w / 2, h / 2}, s * 0.5f, kWhite);
  } else if (const PictureBook::Draw* draw = book != nullptr ? book->Find(name) : nullptr) {
    (*draw)(p, name, w, h);
  } else {
    // The corner radius is a quarter of the shorter side, at most 12: 5 for a 40 x 20 box, 12 for
    // a 200 x 100 one.
    p.RoundBox(0, 0, w, h, std::min(12.0f, s * 0.25f), kWhite);
  }
  return out;
}

}  // namespace sp::render

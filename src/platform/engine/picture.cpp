/*
 * Shapes are broken into triangles that Tri appends to the caller's vertex list, three vertices at
 * a time, without touching what is already there. Round shapes first collect a rim and hand it to
 * Fan; straight ones go through Box or Tri. The picture book maps names to drawing functions and
 * looks for an exact name before a family.
 */
#include "platform/engine/picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sp {

void Painter::Tri(Vec2 a, Vec2 b, Vec2 c, Color s) {
  out_.push_back({a, s});
  out_.push_back({b, s});
  out_.push_back({c, s});
}

// The modulo joins the last rim point to the first, so n points give n triangles and an empty rim
// gives none. The centre must see the whole rim.
void Painter::Fan(Vec2 centre, const std::vector<Vec2>& rim, Color s) {
  for (std::size_t i = 0; i < rim.size(); ++i) Tri(centre, rim[i], rim[(i + 1) % rim.size()], s);
}

void Painter::Box(float x, float y, float w, float h, Color s) {
  if (w <= 0 || h <= 0) return;
  Tri({x, y}, {x + w, y}, {x + w, y + h}, s);
  Tri({x, y}, {x + w, y + h}, {x, y + h}, s);
}

void Painter::RoundBox(float x, float y, float w, float h, float r, Color s) {
  r = std::clamp(r, 0.0f, std::min(w, h) / 2);
  // A radius under half a pixel would hardly show, so two triangles replace the fan of 24.
  if (r < 0.5f) return Box(x, y, w, h, s);
  std::vector<Vec2> rim;
  // The order (top right, bottom right, bottom left, top left) must match the angles below. Corner
  // c sweeps from -90 + 90c degrees in five steps of 18; with y pointing down, corner 0 runs from
  // straight up to straight right.
  const std::array<Vec2, 4> centres{Vec2{x + w - r, y + r}, Vec2{x + w - r, y + h - r},
                                    Vec2{x + r, y + h - r}, Vec2{x + r, y + r}};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= 5; ++i) {
      float a =
          (-90.0f + 90.0f * static_cast<float>(c) + 18.0f * static_cast<float>(i)) * kPi / 180;
      rim.push_back({centres[static_cast<std::size_t>(c)].x + r * std::cos(a),
                     centres[static_cast<std::size_t>(c)].y + r * std::sin(a)});
    }
  Fan({x + w / 2, y + h / 2}, rim, s);
}

void Painter::Circle(Vec2 c, float r, Color s, int segments) {
  std::vector<Vec2> rim;
  for (int i = 0; i < segments; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    rim.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  Fan(c, rim, s);
}

void Painter::Ring(Vec2 c, float inner, float outer, Color s, float from, float to) {
  const int segments = 32;
  for (int i = 0; i < segments; ++i) {
    float a0 = from + (to - from) * static_cast<float>(i) / segments;
    // The end angle uses the same formula as the next step's start, so neighbouring pieces meet
    // without a gap.
    float a1 = from + (to - from) * static_cast<float>(i + 1) / segments;
    Vec2 o0{c.x + outer * std::cos(a0), c.y + outer * std::sin(a0)};
    Vec2 o1{c.x + outer * std::cos(a1), c.y + outer * std::sin(a1)};
    Vec2 i0{c.x + inner * std::cos(a0), c.y + inner * std::sin(a0)};
    Vec2 i1{c.x + inner * std::cos(a1), c.y + inner * std::sin(a1)};
    Tri(o0, o1, i1, s);
    Tri(o0, i1, i0, s);
  }
}

void Painter::Line(Vec2 a, Vec2 b, float thickness, Color s) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  // Also keeps the division by len below away from zero.
  if (len < 1e-4f) return;
  // The normal scaled to half the thickness. From (0,0) to (10,0) with thickness 4 it is (0, 2),
  // so the bar spans y -2 to 2.
  float nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
  Vec2 p0{a.x + nx, a.y + ny}, p1{b.x + nx, b.y + ny}, p2{b.x - nx, b.y - ny},
      p3{a.x - nx, a.y - ny};
  Tri(p0, p1, p2, s);
  Tri(p0, p2, p3, s);
}

void Painter::Star(Vec2 c, float outer, float inner, Color s) {
  std::vector<Vec2> rim;
  for (int i = 0; i < 10; ++i) {
    float r = i % 2 == 0 ? outer : inner;
    // Starts at the top, since y points down, and steps 36 degrees, alternating five tips with
    // five notches.
    float a = -kPi / 2 + kPi * static_cast<float>(i) / 5;
    rim.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  Fan(c, rim, s);
}

void Painter::Frame(float x, float y, float w, float h, float t, Color s) {
  Box(x, y, w, t, s);
  Box(x, y + h - t, w, t, s);
  // The sides fit between the top and bottom bars, so corners are not covered twice. With h = 10
  // and t = 2 they are 6 high; once 2 * t reaches h, Box drops them.
  Box(x, y + t, t, h - 2 * t, s);
  Box(x + w - t, y + t, t, h - 2 * t, s);
}

void PictureBook::Add(std::string name, Draw draw) {
  entries_.push_back({std::move(name), false, std::move(draw)});
}

void PictureBook::AddFamily(std::string prefix, Draw draw) {
  entries_.push_back({std::move(prefix), true, std::move(draw)});
}

// Within each pass the earliest registration wins, so a longer prefix must be added before a
// shorter one that also matches. The pointer leads into entries_, and a later Add or AddFamily may
// invalidate it.
const PictureBook::Draw* PictureBook::Find(std::string_view name) const {
  for (const Entry& e : entries_)
    if (!e.family && e.name == name) return &e.draw;
  for (const Entry& e : entries_)
    if (e.family && name.starts_with(e.name)) return &e.draw;
  return nullptr;
}

}  // namespace sp

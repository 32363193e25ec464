#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace sp {

// One corner of a flat triangle: a point in the picture's own pixels (0..w across, 0..h down) and
// a shade that multiplies the widget's tint (white keeps the tint, darker draws a shadow or an
// outline, alpha fades).
struct SpriteVertex {
  Vec2 p;
  Color shade;
};

// Lays triangles into a list; every shape is convex or star-shaped around its centre.
class Painter {
 public:
  explicit Painter(std::vector<SpriteVertex>& out) : out_(out) {}

  void Tri(Vec2 a, Vec2 b, Vec2 c, Color s);
  void Fan(Vec2 centre, const std::vector<Vec2>& rim, Color s);
  void Box(float x, float y, float w, float h, Color s);
  void RoundBox(float x, float y, float w, float h, float r, Color s);
  void Circle(Vec2 c, float r, Color s, int segments = 28);
  // Part of a ring between two angles (radians, clockwise from +x on screen).
  void Ring(Vec2 c, float inner, float outer, Color s, float from = 0, float to = 2 * kPi);
  void Line(Vec2 a, Vec2 b, float thickness, Color s);
  void Star(Vec2 c, float outer, float inner, Color s);
  void Frame(float x, float y, float w, float h, float t, Color s);

  static constexpr float kPi = 3.14159265358979f;

 private:
  std::vector<SpriteVertex>& out_;
};

// The pictures a game names in its Image widgets, each drawn from simple shapes into a w x h box
// (the game ships no image files). The content registers them; the renderer draws what it finds
// here and has only its own plain shapes for the rest. One book per engine, made on first use.
class PictureBook final : public EngineService {
 public:
  // Draws the picture `name` into a w x h box (w, h > 0).
  using Draw = std::function<void(Painter& p, std::string_view name, float w, float h)>;

  explicit PictureBook(Engine& /*engine*/) {}
  static PictureBook& Of(Engine& engine) { return engine.GetService<PictureBook>(); }

  // `name` names one picture; a family ("coins" for "coins1" .. "coins7") takes every name that
  // starts with it and is not a picture of its own.
  void Add(std::string name, Draw draw);
  void AddFamily(std::string prefix, Draw draw);
  [[nodiscard]] const Draw* Find(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    bool family = false;
    Draw draw;
  };
  std::vector<Entry> entries_;
};

}  // namespace sp

#include "platform/render/sprite_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace sp::render {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDark{0.25f, 0.22f, 0.2f, 1};
constexpr Color kShadow{0, 0, 0, 0.35f};
constexpr Color kEdge{0.7f, 0.7f, 0.7f, 1};

// Lays triangles into a list; every shape is convex or star-shaped around its centre.
class Painter {
 public:
  explicit Painter(std::vector<SpriteVertex>& out) : out_(out) {}

  void Tri(Vec2 a, Vec2 b, Vec2 c, Color s) {
    out_.push_back({a, s});
    out_.push_back({b, s});
    out_.push_back({c, s});
  }
  void Fan(Vec2 centre, const std::vector<Vec2>& rim, Color s) {
    for (std::size_t i = 0; i < rim.size(); ++i) Tri(centre, rim[i], rim[(i + 1) % rim.size()], s);
  }
  void Box(float x, float y, float w, float h, Color s) {
    if (w <= 0 || h <= 0) return;
    Tri({x, y}, {x + w, y}, {x + w, y + h}, s);
    Tri({x, y}, {x + w, y + h}, {x, y + h}, s);
  }
  void RoundBox(float x, float y, float w, float h, float r, Color s) {
    r = std::clamp(r, 0.0f, std::min(w, h) / 2);
    if (r < 0.5f) return Box(x, y, w, h, s);
    std::vector<Vec2> rim;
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
  void Circle(Vec2 c, float r, Color s, int segments = 28) {
    std::vector<Vec2> rim;
    for (int i = 0; i < segments; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      rim.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    Fan(c, rim, s);
  }
  void Ring(Vec2 c, float inner, float outer, Color s, float from = 0, float to = 2 * kPi) {
    const int segments = 32;
    for (int i = 0; i < segments; ++i) {
      float a0 = from + (to - from) * static_cast<float>(i) / segments;
      float a1 = from + (to - from) * static_cast<float>(i + 1) / segments;
      Vec2 o0{c.x + outer * std::cos(a0), c.y + outer * std::sin(a0)};
      Vec2 o1{c.x + outer * std::cos(a1), c.y + outer * std::sin(a1)};
      Vec2 i0{c.x + inner * std::cos(a0), c.y + inner * std::sin(a0)};
      Vec2 i1{c.x + inner * std::cos(a1), c.y + inner * std::sin(a1)};
      Tri(o0, o1, i1, s);
      Tri(o0, i1, i0, s);
    }
  }
  void Line(Vec2 a, Vec2 b, float thickness, Color s) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-4f) return;
    float nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
    Vec2 p0{a.x + nx, a.y + ny}, p1{b.x + nx, b.y + ny}, p2{b.x - nx, b.y - ny},
        p3{a.x - nx, a.y - ny};
    Tri(p0, p1, p2, s);
    Tri(p0, p2, p3, s);
  }
  void Star(Vec2 c, float outer, float inner, Color s) {
    std::vector<Vec2> rim;
    for (int i = 0; i < 10; ++i) {
      float r = i % 2 == 0 ? outer : inner;
      float a = -kPi / 2 + kPi * static_cast<float>(i) / 5;
      rim.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    Fan(c, rim, s);
  }
  void Frame(float x, float y, float w, float h, float t, Color s) {
    Box(x, y, w, t, s);
    Box(x, y + h - t, w, t, s);
    Box(x, y + t, t, h - 2 * t, s);
    Box(x + w - t, y + t, t, h - 2 * t, s);
  }

 private:
  std::vector<SpriteVertex>& out_;
};

void Coin(Painter& p, Vec2 c, float r) {
  p.Circle({c.x, c.y + r * 0.12f}, r, kEdge);
  p.Circle(c, r, kWhite);
  p.Ring(c, r * 0.72f, r * 0.84f, kEdge);
  p.Box(c.x - r * 0.12f, c.y - r * 0.45f, r * 0.24f, r * 0.9f, kEdge);
}

void Tick(Painter& p, float x, float y, float s, Color shade) {
  p.Line({x + s * 0.12f, y + s * 0.52f}, {x + s * 0.4f, y + s * 0.8f}, s * 0.18f, shade);
  p.Line({x + s * 0.36f, y + s * 0.82f}, {x + s * 0.9f, y + s * 0.2f}, s * 0.18f, shade);
}

void ButtonFace(Painter& p, float w, float h, Color face) {
  const float r = std::min(14.0f, std::min(w, h) * 0.3f);
  p.RoundBox(0, 3, w, h - 3, r, kShadow);
  p.RoundBox(0, 0, w, h - 3, r, face);
  p.RoundBox(3, 3, w - 6, (h - 3) * 0.45f, r * 0.8f,
             {face.r * 1.12f, face.g * 1.12f, face.b * 1.12f, face.a});
}

int CoinsCount(std::string_view name) {
  if (name.size() <= 5) return 1;
  int n = 0;
  for (char ch : name.substr(5)) {
    if (ch < '0' || ch > '9') return 1;
    n = n * 10 + (ch - '0');
    if (n > 99) break;
  }
  return std::clamp(n, 1, 7);
}

}  // namespace

bool IsKnownSprite(std::string_view name) {
  static constexpr std::array<std::string_view, 26> kKnown{
      "knob",           "rect",     "panel",      "button",       "control",
      "select",         "selected", "Buy",        "toggle",       "bar",
      "coin",           "star",     "star_full",  "star_empty",   "lock",
      "steering_wheel", "tick",     "hand",       "ripple",       "highlight",
      "pricetag",       "car",      "gear_drive", "gear_reverse", "tile_select",
      "claimed_shade"};
  if (name.starts_with("coins")) return true;
  return std::find(kKnown.begin(), kKnown.end(), name) != kKnown.end();
}

std::vector<SpriteVertex> BuildSprite(std::string_view name, float w, float h) {
  std::vector<SpriteVertex> out;
  if (w <= 0 || h <= 0) return out;
  Painter p(out);
  const float s = std::min(w, h);
  const Vec2 c{w / 2, h / 2};

  if (name == "button" || name == "select" || name == "gear_drive" || name == "gear_reverse") {
    ButtonFace(p, w, h, kWhite);
  } else if (name == "control") {
    // A control-scheme button has a face of its own colour; the content's tint picks how strongly
    // it shows (the chosen scheme opaque, the others faded).
    ButtonFace(p, w, h, {0.22f, 0.5f, 0.95f, 1});
  } else if (name == "selected") {
    ButtonFace(p, w, h, kWhite);
    Tick(p, 8, (h - s * 0.6f) / 2, s * 0.6f, {0.2f, 0.9f, 0.3f, 1});
  } else if (name == "Buy") {
    ButtonFace(p, w, h, kWhite);
    Coin(p, {8 + s * 0.28f, h / 2 - 1}, s * 0.26f);
  } else if (name == "toggle") {
    p.RoundBox(0, 0, w, h, std::min(12.0f, s * 0.3f), kWhite);
  } else if (name == "bar") {
    p.RoundBox(0, 0, w, h, h / 2, kWhite);
  } else if (name == "coin" || name == "coins") {
    Coin(p, c, s * 0.44f);
  } else if (name.starts_with("coins")) {
    // A pile that grows with the day's reward.
    const int n = CoinsCount(name);
    const int columns = std::min(n, 3), rows = (n + 2) / 3;
    const float r = std::min({w / (2.0f + 1.2f * static_cast<float>(columns - 1)) - 0.5f,
                              h / (2.12f + 0.7f * static_cast<float>(rows - 1)) - 0.5f, s * 0.4f});
    for (int i = 0; i < n; ++i) {
      const int column = i % 3, row = i / 3;
      const int inRow = std::min(n - row * 3, 3);
      const float x =
          c.x + (static_cast<float>(column) - static_cast<float>(inRow - 1) / 2) * r * 1.2f;
      Coin(p, {x, h - r * 1.12f - static_cast<float>(row) * r * 0.7f}, r);
    }
  } else if (name == "star" || name == "star_full") {
    p.Star({c.x, c.y + s * 0.04f}, s * 0.48f, s * 0.2f, kShadow);
    p.Star(c, s * 0.48f, s * 0.2f, kWhite);
  } else if (name == "star_empty") {
    p.Star(c, s * 0.48f, s * 0.2f, kWhite);
    p.Star(c, s * 0.36f, s * 0.15f, {0.2f, 0.2f, 0.22f, 1});
  } else if (name == "lock") {
    p.Ring({c.x, c.y - s * 0.08f}, s * 0.18f, s * 0.28f, kWhite, kPi, 2 * kPi);
    p.Box(c.x - s * 0.28f, c.y - s * 0.1f, s * 0.1f, s * 0.1f, kWhite);
    p.Box(c.x + s * 0.18f, c.y - s * 0.1f, s * 0.1f, s * 0.1f, kWhite);
    p.RoundBox(c.x - s * 0.36f, c.y, s * 0.72f, s * 0.46f, s * 0.06f, kWhite);
    p.Circle({c.x, c.y + s * 0.18f}, s * 0.07f, {0.5f, 0.5f, 0.5f, 1});
  } else if (name == "steering_wheel") {
    const float r = s * 0.48f;
    p.Ring(c, r * 0.8f, r, kWhite);
    p.Circle(c, r * 0.22f, kWhite);
    for (float a : {kPi * 0.5f, kPi * 1.1f, kPi * 1.9f})
      p.Line(c, {c.x + r * 0.85f * std::cos(a), c.y + r * 0.85f * std::sin(a)}, r * 0.14f, kWhite);
    p.Box(c.x - r * 0.06f, c.y - r, r * 0.12f, r * 0.2f, {1, 0.3f, 0.2f, 1});
  } else if (name == "tick") {
    Tick(p, (w - s) / 2, (h - s) / 2, s, kWhite);
  } else if (name == "hand") {
    p.RoundBox(w * 0.38f, 0, w * 0.24f, h * 0.55f, w * 0.12f, kWhite);
    p.RoundBox(w * 0.15f, h * 0.38f, w * 0.7f, h * 0.6f, w * 0.2f, kWhite);
  } else if (name == "ripple") {
    p.Ring(c, s * 0.36f, s * 0.48f, kWhite);
    p.Circle(c, s * 0.22f, {1, 1, 1, 0.5f});
  } else if (name == "highlight" || name == "tile_select") {
    p.Frame(0, 0, w, h, std::max(3.0f, s * 0.05f), kWhite);
  } else if (name == "pricetag") {
    p.RoundBox(0, 0, w, h, std::min(10.0f, s * 0.25f), kWhite);
    p.Circle({w - s * 0.2f, h / 2}, s * 0.08f, {0.3f, 0.3f, 0.3f, 1});
  } else if (name == "car") {
    p.RoundBox(0, h * 0.35f, w, h * 0.4f, h * 0.12f, kWhite);
    p.Fan({w * 0.5f, h * 0.3f},
          {{w * 0.25f, h * 0.36f},
           {w * 0.35f, h * 0.08f},
           {w * 0.65f, h * 0.08f},
           {w * 0.78f, h * 0.36f}},
          kWhite);
    const float wheel = std::min(h * 0.2f, w * 0.2f);
    p.Circle({w * 0.24f, h * 0.76f}, wheel, kDark);
    p.Circle({w * 0.76f, h * 0.76f}, wheel, kDark);
  } else if (name == "knob") {
    p.Circle(c, s * 0.5f, kWhite);
  } else if (name == "claimed_shade" || name == "rect") {
    p.Box(0, 0, w, h, kWhite);
  } else {
    p.RoundBox(0, 0, w, h, std::min(12.0f, s * 0.25f), kWhite);
  }
  return out;
}

}  // namespace sp::render

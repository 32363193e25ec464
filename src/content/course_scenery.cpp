#include "content/course_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sp {
namespace {

// Blocks stand this far apart along a piece, one on each side.
constexpr float kSpacing = 13;
// Tops a little under the road, so a block never looks like road to drive on.
constexpr float kBelowRoad = 0.35f;
// A slab like the road's own, not a tower down to the ground: far less for the rasteriser to
// fill and to cast into the shadow map.
constexpr float kBlockDepth = 2.5f;
constexpr std::size_t kMaxBlocks = 48;
// The car's half width, kept clear of scenery along the route.
constexpr float kCarHalfWidth = 1;
// The chase camera rides about this far behind the car.
constexpr float kCameraBehind = 8;

struct Flat {
  float x = 0, z = 0;
};
Flat FlatOf(Vec3 v) { return {v.x, v.z}; }
float Dot(Flat a, Flat b) { return a.x * b.x + a.z * b.z; }
Flat Minus(Flat a, Flat b) { return {a.x - b.x, a.z - b.z}; }
float Length(Flat a) { return std::sqrt(Dot(a, a)); }

// A footprint on the ground: the corners of a convex shape, in order (two for a line).
using Outline = std::vector<Flat>;

Outline RectOutline(Flat centre, Flat right, Flat forward, float halfX, float halfZ) {
  Outline o;
  for (auto [u, v] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
    o.push_back({centre.x + right.x * halfX * u + forward.x * halfZ * v,
                 centre.z + right.z * halfX * u + forward.z * halfZ * v});
  return o;
}

// How far apart two outlines are along the axis that parts them most: at most their distance,
// and below zero when they overlap.
float Gap(const Outline& a, const Outline& b) {
  float best = -1e30f;
  for (const Outline* shape : {&a, &b})
    for (std::size_t i = 0; i < shape->size(); ++i) {
      const Flat p = (*shape)[i], q = (*shape)[(i + 1) % shape->size()];
      Flat axis{q.z - p.z, p.x - q.x};
      const float length = Length(axis);
      if (length <= 0) continue;
      axis = {axis.x / length, axis.z / length};
      // A line's own direction parts it from what lies beyond its ends.
      for (Flat n : {axis, Flat{-axis.z, axis.x}}) {
        float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
        for (Flat v : a) minA = std::min(minA, Dot(v, n)), maxA = std::max(maxA, Dot(v, n));
        for (Flat v : b) minB = std::min(minB, Dot(v, n)), maxB = std::max(maxB, Dot(v, n));
        best = std::max(best, std::max(minB - maxA, minA - maxB));
      }
    }
  return best;
}

// A piece's footprint on the ground and the height of its top.
struct Footprint {
  Flat centre, right, forward;
  float halfX = 0, halfZ = 0;
  float top = 0;
  Outline outline;
};

Footprint FootprintOf(const CoursePiece& p) {
  const Quat yaw = Quat::AngleAxis(p.rotation.y, {0, 1, 0});
  Footprint f;
  f.centre = FlatOf(p.position);
  f.right = FlatOf(yaw.Rotate({1, 0, 0}));
  f.forward = FlatOf(yaw.Rotate({0, 0, 1}));
  // A pitched or rolled piece reaches further than its size: take its largest side both ways.
  const bool tilted = std::fabs(p.rotation.x) > 0.01f || std::fabs(p.rotation.z) > 0.01f;
  const float most = std::max({p.size.x, p.size.y, p.size.z}) / 2;
  f.halfX = tilted ? most : p.size.x / 2;
  f.halfZ = tilted ? most : p.size.z / 2;
  f.top = p.position.y + p.size.y / 2;
  f.outline = RectOutline(f.centre, f.right, f.forward, f.halfX, f.halfZ);
  return f;
}

std::uint32_t Mix(std::uint32_t h, std::uint32_t v) {
  h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
  h *= 0x85ebca6bu;
  return h ^ (h >> 13);
}

std::uint32_t HashOf(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// The places the camera sees each hazard from: the route before the hazard, every 3 m, and the
// camera's place behind each of them.
struct SightLine {
  Flat from, to;
};

std::vector<SightLine> SightLines(const CourseData& c) {
  std::vector<SightLine> lines;
  for (const CourseHazard& h : c.hazards) {
    const Flat hazard = FlatOf(h.position);
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < c.route.size(); ++i)
      if (Length(Minus(FlatOf(c.route[i]), hazard)) <
          Length(Minus(FlatOf(c.route[nearest]), hazard)))
        nearest = i;
    for (std::size_t i = 0; i < nearest && i + 1 < c.route.size(); ++i) {
      const Flat a = FlatOf(c.route[i]), b = FlatOf(c.route[i + 1]);
      const float length = Length(Minus(b, a));
      if (length <= 0) continue;
      const Flat along{(b.x - a.x) / length, (b.z - a.z) / length};
      for (float s = 0; s <= length; s += 3) {
        const Flat car{a.x + along.x * s, a.z + along.z * s};
        if (Length(Minus(car, hazard)) > kHazardSightDistance) continue;
        lines.push_back({car, hazard});
        lines.push_back(
            {{car.x - along.x * kCameraBehind, car.z - along.z * kCameraBehind}, hazard});
      }
    }
  }
  return lines;
}

// Whether a block of outline `block` keeps clear of the course, its route, the sight lines to
// its hazards and the blocks placed before it.
bool Clear(const Outline& block, const CourseData& c, const std::vector<Footprint>& pieces,
           const std::vector<SightLine>& sights, const std::vector<Outline>& placed) {
  for (const Footprint& f : pieces)
    if (Gap(block, f.outline) < kSceneryClearance) return false;
  for (std::size_t i = 0; i + 1 < c.route.size(); ++i)
    if (Gap(block, {FlatOf(c.route[i]), FlatOf(c.route[i + 1])}) <
        kSceneryClearance + kCarHalfWidth)
      return false;
  for (const SightLine& s : sights)
    if (Gap(block, {s.from, s.to}) < 0.3f) return false;
  for (const Outline& other : placed)
    if (Gap(block, other) < 0.5f) return false;
  return true;
}

// The props of one block: a row of one kind along the road, now and then with one of another
// kind at its end; boxes tall enough to be containers stack two high instead.
struct Cluster {
  std::vector<const LookProp*> row;
  int stack = 1;
  float length = 0, width = 0;
};

Cluster ClusterOf(const Look& look, std::uint32_t h) {
  Cluster c;
  const std::size_t n = look.props.size();
  const LookProp& a = look.props[h % n];
  const bool big = std::max(a.size.x, a.size.z) > 3;
  const int count = big ? 1 : 1 + static_cast<int>((h >> 8) % 3);
  for (int i = 0; i < count; ++i) c.row.push_back(&a);
  if (big && a.shape == MeshRenderer::Shape::Box) c.stack = 1 + static_cast<int>((h >> 10) % 2);
  const LookProp& b = look.props[(h >> 12) % n];
  if (&b != &a && std::max(b.size.x, b.size.z) <= 3 && ((h >> 16) & 1) != 0) c.row.push_back(&b);
  for (const LookProp* p : c.row) {
    c.length += p->size.z + 0.5f;
    c.width = std::max(c.width, p->size.x);
  }
  return c;
}

}  // namespace

Scenery PlaceScenery(const CourseData& c) {
  Scenery out;
  if (c.look.props.empty()) return out;
  std::vector<Footprint> pieces;
  for (const CoursePiece& p : c.geometry) pieces.push_back(FootprintOf(p));
  const std::vector<SightLine> sights = SightLines(c);
  const std::uint32_t seed = HashOf(c.name);
  std::vector<Outline> placed;

  for (std::size_t i = 0; i < c.geometry.size() && out.blocks.size() < kMaxBlocks; ++i) {
    const Footprint& f = pieces[i];
    const bool lengthwise = f.halfZ >= f.halfX;  // the road runs along the piece's own Z
    const Flat along = lengthwise ? f.forward : f.right;
    const Flat across = lengthwise ? f.right : f.forward;
    const float halfLength = lengthwise ? f.halfZ : f.halfX;
    const float halfWidth = lengthwise ? f.halfX : f.halfZ;
    const int slots = static_cast<int>(2 * halfLength / kSpacing);
    const float yaw = c.geometry[i].rotation.y + (lengthwise ? 0.0f : 90.0f);
    for (int slot = 0; slot < slots; ++slot) {
      for (int side : {-1, 1}) {
        if (out.blocks.size() >= kMaxBlocks) break;
        const std::uint32_t h =
            Mix(Mix(Mix(seed, static_cast<std::uint32_t>(i)), static_cast<std::uint32_t>(slot)),
                static_cast<std::uint32_t>(side + 1));
        const Cluster cluster = ClusterOf(c.look, h);
        const float blockAcross = std::max(cluster.width + 1.2f, 2.5f);
        const float blockAlong = std::max(cluster.length + 0.7f, 2.5f);
        const float t = (static_cast<float>(slot) - static_cast<float>(slots - 1) / 2) * kSpacing;
        const float out_ = halfWidth + kSceneryClearance + 0.5f + blockAcross / 2;
        const Flat centre{f.centre.x + along.x * t + across.x * out_ * static_cast<float>(side),
                          f.centre.z + along.z * t + across.z * out_ * static_cast<float>(side)};
        const Outline outline = RectOutline(centre, across, along, blockAcross / 2, blockAlong / 2);
        if (!Clear(outline, c, pieces, sights, placed)) continue;
        placed.push_back(outline);

        const float top = f.top - kBelowRoad;
        out.blocks.push_back({MeshRenderer::Shape::Box,
                              {centre.x, top - kBlockDepth / 2, centre.z},
                              {blockAcross, kBlockDepth, blockAlong},
                              yaw,
                              c.look.block});
        // The row runs along the road, centred on the block.
        const Quat turn = Quat::AngleAxis(yaw, {0, 1, 0});
        float at = -cluster.length / 2;
        for (const LookProp* p : cluster.row) {
          const float middle = at + (p->size.z + 0.5f) / 2;
          at += p->size.z + 0.5f;
          for (int level = 0; level < (p == cluster.row.front() ? cluster.stack : 1); ++level) {
            const Vec3 offset = turn.Rotate({0, 0, middle});
            out.props.push_back(
                {p->shape,
                 {centre.x + offset.x, top + p->size.y * (static_cast<float>(level) + 0.5f),
                  centre.z + offset.z},
                 p->size,
                 yaw,
                 p->colour});
          }
        }
      }
    }
  }
  return out;
}

}  // namespace sp

/*
 * Builds each shape as a plain triangle list without indices. Corners are repeated for every
 * triangle, which lets flat faces meeting at an edge keep their own normals while curved surfaces
 * give neighbouring faces the same normal. The shape builders append through Builder, and
 * ShapeMesh picks one by the enum; each call computes the mesh anew.
 */
#include "platform/render/shape_meshes.h"

#include <cmath>

namespace sp::render {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Builder {
  std::vector<float> out;
  void Corner(Vec3 p, Vec3 n) { out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z}); }
  // The normal is stored as passed and not derived from the corners, so the caller must give it at
  // unit length.
  void Tri(Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    Corner(a, n);
    Corner(b, n);
    Corner(c, n);
  }
  // A flat polygon's triangles with the normal from its corners' order (outward by the caller).
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // The two triangles share the diagonal a-c, so the corners must follow the outline; in crossed
    // order the face would fold over itself.
    Tri(a, b, c, n);
    Tri(a, c, d, n);
  }
};

std::vector<float> Box() {
  Builder b;
  const float h = 0.5f;
  b.Quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  b.Quad({-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
  b.Quad({-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  b.Quad({-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
  b.Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  b.Quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  return b.out;
}

std::vector<float> Cylinder() {
  Builder b;
  const int segments = 24;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / segments;
    // The end angle uses the same formula as the next segment's start, so neighbours meet without
    // a crack. 24 segments make steps of 15 degrees.
    float a1 = 2 * kPi * static_cast<float>(i + 1) / segments;
    Vec3 p0{0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)};
    Vec3 p1{0.5f * std::cos(a1), 0, 0.5f * std::sin(a1)};
    Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    Vec3 up{0, 0.5f, 0};
    // Sides with smooth normals, so the round reads as round.
    b.Corner(p0 - up, n0);
    b.Corner(p1 - up, n1);
    b.Corner(p1 + up, n1);
    b.Corner(p0 - up, n0);
    b.Corner(p1 + up, n1);
    b.Corner(p0 + up, n0);
    // The ends are fans around the axis. Their rim corners are separate from the sides' so that
    // the edge stays sharp.
    b.Tri(up, p1 + up, p0 + up, {0, 1, 0});
    b.Tri(-up, p0 - up, p1 - up, {0, -1, 0});
  }
  return b.out;
}

std::vector<float> Wedge() {
  Builder b;
  const float h = 0.5f;
  // The slope runs along (0, 1, 1), and (0, 1, -1) is perpendicular to it, pointing up and back;
  // normalized, its parts are about 0.707.
  const Vec3 slope = Vec3{0, 1, -1}.Normalized();
  b.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});  // underneath
  b.Quad({-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, -h, -h}, slope);         // the slope
  b.Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});       // upright face
  b.Tri({h, -h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  b.Tri({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-1, 0, 0});
  return b.out;
}

std::vector<float> Sphere() {
  Builder b;
  const int rings = 12, segments = 24;
  // Gives a point on the ball of radius 1: ring 0 is the top pole, ring 6 the equator and ring 12
  // the bottom pole.
  auto at = [](int ring, int seg) {
    float theta = kPi * static_cast<float>(ring) / rings;
    float phi = 2 * kPi * static_cast<float>(seg) / segments;
    return Vec3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      Vec3 a = at(r, s), c = at(r + 1, s), d = at(r + 1, s + 1), e = at(r, s + 1);
      // The unit vector is itself the normal, and half of it is the position. At each pole two
      // corners of the patch coincide, so one of its two triangles has practically no area and
      // draws nothing.
      for (Vec3 n : {a, c, d, a, d, e}) b.Corner(n * 0.5f, n);
    }
  return b.out;
}

}  // namespace

std::vector<float> ShapeMesh(MeshRenderer::Shape shape) {
  switch (shape) {
    case MeshRenderer::Shape::Box:
      return Box();
    case MeshRenderer::Shape::Cylinder:
      return Cylinder();
    case MeshRenderer::Shape::Wedge:
      return Wedge();
    case MeshRenderer::Shape::Sphere:
      return Sphere();
  }
  // Reached only by a value outside the enum, which then gets a cube.
  return Box();
}

}  // namespace sp::render

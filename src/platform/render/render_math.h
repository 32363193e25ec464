#pragma once

#include <array>

#include "platform/engine/math.h"

namespace sp::render {

// A 4x4 matrix in column-major order, as OpenGL reads it. World space is left-handed (+X right,
// +Y up, +Z forward); the view looks down +Z and the projection maps that to OpenGL's clip space.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  [[nodiscard]] float At(int row, int col) const {
    return m[static_cast<std::size_t>(col * 4 + row)];
  }
  float& At(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }

  [[nodiscard]] Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
        r.At(row, c) = s;
      }
    return r;
  }
  // The point `p` (w = 1) after the matrix, with the perspective divide.
  [[nodiscard]] Vec3 TransformPoint(Vec3 p) const {
    float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
  }

  // Translation, then rotation, then scale (the model matrix of a scene object).
  static Mat4 FromTRS(Vec3 t, Quat r, Vec3 s) {
    Vec3 ax = r.Rotate({1, 0, 0}) * s.x, ay = r.Rotate({0, 1, 0}) * s.y,
         az = r.Rotate({0, 0, 1}) * s.z;
    Mat4 out;
    out.m = {ax.x, ax.y, ax.z, 0, ay.x, ay.y, ay.z, 0, az.x, az.y, az.z, 0, t.x, t.y, t.z, 1};
    return out;
  }
  // World to view: the camera at `eye` turned by `r`, looking along its +Z.
  static Mat4 View(Vec3 eye, Quat r) {
    Vec3 ax = r.Rotate({1, 0, 0}), ay = r.Rotate({0, 1, 0}), az = r.Rotate({0, 0, 1});
    Mat4 out;
    out.m = {ax.x, ay.x, az.x, 0, ax.y,         ay.y,         az.y,         0,
             ax.z, ay.z, az.z, 0, -ax.Dot(eye), -ay.Dot(eye), -az.Dot(eye), 1};
    return out;
  }
  // View space (+Z forward) to clip space; depth near..far maps to -1..1.
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    float f = 1.0f / std::tan(fovYDegrees * Quat::kDegToRad * 0.5f);
    Mat4 out;
    out.m = {f / aspect,
             0,
             0,
             0,
             0,
             f,
             0,
             0,
             0,
             0,
             (farZ + nearZ) / (farZ - nearZ),
             1,
             0,
             0,
             -2 * farZ * nearZ / (farZ - nearZ),
             0};
    return out;
  }
};

}  // namespace sp::render

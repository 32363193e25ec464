/*
 * Small value types for vectors, rotations, rectangles and colours, with the arithmetic the
 * engine's code does on them. Rotations are built by AngleAxis, Euler or LookRotation, combined
 * with the product and applied by Rotate, which needs a unit quaternion. Normalizing catches
 * near-zero lengths before it divides: a vector becomes zero and a quaternion the identity, and
 * LookRotation relies on that zero result to detect directions it cannot use.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace sp {

// World axes: +X right, +Y up, +Z forward. Rotations are unit quaternions; Euler angles are in
// degrees, applied Z, then X, then Y (roll, pitch, yaw), so yaw turns about the up axis.
struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vec3&) const = default;

  [[nodiscard]] constexpr float Dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
  [[nodiscard]] constexpr Vec3 Cross(Vec3 o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  [[nodiscard]] constexpr float SqrMagnitude() const { return Dot(*this); }
  [[nodiscard]] float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  [[nodiscard]] Vec3 Normalized() const {
    float m = Magnitude();
    return m > 1e-12f ? *this / m : Vec3{};
  }
  // Component-wise product (scales).
  [[nodiscard]] constexpr Vec3 Scale(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }

  static float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
  // Moves `current` toward `target` by at most `maxDelta`, never past it.
  static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float dist = d.Magnitude();
    // Returns the target itself, not a computed point, so a caller can test arrival with ==. With
    // 10 units left and maxDelta 3 the result lies 3 units along; with 2 left it is the target.
    if (dist <= maxDelta || dist < 1e-12f) return target;
    return current + d / dist * maxDelta;
  }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Quat {
  float w = 1, x = 0, y = 0, z = 0;

  // In a * b the turn b is applied first and a second, so swapping the operands changes the
  // result.
  constexpr Quat operator*(Quat o) const {
    return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
  }
  // Compares the four numbers exactly. q and -q are the same rotation yet differ here; Angle gives
  // 0 for them.
  constexpr bool operator==(const Quat&) const = default;

  // Equals q * v * q^-1 for a unit quaternion, but with two cross products instead of two full
  // products. A yaw of 90 degrees has w = y = 0.707: for v = +Z, t is (1.414, 0, 0), and the sum
  // +Z + X - Z gives +X.
  [[nodiscard]] Vec3 Rotate(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = q.Cross(v) * 2.0f;
    return v + t * w + q.Cross(t);
  }
  // The conjugate, which is the inverse only at unit length; normalize first if the value may have
  // drifted.
  [[nodiscard]] constexpr Quat Inverse() const { return {w, -x, -y, -z}; }
  [[nodiscard]] Quat Normalized() const {
    float m = std::sqrt(w * w + x * x + y * y + z * z);
    return m > 1e-12f ? Quat{w / m, x / m, y / m, z / m} : Quat{};
  }
  [[nodiscard]] constexpr float Dot(Quat o) const { return w * o.w + x * o.x + y * o.y + z * o.z; }

  // The axis may have any length above zero. A quaternion holds half the angle, so 90 degrees
  // gives cos 45 and sin 45.
  static Quat AngleAxis(float degrees, Vec3 axis) {
    Vec3 a = axis.Normalized();
    float h = degrees * 0.5f * kDegToRad;
    float s = std::sin(h);
    return {std::cos(h), a.x * s, a.y * s, a.z * s};
  }
  static Quat Euler(float pitchX, float yawY, float rollZ) {
    return AngleAxis(yawY, {0, 1, 0}) * AngleAxis(pitchX, {1, 0, 0}) * AngleAxis(rollZ, {0, 0, 1});
  }
  // The rotation whose forward (+Z) points along `forward` and whose up is as close to `up` as
  // the forward allows.
  static Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});
  // Spherical interpolation along the shorter arc, t clamped to 0..1.
  static Quat Slerp(Quat a, Quat b, float t);
  static float Angle(Quat a, Quat b) {
    // The absolute value makes q and -q count as one rotation, and the cap at 1 keeps rounding
    // from pushing acos out of its domain. Identity against a 90 degree turn: d = 0.707, acos
    // gives 45 degrees, doubled to 90.
    float d = std::min(std::fabs(a.Normalized().Dot(b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) / kDegToRad;
  }

  static constexpr float kDegToRad = 3.14159265358979f / 180.0f;
};

inline Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrMagnitude() < 1e-12f) return {};
  Vec3 r = up.Cross(f).Normalized();
  if (r.SqrMagnitude() < 1e-12f) {
    Vec3 alt = std::fabs(f.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    r = alt.Cross(f).Normalized();
  }
  Vec3 u = f.Cross(r);
  // Columns of the rotation matrix are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times one quaternion component, chosen so that it is not near
  // zero. Looking along -Z gives the diagonal -1, 1, -1 and trace -1, so the m11 branch runs with
  // s = 4 and yields y = 1, a half turn about up.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {0.25f * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {(m21 - m12) / s, 0.25f * s, (m01 + m10) / s, (m02 + m20) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m02 - m20) / s, (m01 + m10) / s, 0.25f * s, (m12 + m21) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25f * s};
  }
  return q.Normalized();
}

inline Quat Quat::Slerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float d = a.Dot(b);
  // b and -b are the same rotation; flipping the sign when the dot product is negative picks the
  // shorter arc.
  if (d < 0) {
    b = {-b.w, -b.x, -b.y, -b.z};
    d = -d;
  }
  // Nearly equal rotations make sin(theta) tiny and the division below unstable, so they are
  // blended linearly and normalized instead.
  if (d > 0.9995f) {
    Quat q{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
           a.z + (b.z - a.z) * t};
    return q.Normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  // The weights move at constant angular speed. For theta = 60 degrees and t = 0.5 both are 0.5 /
  // 0.866 = 0.577.
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quat{a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb}
      .Normalized();
}

struct Vec2 {
  float x = 0, y = 0;
  constexpr bool operator==(const Vec2&) const = default;
};

// A rectangle in the UI's reference resolution (1280 x 720), origin at the top left.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  // The right and bottom edges are outside, so a point on the border of two touching rectangles
  // belongs to just one. With x = 0 and w = 10, 0 is inside and 10 is not.
  [[nodiscard]] constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h;
  }
  constexpr bool operator==(const Rect&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  // From 0..255 channels.
  static constexpr Color Bytes(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
};

}  // namespace sp

/*
 * Checks collider components and turns them into Bullet collision shapes, and ties a collider's
 * enabling and disabling to its place in the physics world. BuildColliderShape bakes the scale
 * into the shape and reports bad input through a null result and an error text. Box and cylinder
 * shapes are built around the origin, so their offset comes separately from ColliderCenter, which
 * must be given the same scale.
 */
#include <cmath>
#include <string>

#include "platform/engine/inspector.h"
#include "platform/physics/physics_internal.h"

namespace sp {
namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
std::string Describe(Vec3 v) {
  return FormatNumber(v.x) + ", " + FormatNumber(v.y) + ", " + FormatNumber(v.z);
}

// Bullet keeps a collision margin inside convex shapes; small shapes get a smaller one so the
// margin never eats the whole shape.
void FitMargin(btConvexInternalShape& shape, btScalar smallestHalfExtent) {
  // A smallest half extent of 0.05 gives a margin of 0.01; from 0.2 upward the cap of 0.04
  // applies.
  shape.setMargin(std::min<btScalar>(0.04f, smallestHalfExtent * 0.2f));
}

// Whether the points span a volume (not all on one plane), with some tolerance.
bool SpansVolume(const std::vector<Vec3>& pts) {
  if (pts.size() < 4) return false;
  const Vec3 a = pts[0];
  std::size_t ib = 0;
  float best = 0;
  // Takes the point farthest from the first as the longest baseline, which steadies the cross
  // products below. Duplicates of the first point have distance 0 and are never chosen.
  for (std::size_t i = 1; i < pts.size(); ++i)
    if (float d = (pts[i] - a).SqrMagnitude(); d > best) best = d, ib = i;
  if (best < 1e-8f) return false;
  const Vec3 ab = pts[ib] - a;
  Vec3 normal;
  best = 0;
  // The largest cross product belongs to the point farthest from the baseline. If even that one is
  // nearly zero, all points lie on one line.
  for (const Vec3& p : pts)
    if (Vec3 n = ab.Cross(p - a); n.SqrMagnitude() > best) best = n.SqrMagnitude(), normal = n;
  if (best < 1e-10f) return false;
  normal = normal.Normalized();
  // Both start at 0 because the first point lies on the plane. With (0,0,0), (1,0,0), (0,1,0) and
  // (0,0,h), the spread is h: 0.001 passes, 0.00005 does not.
  float lo = 0, hi = 0;
  for (const Vec3& p : pts) {
    float d = normal.Dot(p - a);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return hi - lo > 1e-4f;
}

}  // namespace

Collider::Collider() { receivesUpdates_ = false; }

Collider::~Collider() {
  // Covers a collider destroyed while its shape is still in a world; one without a shape or a
  // world has nothing to remove.
  if (shape_ != nullptr && shape_->world != nullptr) shape_->world->RemoveCollider(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(gameObject().engine()).impl().AddCollider(*this); }

void Collider::OnDisable() {
  if (shape_ != nullptr && shape_->world != nullptr) shape_->world->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // A disabled body is passed over, so the search goes on to the next enabled one further up.
  for (const GameObject* o = &gameObject(); o != nullptr; o = o->parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb != nullptr && rb->isActiveAndEnabled())
      return rb;
  return nullptr;
}

void BoxCollider::Inspect(FieldVisitor& v) {
  SP_FIELD(v, isTrigger);
  SP_FIELD(v, friction);
  SP_FIELD(v, center);
  SP_FIELD(v, size);
}

// The signed scale is used, so mirroring moves the centre to the other side: x = 1 under scale -2
// gives -2. A mesh gets zero because its points already contain any offset.
Vec3 ColliderCenter(const Collider& c, Vec3 scale) {
  if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) return box->center.Scale(scale);
  if (const auto* cyl = dynamic_cast<const CylinderCollider*>(&c)) return cyl->center.Scale(scale);
  return {};
}

std::unique_ptr<btCollisionShape> BuildColliderShape(const Collider& c, Vec3 scale,
                                                     std::string& error) {
  // Extents need magnitudes, so a negative scale is accepted here; zero is refused for every kind
  // of collider.
  const Vec3 s = Abs(scale);
  if (!Finite(s) || s.x <= 0 || s.y <= 0 || s.z <= 0) {
    error = "has a zero or invalid scale (" + Describe(scale) + ")";
    return nullptr;
  }
  if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    const Vec3 size = box->size;
    // NaN passes the <= 0 tests, since comparisons with it are false, so the finite check is
    // needed as well.
    if (!Finite(size) || size.x <= 0 || size.y <= 0 || size.z <= 0 || !Finite(box->center)) {
      error = "size must be above zero on every axis (got " + Describe(size) + ")";
      return nullptr;
    }
    // Bullet takes half extents: size 2 under scale 3 gives 3.
    const Vec3 half = size.Scale(s) * 0.5f;
    auto shape = std::make_unique<btBoxShape>(ToBt(half));
    FitMargin(*shape, std::min({half.x, half.y, half.z}));
    return shape;
  }
  if (const auto* cyl = dynamic_cast<const CylinderCollider*>(&c)) {
    if (!(cyl->radius > 0) || !(cyl->height > 0) || !std::isfinite(cyl->radius) ||
        !std::isfinite(cyl->height) || !Finite(cyl->center)) {
      error = "radius and height must be above zero (got radius " + FormatNumber(cyl->radius) +
              ", height " + FormatNumber(cyl->height) + ")";
      return nullptr;
    }
    // Only the height is halved, as the radius is already a half extent. Each axis is then scaled
    // by its own component: along X, radius 0.5 and height 1 under scale (2, 1, 1) give (1, 0.5,
    // 0.5).
    const float r = cyl->radius, h = cyl->height * 0.5f;
    std::unique_ptr<btConvexInternalShape> shape;
    switch (cyl->axis) {
      case CylinderCollider::Axis::X:
        shape = std::make_unique<btCylinderShapeX>(btVector3(h * s.x, r * s.y, r * s.z));
        break;
      case CylinderCollider::Axis::Y:
        shape = std::make_unique<btCylinderShape>(btVector3(r * s.x, h * s.y, r * s.z));
        break;
      case CylinderCollider::Axis::Z:
        shape = std::make_unique<btCylinderShapeZ>(btVector3(r * s.x, r * s.y, h * s.z));
        break;
    }
    FitMargin(*shape, std::min({r * s.x, r * s.y, r * s.z, h * s.x, h * s.y, h * s.z}));
    return shape;
  }
  if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    std::vector<Vec3> pts;
    pts.reserve(mesh->points.size());
    for (const Vec3& p : mesh->points) {
      if (!Finite(p)) {
        error = "has a point that is not a number (" + Describe(p) + ")";
        return nullptr;
      }
      // Uses the signed scale, so a mirrored object gets a mirrored hull.
      pts.push_back(p.Scale(scale));
    }
    if (!SpansVolume(pts)) {
      error = "points must span a volume (got " + std::to_string(pts.size()) +
              " points, at least 4 needed, not all on one plane)";
      return nullptr;
    }
    auto shape = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounding box update, so it is computed once after the last point;
    // without that call the bounds would not match the hull.
    for (const Vec3& p : pts) shape->addPoint(ToBt(p), false);
    shape->recalcLocalAabb();
    shape->setMargin(0.01f);
    return shape;
  }
  error = "is of a kind the physics does not know";
  return nullptr;
}

}  // namespace sp

#pragma once

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace sp {

class Rigidbody;
class Collider;

// The physics world of an engine (an engine service, made on first use). It steps in the fixed
// step, after the components' FixedUpdate, then reports trigger entries and contact begins:
//  - a collider entering a trigger calls OnTriggerEnter on both sides' objects with the other
//    collider;
//  - a solid contact that begins calls OnCollisionEnter on both sides' objects (the collider's
//    object and, when different, the object carrying its rigid body); Collision::gameObject is
//    the other side's rigid-body object when it has one, else its collider's object.
// Each begin is reported once per collider pair until the pair separates. Same inputs give the
// same trajectory bit for bit on the same build.
class PhysicsWorld final : public EngineService, public FixedStepSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  static PhysicsWorld& Of(Engine& engine) { return engine.GetService<PhysicsWorld>(); }

  void Step(double dt) override;
  Vec3 gravity{0, -9.81f, 0};

  struct RayHit {
    bool hit = false;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
  };
  // Nearest solid (non-trigger) collider along the segment, ignoring `ignore`'s colliders.
  RayHit Raycast(Vec3 from, Vec3 to, const Rigidbody* ignore = nullptr) const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A dynamic body on its object. Its colliders are the Collider components on the object and its
// descendants that have no rigid body of their own.
class Rigidbody final : public Component {
  SP_COMPONENT(Rigidbody)

 public:
  Rigidbody();
  ~Rigidbody() override;
  float mass = 1;
  float drag = 0;  // linear damping per second
  float angularDrag = 0.05f;
  bool useGravity = true;
  // Centre of mass in local units, relative to the object's origin.
  Vec3 centerOfMass;

  [[nodiscard]] bool isKinematic() const { return kinematic_; }
  // A kinematic body is not moved by physics; it keeps its place until made dynamic again.
  void SetKinematic(bool kinematic);
  [[nodiscard]] Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  [[nodiscard]] Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  void AddForce(Vec3 force);

  void OnEnable() override;
  void OnDisable() override;
  void Inspect(FieldVisitor& v) override;

  struct Body;
  Body* body() { return body_.get(); }

 private:
  friend struct PhysicsWorld::Impl;
  bool kinematic_ = false;
  std::unique_ptr<Body> body_;
};

// A collision shape on its object; a trigger only reports entries and never blocks.
class Collider : public Component {
 public:
  Collider();
  ~Collider() override;
  bool isTrigger = false;
  float friction = 0.8f;
  // The rigid body this collider belongs to: on its object or the nearest ancestor.
  [[nodiscard]] Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

  struct Shape;
  Shape* shape() { return shape_.get(); }

 protected:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  std::unique_ptr<Shape> shape_;
};

class BoxCollider final : public Collider {
  SP_COMPONENT(BoxCollider)

 public:
  Vec3 center;
  Vec3 size{1, 1, 1};  // full extent
  void Inspect(FieldVisitor& v) override;
};

// A cylinder along the object's local X axis (wheels) or Y axis (pillars).
class CylinderCollider final : public Collider {
  SP_COMPONENT(CylinderCollider)

 public:
  Vec3 center;
  float radius = 0.5f;
  float height = 1;
  enum class Axis { X, Y, Z };
  Axis axis = Axis::Y;
};

// A convex hull of the given local points (ramps, wedges).
class MeshCollider final : public Collider {
  SP_COMPONENT(MeshCollider)

 public:
  std::vector<Vec3> points;
};

}  // namespace sp

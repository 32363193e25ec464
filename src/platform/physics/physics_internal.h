#pragma once

// Private to platform/physics and platform/vehicle: the Bullet side of the physics components.
// Nothing outside those two folders may include this header.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"

namespace sp {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) {
  return {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
          static_cast<float>(q.z())};
}

// Something riding on a body (a raycast vehicle) that must let go before the body leaves the
// world, so that Bullet never steps an action holding a freed body.
class BodyAttachment {
 public:
  virtual ~BodyAttachment() = default;
  virtual void Detach() = 0;
};

// What a Bullet collision object points back to (its user pointer).
struct PhysicsUser {
  Rigidbody* body = nullptr;     // set for a rigid body's own object
  Collider* collider = nullptr;  // set for a static collider or a trigger's own object
};

struct Collider::Shape {
  std::uint64_t serial = 0;  // registration order; orders events and pairs
  std::unique_ptr<btCollisionShape> shape;
  // A static collider or any trigger has its own collision object; a solid collider of a body is
  // a child of the body's compound instead.
  std::unique_ptr<btCollisionObject> object;
  PhysicsUser user;
  PhysicsWorld::Impl* world = nullptr;
  Rigidbody* owner = nullptr;      // the body it belongs to, or null for static geometry
  bool kinematicFollower = false;  // a trigger riding on a body
  bool built = false;              // `shape` holds a valid shape (false after a bad-data error)
  bool reported = false;           // the bad-data error was written
  std::uint64_t stamp = 0;         // transform versions of the placement it was built for
  Vec3 builtScale{1, 1, 1};
};

struct Rigidbody::Body {
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> emptyShape;  // a body without solid colliders
  btVector3 inertia{1, 1, 1};
  std::vector<Collider*> solids;  // compound children, in the order of their child index
  PhysicsUser user;
  PhysicsWorld::Impl* world = nullptr;
  bool needsRebuild = true;
  bool valid = false;     // false after a bad-data error: left out of the world
  bool reported = false;  // the bad-data error was written
  bool inWorld = false;
  bool wasKinematic = false;
  std::uint64_t stamp = 0;  // transform versions of the pose last read or written
  std::vector<std::uint64_t> childStamps;
  float builtMass = -1;
  Vec3 builtCenterOfMass;
  Vec3 pendingForce;
  bool hasPendingVelocity = false, hasPendingAngular = false;
  Vec3 pendingVelocity, pendingAngular;
  std::vector<BodyAttachment*> attachments;
};

struct PhysicsWorld::Impl {
  explicit Impl(Engine& engine);
  ~Impl();

  // Bullet's default pools hold 4096 contact manifolds and as many pair algorithms, about 4 MB
  // written through when the world is made. A course keeps a handful of pairs touching (three
  // at most over every shipped course); beyond the pools Bullet takes from the heap, so a busier
  // scene still collides, only with an allocation per new pair.
  static constexpr int kPairPool = 128;
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kPairPool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPairPool;
    return info;
  }

  Engine& engine;
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<Rigidbody*> bodies;    // registered (enabled) bodies, registration order
  std::vector<Collider*> colliders;  // registered (enabled) colliders, registration order
  std::uint64_t nextSerial = 1;
  bool structureDirty = true;

  // Pairs touching after the last step, keyed by collider serials.
  struct Touch {
    bool trigger = false;
    Ref<Collider> a, b;
    int missing = 0;  // steps in a row without a contact point, bridged as still touching
  };
  std::map<std::pair<std::uint64_t, std::uint64_t>, Touch> touching;

  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void BodyModeChanged(Rigidbody& rb);

  // Brings Bullet in line with the scene: membership of colliders, compounds, static geometry,
  // body settings, and teleports of transforms moved by game code. Cheap when nothing changed.
  void Sync();
  void WriteBack();
  void CollectAndDispatchEvents();

  // Collider behind a contact or ray hit on `object` (child index for compounds).
  [[nodiscard]] Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
  [[nodiscard]] Rigidbody* FindOwner(const Collider& c) const;
  // World bounds of a registered collider's shape; false when it has none in the world.
  bool ColliderBounds(const Collider& c, btVector3& lo, btVector3& hi) const;
  // Whether a pair that touched stays within contact distance though Bullet lost its contact.
  [[nodiscard]] bool StillNear(const Touch& t) const;

 private:
  void RebuildStructure();
  void RebuildBody(Rigidbody& rb);
  void RemoveBodyFromWorld(Rigidbody::Body& body);
  void AddBodyToWorld(Rigidbody& rb);
  void BuildSeparateObject(Collider& c);
  void DropSeparateObject(Collider& c);
  void PlaceSeparateObject(Collider& c);
  void ApplyMode(Rigidbody& rb);
  void ReportBadCollider(Collider& c, const std::string& error);
  static bool MassIsValid(const Rigidbody& rb);
  void ReportBadMass(Rigidbody& rb);
};

// Sum of the transform versions from `object` up to (not including) `stop`: changes whenever
// any of those transforms changes, since versions only grow.
std::uint64_t PoseStamp(const GameObject& object, const GameObject* stop = nullptr);

// Builds the Bullet shape of a collider in world units (scaled by `scale`); null with `error`
// set for bad data.
std::unique_ptr<btCollisionShape> BuildColliderShape(const Collider& c, Vec3 scale,
                                                     std::string& error);
// The collider's shape offset (its `center`) in its object's local, unscaled frame.
Vec3 ColliderCenter(const Collider& c, Vec3 scale);

// The world pose of a body: its object's pose moved to the centre of mass.
btTransform BodyPoseOf(const Rigidbody& rb);

// Ray test skipping triggers and, when given, one body's own objects.
struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
  SolidRayCallback(const btVector3& from, const btVector3& to, const Rigidbody* ignore)
      : ClosestRayResultCallback(from, to), ignore_(ignore) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override;
  int childIndex = -1;

 private:
  const Rigidbody* ignore_;
};

}  // namespace sp

// Keeps Bullet in line with the scene: which collider belongs to which body, the compounds,
// static geometry, body settings and transforms moved by game code.

#include <algorithm>
#include <cmath>

#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_internal.h"

namespace sp {
namespace {

constexpr btScalar kFixedDt = 1.0f / 60.0f;

// Our drag slows a body by 1 / (1 + drag * dt) each step; Bullet's damping multiplies by
// (1 - damping) ^ dt, so this is the damping that gives the same factor.
btScalar DragToDamping(float drag) {
  if (!(drag > 0)) return 0;
  btScalar perStep = 1.0f / (1.0f + drag * kFixedDt);
  return std::clamp(1.0f - std::pow(perStep, 1.0f / kFixedDt), 0.0f, 1.0f);
}

// Equal, counting two not-a-numbers as equal (a bad mass that stays bad is not a change).
bool SameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

btTransform ColliderPose(const Collider& c) {
  const Transform& t = c.transform();
  Quat rot = t.rotation();
  Vec3 center = ColliderCenter(c, t.lossyScale());
  return btTransform(ToBt(rot), ToBt(t.position() + rot.Rotate(center)));
}

}  // namespace

// ---- registration ----

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  if (rb.body_ != nullptr) return;
  rb.body_ = std::make_unique<Rigidbody::Body>();
  rb.body_->world = this;
  rb.body_->user.body = &rb;
  bodies.push_back(&rb);
  structureDirty = true;
  // Bad data is reported when the object comes alive (a template spawned, a scene built), not
  // first at the next step; the body itself is still built lazily.
  if (!MassIsValid(rb)) ReportBadMass(rb);
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
  if (rb.body_ == nullptr) return;
  Rigidbody::Body& b = *rb.body_;
  for (BodyAttachment* a : std::vector<BodyAttachment*>(b.attachments)) a->Detach();
  b.attachments.clear();
  RemoveBodyFromWorld(b);
  for (Collider* c : colliders) {
    Collider::Shape& s = *c->shape_;
    if (s.owner != &rb) continue;
    DropSeparateObject(*c);
    s.owner = nullptr;
    s.kinematicFollower = false;
  }
  std::erase(bodies, &rb);
  rb.body_.reset();
  structureDirty = true;
}

void PhysicsWorld::Impl::AddCollider(Collider& c) {
  if (c.shape_ != nullptr) return;
  c.shape_ = std::make_unique<Collider::Shape>();
  c.shape_->serial = nextSerial++;
  c.shape_->world = this;
  c.shape_->user.collider = &c;
  colliders.push_back(&c);
  structureDirty = true;
  // Bad data is reported as the object comes alive, not first at the next step. A mesh with no
  // points yet is still being filled in by code that added it outside a template; the step
  // reports it if it stays empty.
  const auto* mesh = dynamic_cast<const MeshCollider*>(&c);
  if (mesh != nullptr && mesh->points.empty()) return;
  std::string error;
  if (BuildColliderShape(c, c.transform().lossyScale(), error) == nullptr)
    ReportBadCollider(c, error);
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
  if (c.shape_ == nullptr) return;
  Collider::Shape& s = *c.shape_;
  DropSeparateObject(c);
  if (s.owner != nullptr && s.owner->body_ != nullptr) {
    Rigidbody::Body& b = *s.owner->body_;
    // Its shape is a child of the body's compound: nothing may touch that compound until it
    // is rebuilt without it.
    RemoveBodyFromWorld(b);
    b.needsRebuild = true;
    std::replace(b.solids.begin(), b.solids.end(), &c, static_cast<Collider*>(nullptr));
  }
  std::erase(colliders, &c);
  c.shape_.reset();
  structureDirty = true;
}

Rigidbody* PhysicsWorld::Impl::FindOwner(const Collider& c) const {
  for (const GameObject* o = &c.gameObject(); o != nullptr; o = o->parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb != nullptr && rb->body_ != nullptr)
      return rb;
  return nullptr;
}

bool PhysicsWorld::Impl::MassIsValid(const Rigidbody& rb) {
  return rb.mass > 0 && std::isfinite(rb.mass);
}

void PhysicsWorld::Impl::ReportBadMass(Rigidbody& rb) {
  Rigidbody::Body& b = *rb.body_;
  if (b.reported) return;
  b.reported = true;
  Log::Error("physics", rb.gameObject().Path() + ": Rigidbody mass must be above zero (got " +
                            FormatNumber(rb.mass) + "); the body is left out of the simulation");
}

void PhysicsWorld::Impl::ReportBadCollider(Collider& c, const std::string& error) {
  Collider::Shape& s = *c.shape_;
  if (s.reported) return;
  s.reported = true;
  Log::Error("physics", c.gameObject().Path() + ": " + c.ClassName() + " " + error +
                            "; the collider is left out of the simulation");
}

// ---- structure ----

void PhysicsWorld::Impl::RebuildStructure() {
  structureDirty = false;
  for (Collider* c : colliders) {
    Collider::Shape& s = *c->shape_;
    Rigidbody* owner = FindOwner(*c);
    const bool follower = owner != nullptr && c->isTrigger;
    const bool separate = owner == nullptr || c->isTrigger;
    if (owner == s.owner && follower == s.kinematicFollower) {
      if (separate && s.object == nullptr && !s.reported) BuildSeparateObject(*c);
      continue;
    }
    // It moves to another body or to the static world; a compound it was part of is rebuilt.
    if (s.owner != nullptr && s.owner->body_ != nullptr && s.object == nullptr) {
      RemoveBodyFromWorld(*s.owner->body_);
      s.owner->body_->needsRebuild = true;
    }
    DropSeparateObject(*c);
    s.owner = owner;
    s.kinematicFollower = follower;
    if (separate)
      BuildSeparateObject(*c);
    else
      owner->body_->needsRebuild = true;
  }
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(Rigidbody::Body& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.rb.get());
  b.inWorld = false;
}

void PhysicsWorld::Impl::AddBodyToWorld(Rigidbody& rb) {
  Rigidbody::Body& b = *rb.body_;
  if (b.inWorld || !b.valid) return;
  // Kinematic bodies stay in the default group so triggers keep seeing them.
  world.addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.rb->forceActivationState(DISABLE_DEACTIVATION);
  b.inWorld = true;
}

void PhysicsWorld::Impl::ApplyMode(Rigidbody& rb) {
  Rigidbody::Body& b = *rb.body_;
  btRigidBody& body = *b.rb;
  if (rb.isKinematic()) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                        btCollisionObject::CF_STATIC_OBJECT));
    body.setMassProps(rb.mass, b.inertia);
  }
  body.updateInertiaTensor();
  b.wasKinematic = rb.isKinematic();
}

void PhysicsWorld::Impl::BodyModeChanged(Rigidbody& rb) {
  if (rb.body_ == nullptr || !rb.body_->valid || rb.body_->rb == nullptr) return;
  Rigidbody::Body& b = *rb.body_;
  if (b.wasKinematic == rb.isKinematic()) return;
  const bool was = b.inWorld;
  RemoveBodyFromWorld(b);
  ApplyMode(rb);
  if (was) AddBodyToWorld(rb);
}

void PhysicsWorld::Impl::RebuildBody(Rigidbody& rb) {
  Rigidbody::Body& b = *rb.body_;
  b.needsRebuild = false;
  RemoveBodyFromWorld(b);
  b.solids.clear();
  b.childStamps.clear();
  b.builtMass = rb.mass;
  b.builtCenterOfMass = rb.centerOfMass;
  if (!MassIsValid(rb)) {
    ReportBadMass(rb);
    b.valid = false;
    return;
  }
  // Fixed again: a later bad value is reported afresh.
  b.reported = false;

  const Transform& rt = rb.transform();
  const Quat rootInv = rt.rotation().Inverse();
  const Vec3 rootPos = rt.position();
  const Vec3 com = rb.centerOfMass.Scale(rt.lossyScale());
  auto compound = std::make_unique<btCompoundShape>(true);
  for (Collider* c : colliders) {
    Collider::Shape& s = *c->shape_;
    if (s.owner != &rb || c->isTrigger) continue;
    const Transform& ct = c->transform();
    const Vec3 scale = ct.lossyScale();
    std::string error;
    auto shape = BuildColliderShape(*c, scale, error);
    if (shape == nullptr) {
      ReportBadCollider(*c, error);
      s.shape.reset();
      continue;
    }
    s.shape = std::move(shape);
    s.builtScale = scale;
    const Quat rel = (rootInv * ct.rotation()).Normalized();
    const Vec3 pos =
        rootInv.Rotate(ct.position() - rootPos) + rel.Rotate(ColliderCenter(*c, scale)) - com;
    compound->addChildShape(btTransform(ToBt(rel), ToBt(pos)), s.shape.get());
    b.solids.push_back(c);
    b.childStamps.push_back(PoseStamp(c->gameObject(), &rb.gameObject()));
  }

  btCollisionShape* shape = compound.get();
  btVector3 inertia(0, 0, 0);
  if (b.solids.empty()) {
    if (b.emptyShape == nullptr) b.emptyShape = std::make_unique<btEmptyShape>();
    shape = b.emptyShape.get();
    inertia = btVector3(1, 1, 1) * (rb.mass / 6.0f);
  } else {
    compound->calculateLocalInertia(rb.mass, inertia);
  }
  b.inertia = inertia;
  if (b.rb == nullptr) {
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass, nullptr, shape, inertia);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b.user);
    if (b.hasPendingVelocity) b.rb->setLinearVelocity(ToBt(b.pendingVelocity));
    if (b.hasPendingAngular) b.rb->setAngularVelocity(ToBt(b.pendingAngular));
    b.hasPendingVelocity = b.hasPendingAngular = false;
  } else {
    b.rb->setCollisionShape(shape);
  }
  b.compound = std::move(compound);  // the old compound (if any) goes only now
  b.rb->setFriction(b.solids.empty() ? 0.5f : b.solids.front()->friction);
  b.rb->setRestitution(0);
  b.rb->setSleepingThresholds(0, 0);

  // Swept tests stop fast bodies from tunnelling through thin platforms.
  btVector3 lo, hi;
  shape->getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 half = (hi - lo) * 0.5f;
  btScalar smallest = std::min({half.x(), half.y(), half.z()});
  if (!b.solids.empty() && smallest > 0) {
    b.rb->setCcdMotionThreshold(smallest);
    b.rb->setCcdSweptSphereRadius(smallest * 0.5f);
  }

  const btTransform pose = BodyPoseOf(rb);
  b.rb->setWorldTransform(pose);
  b.rb->setInterpolationWorldTransform(pose);
  b.valid = true;
  b.wasKinematic = !rb.isKinematic();  // forces ApplyMode to set every flag
  ApplyMode(rb);
  AddBodyToWorld(rb);
  b.stamp = PoseStamp(rb.gameObject());
}

// ---- separate collision objects (static geometry and triggers) ----

void PhysicsWorld::Impl::BuildSeparateObject(Collider& c) {
  Collider::Shape& s = *c.shape_;
  const Vec3 scale = c.transform().lossyScale();
  std::string error;
  auto shape = BuildColliderShape(c, scale, error);
  if (shape == nullptr) {
    ReportBadCollider(c, error);
    return;
  }
  s.shape = std::move(shape);
  s.builtScale = scale;
  s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *s.object;
  o.setCollisionShape(s.shape.get());
  o.setUserPointer(&s.user);
  int flags = s.kinematicFollower ? btCollisionObject::CF_KINEMATIC_OBJECT
                                  : btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setFriction(c.friction);
  o.setRestitution(0);
  o.setWorldTransform(ColliderPose(c));
  if (s.kinematicFollower) {
    world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    o.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Static geometry never pairs with other static geometry.
    world.addCollisionObject(&o, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    o.forceActivationState(ISLAND_SLEEPING);
  }
  s.stamp = PoseStamp(c.gameObject());
}

void PhysicsWorld::Impl::DropSeparateObject(Collider& c) {
  Collider::Shape& s = *c.shape_;
  if (s.object == nullptr) return;
  if (s.object->getBroadphaseHandle() != nullptr) world.removeCollisionObject(s.object.get());
  s.object.reset();
}

void PhysicsWorld::Impl::PlaceSeparateObject(Collider& c) {
  Collider::Shape& s = *c.shape_;
  s.object->setWorldTransform(ColliderPose(c));
  world.updateSingleAabb(s.object.get());
}

// ---- per step ----

void PhysicsWorld::Impl::Sync() {
  if (structureDirty) RebuildStructure();
  const btVector3 g = world.getGravity();
  for (Rigidbody* rb : bodies) {
    Rigidbody::Body& b = *rb->body_;
    if (!b.needsRebuild) {
      // A body left out for bad data comes back once its mass is fixed.
      if (!SameValue(rb->mass, b.builtMass) || !(rb->centerOfMass == b.builtCenterOfMass)) {
        b.needsRebuild = true;
      } else if (b.valid) {
        for (std::size_t i = 0; i < b.solids.size(); ++i)
          if (b.solids[i] == nullptr ||
              PoseStamp(b.solids[i]->gameObject(), &rb->gameObject()) != b.childStamps[i]) {
            b.needsRebuild = true;
            break;
          }
      }
    }
    if (b.needsRebuild) {
      RebuildBody(*rb);
    } else if (b.valid && b.rb != nullptr && !b.inWorld) {
      AddBodyToWorld(*rb);
    }
    if (!b.valid) continue;
    btRigidBody& body = *b.rb;
    if (b.wasKinematic != rb->isKinematic()) BodyModeChanged(*rb);
    const std::uint64_t stamp = PoseStamp(rb->gameObject());
    if (stamp != b.stamp) {
      // Game code moved the object (a revive, a respawn): the body jumps there.
      const btTransform pose = BodyPoseOf(*rb);
      body.setWorldTransform(pose);
      body.setInterpolationWorldTransform(pose);
      b.stamp = stamp;
    }
    if (b.hasPendingVelocity) body.setLinearVelocity(ToBt(b.pendingVelocity));
    if (b.hasPendingAngular) body.setAngularVelocity(ToBt(b.pendingAngular));
    b.hasPendingVelocity = b.hasPendingAngular = false;
    if (rb->isKinematic()) {
      b.pendingForce = {};
      continue;
    }
    body.setDamping(DragToDamping(rb->drag), DragToDamping(rb->angularDrag));
    body.setGravity(rb->useGravity ? g : btVector3(0, 0, 0));
    if (!(b.pendingForce == Vec3{})) body.applyCentralForce(ToBt(b.pendingForce));
    b.pendingForce = {};
  }
  for (Collider* c : colliders) {
    Collider::Shape& s = *c->shape_;
    if (s.object == nullptr) continue;
    if (s.kinematicFollower) {
      PlaceSeparateObject(*c);
      continue;
    }
    const std::uint64_t stamp = PoseStamp(c->gameObject());
    if (stamp == s.stamp) continue;
    s.stamp = stamp;
    const Vec3 scale = c->transform().lossyScale();
    if (scale == s.builtScale) {
      PlaceSeparateObject(*c);
    } else {
      DropSeparateObject(*c);
      BuildSeparateObject(*c);
    }
  }
}

void PhysicsWorld::Impl::WriteBack() {
  for (Rigidbody* rb : bodies) {
    Rigidbody::Body& b = *rb->body_;
    if (!b.valid || !b.inWorld || rb->isKinematic()) continue;
    const btTransform& t = b.rb->getWorldTransform();
    Transform& tr = rb->transform();
    const Quat rot = FromBt(t.getRotation()).Normalized();
    const Vec3 com = rb->centerOfMass.Scale(tr.lossyScale());
    tr.SetPositionAndRotation(FromBt(t.getOrigin()) - rot.Rotate(com), rot);
    b.stamp = PoseStamp(rb->gameObject());
  }
}

}  // namespace sp

/*
 * Carries a component's physics state to and from the world that simulates it. Enabling adds the
 * body to the engine's world; disabling or destroying takes it out if it still has one. Velocities
 * and forces set here only wait in body_ as pending values, and the velocity getters prefer a
 * pending value to Bullet's.
 */
#include "platform/engine/inspector.h"
#include "platform/physics/physics_internal.h"

namespace sp {

Rigidbody::Rigidbody() { receivesUpdates_ = false; }

Rigidbody::~Rigidbody() {
  if (body_ != nullptr && body_->world != nullptr) body_->world->RemoveBody(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(gameObject().engine()).impl().AddBody(*this); }

void Rigidbody::OnDisable() {
  if (body_ != nullptr && body_->world != nullptr) body_->world->RemoveBody(*this);
}

// The flag is stored even without a world, and before BodyModeChanged runs, so it already holds
// the new mode there.
void Rigidbody::SetKinematic(bool kinematic) {
  kinematic_ = kinematic;
  if (body_ != nullptr && body_->world != nullptr) body_->world->BodyModeChanged(*this);
}

Vec3 Rigidbody::velocity() const {
  if (body_ == nullptr) return {};
  if (body_->hasPendingVelocity) return body_->pendingVelocity;
  if (body_->rb == nullptr || !body_->valid) return {};
  return FromBt(body_->rb->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (body_ == nullptr || kinematic_) return;
  body_->pendingVelocity = v;
  body_->hasPendingVelocity = true;
}

Vec3 Rigidbody::angularVelocity() const {
  if (body_ == nullptr) return {};
  if (body_->hasPendingAngular) return body_->pendingAngular;
  if (body_->rb == nullptr || !body_->valid) return {};
  return FromBt(body_->rb->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (body_ == nullptr || kinematic_) return;
  body_->pendingAngular = w;
  body_->hasPendingAngular = true;
}

void Rigidbody::AddForce(Vec3 force) {
  if (body_ == nullptr || kinematic_) return;
  // Forces add up where velocities overwrite: 3 and then 4 on one axis add 7 to what is pending.
  body_->pendingForce += force;
}

void Rigidbody::Inspect(FieldVisitor& v) {
  SP_FIELD(v, mass);
  SP_FIELD(v, drag);
  SP_FIELD(v, angularDrag);
  SP_FIELD(v, useGravity);
  SP_FIELD(v, centerOfMass);
  FieldAccess kinematic;
  kinematic.get = [this] { return std::string(kinematic_ ? "true" : "false"); };
  kinematic.set = [this](std::string_view s) {
    // The comma runs the setter, then yields true; unknown text yields false and leaves the mode
    // alone.
    if (s == "true" || s == "1") return SetKinematic(true), true;
    if (s == "false" || s == "0") return SetKinematic(false), true;
    return false;
  };
  v.Visit("isKinematic", std::move(kinematic));
}

}  // namespace sp

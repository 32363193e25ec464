#include <algorithm>

#include "platform/engine/log.h"
#include "platform/physics/physics_internal.h"

namespace sp {
namespace {

// A solid pair counts as touching from this separation on (metres); once touching it stays so
// while Bullet keeps any contact point for it, so resting contacts do not flicker.
constexpr float kTouchSlop = 0.01f;
// Steps without a contact point that a touching pair may go through and still be touching.
constexpr int kBridgedSteps = 2;

// One begin found in this step, before any hook runs.
struct PendingEvent {
  Ref<GameObject> target;
  Ref<Collider> other;
  bool trigger = false;
  Ref<GameObject> collisionObject;
  Vec3 point;
  float impulse = 0;
};

void Deliver(const PendingEvent& e) {
  GameObject* target = e.target.get();
  Collider* other = e.other.get();
  if (target == nullptr || other == nullptr) return;
  Collision collision;
  if (!e.trigger) {
    collision.gameObject = e.collisionObject.get();
    if (collision.gameObject == nullptr) return;
    collision.collider = other;
    collision.point = e.point;
    collision.impulse = e.impulse;
  }
  // A hook may add, remove or destroy components: walk a snapshot of weak references.
  std::vector<Ref<Component>> comps;
  comps.reserve(target->components().size());
  for (auto& c : target->components()) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    Component* c = ref.get();
    if (c == nullptr || !c->isActiveAndEnabled()) continue;
    if (e.other.get() == nullptr) return;
    if (e.trigger)
      c->OnTriggerEnter(*other);
    else
      c->OnCollisionEnter(collision);
  }
}

}  // namespace

std::uint64_t PoseStamp(const GameObject& object, const GameObject* stop) {
  std::uint64_t sum = 0;
  for (const GameObject* o = &object; o != nullptr && o != stop; o = o->parent())
    sum += o->transform().version();
  return sum;
}

btTransform BodyPoseOf(const Rigidbody& rb) {
  const Transform& t = rb.transform();
  Quat rot = t.rotation();
  Vec3 com = rb.centerOfMass.Scale(t.lossyScale());
  return btTransform(ToBt(rot), ToBt(t.position() + rot.Rotate(com)));
}

// ---- ray callback ----

bool SolidRayCallback::needsCollision(btBroadphaseProxy* proxy) const {
  if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
  const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!obj->hasContactResponse()) return false;
  if (ignore_ != nullptr) {
    const auto* user = static_cast<const PhysicsUser*>(obj->getUserPointer());
    if (user != nullptr && user->body == ignore_) return false;
  }
  return true;
}

btScalar SolidRayCallback::addSingleResult(btCollisionWorld::LocalRayResult& result,
                                           bool normalInWorld) {
  // Closest-hit callbacks only hear of hits nearer than the best so far.
  childIndex = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
  return ClosestRayResultCallback::addSingleResult(result, normalInWorld);
}

// ---- world ----

PhysicsWorld::Impl::Impl(Engine& e) : engine(e) {
  world.setGravity(btVector3(0, -9.81f, 0));
  // Static geometry sleeps and its bounds are refreshed only when it moves.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  for (Rigidbody* rb : bodies) {
    Rigidbody::Body& b = *rb->body_;
    for (BodyAttachment* a : std::vector<BodyAttachment*>(b.attachments)) a->Detach();
    if (b.inWorld) world.removeRigidBody(b.rb.get());
    rb->body_.reset();
  }
  for (Collider* c : colliders) {
    if (c->shape_->object != nullptr && c->shape_->object->getBroadphaseHandle() != nullptr)
      world.removeCollisionObject(c->shape_->object.get());
    c->shape_.reset();
  }
}

Collider* PhysicsWorld::Impl::ColliderOf(const btCollisionObject* object, int childIndex) const {
  if (object == nullptr) return nullptr;
  const auto* user = static_cast<const PhysicsUser*>(object->getUserPointer());
  if (user == nullptr) return nullptr;
  if (user->collider != nullptr) return user->collider;
  if (user->body == nullptr || user->body->body_ == nullptr) return nullptr;
  const auto& solids = user->body->body_->solids;
  if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < solids.size())
    return solids[static_cast<std::size_t>(childIndex)];
  return solids.size() == 1 ? solids.front() : nullptr;
}

void PhysicsWorld::Impl::CollectAndDispatchEvents() {
  struct Seen {
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
    bool begins = false;  // a point close enough to count as a new touch
    Vec3 point;
    float impulse = 0;
  };
  std::map<std::pair<std::uint64_t, std::uint64_t>, Seen> seen;
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      Collider* ca = ColliderOf(m->getBody0(), pt.m_index0);
      Collider* cb = ColliderOf(m->getBody1(), pt.m_index1);
      if (ca == nullptr || cb == nullptr || ca == cb) continue;
      if (ca->isTrigger && cb->isTrigger) continue;
      Rigidbody* oa = ca->shape_->owner;
      Rigidbody* ob = cb->shape_->owner;
      if (oa != nullptr && oa == ob) continue;
      const bool trigger = ca->isTrigger || cb->isTrigger;
      // Solid contacts only count while something in the pair is moved by physics.
      const bool moving =
          (oa != nullptr && !oa->isKinematic()) || (ob != nullptr && !ob->isKinematic());
      if (!trigger && !moving) continue;
      if (ca->shape_->serial > cb->shape_->serial) std::swap(ca, cb);
      Seen& s = seen[{ca->shape_->serial, cb->shape_->serial}];
      s.a = ca;
      s.b = cb;
      s.trigger = trigger;
      const float d = pt.getDistance();
      if (!s.begins && (trigger ? d <= 0 : d <= kTouchSlop)) {
        s.begins = true;
        s.point = FromBt(pt.getPositionWorldOnB());
      }
      s.impulse += pt.getAppliedImpulse();
    }
  }

  std::vector<PendingEvent> events;
  std::map<std::pair<std::uint64_t, std::uint64_t>, Touch> now;
  // A pair that touched and has no contact this step has separated, unless Bullet merely
  // dropped its contact for a step: it does so for a compound's child (each solid of a body)
  // whenever the two bounding boxes stop overlapping, which a car resting against a wall does
  // now and then. Such a pair stays touching for a step or two while its bounds still meet.
  for (auto& [key, t] : touching) {
    if (seen.count(key) != 0 || t.missing >= kBridgedSteps || !StillNear(t)) continue;
    Touch kept = t;
    ++kept.missing;
    now.emplace(key, kept);
  }
  for (auto& [key, s] : seen) {
    const bool was = touching.count(key) != 0;
    if (!was && !s.begins) continue;
    now.emplace(key, Touch{s.trigger, s.a, s.b});
    if (was) continue;
    if (s.trigger) {
      Collider* trig = s.a->isTrigger ? s.a : s.b;
      Collider* other = trig == s.a ? s.b : s.a;
      events.push_back({&trig->gameObject(), other, true, nullptr, {}, 0});
      events.push_back({&other->gameObject(), trig, true, nullptr, {}, 0});
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? s.a : s.b;
      Collider* other = side == 0 ? s.b : s.a;
      Rigidbody* selfBody = self->shape_->owner;
      Rigidbody* otherBody = other->shape_->owner;
      GameObject* reported = otherBody != nullptr ? &otherBody->gameObject() : &other->gameObject();
      events.push_back({&self->gameObject(), other, false, reported, s.point, s.impulse});
      if (selfBody != nullptr && &selfBody->gameObject() != &self->gameObject())
        events.push_back({&selfBody->gameObject(), other, false, reported, s.point, s.impulse});
    }
  }
  touching = std::move(now);
  for (const PendingEvent& e : events) Deliver(e);
}

bool PhysicsWorld::Impl::ColliderBounds(const Collider& c, btVector3& lo, btVector3& hi) const {
  const Collider::Shape* s = c.shape_.get();
  if (s == nullptr) return false;
  if (s->object != nullptr) {
    if (s->object->getBroadphaseHandle() == nullptr) return false;
    s->object->getCollisionShape()->getAabb(s->object->getWorldTransform(), lo, hi);
    return true;
  }
  const Rigidbody* owner = s->owner;
  if (owner == nullptr || owner->body_ == nullptr) return false;
  const Rigidbody::Body& b = *owner->body_;
  if (!b.valid || !b.inWorld || b.compound == nullptr) return false;
  for (std::size_t i = 0; i < b.solids.size(); ++i) {
    if (b.solids[i] != &c) continue;
    const int child = static_cast<int>(i);
    const btTransform pose = b.rb->getWorldTransform() * b.compound->getChildTransform(child);
    b.compound->getChildShape(child)->getAabb(pose, lo, hi);
    return true;
  }
  return false;
}

bool PhysicsWorld::Impl::StillNear(const Touch& t) const {
  const Collider* a = t.a.get();
  const Collider* b = t.b.get();
  if (a == nullptr || b == nullptr || a->shape_ == nullptr || b->shape_ == nullptr) return false;
  if (!t.trigger) {
    const Rigidbody* oa = a->shape_->owner;
    const Rigidbody* ob = b->shape_->owner;
    if ((oa == nullptr || oa->isKinematic()) && (ob == nullptr || ob->isKinematic())) return false;
  }
  btVector3 loA, hiA, loB, hiB;
  if (!ColliderBounds(*a, loA, hiA) || !ColliderBounds(*b, loB, hiB)) return false;
  const btVector3 reach(gContactBreakingThreshold, gContactBreakingThreshold,
                        gContactBreakingThreshold);
  return TestAabbAgainstAabb2(loA - reach, hiA + reach, loB, hiB);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  engine.AddFixedStepSystem(this);
}

PhysicsWorld::~PhysicsWorld() { impl_->engine.RemoveFixedStepSystem(this); }

void PhysicsWorld::Step(double dt) {
  impl_->world.setGravity(ToBt(gravity));
  impl_->Sync();
  impl_->world.stepSimulation(static_cast<btScalar>(dt), 0);
  impl_->WriteBack();
  impl_->CollectAndDispatchEvents();
}

PhysicsWorld::RayHit PhysicsWorld::Raycast(Vec3 from, Vec3 to, const Rigidbody* ignore) const {
  RayHit out;
  if ((to - from).SqrMagnitude() < 1e-12f) return out;
  impl_->Sync();
  SolidRayCallback ray(ToBt(from), ToBt(to), ignore);
  impl_->world.rayTest(ToBt(from), ToBt(to), ray);
  if (!ray.hasHit()) return out;
  out.hit = true;
  out.point = FromBt(ray.m_hitPointWorld);
  out.normal = FromBt(ray.m_hitNormalWorld.normalized());
  out.distance = (to - from).Magnitude() * static_cast<float>(ray.m_closestHitFraction);
  out.collider = impl_->ColliderOf(ray.m_collisionObject, ray.childIndex);
  return out;
}

}  // namespace sp

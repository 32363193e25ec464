#include "platform/vehicle/vehicle_controller.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_internal.h"

namespace sp {
namespace {

constexpr float kGravity = 9.81f;

bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Suspension, per unit of chassis mass (Bullet's convention): about 8 cm of sag at rest.
constexpr float kSuspensionStiffness = 30.0f;
constexpr float kSuspensionRest = 0.3f;       // m
constexpr float kRollInfluence = 0.08f;       // side forces act this much above the ground
constexpr float kRollingResistance = 0.015f;  // of the wheel's load, when no power is applied
constexpr float kHandbrakeRearGrip = 0.55f;   // rear grip while the handbrake is pulled
constexpr float kDefaultWheelbase = 2.6f;     // m, for a car whose wheels give none
// Above walking pace the wheels are set for the turn the driver asks for: the yaw rate the
// steering angle promises, with the car's actual turning fed back, so a car neither lags into a
// turn nor keeps rotating once the key is let go. Faded in between these speeds (m/s).
constexpr float kAssistFrom = 3.0f, kAssistFull = 7.0f;
constexpr float kYawGain = 4.0f;  // wheel angle per unit of yaw-rate error, relative

// Front-to-rear axle distance of the car's wheels.
float Wheelbase(const std::vector<WheelSpec>& wheels) {
  float front = 0, rear = 0;
  int nFront = 0, nRear = 0;
  for (const WheelSpec& w : wheels) {
    if (w.front) {
      front += w.localPosition.z;
      ++nFront;
    } else {
      rear += w.localPosition.z;
      ++nRear;
    }
  }
  if (nFront == 0 || nRear == 0) return kDefaultWheelbase;
  const float base =
      std::fabs(front / static_cast<float>(nFront) - rear / static_cast<float>(nRear));
  return base > 0.1f ? base : kDefaultWheelbase;
}

// Full lock at `speed`: the authored angle at low speed, less once that angle would ask the
// tyres for more than their share of grip (lateral acceleration v^2 tan(lock) / wheelbase).
float LockDegrees(const VehicleHandling& h, float wheelbase, float speed) {
  const float v2 = speed * speed;
  const float maxLateral = h.steerGripShare * h.grip * kGravity;
  if (v2 < 1e-3f) return h.maxSteerAngle;
  const float gripLock = std::atan(maxLateral * wheelbase / v2) / Quat::kDegToRad;
  return std::min(h.maxSteerAngle, gripLock);
}

// One step of the steering toward `target`: out from the centre at the turn-in rate, back
// toward it (a key let go, or the other side asked) at the return rate.
float StepSteer(float steer, float target, const VehicleHandling& h, float dt) {
  const bool towardCentre = steer * target < 0 || std::fabs(target) < std::fabs(steer);
  if (towardCentre) {
    // Back to the centre (or to a smaller angle on the same side) first.
    const float stop = steer * target < 0 ? 0.0f : target;
    const float maxChange = h.steerReturnSpeed * dt;
    const float next = steer + std::clamp(stop - steer, -maxChange, maxChange);
    if (next != 0.0f || stop == target) return next;
    // Reached the centre within this step: what is left of it turns in toward the new side.
    const float used = std::fabs(steer) / std::max(h.steerReturnSpeed, 1e-3f);
    const float left = std::max(dt - used, 0.0f) * h.steerSpeed;
    return std::clamp(target, -left, left);
  }
  const float maxChange = h.steerSpeed * dt;
  return steer + std::clamp(target - steer, -maxChange, maxChange);
}

// Where the ray from `from` to `to` first meets the box `box` at `pose`, as a fraction of the
// way, with the outward normal of the face it meets. A ray that starts inside the box meets it
// at once, on the face nearest its start. False when it misses.
bool RayAgainstBox(const btVector3& from, const btVector3& to, const btBoxShape& box,
                   const btTransform& pose, btScalar& fraction, btVector3& normal) {
  const btVector3 start = pose.invXform(from);
  const btVector3 delta = pose.invXform(to) - start;
  const btVector3 half = box.getHalfExtentsWithMargin();
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int enterAxis = -1;
  btScalar enterSign = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(delta[axis]) < SIMD_EPSILON) {
      if (std::fabs(start[axis]) > half[axis]) return false;
      continue;
    }
    const btScalar inverse = 1 / delta[axis];
    btScalar near = (-half[axis] - start[axis]) * inverse;
    btScalar far = (half[axis] - start[axis]) * inverse;
    // Entering through the face that looks back at the ray's start.
    btScalar sign = -1;
    if (near > far) {
      std::swap(near, far);
      sign = 1;
    }
    if (near > enter) {
      enter = near;
      enterAxis = axis;
      enterSign = sign;
    }
    leave = std::min(leave, far);
    if (enter > leave || leave < 0) return false;
  }
  if (enter > 1) return false;
  btVector3 local(0, 0, 0);
  if (enter >= 0 && enterAxis >= 0) {
    local[enterAxis] = enterSign;
    fraction = enter;
  } else {
    // Started inside: out through the face with the least depth to it.
    int axis = 0;
    btScalar least = BT_LARGE_FLOAT;
    for (int a = 0; a < 3; ++a) {
      const btScalar depth = half[a] - std::fabs(start[a]);
      if (depth < least) {
        least = depth;
        axis = a;
      }
    }
    local[axis] = start[axis] < 0 ? -1 : 1;
    fraction = 0;
  }
  normal = pose.getBasis() * local;
  return true;
}

// Never lets the car's own shapes or any trigger hold a wheel up. Four rays a step meet mostly
// the boxes of the road: a box is met directly, which costs a fraction of the general search the
// world's ray test makes for every shape; any other shape goes through that search.
class WheelRaycaster final : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, const Rigidbody& self) : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    SolidRayCallback ray(from, to, &self_);
    Candidates candidates(from, to, ray);
    world_.getBroadphase()->rayTest(from, to, candidates);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
  }

 private:
  // What the broadphase offers along the ray, each tested against the ray in turn.
  struct Candidates final : btBroadphaseRayCallback {
    Candidates(const btVector3& from, const btVector3& to, SolidRayCallback& ray)
        : from_(from), to_(to), ray_(ray) {
      fromPose_.setIdentity();
      fromPose_.setOrigin(from);
      toPose_.setIdentity();
      toPose_.setOrigin(to);
      const btVector3 direction = (to - from).normalized();
      for (int axis = 0; axis < 3; ++axis) {
        m_rayDirectionInverse[axis] =
            direction[axis] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[axis];
        m_signs[axis] = m_rayDirectionInverse[axis] < 0 ? 1 : 0;
      }
      m_lambda_max = direction.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
      if (ray_.m_closestHitFraction == 0) return false;
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (!ray_.needsCollision(object->getBroadphaseHandle())) return true;
      const btCollisionShape* shape = object->getCollisionShape();
      if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        btCollisionWorld::rayTestSingle(fromPose_, toPose_, object, shape,
                                        object->getWorldTransform(), ray_);
        return true;
      }
      btScalar fraction = 0;
      btVector3 normal;
      if (RayAgainstBox(from_, to_, *static_cast<const btBoxShape*>(shape),
                        object->getWorldTransform(), fraction, normal) &&
          fraction < ray_.m_closestHitFraction) {
        btCollisionWorld::LocalRayResult hit(object, nullptr, normal, fraction);
        ray_.addSingleResult(hit, true);
      }
      return true;
    }

   private:
    btVector3 from_, to_;
    btTransform fromPose_, toPose_;
    SolidRayCallback& ray_;
  };

  btDynamicsWorld& world_;
  const Rigidbody& self_;
};

// A kinematic chassis (a revive freeze) has no mass for the tyres to push on: skip the step
// rather than feed Bullet a division by zero.
class CarVehicle final : public btRaycastVehicle {
 public:
  using btRaycastVehicle::btRaycastVehicle;
  void updateAction(btCollisionWorld* world, btScalar dt) override {
    if (getRigidBody()->isStaticOrKinematicObject()) return;
    btRaycastVehicle::updateAction(world, dt);
  }
};

struct Visual {
  Quat baseRotation;
  bool captured = false;
};

}  // namespace

SteeringFault FindSteeringFault(const VehicleHandling& h) {
  struct Bound {
    const char* name;
    float value, low, high;  // low excluded, high included
  };
  const Bound bounds[] = {{"maxSteerAngle", h.maxSteerAngle, 0, 60},
                          {"steerSpeed", h.steerSpeed, 0, 20},
                          {"steerReturnSpeed", h.steerReturnSpeed, 0, 40},
                          {"steerGripShare", h.steerGripShare, 0, 1}};
  for (const Bound& b : bounds)
    if (!(b.value > b.low && b.value <= b.high))
      return {b.name,
              "must be above " + FormatNumber(b.low) + " and at most " + FormatNumber(b.high),
              b.value};
  return {};
}

std::string SteeringDataError(const VehicleHandling& h) {
  const SteeringFault fault = FindSteeringFault(h);
  if (fault.field.empty()) return {};
  return "handling " + fault.field + " " + fault.reason + " (got " + FormatNumber(fault.value) +
         ")";
}

struct VehicleController::Impl final : BodyAttachment {
  explicit Impl(VehicleController& o) : owner(o) {}
  ~Impl() override { Detach(); }

  void Detach() override {
    if (vehicle != nullptr && world != nullptr) world->world.removeAction(vehicle.get());
    if (rb != nullptr && rb->body() != nullptr) std::erase(rb->body()->attachments, this);
    vehicle.reset();
    raycaster.reset();
    chassis = nullptr;
    rb = nullptr;
    world = nullptr;
  }

  // What is wrong with the car's data, or empty when it can be driven.
  [[nodiscard]] std::string DataError() const;
  // The same, worked out again only when the data differs from the last time it was checked:
  // a car's data rarely changes, and the check builds strings.
  [[nodiscard]] const std::string& CheckedDataError();
  // The car's body: the one it rides on, or the object's own while it is not driven.
  [[nodiscard]] Rigidbody* Body() const {
    return rb != nullptr ? rb : owner.gameObject().GetComponent<Rigidbody>();
  }
  // Writes `error` once, and again only when it changes.
  void Report(const std::string& error);
  bool Ensure();
  void Drive(float dt);
  void PlaceVisuals();

  VehicleController& owner;
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<CarVehicle> vehicle;
  btRaycastVehicle::btVehicleTuning tuning;
  Rigidbody* rb = nullptr;
  btRigidBody* chassis = nullptr;
  PhysicsWorld::Impl* world = nullptr;
  std::vector<Visual> visuals;
  float steer = 0;
  std::string reported;  // the last data error written

  // The data the last check was made on, copied bit for bit: any difference, even one that
  // would not change the answer, checks again.
  struct CheckedWheel {
    float radius = 0;
    Vec3 localPosition;
  };
  bool checked = false;
  VehicleHandling checkedHandling;
  std::vector<CheckedWheel> checkedWheels;
  std::string checkedError;
};

const std::string& VehicleController::Impl::CheckedDataError() {
  static_assert(std::is_trivially_copyable_v<VehicleHandling> &&
                std::is_trivially_copyable_v<Vec3>);
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  bool fresh = checked && same(checkedHandling, owner.handling) &&
               checkedWheels.size() == owner.wheels.size();
  for (std::size_t i = 0; fresh && i < owner.wheels.size(); ++i)
    fresh = same(checkedWheels[i].radius, owner.wheels[i].radius) &&
            same(checkedWheels[i].localPosition, owner.wheels[i].localPosition);
  if (fresh) return checkedError;
  std::memcpy(&checkedHandling, &owner.handling, sizeof checkedHandling);
  checkedWheels.resize(owner.wheels.size());
  for (std::size_t i = 0; i < owner.wheels.size(); ++i) {
    std::memcpy(&checkedWheels[i].radius, &owner.wheels[i].radius, sizeof(float));
    std::memcpy(&checkedWheels[i].localPosition, &owner.wheels[i].localPosition, sizeof(Vec3));
  }
  checkedError = DataError();
  checked = true;
  return checkedError;
}

std::string VehicleController::Impl::DataError() const {
  if (owner.wheels.empty()) return "has no wheels";
  for (std::size_t i = 0; i < owner.wheels.size(); ++i) {
    const WheelSpec& w = owner.wheels[i];
    if (!(w.radius > 0) || !std::isfinite(w.radius))
      return "wheel " + std::to_string(i) + " has radius " + FormatNumber(w.radius) +
             " (must be above zero)";
    if (!IsFinite(w.localPosition))
      return "wheel " + std::to_string(i) + " has a position that is not a number";
  }
  const VehicleHandling& h = owner.handling;
  if (!(h.mass > 0) || !std::isfinite(h.mass))
    return "handling mass must be above zero (got " + FormatNumber(h.mass) + ")";
  if (!(h.grip > 0) || !std::isfinite(h.grip))
    return "handling grip must be above zero (got " + FormatNumber(h.grip) + ")";
  const std::pair<const char*, float> others[] = {{"engineForce", h.engineForce},
                                                  {"topSpeed", h.topSpeed},
                                                  {"reverseTopSpeed", h.reverseTopSpeed},
                                                  {"brakeForce", h.brakeForce},
                                                  {"handbrakeForce", h.handbrakeForce}};
  for (const auto& [name, value] : others)
    if (!(value >= 0) || !std::isfinite(value))
      return std::string("handling ") + name + " must be zero or above (got " +
             FormatNumber(value) + ")";
  return SteeringDataError(h);
}

void VehicleController::Impl::Report(const std::string& error) {
  if (error == reported) return;
  reported = error;
  if (!error.empty())
    Log::Error("vehicle", owner.gameObject().Path() + ": VehicleController " + error +
                              "; the car is not driven");
}

bool VehicleController::Impl::Ensure() {
  const std::string& error = CheckedDataError();
  Report(error);
  // The body and the world are kept while the car rides on the body; the body lets go of the
  // car (Detach) before it leaves the world, so a kept one is never stale.
  Rigidbody* body = Body();
  // A car without a live body is on show (the showroom), not driven: nothing to do.
  if (!error.empty() || body == nullptr || !body->isActiveAndEnabled()) {
    Detach();
    return false;
  }
  PhysicsWorld::Impl& w =
      world != nullptr ? *world : PhysicsWorld::Of(owner.gameObject().engine()).impl();
  w.Sync();  // the body is built lazily; make sure it exists before riding on it
  Rigidbody::Body* b = body->body();
  if (b == nullptr || !b->valid || b->rb == nullptr) {
    Detach();
    return false;
  }
  if (vehicle != nullptr && chassis == b->rb.get() &&
      vehicle->getNumWheels() == static_cast<int>(owner.wheels.size()))
    return true;

  Detach();
  rb = body;
  world = &w;
  chassis = b->rb.get();
  const VehicleHandling& h = owner.handling;
  tuning.m_suspensionStiffness = kSuspensionStiffness;
  tuning.m_suspensionCompression = 0.3f * 2.0f * std::sqrt(kSuspensionStiffness);
  tuning.m_suspensionDamping = 0.5f * 2.0f * std::sqrt(kSuspensionStiffness);
  tuning.m_maxSuspensionTravelCm = kSuspensionRest * 100.0f;
  tuning.m_frictionSlip = h.grip;
  tuning.m_maxSuspensionForce = std::max(h.mass, 1.0f) * kGravity * 4.0f;
  raycaster = std::make_unique<WheelRaycaster>(w.world, *body);
  vehicle = std::make_unique<CarVehicle>(tuning, chassis, raycaster.get());
  vehicle->setCoordinateSystem(0, 1, 2);
  const Vec3 com = body->centerOfMass.Scale(owner.transform().lossyScale());
  // The wheel centres sit where authored when the car rests on its springs.
  const float sag = kGravity / (4.0f * kSuspensionStiffness);
  for (const WheelSpec& wheel : owner.wheels) {
    const float radius = wheel.radius;
    Vec3 hard = wheel.localPosition - com + Vec3{0, kSuspensionRest - sag, 0};
    btWheelInfo& wi = vehicle->addWheel(ToBt(hard), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                        kSuspensionRest, radius, tuning, wheel.front);
    wi.m_rollInfluence = kRollInfluence;
  }
  w.world.addAction(vehicle.get());
  b->attachments.push_back(this);
  visuals.assign(owner.wheels.size(), Visual{});
  return true;
}

void VehicleController::Impl::Drive(float dt) {
  const VehicleHandling& h = owner.handling;
  VehicleInput in;
  if (owner.controlEnabled) in = owner.input;
  if (owner.fixedInputHook) owner.fixedInputHook(in);
  const float throttle = std::clamp(in.throttle, 0.0f, 1.0f);
  const float brake = std::clamp(in.brake, 0.0f, 1.0f);
  steer = StepSteer(steer, std::clamp(in.steer, -1.0f, 1.0f), h, dt);

  const float v = owner.speed();
  const float top = in.reverse ? h.reverseTopSpeed : h.topSpeed;
  const float along = in.reverse ? -v : v;  // speed in the gear's direction
  // Power fades over the last tenth of the top speed instead of switching off at once.
  const float fade = top > 0 ? std::clamp((top - along) / (0.1f * top), 0.0f, 1.0f) : 0.0f;
  float drive = brake > 0 ? 0.0f : throttle * h.engineForce * fade;
  if (in.reverse) drive = -drive;

  const int n = vehicle->getNumWheels();
  const float share = 1.0f / static_cast<float>(n);
  const float wheelbase = Wheelbase(owner.wheels);
  float steerRad = steer * LockDegrees(h, wheelbase, v) * Quat::kDegToRad;
  const float assist =
      std::clamp((std::fabs(v) - kAssistFrom) / (kAssistFull - kAssistFrom), 0.0f, 1.0f);
  if (assist > 0 && owner.controlEnabled && owner.IsGrounded()) {
    const float wantedYaw = v * std::tan(steerRad) / wheelbase;  // rad/s, positive turns right
    const float yaw = rb->angularVelocity().y;
    const float maxRad = h.maxSteerAngle * Quat::kDegToRad;
    steerRad = std::clamp(steerRad + assist * kYawGain * (wantedYaw - yaw) * wheelbase / v, -maxRad,
                          maxRad);
  }
  const float wheelLoad = std::max(h.mass, 1.0f) * kGravity * share;
  for (int i = 0; i < n; ++i) {
    const WheelSpec& wheel = owner.wheels[static_cast<std::size_t>(i)];
    btWheelInfo& wi = vehicle->getWheelInfo(i);
    const bool rear = !wheel.front;
    float force = drive * share;
    float brakeImpulse = brake * h.brakeForce * share * dt;
    wi.m_frictionSlip = h.grip;
    if (in.handbrake && rear) {
      force = 0;
      brakeImpulse = std::max(brakeImpulse, h.handbrakeForce * 0.5f * dt);
      wi.m_frictionSlip = h.grip * kHandbrakeRearGrip;
    }
    // Bullet ignores the brake on a powered wheel; unpowered wheels roll against a little
    // resistance so a coasting car slows down and a parked one stays put.
    if (force == 0) brakeImpulse = std::max(brakeImpulse, kRollingResistance * wheelLoad * dt);
    vehicle->applyEngineForce(force, i);
    vehicle->setBrake(force == 0 ? brakeImpulse : 0, i);
    // Positive steer turns right (toward +X when facing +Z).
    vehicle->setSteeringValue(wheel.front ? steerRad : 0, i);
  }
}

void VehicleController::Impl::PlaceVisuals() {
  if (vehicle == nullptr) return;
  const int n = vehicle->getNumWheels();
  for (int i = 0; i < n && static_cast<std::size_t>(i) < owner.wheels.size(); ++i) {
    GameObject* vis = owner.wheels[static_cast<std::size_t>(i)].visual.get();
    if (vis == nullptr) continue;
    Visual& cache = visuals[static_cast<std::size_t>(i)];
    if (!cache.captured) {
      cache.baseRotation = vis->transform().localRotation();
      cache.captured = true;
    }
    // Worked out here rather than with Bullet's wheel update, which clears the contact flags.
    const btWheelInfo& wi = vehicle->getWheelInfo(i);
    const btTransform& chassisPose = chassis->getWorldTransform();
    const btVector3 centre =
        chassisPose * wi.m_chassisConnectionPointCS +
        chassisPose.getBasis() * wi.m_wheelDirectionCS * wi.m_raycastInfo.m_suspensionLength;
    vis->transform().SetPosition(FromBt(centre));
    const float steerDeg = static_cast<float>(wi.m_steering) / Quat::kDegToRad;
    const float spinDeg = static_cast<float>(wi.m_rotation) / Quat::kDegToRad;
    vis->transform().SetLocalRotation(Quat::AngleAxis(steerDeg, {0, 1, 0}) *
                                      Quat::AngleAxis(spinDeg, {1, 0, 0}) * cache.baseRotation);
  }
}

VehicleController::VehicleController() : impl_(std::make_unique<Impl>(*this)) {}
VehicleController::~VehicleController() = default;

void VehicleController::Awake() {
  // A car rides best with its centre of mass low: unless the author placed it, it goes to the
  // axle height (or stays at the origin when that is already lower).
  // Bad data is reported as the car comes alive (a template spawned), not at its first step.
  const std::string error = impl_->DataError();
  impl_->Report(error);
  Rigidbody* body = gameObject().GetComponent<Rigidbody>();
  if (!error.empty() || body == nullptr) return;
  body->mass = handling.mass;
  if (!(body->centerOfMass == Vec3{})) return;
  float axle = 0, z = 0;
  for (const WheelSpec& w : wheels) {
    axle += w.localPosition.y;
    z += w.localPosition.z;
  }
  const auto count = static_cast<float>(wheels.size());
  body->centerOfMass = {0, std::min(0.0f, axle / count), z / count};
}

void VehicleController::OnEnable() {}

void VehicleController::OnDisable() { impl_->Detach(); }

void VehicleController::FixedUpdate() {
  // The handling's mass rules the body (a car's data may be changed while it runs).
  if (Rigidbody* body = impl_->Body(); body != nullptr && handling.mass > 0 &&
                                       std::isfinite(handling.mass) && body->mass != handling.mass)
    body->mass = handling.mass;
  if (!impl_->Ensure()) return;
  impl_->Drive(static_cast<float>(Engine::fixedDeltaTime()));
}

void VehicleController::Update() { impl_->PlaceVisuals(); }

float VehicleController::speed() const {
  const Rigidbody* body = impl_->Body();
  if (body == nullptr) return 0;
  return body->velocity().Dot(transform().forward());
}

float VehicleController::currentSteer() const { return impl_->steer; }

float VehicleController::wheelSpeed() const {
  const btRaycastVehicle* vehicle = impl_->vehicle.get();
  if (vehicle == nullptr || vehicle->getNumWheels() == 0) return 0;
  float sum = 0;
  for (int i = 0; i < vehicle->getNumWheels(); ++i) {
    const btWheelInfo& wi = vehicle->getWheelInfo(i);
    // The turn of the last step, from which the wheel's rotation is advanced.
    sum += std::fabs(static_cast<float>(wi.m_deltaRotation * wi.m_wheelsRadius));
  }
  return sum / static_cast<float>(vehicle->getNumWheels()) /
         static_cast<float>(Engine::fixedDeltaTime());
}

float VehicleController::steerLockDegrees() const {
  return LockDegrees(handling, Wheelbase(wheels), speed());
}

bool VehicleController::IsGrounded() const {
  if (impl_->vehicle == nullptr) return false;
  for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i)
    if (impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) return true;
  return false;
}

VehicleController::WheelContact VehicleController::wheelContact(std::size_t i) const {
  WheelContact c;
  const btRaycastVehicle* vehicle = impl_->vehicle.get();
  if (vehicle == nullptr || i >= static_cast<std::size_t>(vehicle->getNumWheels())) return c;
  const btWheelInfo& wi = vehicle->getWheelInfo(static_cast<int>(i));
  c.grounded = wi.m_raycastInfo.m_isInContact;
  c.point = FromBt(wi.m_raycastInfo.m_contactPointWS);
  c.slip = c.grounded ? std::clamp(1.0f - static_cast<float>(wi.m_skidInfo), 0.0f, 1.0f) : 0.0f;
  return c;
}

void VehicleController::Inspect(FieldVisitor& v) {
  SP_FIELD(v, controlEnabled);
  SP_FIELD(v, wheels);
  SP_FIELD(v, handling.mass);
  SP_FIELD(v, handling.engineForce);
  SP_FIELD(v, handling.topSpeed);
  SP_FIELD(v, handling.brakeForce);
  SP_FIELD(v, handling.grip);
  SP_FIELD(v, handling.maxSteerAngle);
  SP_FIELD(v, handling.steerSpeed);
  SP_FIELD(v, handling.steerReturnSpeed);
  SP_FIELD(v, handling.steerGripShare);
  SP_FIELD(v, input.throttle);
  SP_FIELD(v, input.brake);
  SP_FIELD(v, input.steer);
  SP_FIELD(v, input.handbrake);
  SP_FIELD(v, input.reverse);
}

}  // namespace sp

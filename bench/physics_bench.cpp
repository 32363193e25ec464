// One physics step of a level: one car driving on a course of 300 static boxes, against the
// same world stepped with Bullet alone in the same binary (the machines are shared, so only a
// figure measured next to its baseline holds).
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmupSteps = 120;
constexpr int kSampleSteps = 3000;
constexpr float kStep = 1.0f / 60.0f;

// The course: 240 floor tiles (8 m, a 96 x 160 m field) and 60 blocks standing on it beyond the
// car's circle, so that most steps are a car rolling over tiles, as in a level.
struct Box {
  sp::Vec3 centre, size;
};
std::vector<Box> Course() {
  std::vector<Box> boxes;
  for (int x = 0; x < 12; ++x)
    for (int z = 0; z < 20; ++z)
      boxes.push_back({{-44.0f + 8.0f * x, -0.5f, -76.0f + 8.0f * z}, {8, 1, 8}});
  for (int i = 0; i < 60; ++i) {
    const float side = i % 2 == 0 ? 1.0f : -1.0f;
    const float x = -40.0f + 2.8f * static_cast<float>(i / 2);
    boxes.push_back(
        {{x, 1.0f, side * (50.0f + 4.0f * static_cast<float>(i % 6))}, {1.5f, 2, 1.5f}});
  }
  return boxes;
}

// The car starts left of the field's middle, heading +Z, and drives right-hand circles of about
// 12 m round the middle at up to 10 m/s, braking for two seconds in every ten.
const sp::Vec3 kStart{-12, 0.5f, 0};
constexpr float kTopSpeed = 10;
constexpr float kWheelAngleAtTopSpeed = 0.223f;  // radians: the controller's full lock at speed
bool Braking(int step) { return step % 600 >= 480; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- ours: engine, physics world, VehicleController ----

double OursStepNanos() {
  sp::Engine engine;
  const std::vector<Box> course = Course();
  for (std::size_t i = 0; i < course.size(); ++i) {
    sp::GameObject& o = engine.CreateObject("Box" + std::to_string(i));
    o.transform().SetPosition(course[i].centre);
    o.AddComponent<sp::BoxCollider>().size = course[i].size;
  }
  sp::Prefab car;
  car.name = "Car";
  sp::VehicleController* vc = nullptr;
  car.build = [&](sp::GameObject& root) {
    root.tag = "Player";
    root.AddComponent<sp::Rigidbody>();
    vc = &root.AddComponent<sp::VehicleController>();
    vc->handling.topSpeed = kTopSpeed;
    sp::GameObject& hull = root.CreateChild("Body").CreateChild("Hull");
    auto& box = hull.AddComponent<sp::BoxCollider>();
    box.size = {1.8f, 0.6f, 4.0f};
    box.center = {0, 0.4f, 0};
    for (int i = 0; i < 4; ++i) {
      sp::WheelSpec w;
      w.front = i < 2;
      w.localPosition = {i % 2 == 0 ? -0.85f : 0.85f, 0, w.front ? 1.35f : -1.35f};
      vc->wheels.push_back(w);
    }
  };
  engine.Instantiate(car, kStart, {});

  std::vector<double> samples;
  for (int step = 0; step < kWarmupSteps + kSampleSteps; ++step) {
    vc->input.steer = 1;
    vc->input.throttle = Braking(step) ? 0.0f : 1.0f;
    vc->input.brake = Braking(step) ? 1.0f : 0.0f;
    // One frame of 1/60 s runs exactly one fixed step: the car's FixedUpdate, the world's step
    // and its events; the rest of the frame is a handful of empty lists.
    const auto t0 = Clock::now();
    engine.RunFrame(sp::Engine::kFixedStep);
    const auto t1 = Clock::now();
    if (step >= kWarmupSteps)
      samples.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  return Median(samples);
}

// ---- baseline: the same world in plain Bullet ----
// Bullet set up as our world is: static boxes asleep, their bounds not refreshed each step.

// Bullet's own vehicle raycaster would hit the chassis the rays start in.
class WheelRays final : public btVehicleRaycaster {
 public:
  WheelRays(btDynamicsWorld& world, const btRigidBody& chassis)
      : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Rays : btCollisionWorld::ClosestRayResultCallback {
      Rays(const btVector3& a, const btVector3& b, const btCollisionObject* self)
          : ClosestRayResultCallback(a, b), self_(self) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self_ && ClosestRayResultCallback::needsCollision(proxy);
      }
      const btCollisionObject* self_;
    } ray(from, to, &chassis_);
    world_.rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
  }

 private:
  btDynamicsWorld& world_;
  const btRigidBody& chassis_;
};

double BulletStepNanos() {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);

  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  for (const Box& b : Course()) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(b.centre.x, b.centre.y, b.centre.z)));
    o->forceActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    statics.push_back(std::move(o));
  }

  const float mass = 1200;
  btBoxShape hull(btVector3(0.9f, 0.3f, 2.0f));
  btCompoundShape chassisShape;
  chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.4f, 0)),
                             &hull);
  btVector3 inertia;
  chassisShape.calculateLocalInertia(mass, inertia);
  btRigidBody chassis(
      btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, &chassisShape, inertia));
  chassis.setWorldTransform(
      btTransform(btQuaternion::getIdentity(), btVector3(kStart.x, kStart.y, kStart.z)));
  chassis.setActivationState(DISABLE_DEACTIVATION);
  world.addRigidBody(&chassis);

  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = 30;
  tuning.m_frictionSlip = 1.2f;
  WheelRays raycaster(world, chassis);
  btRaycastVehicle vehicle(tuning, &chassis, &raycaster);
  vehicle.setCoordinateSystem(0, 1, 2);
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    vehicle.addWheel(btVector3(i % 2 == 0 ? -0.85f : 0.85f, 0.22f, front ? 1.35f : -1.35f),
                     btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.35f, tuning, front);
  }
  world.addAction(&vehicle);

  std::vector<double> samples;
  for (int step = 0; step < kWarmupSteps + kSampleSteps; ++step) {
    const auto t0 = Clock::now();
    const bool power = !Braking(step) && vehicle.getCurrentSpeedKmHour() < kTopSpeed * 3.6f;
    for (int i = 0; i < 4; ++i) {
      const bool front = i < 2;
      vehicle.setSteeringValue(front ? kWheelAngleAtTopSpeed : 0, i);
      vehicle.applyEngineForce(power ? 1500.0f : 0.0f, i);
      vehicle.setBrake(Braking(step) ? 40.0f : 0.0f, i);
    }
    world.stepSimulation(kStep, 0);
    const auto t1 = Clock::now();
    if (step >= kWarmupSteps)
      samples.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  world.removeAction(&vehicle);
  world.removeRigidBody(&chassis);
  for (auto& o : statics) world.removeCollisionObject(o.get());
  return Median(samples);
}

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  // Taken in turns, three times each, and the quickest of each kept: a burst of other work on a
  // shared machine then slows one run of one side, not the comparison.
  double baseline = 1e300, ours = 1e300;
  for (int round = 0; round < 3; ++round) {
    baseline = std::min(baseline, BulletStepNanos());
    ours = std::min(ours, OursStepNanos());
  }
  PrintGoal("physics-step-300-boxes", ours / 1e6, "ms", baseline / 1e6, "2x baseline",
            ours <= 2 * baseline);
  return 0;
}

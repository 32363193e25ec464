#include "content/cars.h"

#include <string>

#include "gameplay/finish_line.h"
#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/physics/physics.h"

namespace sp {
namespace {

// Each bar moves the handling it names: top speed the top speed, engine the driving force,
// acceleration the force per kilogram, grip the tyres' friction (and a little more lock), brake
// the braking force per kilogram.
VehicleHandling HandlingFrom(const CarStats& b) {
  VehicleHandling h;
  h.topSpeed = 13.0f + 22.0f * b.topSpeed;  // 16.3 m/s for car 0, 31.7 m/s for car 5
  h.engineForce = 3500.0f + 7500.0f * b.engine;
  // Acceleration is force over mass: a car with a strong bar carries less weight per newton.
  const float acceleration = 3.5f + 5.0f * b.acceleration;
  h.mass = h.engineForce / acceleration;
  h.reverseTopSpeed = 6.0f + 4.0f * b.topSpeed;
  h.brakeForce = h.mass * (6.0f + 7.0f * b.brake);
  h.handbrakeForce = h.mass * 5.0f;
  h.grip = 1.0f + 1.1f * b.grip;
  // Slow cars steer gently and forgivingly; the quick ones turn in sharper.
  h.maxSteerAngle = 30.0f + 6.0f * b.grip;
  h.steerSpeed = 3.0f + 2.0f * b.grip;
  return h;
}

std::vector<CarData> MakeCars() {
  struct Entry {
    const char* name;
    Color body, trim;
    CarStats bars;
  };
  const Entry entries[] = {
      {"Rookie",
       Color::Bytes(230, 190, 40),
       Color::Bytes(40, 40, 48),
       {0.15f, 0.25f, 0.45f, 0.2f, 0.25f}},
      {"Courier",
       Color::Bytes(70, 150, 220),
       Color::Bytes(235, 235, 240),
       {0.25f, 0.4f, 0.35f, 0.3f, 0.25f}},
      {"Hopper",
       Color::Bytes(90, 200, 110),
       Color::Bytes(30, 60, 35),
       {0.35f, 0.5f, 0.85f, 0.36f, 0.65f}},
      {"Cruiser",
       Color::Bytes(150, 40, 60),
       Color::Bytes(210, 200, 190),
       {0.55f, 0.75f, 0.35f, 0.46f, 0.4f}},
      {"Striker",
       Color::Bytes(240, 120, 30),
       Color::Bytes(25, 25, 25),
       {0.65f, 0.85f, 0.55f, 0.5f, 0.55f}},
      {"Phantom",
       Color::Bytes(40, 40, 50),
       Color::Bytes(220, 30, 40),
       {0.85f, 0.85f, 0.75f, 0.95f, 0.85f}},
  };
  std::vector<CarData> cars;
  for (const Entry& e : entries)
    cars.push_back({e.name, e.body, e.trim, e.bars, HandlingFrom(e.bars)});
  return cars;
}

// Body dimensions shared by every car (metres). The root sits where the wheels meet the ground
// at rest, so a course's spawn point is a point on the road.
constexpr float kWheelRadius = 0.36f;
constexpr float kTrackHalf = 0.78f;
constexpr float kAxleHalf = 1.3f;
constexpr Vec3 kBodySize{1.8f, 0.62f, 4.0f};
constexpr Vec3 kBodyCentre{0, 0.74f, 0};
constexpr Vec3 kCabinSize{1.5f, 0.5f, 2.0f};
constexpr Vec3 kCabinCentre{0, 1.3f, -0.25f};

const CarData& CarOrFirst(int carNumber) {
  const auto& cars = Cars();
  if (carNumber < 0 || carNumber >= static_cast<int>(cars.size())) {
    Log::Error("cars", "no car number " + std::to_string(carNumber) + "; using car 0");
    return cars.front();
  }
  return cars[static_cast<std::size_t>(carNumber)];
}

MeshRenderer& AddRenderer(GameObject& o, MeshRenderer::Shape shape, Vec3 size, Material m) {
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = shape;
  r.size = size;
  r.material = std::move(m);
  return r;
}

// The look and the wheels, common to the gameplay and showroom cars.
void BuildShape(GameObject& root, const CarData& car, bool withPhysics) {
  GameObject& body = root.CreateChild("Body");
  GameObject& shell = body.CreateChild("Collider");
  shell.transform().SetLocalPosition(kBodyCentre);
  AddRenderer(shell, MeshRenderer::Shape::Box, kBodySize, {car.name + " body", car.body, false});
  if (withPhysics) {
    // The car's one solid shape, tagged so the finish and the checkpoints know it, two levels
    // below the root so a checkpoint reaches the root through its parents.
    shell.tag = "Player";
    auto& box = shell.AddComponent<BoxCollider>();
    box.size = kBodySize;
    box.friction = 0.4f;
  }
  GameObject& cabin = body.CreateChild("Cabin");
  cabin.transform().SetLocalPosition(kCabinCentre);
  AddRenderer(cabin, MeshRenderer::Shape::Box, kCabinSize, {car.name + " cabin", car.trim, false});

  auto& vc = root.AddComponent<VehicleController>();
  vc.handling = car.handling;
  struct WheelPlace {
    const char* name;
    float x, z;
    bool front;
  };
  const WheelPlace places[] = {{"Wheel FL", -kTrackHalf, kAxleHalf, true},
                               {"Wheel FR", kTrackHalf, kAxleHalf, true},
                               {"Wheel RL", -kTrackHalf, -kAxleHalf, false},
                               {"Wheel RR", kTrackHalf, -kAxleHalf, false}};
  for (const WheelPlace& p : places) {
    GameObject& visual = root.CreateChild(p.name);
    const Vec3 at{p.x, kWheelRadius, p.z};
    visual.transform().SetLocalPosition(at);
    // A cylinder stands on its own Y axis; a tyre rolls on the car's X axis.
    visual.transform().SetLocalRotation(Quat::AngleAxis(90, {0, 0, 1}));
    AddRenderer(visual, MeshRenderer::Shape::Cylinder, {kWheelRadius * 2, 0.28f, kWheelRadius * 2},
                {"tyre", Color::Bytes(25, 25, 28), false});
    WheelSpec w;
    w.localPosition = at;
    w.radius = kWheelRadius;
    w.front = p.front;
    w.visual = &visual;
    vc.wheels.push_back(w);
  }
}

}  // namespace

const std::vector<CarData>& Cars() {
  static const std::vector<CarData> cars = MakeCars();
  return cars;
}

Prefab PlayerCarPrefab(int carNumber) {
  const CarData& car = CarOrFirst(carNumber);
  Prefab p;
  p.name = car.name;
  p.build = [car](GameObject& root) {
    root.tag = "Player";
    BuildShape(root, car, true);
    auto& rb = root.AddComponent<Rigidbody>();
    rb.mass = car.handling.mass;
    rb.drag = 0.05f;
    rb.angularDrag = 0.3f;
    // Low centre of mass: a stunt car should land a jump on its wheels.
    rb.centerOfMass = {0, 0.38f, 0.05f};

    // Behind and above the car's right rear, looking at the cabin: the end-of-level view.
    GameObject& endCam = root.CreateChild("EndCamera");
    const Vec3 eye{3.8f, 2.4f, -5.6f};
    const Vec3 lookAt{0, 0.9f, 0.3f};
    endCam.transform().SetLocalPosition(eye);
    endCam.transform().SetLocalRotation(Quat::LookRotation(lookAt - eye));
    auto& cam = endCam.AddComponent<Camera>();
    cam.fieldOfView = 50;
    cam.depth = 1;
    endCam.SetActive(false);
    root.AddComponent<finishCamera>().endCamera = &endCam;
  };
  return p;
}

std::vector<Prefab> PlayerCarPrefabs() {
  std::vector<Prefab> all;
  for (int i = 0; i < static_cast<int>(Cars().size()); ++i) all.push_back(PlayerCarPrefab(i));
  return all;
}

Prefab ShowroomCarPrefab(int carNumber) {
  const CarData& car = CarOrFirst(carNumber);
  Prefab p;
  p.name = car.name;
  p.build = [car](GameObject& root) { BuildShape(root, car, false); };
  return p;
}

}  // namespace sp

#include "content/cars.h"

#include <string>

#include "gameplay/finish_line.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_effects.h"
#include "platform/vehicle/vehicle_sound.h"

namespace sp {
namespace {

constexpr Color kTyre = Color::Bytes(25, 25, 28);

MeshRenderer& AddRenderer(GameObject& o, MeshRenderer::Shape shape, Vec3 size, Material m) {
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = shape;
  r.size = size;
  r.material = std::move(m);
  return r;
}

Quat EulerOf(Vec3 degrees) { return Quat::Euler(degrees.x, degrees.y, degrees.z); }

constexpr float kGhostOpacity = 0.35f;

Color Faded(Color c, float opacity) {
  c.a *= opacity;
  return c;
}

// The look and the wheels, common to the gameplay and showroom cars and the ghost.
void BuildShape(GameObject& root, const CarData& car, bool withPhysics, bool driven = true,
                float opacity = 1) {
  GameObject& body = root.CreateChild("Body");
  for (const CarPart& part : car.parts) {
    GameObject& o = body.CreateChild(part.name);
    o.transform().SetLocalPosition(part.offset);
    o.transform().SetLocalRotation(EulerOf(part.rotation));
    AddRenderer(o, part.shape, part.size,
                {car.name + " " + part.name, Faded(part.colour, opacity), false});
    if (withPhysics && part.solid) {
      // The car's solid shapes, tagged so the finish and the checkpoints know them, two levels
      // below the root so a checkpoint reaches the root through its parents.
      o.tag = "Player";
      auto& box = o.AddComponent<BoxCollider>();
      box.size = part.size;
      box.friction = 0.4f;
    }
  }

  VehicleController* vc = driven ? &root.AddComponent<VehicleController>() : nullptr;
  if (vc != nullptr) vc->handling = car.handling;
  const float diameter = car.wheelRadius * 2;
  for (const CarWheel& wheel : car.wheels) {
    GameObject& visual = root.CreateChild(wheel.name);
    visual.transform().SetLocalPosition(wheel.position);
    // A cylinder stands on its own Y axis; a tyre rolls on the car's X axis.
    visual.transform().SetLocalRotation(Quat::AngleAxis(90, {0, 0, 1}));
    AddRenderer(visual, MeshRenderer::Shape::Cylinder, {diameter, car.wheelWidth, diameter},
                {"tyre", Faded(kTyre, opacity), false});
    if (vc == nullptr) continue;
    WheelSpec w;
    w.localPosition = wheel.position;
    w.radius = car.wheelRadius;
    w.front = wheel.front;
    w.visual = &visual;
    vc->wheels.push_back(w);
  }
}

}  // namespace

Prefab PlayerCarPrefab(const CarData& car) {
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
    // Skid marks where the tyres slide, sparks where the car hits something hard.
    root.AddComponent<VehicleEffects>();
    // Its engine note, tyre squeal and impacts.
    GameObject& sounds = root.CreateChild("Sounds");
    auto source = [&sounds](const char* name, const char* clip, bool loop) {
      AudioSource& s = sounds.CreateChild(name).AddComponent<AudioSource>();
      s.clip = clip;
      s.loop = loop;
      s.volume = 0;  // set every frame by the car's sound
      return &s;
    };
    VehicleSound& sound = root.AddComponent<VehicleSound>();
    sound.engineNote = source("EngineNote", "engine", true);
    sound.tyreSqueal = source("TyreSqueal", "squeal", true);
    sound.impact = source("Impact", "impact", false);
  };
  return p;
}

std::vector<Prefab> PlayerCarPrefabs(const std::vector<CarData>& cars) {
  std::vector<Prefab> all;
  for (const CarData& car : cars) all.push_back(PlayerCarPrefab(car));
  return all;
}

Prefab ShowroomCarPrefab(const CarData& car) {
  Prefab p;
  p.name = car.name;
  p.build = [car](GameObject& root) { BuildShape(root, car, false); };
  return p;
}

Prefab GhostCarPrefab(const CarData& car) {
  Prefab p;
  p.name = car.name + " ghost";
  p.build = [car](GameObject& root) { BuildShape(root, car, false, false, kGhostOpacity); };
  return p;
}

}  // namespace sp

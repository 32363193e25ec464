#pragma once

// A small world for the physics and vehicle tests: an engine, flat ground and a car built
// here rather than from the shipped content, so these tests stand on their own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp::test {

struct CarParts {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  VehicleController* controller = nullptr;
  BoxCollider* hull = nullptr;   // "Player", two levels below the root
  BoxCollider* cabin = nullptr;  // a second "Player" collider, two levels below the root
};

inline GameObject& AddStaticBox(Engine& engine, const std::string& name, Vec3 position, Vec3 size,
                                bool trigger = false, Quat rotation = {}) {
  GameObject& o = engine.CreateObject(name);
  o.transform().SetPositionAndRotation(position, rotation);
  auto& box = o.AddComponent<BoxCollider>();
  box.size = size;
  box.isTrigger = trigger;
  return o;
}

// Ground whose top is at y = 0.
inline GameObject& AddGround(Engine& engine) {
  return AddStaticBox(engine, "Ground", {0, -0.5f, 0}, {400, 1, 400});
}

// A car of the game's shape: root (Rigidbody, VehicleController, tag "Player"), a "Body" child,
// and its "Player" colliders under that. The root sits at axle height; wheels of radius 0.35.
inline CarParts BuildCar(GameObject& root, VehicleHandling handling = {}) {
  CarParts car;
  car.root = &root;
  root.tag = "Player";
  car.body = &root.AddComponent<Rigidbody>();
  car.controller = &root.AddComponent<VehicleController>();
  car.controller->handling = handling;
  GameObject& shell = root.CreateChild("Body");
  GameObject& hull = shell.CreateChild("Hull");
  hull.tag = "Player";
  car.hull = &hull.AddComponent<BoxCollider>();
  car.hull->size = {1.8f, 0.5f, 4.0f};
  car.hull->center = {0, 0.35f, 0};
  GameObject& cabin = shell.CreateChild("Cabin");
  cabin.tag = "Player";
  cabin.transform().SetLocalPosition({0, 0.85f, -0.3f});
  car.cabin = &cabin.AddComponent<BoxCollider>();
  car.cabin->size = {1.6f, 0.5f, 2.0f};
  for (int i = 0; i < 4; ++i) {
    WheelSpec w;
    w.front = i < 2;
    w.localPosition = {i % 2 == 0 ? -0.85f : 0.85f, 0, w.front ? 1.35f : -1.35f};
    w.radius = 0.35f;
    GameObject& vis = root.CreateChild("Wheel" + std::to_string(i));
    w.visual = &vis;
    car.controller->wheels.push_back(w);
  }
  return car;
}

inline CarParts SpawnCar(Engine& engine, Vec3 position = {0, 0.4f, 0}, Quat rotation = {},
                         VehicleHandling handling = {}) {
  Prefab prefab;
  prefab.name = "Car";
  CarParts parts;
  prefab.build = [&](GameObject& root) { parts = BuildCar(root, handling); };
  engine.Instantiate(prefab, position, rotation);
  return parts;
}

inline void RunSeconds(Engine& engine, double seconds) {
  const int frames = static_cast<int>(seconds * 60.0 + 0.5);
  for (int i = 0; i < frames; ++i) engine.RunFrame(Engine::kFixedStep);
}

// The fixture of the physics and vehicle tests: a quiet, empty log and flat ground.
class GroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    AddGround(engine);
  }
  void Run(double seconds) { RunSeconds(engine, seconds); }
  Engine engine;
};

// Writes down every trigger entry and contact begin its object hears of, by object path.
class ContactLog final : public Component {
  SP_COMPONENT(ContactLog)

 public:
  struct Entry {
    std::string other;     // the other collider's object
    std::string reported;  // Collision::gameObject (contacts only)
  };
  std::vector<Entry> triggers;
  std::vector<Entry> contacts;
  void OnTriggerEnter(Collider& other) override {
    triggers.push_back({other.gameObject().Path(), {}});
  }
  void OnCollisionEnter(const Collision& c) override {
    contacts.push_back({c.collider->gameObject().Path(), c.gameObject->Path()});
  }
};

// Error lines of the log that contain `part`.
inline std::vector<std::string> ErrorsContaining(const std::string& part) {
  std::vector<std::string> out;
  for (const LogLine& l : Log::Lines())
    if (l.level == LogLevel::Error && l.text.find(part) != std::string::npos) out.push_back(l.text);
  return out;
}

inline bool IsFinite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Folds the exact bits of a pose into a running hash, so two runs compare bit for bit.
inline void HashPose(std::uint64_t& hash, const Transform& t) {
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  const float values[] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
  for (float f : values) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
  }
}

}  // namespace sp::test

#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <set>

#include "platform/physics/physics.h"
#include "platform/physics/physics_fixture.h"

namespace sp {
namespace {

using test::ContactLog;

class PhysicsWorldTest : public test::GroundTest {
 protected:
  // A ContactLog on each of the car's objects that can hear of a contact.
  void Listen(test::CarParts& car) {
    rootLog = &car.root->AddComponent<ContactLog>();
    hullLog = &car.hull->gameObject().AddComponent<ContactLog>();
    cabinLog = &car.cabin->gameObject().AddComponent<ContactLog>();
  }
  static std::vector<std::string> Others(const std::vector<ContactLog::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.other);
    std::sort(out.begin(), out.end());
    return out;
  }

  ContactLog* rootLog = nullptr;
  ContactLog* hullLog = nullptr;
  ContactLog* cabinLog = nullptr;
};

TEST_F(PhysicsWorldTest, EachPlayerColliderEntersATriggerOnceUntilItLeaves) {
  GameObject& gate = test::AddStaticBox(engine, "Gate", {0, 1.5f, 3}, {6, 4, 8}, true);
  auto& gateLog = gate.AddComponent<ContactLog>();
  auto car = test::SpawnCar(engine, {0, 0.4f, 3});
  Listen(car);
  Run(0.5);
  const std::vector<std::string> both = {"/Car/Body/Cabin", "/Car/Body/Hull"};
  EXPECT_EQ(Others(gateLog.triggers), both);
  EXPECT_EQ(Others(hullLog->triggers), std::vector<std::string>{"/Gate"});
  EXPECT_EQ(Others(cabinLog->triggers), std::vector<std::string>{"/Gate"});
  // A trigger never holds the car up: it rests on its wheels as it would on open ground.
  EXPECT_NEAR(car.root->transform().position().y, 0.35f, 0.05f);

  Run(2.0);  // resting inside: no repeat
  EXPECT_EQ(gateLog.triggers.size(), 2u);

  car.root->transform().SetPosition({0, 0.4f, -30});  // out ...
  Run(0.5);
  EXPECT_EQ(gateLog.triggers.size(), 2u);
  car.root->transform().SetPosition({0, 0.4f, 3});  // ... and in again: a new entry per collider
  Run(0.5);
  EXPECT_EQ(gateLog.triggers.size(), 4u);
  EXPECT_EQ(hullLog->triggers.size(), 2u);
  EXPECT_TRUE(rootLog->triggers.empty()) << "trigger entries go to the two colliders' objects";
  EXPECT_TRUE(gateLog.contacts.empty());
}

TEST_F(PhysicsWorldTest, DrivingThroughATriggerReportsEachColliderOnce) {
  GameObject& gate = test::AddStaticBox(engine, "Finish", {0, 1.5f, 20}, {8, 4, 1}, true);
  auto& gateLog = gate.AddComponent<ContactLog>();
  auto car = test::SpawnCar(engine);
  Listen(car);
  car.controller->input.throttle = 1;
  Run(5.0);
  ASSERT_GT(car.root->transform().position().z, 30.0f) << "the car went through the gate";
  EXPECT_EQ(Others(gateLog.triggers),
            (std::vector<std::string>{"/Car/Body/Cabin", "/Car/Body/Hull"}));
  EXPECT_EQ(hullLog->triggers.size(), 1u);
}

TEST_F(PhysicsWorldTest, SolidContactReportsTheObjectCarryingTheRigidBody) {
  GameObject& wall = test::AddStaticBox(engine, "Wall", {0, 1.5f, 12}, {10, 3, 1});
  auto& wallLog = wall.AddComponent<ContactLog>();
  auto car = test::SpawnCar(engine);
  Listen(car);
  car.controller->input.throttle = 1;
  Run(4.0);  // hits the wall after about two seconds and keeps pushing
  EXPECT_LT(car.root->transform().position().z, 12.0f);

  ASSERT_FALSE(wallLog.contacts.empty());
  std::set<std::string> seen;
  for (const auto& e : wallLog.contacts) {
    EXPECT_EQ(e.reported, "/Car") << "the car's root carries its rigid body";
    EXPECT_TRUE(e.other == "/Car/Body/Hull" || e.other == "/Car/Body/Cabin") << e.other;
    EXPECT_TRUE(seen.insert(e.other).second) << e.other << " reported twice while touching";
  }
  // The car's side hears of it on the touching collider's object and on the body's object; the
  // wall has no rigid body, so it is reported as itself.
  ASSERT_EQ(hullLog->contacts.size(), 1u);
  EXPECT_EQ(hullLog->contacts[0].reported, "/Wall");
  EXPECT_EQ(hullLog->contacts[0].other, "/Wall");
  std::vector<std::string> rootOthers;
  for (const auto& e : rootLog->contacts) rootOthers.push_back(e.reported);
  EXPECT_NE(std::find(rootOthers.begin(), rootOthers.end(), "/Wall"), rootOthers.end());
}

TEST_F(PhysicsWorldTest, ContactBeginsAgainAfterTheBodiesSeparate) {
  GameObject& wall = test::AddStaticBox(engine, "Wall", {0, 1.5f, 3}, {10, 3, 1});
  auto& wallLog = wall.AddComponent<ContactLog>();
  // A crate floating clear of the ground, pushed into the wall and held against it.
  GameObject& crate = engine.CreateObject("Crate");
  crate.transform().SetPosition({0, 1.5f, 0});
  auto& body = crate.AddComponent<Rigidbody>();
  body.mass = 10;
  body.useGravity = false;
  crate.AddComponent<BoxCollider>().size = {1, 1, 1};
  auto push = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      body.AddForce({0, 0, 100});
      Run(1.0 / 60);
    }
  };
  push(2.0);
  ASSERT_EQ(wallLog.contacts.size(), 1u);
  EXPECT_EQ(wallLog.contacts[0].reported, "/Crate");
  crate.transform().SetPosition({0, 1.5f, -5.0f});
  body.SetVelocity({0, 0, 0});
  Run(0.5);
  EXPECT_EQ(wallLog.contacts.size(), 1u);
  push(3.0);
  EXPECT_EQ(wallLog.contacts.size(), 2u);
}

// The world's pools hold 128 touching pairs; past them every pair must still collide.
TEST_F(PhysicsWorldTest, CratesBeyondThePairPoolsAllLandOnTheGround) {
  constexpr int kCrates = 300;
  std::vector<GameObject*> crates;
  for (int i = 0; i < kCrates; ++i) {
    GameObject& crate = engine.CreateObject("Crate" + std::to_string(i));
    crate.transform().SetPosition({-45.0f + 3.0f * static_cast<float>(i % 30), 1.0f,
                                   -15.0f + 3.0f * static_cast<float>(i / 30)});
    crate.AddComponent<Rigidbody>().mass = 10;
    crate.AddComponent<BoxCollider>().size = {1, 1, 1};
    crates.push_back(&crate);
  }
  Run(2.0);
  for (const GameObject* crate : crates)
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << crate->name();
}

// One run of a car on a small course with a ramp and a loose crate, steered by a fixed script;
// the hash folds in the exact bits of every pose at every frame.
std::uint64_t CourseRun(float steerAtFour) {
  Engine engine;
  test::AddGround(engine);
  for (int i = 0; i < 6; ++i)
    test::AddStaticBox(engine, "Block" + std::to_string(i), {-8.0f + 3.5f * i, 0.5f, 40},
                       {2, 1, 2});
  GameObject& ramp = engine.CreateObject("Ramp");
  ramp.transform().SetPosition({0, 0, 18});
  ramp.AddComponent<MeshCollider>().points = {{-3, 0, 0}, {3, 0, 0},     {-3, 0, 8},
                                              {3, 0, 8},  {-3, 1.2f, 8}, {3, 1.2f, 8}};
  GameObject& crate = engine.CreateObject("Crate");
  crate.transform().SetPosition({1, 0.5f, 32});
  crate.AddComponent<Rigidbody>().mass = 40;
  crate.AddComponent<BoxCollider>();
  auto car = test::SpawnCar(engine);
  std::uint64_t hash = 1469598103934665603ull;
  for (int frame = 0; frame < 60 * 8; ++frame) {
    VehicleInput& in = car.controller->input;
    in.throttle = frame < 300 ? 1.0f : 0.0f;
    in.brake = frame >= 400 ? 1.0f : 0.0f;
    in.steer = frame >= 240 && frame < 300 ? steerAtFour : 0.0f;
    engine.RunFrame(Engine::kFixedStep);
    test::HashPose(hash, car.root->transform());
    test::HashPose(hash, crate.transform());
  }
  EXPECT_TRUE(test::IsFinite(car.root->transform().position()));
  return hash;
}

// The pose hash of CourseRun(0.6f) as this build of the physics gives it, the same in the default
// and the sanitizer builds. A change that moves any pose of the drive by one bit changes it. When
// the physics or the car change on purpose, run this test, check the drive still plays as meant
// (the drivability suite, a look in the window), and put the hash the failure prints here in the
// same commit. It pins the drive of determinism version 2: the wheels' rays meet the ground and
// the blocks (boxes) directly and the ramp (a hull) through the general search.
constexpr std::uint64_t kGoldenCourseRunHash = 0x6efc6d8ef20c1cf0;

TEST(PhysicsDeterminism, AFixedDriveEndsOnItsGoldenPoseHash) {
  Log::SetEcho(false);
  const std::uint64_t hash = CourseRun(0.6f);
  EXPECT_EQ(hash, kGoldenCourseRunHash)
      << "the drive's poses changed; if that was meant, the new hash is 0x" << std::hex << hash;
}

TEST(PhysicsDeterminism, SameInputsGiveTheSameTrajectoryBitForBit) {
  Log::SetEcho(false);
  const std::uint64_t first = CourseRun(0.6f);
  EXPECT_EQ(CourseRun(0.6f), first);
  // The hash does see the motion: other steering gives another trajectory.
  EXPECT_NE(CourseRun(-0.6f), first);
}

TEST_F(PhysicsWorldTest, RaycastSkipsTriggersAndTheIgnoredBody) {
  test::AddStaticBox(engine, "Mist", {0, 3, 0}, {4, 1, 4}, true);
  auto car = test::SpawnCar(engine, {0, 0.4f, 0});
  Run(0.2);
  PhysicsWorld& world = PhysicsWorld::Of(engine);
  const auto down = world.Raycast({0, 10, 0}, {0, -5, 0});
  ASSERT_TRUE(down.hit);
  EXPECT_EQ(down.collider, car.cabin) << "the trigger above the car is not hit";
  const auto past = world.Raycast({0, 10, 0}, {0, -5, 0}, car.body);
  ASSERT_TRUE(past.hit);
  EXPECT_EQ(past.collider->gameObject().name(), "Ground");
  EXPECT_NEAR(past.point.y, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace sp

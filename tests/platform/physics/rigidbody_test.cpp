/*
 * Checks how a Rigidbody behaves over simulated time: freezing and release, drag, being moved by
 * code, and an invalid mass. AddCrate puts a body with a box collider into the fixture's engine
 * and Run steps that engine on. The tests then compare position, velocity and the number of logged
 * errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/physics/physics.h"
#include "platform/physics/physics_fixture.h"

namespace sp {
namespace {

class RigidbodyTest : public ::testing::Test {
 protected:
  // The log outlives a single test and more than one test names its object Crate, so errors left
  // from before would spoil the counts.
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
  }
  void Run(double seconds) { test::RunSeconds(engine, seconds); }
  Rigidbody& AddCrate(const std::string& name, Vec3 at, float mass = 10) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    auto& body = o.AddComponent<Rigidbody>();
    body.mass = mass;
    o.AddComponent<BoxCollider>();
    return body;
  }
  Engine engine;
};

TEST_F(RigidbodyTest, KinematicFreezesABodyWhereItIsAndReleasesItAtRest) {
  Rigidbody& crate = AddCrate("Crate", {0, 50, 0});
  Run(1.0);
  ASSERT_LT(crate.velocity().y, -5.0f);
  crate.SetKinematic(true);
  const Vec3 held = crate.transform().position();
  Run(1.0);
  EXPECT_EQ(crate.transform().position(), held);
  EXPECT_EQ(crate.velocity(), Vec3{});
  crate.SetVelocity({0, -20, 0});  // ignored while kinematic
  Run(0.5);
  EXPECT_EQ(crate.transform().position(), held);

  // Put somewhere else while frozen (a revive), then released: it starts there, from rest.
  crate.transform().SetPosition({5, 30, 0});
  Run(0.1);
  EXPECT_EQ(crate.transform().position(), (Vec3{5, 30, 0}));
  crate.SetKinematic(false);
  test::RunSeconds(engine, 1.0 / 60);
  // The fall before the freeze had passed -5 and the ignored call asked for -20; either speed
  // coming back on release would fail here.
  EXPECT_GT(crate.velocity().y, -0.5f);
  Run(1.0);
  EXPECT_LT(crate.transform().position().y, 27.0f);
  EXPECT_NEAR(crate.transform().position().x, 5.0f, 1e-4f);
}

TEST_F(RigidbodyTest, DragSlowsABodyByOneOverOnePlusDragTimesStepEachStep) {
  struct Case {
    float drag;
  };
  for (Case c : {Case{0}, Case{0.5f}, Case{2}}) {
    SCOPED_TRACE(c.drag);
    Rigidbody& crate = AddCrate("Drifter" + std::to_string(c.drag), {0, 0, 0});
    crate.useGravity = false;
    crate.drag = c.drag;
    crate.SetVelocity({10, 0, 0});
    Run(1.0);
    // Each of the 60 steps in the second divides the speed by 1 + drag / 60. Drag 2 leaves about
    // 1.40 of the 10, drag 0.5 about 6.08. One step more or less shifts these by about 0.05,
    // inside the tolerance of 0.2.
    const double expected = 10.0 * std::pow(1.0 / (1.0 + c.drag / 60.0), 60);
    EXPECT_NEAR(crate.velocity().x, expected, 0.02 * 10);
    // Every case spawns at the origin with a collider, so a crate left behind could touch the
    // next.
    engine.Destroy(&crate.gameObject());
  }
}

TEST_F(RigidbodyTest, ABodyMovedByCodeJumpsThereAndKeepsFalling) {
  Rigidbody& crate = AddCrate("Crate", {0, 20, 0});
  Run(0.5);
  crate.transform().SetPositionAndRotation({3, 40, 3}, Quat::AngleAxis(90, {0, 1, 0}));
  test::RunSeconds(engine, 1.0 / 60);
  const Vec3 at = crate.transform().position();
  EXPECT_NEAR(at.x, 3, 1e-4f);
  EXPECT_NEAR(at.y, 40, 0.2f);
  EXPECT_LT(Quat::Angle(crate.transform().rotation(), Quat::AngleAxis(90, {0, 1, 0})), 0.5f);
}

TEST_F(RigidbodyTest, AMassOfZeroOrBelowIsOneErrorNamingTheObjectAndNoPhysics) {
  // NaN compares false with everything, so a plain test for mass <= 0 would let it through.
  const float masses[] = {0, -5, std::numeric_limits<float>::quiet_NaN()};
  int n = 0;
  for (float mass : masses) {
    SCOPED_TRACE(mass);
    Log::Clear();
    // Earlier carts stay in the engine; a name of its own keeps their errors out of this case's
    // count.
    const std::string name = "Cart" + std::to_string(n++);
    Prefab prefab;
    prefab.name = name;
    prefab.build = [mass](GameObject& root) {
      root.AddComponent<Rigidbody>().mass = mass;
      root.CreateChild("Shell").AddComponent<BoxCollider>();
    };
    GameObject& cart = engine.Instantiate(prefab, {0, 10, 0}, {});
    // Reported as the template is spawned, before any step.
    auto errors = test::ErrorsContaining("/" + name + ": Rigidbody mass");
    ASSERT_EQ(errors.size(), 1u);
    Run(1.0);
    EXPECT_EQ(test::ErrorsContaining("/" + name).size(), 1u) << "reported once, not every step";
    EXPECT_EQ(cart.transform().position(), (Vec3{0, 10, 0})) << "left out of the simulation";
    EXPECT_EQ(cart.GetComponent<Rigidbody>()->velocity(), Vec3{});
  }
}

TEST_F(RigidbodyTest, AMassMadeValidLaterBringsTheBodyIn) {
  Rigidbody& crate = AddCrate("Crate", {0, 10, 0}, -1);
  Run(0.5);
  EXPECT_EQ(crate.transform().position().y, 10.0f);
  // The mass is looked at again while running, so a corrected value needs no new component.
  crate.mass = 3;
  Run(0.5);
  EXPECT_LT(crate.transform().position().y, 10.0f);
  EXPECT_EQ(test::ErrorsContaining("/Crate").size(), 1u);
}

}  // namespace
}  // namespace sp

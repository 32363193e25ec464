#include <gtest/gtest.h>

#include <functional>

#include "platform/physics/physics.h"
#include "platform/physics/physics_fixture.h"

namespace sp {
namespace {

using ColliderTest = test::GroundTest;

struct BadShape {
  const char* name;
  std::function<void(GameObject&)> add;
  const char* says;  // part of the error line
  // Reported as the template is spawned. A mesh with no points at all may still be filled in by
  // code that added it outside a template, so it is reported at the first step instead.
  bool atSpawn = true;
};

const BadShape kBadShapes[] = {
    {"ZeroBox",
     [](GameObject& o) {
       o.AddComponent<BoxCollider>().size = {1, 0, 1};
     },
     "BoxCollider size must be above zero"},
    {"NegativeBox",
     [](GameObject& o) {
       o.AddComponent<BoxCollider>().size = {-2, 1, 1};
     },
     "BoxCollider size must be above zero"},
    {"FlatCylinder", [](GameObject& o) { o.AddComponent<CylinderCollider>().radius = 0; },
     "CylinderCollider radius and height must be above zero"},
    {"NegativeCylinder", [](GameObject& o) { o.AddComponent<CylinderCollider>().height = -1; },
     "CylinderCollider radius and height must be above zero"},
    {"FlatRamp",
     [](GameObject& o) {
       o.AddComponent<MeshCollider>().points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
     },
     "MeshCollider points must span a volume"},
    {"EmptyRamp", [](GameObject& o) { o.AddComponent<MeshCollider>(); },
     "MeshCollider points must span a volume", false},
    {"SquashedBox",
     [](GameObject& o) {
       o.transform().SetLocalScale({1, 0, 1});
       o.AddComponent<BoxCollider>();
     },
     "BoxCollider has a zero or invalid scale"},
};

// Static geometry with bad data: one error naming the object as the course is spawned, and the
// shape is left out, so a crate falls past where it would have been and nothing is undefined.
TEST_F(ColliderTest, BadStaticShapeIsOneErrorNamingTheObjectAndIsLeftOut) {
  for (const BadShape& bad : kBadShapes) {
    SCOPED_TRACE(bad.name);
    Log::Clear();
    Prefab course;
    course.name = std::string("Course") + bad.name;
    course.build = [&](GameObject& root) {
      GameObject& shelf = root.CreateChild("Shelf");
      bad.add(shelf);
    };
    GameObject& root = engine.Instantiate(course, {0, 5, 0}, {});
    const std::string path = root.Path() + "/Shelf: ";
    if (!bad.atSpawn) Run(1.0 / 60);
    ASSERT_EQ(test::ErrorsContaining(path + bad.says).size(), 1u);

    GameObject& crate = engine.CreateObject("Crate");
    crate.transform().SetPosition({0, 7, 0});
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    Run(2.0);
    EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.05f) << "fell to the ground";
    EXPECT_EQ(test::ErrorsContaining(path).size(), 1u) << "reported once, not every step";
    engine.Destroy(&root);
    engine.Destroy(&crate);
    Run(0.1);
  }
}

// The same bad shapes on a car's body: the body still runs on its good shapes.
TEST_F(ColliderTest, BadShapeOfABodyIsLeftOutAndTheRestOfTheBodyRuns) {
  for (const BadShape& bad : kBadShapes) {
    SCOPED_TRACE(bad.name);
    Log::Clear();
    Prefab prefab;
    prefab.name = std::string("Cart") + bad.name;
    prefab.build = [&](GameObject& root) {
      root.AddComponent<Rigidbody>();
      root.CreateChild("Base").AddComponent<BoxCollider>().size = {1, 0.4f, 1};
      bad.add(root.CreateChild("Roof"));
    };
    GameObject& cart = engine.Instantiate(prefab, {0, 3, 0}, {});
    if (!bad.atSpawn) Run(1.0 / 60);
    ASSERT_EQ(test::ErrorsContaining(cart.Path() + "/Roof: " + bad.says).size(), 1u);
    Run(2.0);
    EXPECT_NEAR(cart.transform().position().y, 0.2f, 0.05f) << "rests on its good base";
    EXPECT_TRUE(test::IsFinite(cart.transform().position()));
    EXPECT_EQ(test::ErrorsContaining(cart.Path()).size(), 1u);
    engine.Destroy(&cart);
    Run(0.1);
  }
}

TEST_F(ColliderTest, AConvexRampLiftsWhatSlidesUpIt) {
  GameObject& ramp = engine.CreateObject("Ramp");
  ramp.AddComponent<MeshCollider>().points = {{-3, 0, 0}, {3, 0, 0},   {-3, 0, 10},
                                              {3, 0, 10}, {-3, 2, 10}, {3, 2, 10}};
  GameObject& puck = engine.CreateObject("Puck");
  puck.transform().SetPosition({0, 3, 9});
  puck.AddComponent<Rigidbody>();
  auto& cyl = puck.AddComponent<CylinderCollider>();
  cyl.radius = 0.3f;
  cyl.height = 0.2f;
  Run(0.3);
  // Landed on the ramp near its high end (2 m at z = 10), not on the ground.
  EXPECT_GT(puck.transform().position().y, 1.2f);
  EXPECT_TRUE(test::ErrorsContaining("").empty());
}

}  // namespace
}  // namespace sp

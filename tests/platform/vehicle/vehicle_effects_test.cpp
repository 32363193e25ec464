/*
 * Checks the visible effects of a driven car: skid marks, sparks and the shaking of the chase
 * camera. Each test brings the car up to speed on flat ground, provokes a slide or a crash, and
 * reads the counters on the effects and the camera. It also checks the quiet side: no marks when
 * driving straight, no shake from a slide, and nothing left soon after a hit.
 */
#include "platform/vehicle/vehicle_effects.h"

#include <gtest/gtest.h>

#include "content/catalogue.h"
#include "content/cars.h"
#include "platform/physics/physics_fixture.h"
#include "platform/vehicle/vehicle_camera.h"

namespace sp {
namespace {

// The first shipped car on flat ground, with a chase camera behind it.
class VehicleEffectsTest : public test::GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    car = &engine.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(0)), {0, 0.05f, -100}, {});
    vc = car->GetComponent<VehicleController>();
    effects = car->GetComponent<VehicleEffects>();
    camera = &engine.CreateObject("ChaseCamera").AddComponent<VehicleCamera>();
    Run(0.5);
  }
  void DriveUpTo(float speed) {
    vc->input = {};
    vc->input.throttle = 1;
    // Gives up after 10 s without failing, so a car that stays slower shows up only in the checks
    // that follow.
    for (int i = 0; i < 60 * 10 && vc->speed() < speed; ++i) Run(1.0 / 60);
  }
  GameObject* car = nullptr;
  VehicleController* vc = nullptr;
  VehicleEffects* effects = nullptr;
  VehicleCamera* camera = nullptr;
};

TEST_F(VehicleEffectsTest, SlidingTyresLeaveMarksOnTheGroundAndGrippingOnesDoNot) {
  ASSERT_NE(effects, nullptr) << "every player car carries its effects";
  DriveUpTo(12);
  Run(1.0);
  EXPECT_EQ(effects->marksDown(), 0) << "driving straight leaves no marks";
  vc->input = {};
  vc->input.brake = 1;  // locked wheels
  vc->input.handbrake = true;
  vc->input.steer = 1;
  Run(1.0);
  EXPECT_GT(effects->marksDown(), 4);
  int onTheGround = 0;
  for (const auto& o : engine.FindByName("SkidMarks")->children())
    if (o->name() == "Mark" && std::fabs(o->transform().position().y) < 0.05f) ++onTheGround;
  // Only marks within 5 cm of the ground were counted, so equal numbers mean none is floating.
  EXPECT_EQ(onTheGround, effects->marksDown()) << "flat on the road, not in the air";
  EXPECT_FLOAT_EQ(camera->shake(), 0) << "a slide is no impact";
}

TEST_F(VehicleEffectsTest, AHardHitThrowsSparksAndShakesTheViewBriefly) {
  test::AddStaticBox(engine, "Wall", {0, 1, -70}, {20, 2, 1});
  DriveUpTo(12);
  float shook = 0;
  int sparks = 0;
  // Stops at the first frame with any shake, or after 4 s. The spark count is kept as a maximum,
  // so sparks seen before that frame still count.
  for (int i = 0; i < 60 * 4 && shook == 0; ++i) {
    vc->input.throttle = 1;
    Run(1.0 / 60);
    shook = camera->shake();
    sparks = std::max(sparks, effects->sparksFlying());
  }
  EXPECT_GT(shook, 0.1f) << "the view shakes on the hit";
  EXPECT_GT(sparks, 0) << "and sparks fly";
  vc->input = {};
  Run(0.6);
  EXPECT_FLOAT_EQ(camera->shake(), 0) << "for a moment only";
  EXPECT_EQ(effects->sparksFlying(), 0);
}

}  // namespace
}  // namespace sp

#include "platform/vehicle/vehicle_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/catalogue.h"
#include "content/cars.h"
#include "platform/physics/physics_fixture.h"

namespace sp {
namespace {

class VehicleCameraTest : public test::GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    GameObject& rig = engine.CreateObject("ChaseCamera");
    rig.transform().SetPosition({50, 20, 50});
    camera = &rig.AddComponent<VehicleCamera>();
  }
  Vec3 CameraAt() const { return camera->transform().position(); }
  // Where the camera sits seen from the car: how far behind it (along its heading) and above.
  static float Behind(const VehicleCamera& cam, const test::CarParts& car) {
    const Vec3 d = car.root->transform().position() - cam.transform().position();
    return d.Dot(car.root->transform().forward());
  }
  // How straight the camera looks at the car (1 dead on). It aims a little ahead of the car, so
  // the car sits in the picture below its middle: about 0.95.
  static float Facing(const VehicleCamera& cam, const test::CarParts& car) {
    const Vec3 d = car.root->transform().position() - cam.transform().position();
    return cam.transform().forward().Dot(d.Normalized());
  }

  VehicleCamera* camera = nullptr;
};

TEST_F(VehicleCameraTest, PicksUpTheSpawnedPlayerCarByItself) {
  Run(0.5);
  EXPECT_EQ(CameraAt(), (Vec3{50, 20, 50})) << "no car yet: nothing to follow";
  auto car = test::SpawnCar(engine, {10, 0.4f, 10}, Quat::AngleAxis(90, {0, 1, 0}));
  Run(1.0 / 60);
  EXPECT_EQ(camera->target(), car.controller);
  EXPECT_FALSE(camera->followTarget) << "the level never binds it, and neither does the camera";
  EXPECT_NEAR(Behind(*camera, car), camera->distance, 0.05f);
  EXPECT_NEAR(CameraAt().y - car.root->transform().position().y, camera->height, 0.05f);
  EXPECT_GT(Facing(*camera, car), 0.9f);

  car.controller->input.throttle = 1;
  Run(4.0);
  EXPECT_GT(car.root->transform().position().x, 30.0f);
  EXPECT_GT(Behind(*camera, car), 3.0f) << "still chasing from behind";
  EXPECT_GT(Facing(*camera, car), 0.9f);
}

TEST_F(VehicleCameraTest, ACarThatIsNotThePlayersIsNotPickedUp) {
  auto car = test::SpawnCar(engine);
  car.root->tag = "Untagged";
  Run(0.5);
  EXPECT_EQ(camera->target(), nullptr);
  EXPECT_EQ(CameraAt(), (Vec3{50, 20, 50}));
}

TEST_F(VehicleCameraTest, ADisabledCameraDoesNotMove) {
  auto car = test::SpawnCar(engine);
  Run(0.5);
  camera->SetEnabled(false);
  // The menu's own animation places the camera while the chase camera is off.
  camera->transform().SetPosition({-3, 4, 5});
  car.controller->input.throttle = 1;
  Run(2.0);
  EXPECT_EQ(CameraAt(), (Vec3{-3, 4, 5}));
  camera->gameObject().SetActive(false);
  camera->SetEnabled(true);
  Run(1.0);
  EXPECT_EQ(CameraAt(), (Vec3{-3, 4, 5})) << "nor does one on an inactive object";
}

TEST_F(VehicleCameraTest, FollowTargetBindsTheCameraToThatCar) {
  auto player = test::SpawnCar(engine, {0, 0.4f, 0});
  auto shown = test::SpawnCar(engine, {30, 0.4f, 0});
  shown.root->tag = "Untagged";
  camera->followTarget = shown.controller;
  Run(0.1);
  EXPECT_EQ(camera->target(), shown.controller);
  EXPECT_NEAR(Behind(*camera, shown), camera->distance, 0.05f);
  // The bound car gone, the camera falls back to the player's car.
  engine.Destroy(shown.root);
  Run(0.1);
  EXPECT_EQ(camera->target(), player.controller);
}

TEST_F(VehicleCameraTest, OrbitNeedsPermissionAndAResetKeepsItOnlyWhenAsked) {
  auto first = test::SpawnCar(engine, {0, 0.4f, 0});
  auto second = test::SpawnCar(engine, {30, 0.4f, 0});
  Run(0.1);
  camera->Orbit(40, 10);
  EXPECT_EQ(camera->orbitYaw(), 0.0f) << "not in chase mode yet";

  camera->allowOrbitInChase = true;
  const Vec3 before = CameraAt();
  camera->Orbit(60, 20);
  Run(2.0);
  EXPECT_EQ(camera->orbitYaw(), 60.0f);
  EXPECT_GT(CameraAt().y, before.y + 1.0f) << "a pitch up lifts the camera over the car";
  EXPECT_LT(Behind(*camera, first), camera->distance - 1.0f) << "swung round the car";
  EXPECT_GT(Facing(*camera, first), 0.9f);

  struct Case {
    bool keep;
    float yawAfter;
  };
  for (Case c : {Case{false, 0}, Case{true, 60}}) {
    SCOPED_TRACE(c.keep);
    camera->keepOrbitOnReset = c.keep;
    camera->followTarget = nullptr;
    camera->Orbit(60 - camera->orbitYaw(), 0);
    camera->followTarget = second.controller;  // a change of target is a reset
    Run(1.0 / 60);
    EXPECT_EQ(camera->orbitYaw(), c.yawAfter);
    camera->followTarget = first.controller;
    Run(1.0 / 60);
  }
}

TEST_F(VehicleCameraTest, ACarPutBackAtACheckpointIsFollowedAtOnce) {
  auto car = test::SpawnCar(engine);
  Run(0.5);
  car.root->transform().SetPosition({0, 0.4f, 200});
  Run(1.0 / 60);
  EXPECT_NEAR(Behind(*camera, car), camera->distance, 0.05f) << "no long swoop across the course";
}

// Angle in degrees between the camera's view direction and the line to `point`.
float OffCentre(const VehicleCamera& cam, Vec3 point) {
  const Vec3 to = (point - cam.transform().position()).Normalized();
  return std::acos(std::clamp(cam.transform().forward().Dot(to), -1.0f, 1.0f)) / Quat::kDegToRad;
}

// On a straight, every shipped car leaves the road ahead in sight: a barrel 15 m in front is seen
// past the car (the first solid on the line of sight is the barrel, not the car), and the road's
// middle from 10 to 30 m ahead is inside the picture (60 degree view, 16:9: 30 degrees up and
// down from the middle).
TEST_F(VehicleCameraTest, TheRoadAheadIsInViewOverEveryCar) {
  for (int carNumber = 0; carNumber < static_cast<int>(ShippedCatalogue().cars.size()); ++carNumber) {
    SCOPED_TRACE("car " + std::to_string(carNumber));
    GameObject& car = engine.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(carNumber)), {0, 0.05f, 0}, {});
    GameObject& barrel = test::AddStaticBox(engine, "Barrel", {0, 0.6f, 15}, {0.9f, 1.2f, 0.9f});
    Run(0.5);
    const Vec3 eye = CameraAt();
    const auto hit = PhysicsWorld::Of(engine).Raycast(eye, barrel.transform().position());
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(&hit.collider->gameObject(), &barrel)
        << "the line of sight ends on " << hit.collider->gameObject().Path();
    for (float ahead : {10.0f, 15.0f, 20.0f, 30.0f})
      EXPECT_LT(OffCentre(*camera, {0, 0, ahead}), 27.0f) << ahead << " m ahead";
    EXPECT_LT(OffCentre(*camera, car.transform().position()), 27.0f) << "and the car itself";
    engine.Destroy(&car);
    engine.Destroy(&barrel);
    Run(1.0 / 60);
  }
}

// A wall right behind the car: the camera stays in front of it, on the car's side, and still
// sees the car.
TEST_F(VehicleCameraTest, NeverGoesInsideAWallBehindTheCar) {
  auto car = test::SpawnCar(engine);
  test::AddStaticBox(engine, "Wall", {0, 3, -4.5f}, {20, 6, 1});  // its front face at z = -4
  for (int frame = 0; frame < 60; ++frame) {
    Run(1.0 / 60);
    ASSERT_GT(CameraAt().z, -4.0f) << "inside the wall at frame " << frame;
  }
  EXPECT_GT(Facing(*camera, car), 0.9f);
}

// After the player lets go of a drag on the view, the camera swings back behind the car within
// 1.5 s; while the drag is held it stays where it was dragged to.
TEST_F(VehicleCameraTest, ADraggedViewSpringsBackBehindTheCarOnRelease) {
  auto car = test::SpawnCar(engine);
  camera->allowOrbitInChase = true;
  Run(0.2);
  camera->Orbit(120, 30);
  Run(1.0);
  EXPECT_EQ(camera->orbitYaw(), 120.0f) << "held";
  camera->EndOrbit();
  Run(1.5);
  EXPECT_LT(std::fabs(camera->orbitYaw()), 3.0f);
  EXPECT_LT(std::fabs(camera->orbitPitch()), 1.0f);
  EXPECT_NEAR(Behind(*camera, car), camera->distance, 0.5f) << "behind the car again";
}

}  // namespace
}  // namespace sp

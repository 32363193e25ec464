#include "platform/vehicle/vehicle_camera.h"

#include <gtest/gtest.h>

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
  // How straight the camera looks at the car (1 dead on).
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
  EXPECT_GT(Facing(*camera, car), 0.97f);

  car.controller->input.throttle = 1;
  Run(4.0);
  EXPECT_GT(car.root->transform().position().x, 30.0f);
  EXPECT_GT(Behind(*camera, car), 3.0f) << "still chasing from behind";
  EXPECT_GT(Facing(*camera, car), 0.95f);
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
  EXPECT_GT(Facing(*camera, first), 0.97f);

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

}  // namespace
}  // namespace sp

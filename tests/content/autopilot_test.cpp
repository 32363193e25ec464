// The autopilot: turned on and off for the scene's "Player" car, refused where there is nothing to
// drive, and driving a route to its end like a player would (through the car's inputs).
#include "content/autopilot.h"

#include <gtest/gtest.h>

#include <string>

#include "content/cars.h"
#include "content/catalogue.h"
#include "content/course_loader.h"
#include "content/scenes.h"
#include "gameplay/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/progress_store.h"

namespace sp {
namespace {

constexpr double kFrame = 1.0 / 60.0;

bool LoggedError(const std::string& part) {
  for (const LogLine& l : Log::Lines())
    if (l.level == LogLevel::Error && l.text.find(part) != std::string::npos) return true;
  return false;
}

class AutopilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
  }
  // A flat ground and car 0 standing on it, outside any gameplay scene.
  GameObject& CarOnGround(Vec3 at = {0, 0.05f, -90}) {
    GameObject& ground = engine_.CreateObject("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {80, 1, 200};
    GameObject& car = engine_.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(0)), at, {});
    for (int i = 0; i < 20; ++i) engine_.RunFrameSeconds(kFrame);
    return car;
  }
  Engine engine_;
};

TEST_F(AutopilotTest, RefusedWithoutACarOrWithoutACourse) {
  EXPECT_FALSE(SetAutopilot(engine_, true, ShippedCatalogue().courses));
  EXPECT_TRUE(LoggedError("no \"Player\" car"));

  // A car, but the store names no course (no gameplay scene, "LevelNo" past the last course).
  GameObject& car = CarOnGround();
  ProgressStore(engine_).WriteInt(keys::kLevelNo, 99);
  Log::Clear();
  EXPECT_FALSE(SetAutopilot(engine_, true, ShippedCatalogue().courses));
  EXPECT_TRUE(LoggedError("no route for level index 98"));
  EXPECT_EQ(car.GetComponent<Autopilot>(), nullptr);
}

TEST_F(AutopilotTest, OnFollowsTheStoredCourseAndOffHandsThePedalsBack) {
  GameObject& car = CarOnGround();
  ProgressStore(engine_).WriteInt(keys::kLevelNo, 3);
  ASSERT_TRUE(SetAutopilot(engine_, true, ShippedCatalogue().courses));
  Autopilot* pilot = car.GetComponent<Autopilot>();
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->route.size(), ShippedCatalogue().courses.infos[2].route.size());
  auto* vc = car.GetComponent<VehicleController>();
  for (int i = 0; i < 30; ++i) engine_.RunFrameSeconds(kFrame);
  EXPECT_GT(vc->input.throttle, 0);

  ASSERT_TRUE(SetAutopilot(engine_, false, ShippedCatalogue().courses));
  engine_.RunFrameSeconds(kFrame);
  EXPECT_EQ(car.GetComponent<Autopilot>(), nullptr);
  EXPECT_EQ(vc->input.throttle, 0);
  EXPECT_EQ(vc->input.brake, 0);
  EXPECT_EQ(vc->input.steer, 0);
}

// A route with a turn to the right: the car gets there through its inputs, passes every point in
// order and brakes to a stop after the last.
TEST_F(AutopilotTest, DrivesARouteThroughItsPointsAndStopsAfterTheLast) {
  GameObject& car = CarOnGround();
  Autopilot& pilot = car.AddComponent<Autopilot>();
  pilot.route = {{0, 0, -60}, {0, 0, -30}, {20, 0, -10}, {20, 0, 30}};
  pilot.routeSpeed = {10, 8, 8, 10};
  auto* vc = car.GetComponent<VehicleController>();
  std::size_t passed = 0;
  float closestToTurn = 1e9f;
  for (int i = 0; i < 60 * 30 && !pilot.finished(); ++i) {
    engine_.RunFrameSeconds(kFrame);
    EXPECT_GE(pilot.nextPoint(), passed) << "points are passed in order";
    passed = pilot.nextPoint();
    closestToTurn =
        std::min(closestToTurn, Vec3::Distance(car.transform().position(), {20, 0, -10}));
  }
  ASSERT_TRUE(pilot.finished()) << "car at z " << car.transform().position().z;
  EXPECT_LT(closestToTurn, 3.0f) << "the car cut the corner";
  EXPECT_NEAR(car.transform().position().x, 20, 1.5f);
  for (int i = 0; i < 60 * 5; ++i) engine_.RunFrameSeconds(kFrame);
  EXPECT_EQ(vc->input.throttle, 0);
  EXPECT_GT(vc->input.brake, 0);
  EXPECT_NEAR(vc->speed(), 0, 0.1f);
}

// Course 1 runs from its spawn at the origin through (0, 0, 20) to the finish at (0, 0, 63). A car
// standing at z = 40 when the autopilot comes on is already past the first point: it drives on
// to the finish instead of turning back for it.
TEST_F(AutopilotTest, TurnedOnMidCourseJoinsTheRouteWhereTheCarIs) {
  GameObject& car = CarOnGround({0, 0.05f, 40});
  ProgressStore(engine_).WriteInt(keys::kLevelNo, 1);
  ASSERT_TRUE(SetAutopilot(engine_, true, ShippedCatalogue().courses));
  Autopilot& pilot = *car.GetComponent<Autopilot>();
  engine_.RunFrameSeconds(kFrame);
  EXPECT_EQ(pilot.nextPoint(), 1u);
  for (int i = 0; i < 60 * 3; ++i) engine_.RunFrameSeconds(kFrame);
  EXPECT_GT(car.transform().position().z, 50);
}

}  // namespace
}  // namespace sp

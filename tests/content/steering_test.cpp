// How the shipped cars answer the keyboard, on their real data and physics: a 12 m road, 15 m/s,
// the arrow keys all-or-nothing as a player presses them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "content/cars.h"
#include "content/catalogue.h"
#include "key_driver.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/under_node.h"

namespace sp {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kRoadHalfWidth = 6;
constexpr float kCarHalfWidth = 0.9f;
constexpr float kSpeed = 15;

float HeadingDegrees(Vec3 forward) { return std::atan2(forward.x, forward.z) / Quat::kDegToRad; }

// A straight 12 m road, 1 km long, raised above nothing: a car that leaves it falls.
class Road {
 public:
  Road(int carNumber, float laneX) {
    GameObject& road = engine_.CreateObject("Road");
    road.transform().SetPosition({0, -0.5f, 0});
    road.AddComponent<BoxCollider>().size = {2 * kRoadHalfWidth, 1, 1000};
    car_ = &engine_.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(carNumber)),
                                {laneX, 0.05f, -480}, {});
    vc_ = car_->GetComponent<VehicleController>();
    for (int i = 0; i < 30; ++i) engine_.RunFrameSeconds(kFrame);
  }

  // One frame with `keys` held; notes the widest the car got from the road's centre line.
  void Frame(const VehicleInput& keys) {
    vc_->input = keys;
    engine_.RunFrameSeconds(kFrame);
    widest_ = std::max(widest_, std::fabs(position().x) + kCarHalfWidth);
  }
  VehicleInput Follow(test::KeyDriver& driver) {
    return driver.Keys(position(), forward(), vc_->speed());
  }
  // Keys on the lane at `laneX` until the car runs straight along it at kSpeed.
  bool Cruise(float laneX) {
    test::KeyDriver lane({{laneX, 0, 500}}, {kSpeed});
    for (int i = 0; i < 60 * 20; ++i) {
      Frame(Follow(lane));
      if (i > 60 * 4 && std::fabs(vc_->speed() - kSpeed) < 0.4f &&
          std::fabs(position().x - laneX) < 0.15f && std::fabs(HeadingDegrees(forward())) < 0.5f)
        break;
    }
    // Hands off the wheel for a moment, so the test starts from a car running straight.
    const float before = HeadingDegrees(forward());
    for (int i = 0; i < 30; ++i) Frame(Holding(0));
    return std::fabs(vc_->speed() - kSpeed) < 0.6f && std::fabs(position().x - laneX) < 0.3f &&
           std::fabs(HeadingDegrees(forward()) - before) < 0.2f;
  }
  // The throttle key as a player holds a speed.
  VehicleInput Holding(float steer) const {
    VehicleInput keys;
    keys.steer = steer;
    keys.throttle = vc_->speed() < kSpeed ? 1.0f : 0.0f;
    return keys;
  }

  [[nodiscard]] Vec3 position() const { return car_->transform().position(); }
  [[nodiscard]] Vec3 forward() const { return car_->transform().forward(); }
  [[nodiscard]] float widest() const { return widest_; }
  void ResetWidest() { widest_ = 0; }

 private:
  Engine engine_;
  GameObject* car_ = nullptr;
  VehicleController* vc_ = nullptr;
  float widest_ = 0;
};

class EveryCar : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
  }
};

// Half a second of Left then half a second of Right, coasting from 15 m/s, is a wiggle, not a
// turn: the car comes out of it pointing where it pointed, and on the road.
TEST_P(EveryCar, AKeyPulseLeftThenRightLeavesTheHeadingWhereItWas) {
  // The browser build's physics differs from the native build's in the last digits (another
  // compiler and maths library), and this wiggle grows that into degrees: car 5 ends 6.9 degrees
  // off there, 1.9 natively.
  SP_SKIP_UNDER_NODE("its physics differs from the native build's in the last digits");
  Road road(GetParam(), 0);
  ASSERT_TRUE(road.Cruise(0)) << "never settled on the lane at " << kSpeed << " m/s";
  const float before = HeadingDegrees(road.forward());
  float widestTurn = 0;
  const struct {
    float steer;
    double seconds;
  } pulse[] = {{-1, 0.5}, {1, 0.5}, {0, 1.5}};
  for (const auto& step : pulse)
    for (int i = 0; i < static_cast<int>(step.seconds / kFrame + 0.5); ++i) {
      VehicleInput keys;
      keys.steer = step.steer;
      road.Frame(keys);
      widestTurn = std::max(widestTurn, std::fabs(HeadingDegrees(road.forward()) - before));
    }
  const float after = HeadingDegrees(road.forward());
  EXPECT_LE(std::fabs(after - before), 3.0f) << "heading " << before << " -> " << after;
  EXPECT_GT(widestTurn, 2.0f) << "the keys turned the car hardly at all";
  EXPECT_LE(road.widest(), kRoadHalfWidth);
  std::printf("[ steering ] car %d pulse: %.2f deg off (widest %.1f deg)\n", GetParam(),
              after - before, widestTurn);
}

// From one lane to the next, 3 m across at 15 m/s on the keys, in at most 1.2 s, without leaving
// the road and settling straight in the new lane.
TEST_P(EveryCar, ALaneChangeAtSpeedIsQuickAndStaysOnTheRoad) {
  constexpr float kFrom = -1.5f, kTo = 1.5f;
  Road road(GetParam(), kFrom);
  ASSERT_TRUE(road.Cruise(kFrom)) << "never settled on the lane at " << kSpeed << " m/s";
  road.ResetWidest();
  const Vec3 start = road.position();
  test::KeyDriver driver({{kTo, 0, start.z + 5}, {kTo, 0, 500}}, {kSpeed, kSpeed});
  double across = -1;
  int frames = 0;
  for (; frames < 4 * 60; ++frames) {
    road.Frame(road.Follow(driver));
    if (across < 0 && road.position().x >= kTo - 0.25f) across = (frames + 1) * kFrame;
  }
  ASSERT_GE(across, 0) << "never reached the other lane; x = " << road.position().x;
  EXPECT_LE(across, 1.2);
  EXPECT_LE(road.widest(), kRoadHalfWidth) << "left the road";
  EXPECT_NEAR(road.position().x, kTo, 0.3f) << "settled in the new lane";
  EXPECT_LE(std::fabs(HeadingDegrees(road.forward())), 4.0f) << "and runs along it";
  std::printf("[ steering ] car %d lane change: %.2f s, widest %.2f m from the centre\n",
              GetParam(), across, road.widest());
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryCar,
                         ::testing::Range(0, static_cast<int>(ShippedCatalogue().cars.size())),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "car" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace sp

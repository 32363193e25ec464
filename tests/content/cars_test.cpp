// The six cars drive the way their showroom bars say: measured on a flat test ground in the
// headless physics, a car with the longer bar is the faster, quicker, grippier or
// harder-braking one; and the cars drive far enough apart that a player feels which one is on
// the road.
#include "content/cars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "content/scenes.h"
#include "gameplay/finish_line.h"
#include "menu/close_splash.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/game_session.h"

namespace sp {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float k50kmh = 50.0f / 3.6f;
// Slow enough that the wheels turn to their full lock (the grip limit and the turn assist are
// for faster driving).
constexpr float kTurningSpeed = 2.5f;
constexpr float kHalfTurn = 3.14159265f;  // radians

// What one car does on the test ground.
struct Measured {
  float topSpeed = 0;        // m/s after a long run at full throttle
  float secondsTo10 = 0;     // from standing to 10 m/s at full throttle
  float secondsTo50 = 0;     // from standing to 50 km/h at full throttle
  float turningCircle = 0;   // m across the circle the car's middle drives at full lock, slowly
  float stoppingMetres = 0;  // from 12 m/s, full brake
  float lateralAccel = 0;    // m/s^2 at full lock from 12 m/s: what the tyres hold in a turn
};

class TestGround {
 public:
  explicit TestGround(int carNumber) {
    GameObject& ground = engine_.CreateObject("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {60, 1, 800};
    car_ = &engine_.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(carNumber)),
                                {0, 0.05f, -390}, {});
    vc_ = car_->GetComponent<VehicleController>();
    Frames(30);  // settle on the springs
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.RunFrameSeconds(kFrame);
  }
  // Runs frames with `input` until `done` or `seconds` pass; gives the seconds taken.
  float DriveUntil(VehicleInput input, const std::function<bool()>& done, double seconds) {
    int frames = 0;
    while (frames < static_cast<int>(seconds / kFrame) && !done()) {
      vc_->input = input;
      engine_.RunFrameSeconds(kFrame);
      ++frames;
    }
    return static_cast<float>(frames * kFrame);
  }
  // Brings the car up to `speed` at full throttle.
  void ReachSpeed(float speed) {
    VehicleInput gas;
    gas.throttle = 1;
    DriveUntil(
        gas, [&] { return vc_->speed() >= speed; }, 20);
  }

  VehicleController& vc() { return *vc_; }
  Vec3 position() const { return car_->transform().position(); }
  Vec3 forward() const { return car_->transform().rotation().Rotate({0, 0, 1}); }

 private:
  Engine engine_;
  GameObject* car_ = nullptr;
  VehicleController* vc_ = nullptr;
};

Measured Measure(int carNumber) {
  Measured m;
  {
    TestGround g(carNumber);
    VehicleInput gas;
    gas.throttle = 1;
    m.secondsTo10 = g.DriveUntil(
        gas, [&] { return g.vc().speed() >= 10; }, 20);
    m.secondsTo50 = m.secondsTo10 + g.DriveUntil(
                                        gas, [&] { return g.vc().speed() >= k50kmh; }, 20);
    g.DriveUntil(
        gas, [] { return false; }, 15);
    m.topSpeed = g.vc().speed();
  }
  {
    TestGround g(carNumber);
    g.ReachSpeed(12);
    const Vec3 from = g.position();
    VehicleInput brake;
    brake.brake = 1;
    g.DriveUntil(
        brake, [&] { return g.vc().speed() <= 0.05f; }, 20);
    m.stoppingMetres = Vec3::Distance(from, g.position());
  }
  {
    TestGround g(carNumber);
    g.ReachSpeed(12);
    VehicleInput turn;
    turn.steer = 1;
    turn.throttle = 0.6f;
    g.DriveUntil(
        turn, [] { return false; }, 1.0);  // into the turn
    // Over the next second: speed times the rate of turning is the sideways acceleration.
    const Vec3 f0 = g.forward();
    float speedSum = 0;
    int frames = 0;
    g.DriveUntil(
        turn,
        [&] {
          speedSum += std::fabs(g.vc().speed());
          return ++frames > 60;
        },
        2.0);
    const Vec3 f1 = g.forward();
    const float turned = std::acos(std::clamp(f0.x * f1.x + f0.z * f1.z, -1.0f, 1.0f));
    m.lateralAccel = speedSum / static_cast<float>(frames) * turned / (frames * kFrame);
  }
  {
    TestGround g(carNumber);
    g.ReachSpeed(kTurningSpeed);
    // Full lock, the speed held on the pedals; a second to settle into the circle, then half a
    // turn: the car's middle is then across the circle from where it was.
    auto lockAtSpeed = [&] {
      VehicleInput in;
      in.steer = 1;
      const float error = kTurningSpeed - g.vc().speed();
      in.throttle = std::clamp(2 * error, 0.0f, 1.0f);
      in.brake = std::clamp(-2 * error, 0.0f, 1.0f);
      return in;
    };
    for (int i = 0; i < 60; ++i)
      g.DriveUntil(
          lockAtSpeed(), [] { return false; }, kFrame);
    const Vec3 from = g.position(), f0 = g.forward();
    float turned = 0;
    Vec3 last = f0;
    for (int i = 0; i < 60 * 30 && turned < kHalfTurn; ++i) {
      g.DriveUntil(
          lockAtSpeed(), [] { return false; }, kFrame);
      const Vec3 f = g.forward();
      turned += std::fabs(std::atan2(last.x * f.z - last.z * f.x, last.x * f.x + last.z * f.z));
      last = f;
    }
    m.turningCircle = turned >= kHalfTurn ? Vec3::Distance(from, g.position()) : 0;
  }
  return m;
}

const std::vector<Measured>& AllMeasured() {
  static const std::vector<Measured> all = [] {
    std::vector<Measured> v;
    for (int i = 0; i < static_cast<int>(ShippedCatalogue().cars.size()); ++i)
      v.push_back(Measure(i));
    return v;
  }();
  return all;
}

// One bar against what it should change on the road; `higherIsBetter` says which way "better" is.
struct BarCase {
  const char* bar;
  float CarStats::*stat;
  std::function<float(const Measured&, const CarData&)> measure;
  const char* unit;
  bool higherIsBetter;
};

std::vector<BarCase> BarCases() {
  return {
      {"top speed", &CarStats::topSpeed,
       [](const Measured& m, const CarData&) { return m.topSpeed; }, "m/s at the end of a long run",
       true},
      {"acceleration", &CarStats::acceleration,
       [](const Measured& m, const CarData&) { return m.secondsTo10; }, "s from 0 to 10 m/s",
       false},
      // The engine's pull: the car's weight times the acceleration it gets out of it.
      {"engine", &CarStats::engine,
       [](const Measured& m, const CarData& c) { return c.handling.mass * 10 / m.secondsTo10; },
       "N of pull from 0 to 10 m/s", true},
      {"grip", &CarStats::grip, [](const Measured& m, const CarData&) { return m.lateralAccel; },
       "m/s^2 sideways at full lock", true},
      {"brake", &CarStats::brake,
       [](const Measured& m, const CarData&) { return m.stoppingMetres; }, "m to stop from 12 m/s",
       false},
  };
}

// Bars closer than this read as the same length in the showroom: no promise between them.
constexpr float kSameBar = 0.04f;

TEST(Cars, EveryBarOrdersTheCarsTheWayTheyDrive) {
  Log::SetEcho(false);
  const auto& cars = ShippedCatalogue().cars;
  ASSERT_EQ(cars.size(), 6u);
  const std::vector<Measured>& measured = AllMeasured();
  for (const BarCase& c : BarCases()) {
    SCOPED_TRACE(c.bar);
    for (std::size_t a = 0; a < cars.size(); ++a)
      for (std::size_t b = 0; b < cars.size(); ++b) {
        const float barA = cars[a].stats.*c.stat, barB = cars[b].stats.*c.stat;
        if (!(barA > barB + kSameBar)) continue;
        const float ma = c.measure(measured[a], cars[a]), mb = c.measure(measured[b], cars[b]);
        char why[200];
        std::snprintf(why, sizeof why, "%s (bar %.2f) gives %.2f %s, %s (bar %.2f) gives %.2f",
                      cars[a].name.c_str(), barA, ma, c.unit, cars[b].name.c_str(), barB, mb);
        EXPECT_TRUE(c.higherIsBetter ? ma > mb : ma < mb) << why;
      }
  }
}

// What a player feels from one car to the next: the quickest and the slowest car in each are at
// least a quarter apart.
TEST(Cars, TheCarsDriveAQuarterApartAtLeast) {
  Log::SetEcho(false);
  const auto& cars = ShippedCatalogue().cars;
  const std::vector<Measured>& measured = AllMeasured();
  struct Spread {
    const char* what;
    float Measured::*value;
    const char* unit;
  };
  const Spread spreads[] = {{"0-50 km/h", &Measured::secondsTo50, "s"},
                            {"top speed", &Measured::topSpeed, "m/s"},
                            {"turning circle", &Measured::turningCircle, "m"}};
  for (std::size_t i = 0; i < cars.size(); ++i)
    std::printf("[ car      ] %-8s 0-50 km/h %.2f s, top speed %.1f m/s, turning circle %.1f m\n",
                cars[i].name.c_str(), measured[i].secondsTo50, measured[i].topSpeed,
                measured[i].turningCircle);
  for (const Spread& s : spreads) {
    SCOPED_TRACE(s.what);
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < cars.size(); ++i) {
      ASSERT_GT(measured[i].*s.value, 0) << cars[i].name << " gave no measure";
      if (measured[i].*s.value < measured[lo].*s.value) lo = i;
      if (measured[i].*s.value > measured[hi].*s.value) hi = i;
    }
    std::printf("[ spread   ] %-15s %s %.2f %s .. %s %.2f %s\n", s.what, cars[lo].name.c_str(),
                measured[lo].*s.value, s.unit, cars[hi].name.c_str(), measured[hi].*s.value,
                s.unit);
    EXPECT_GE(measured[hi].*s.value, 1.25f * measured[lo].*s.value)
        << cars[lo].name << " " << measured[lo].*s.value << " " << s.unit << " against "
        << cars[hi].name << " " << measured[hi].*s.value << " " << s.unit;
  }
}

// The lowest point of a car's body above the ground at rest.
float RideHeight(const CarData& car) {
  float lowest = 1e9f;
  for (const CarPart& p : car.parts)
    if (p.solid) lowest = std::min(lowest, p.offset.y - p.size.y / 2);
  return lowest;
}

// Six copies of one car in six colours would pass every other test here: each car stands on
// wheels of its own size at a ride height of its own.
TEST(Cars, EveryCarHasWheelsAndARideHeightOfItsOwn) {
  const auto& cars = ShippedCatalogue().cars;
  for (std::size_t a = 0; a < cars.size(); ++a)
    for (std::size_t b = a + 1; b < cars.size(); ++b) {
      SCOPED_TRACE(cars[a].name + " and " + cars[b].name);
      EXPECT_NE(cars[a].wheelRadius, cars[b].wheelRadius);
      EXPECT_GT(std::fabs(RideHeight(cars[a]) - RideHeight(cars[b])), 0.01f);
    }
}

TEST(Cars, BarsAreFillsAndEveryCarIsBuiltAsTheRunNeedsIt) {
  for (int i = 0; i < static_cast<int>(ShippedCatalogue().cars.size()); ++i) {
    const CarData& car = ShippedCatalogue().cars[static_cast<std::size_t>(i)];
    SCOPED_TRACE(car.name);
    for (float CarStats::*bar : {&CarStats::topSpeed, &CarStats::engine, &CarStats::acceleration,
                                 &CarStats::grip, &CarStats::brake}) {
      EXPECT_GT(car.stats.*bar, 0);
      EXPECT_LE(car.stats.*bar, 1);
    }
    Engine engine;
    GameObject& root = engine.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(i)));
    EXPECT_EQ(root.tag, "Player");
    ASSERT_NE(root.GetComponent<Rigidbody>(), nullptr);
    ASSERT_NE(root.GetComponent<VehicleController>(), nullptr);
    EXPECT_EQ(root.GetComponent<VehicleController>()->handling.topSpeed, car.handling.topSpeed);
    // Every "Player" collider sits exactly two levels below the root.
    int colliders = 0;
    for (Collider* c : engine.FindObjectsOfType<Collider>(true)) {
      if (c->gameObject().tag != "Player") continue;
      ++colliders;
      GameObject* parent = c->gameObject().parent();
      ASSERT_NE(parent, nullptr);
      EXPECT_EQ(parent->parent(), &root);
    }
    EXPECT_GE(colliders, 1);
    auto* finish = root.GetComponent<finishCamera>();
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(finish->endCamera.get(), nullptr);
    EXPECT_FALSE(finish->endCamera->activeSelf());
    EXPECT_EQ(finish->endCamera->parent(), &root);
  }
}

// The showroom's bars must be the bars the cars' handling is derived from, or the showroom
// promises one car and the course drives another.
TEST(Cars, TheShowroomShowsTheBarsTheCarsDriveBy) {
  Log::SetEcho(false);
  Engine engine;
  RegisterGameScenes(engine);
  // A later menu entry of the session: the controller starts at once, not after the splash tap.
  GameSession::Of(engine).firstTime = true;
  engine.LoadSceneNow(1);
  engine.RunFrameSeconds(kFrame);
  auto menus = engine.FindObjectsOfType<MainMenuController>(true);
  ASSERT_EQ(menus.size(), 1u);
  MainMenuController* menu = menus.front();
  ASSERT_EQ(menu->cars.size(), ShippedCatalogue().cars.size());
  struct Shown {
    const char* bar;
    const std::vector<float>& fills;
    float CarStats::*stat;
  };
  const Shown shown[] = {{"top speed", menu->topspeedfill, &CarStats::topSpeed},
                         {"engine", menu->enginefill, &CarStats::engine},
                         {"acceleration", menu->accelerationfill, &CarStats::acceleration},
                         {"grip", menu->gripfill, &CarStats::grip},
                         {"brake", menu->brakefill, &CarStats::brake}};
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.bar);
    ASSERT_EQ(s.fills.size(), ShippedCatalogue().cars.size());
    for (std::size_t i = 0; i < ShippedCatalogue().cars.size(); ++i)
      EXPECT_FLOAT_EQ(s.fills[i], ShippedCatalogue().cars[i].stats.*s.stat)
          << ShippedCatalogue().cars[i].name;
  }
}

}  // namespace
}  // namespace sp

/*
 * Drives cars through simulated seconds and checks what the VehicleController makes of its input
 * and handling data. The fixture tests share one pattern: set the input, run the engine, then
 * compare speed, position or heading with bounds loose enough for the physics. The free-standing
 * tests build an engine per case, so that different handling data, bad data and the shipped cars
 * can't affect one another. Bad data is tried both at spawn and while driving from a single table
 * of spoiled cars. The final test checks wheel contacts against turned boxes.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/cars.h"
#include "content/catalogue.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_fixture.h"

namespace sp {
namespace {

// The world and the stepping come from GroundTest; this class adds a car and short names for
// reading it. Position and Speed are read afresh on each call, so a value wanted for a later
// comparison has to be copied first.
class VehicleControllerTest : public test::GroundTest {
 protected:
  Vec3 Position() const { return car.root->transform().position(); }
  float Speed() const { return car.controller->speed(); }
  VehicleInput& Input() { return car.controller->input; }
  // Full throttle until the car goes `speed` m/s forward.
  void DriveUpTo(float speed) {
    // Clears brake, steering and reverse left from an earlier phase. The throttle stays down on
    // return, and several tests rely on that.
    Input() = {};
    Input().throttle = 1;
    // At most 1200 steps, or 20 s, so a car that can't reach the speed ends in a failure and not
    // in an endless loop.
    for (int i = 0; i < 60 * 20 && Speed() < speed; ++i) Run(1.0 / 60);
    // A failed ASSERT leaves only this helper; the calling test carries on and may report further
    // failures that follow from this one.
    ASSERT_GE(Speed(), speed);
  }

  // Spawned while the fixture is being constructed: the base class and its engine already exist,
  // but SetUp has not run yet.
  test::CarParts car = test::SpawnCar(engine);
};

TEST_F(VehicleControllerTest, ThrottleDrivesTheCarForwardOnItsWheels) {
  Run(0.5);
  EXPECT_TRUE(car.controller->IsGrounded());
  EXPECT_NEAR(Speed(), 0.0f, 0.01f) << "a parked car stays put";
  Input().throttle = 1;
  Run(2.0);
  EXPECT_GT(Speed(), 6.0f);
  EXPECT_GT(Position().z, 5.0f);
  EXPECT_NEAR(Position().x, 0.0f, 0.05f);
  EXPECT_GT(car.root->transform().up().y, 0.99f);
  Run(6.0);  // a long way down the 200 m of ground ahead
  EXPECT_NEAR(Speed(), car.controller->handling.topSpeed, 0.5f) << "held at its top speed";
  EXPECT_TRUE(test::ErrorsContaining("").empty());
}

TEST_F(VehicleControllerTest, BrakeStopsTheCarSoonerThanRolling) {
  DriveUpTo(12);
  const float startZ = Position().z;
  Input() = {};
  Input().brake = 1;
  Run(3.0);
  EXPECT_NEAR(Speed(), 0.0f, 0.05f);
  const float brakingDistance = Position().z - startZ;
  // 12 m/s against the handling's brake force: about 9.6 m; rolling on would take far more.
  EXPECT_LT(brakingDistance, 14.0f);
  // Stopping from 12 m/s in 9.6 m means about 7.5 m/s² of braking (12 * 12 / (2 * 9.6)). The lower
  // bound catches a car that halts as if it had hit something.
  EXPECT_GT(brakingDistance, 5.0f);
  // The brake is still held here. It must only hold the car, not start pushing it backward.
  Run(1.0);
  EXPECT_NEAR(Position().z - startZ, brakingDistance, 0.05f) << "and it stays stopped";
}

TEST_F(VehicleControllerTest, SteeringTurnsTheCarTowardTheSideAsked) {
  struct Case {
    float steer;
    float side;  // sign of the sideways move
  };
  for (Case c : {Case{1, 1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.steer);
    // Both cases use the same car, so its pose, velocity, spin and input are all put back. Left
    // over, the right turn of the first case would spoil the left turn of the second.
    car.root->transform().SetPositionAndRotation({0, 0.4f, 0}, {});
    car.body->SetVelocity({});
    car.body->SetAngularVelocity({});
    Input() = {};
    Run(0.5);
    DriveUpTo(6);
    Input().steer = c.steer;
    Run(1.5);
    // Multiplying by the side folds both cases into one check: steering left to x = -3 gives -3 *
    // -1 = 3, which is above 1.
    EXPECT_GT(Position().x * c.side, 1.0f);
    EXPECT_GT(car.root->transform().forward().x * c.side, 0.3f) << "the nose turned that way";
    EXPECT_NEAR(car.controller->currentSteer(), c.steer, 1e-4f);
  }
}

TEST_F(VehicleControllerTest, ReverseGearDrivesBackwardUpToItsOwnTopSpeed) {
  Input().reverse = true;
  Input().throttle = 1;
  Run(1.5);
  // speed() is signed along the car's heading, so driving backward reads as negative.
  EXPECT_LT(Speed(), -3.0f);
  EXPECT_LT(Position().z, -2.0f);
  Run(8.0);
  // Bounds the speed from one side only: with a reverse limit of 8 m/s, anything from -8.5 upward
  // passes. That the car really goes backward is checked above.
  EXPECT_GE(Speed(), -(car.controller->handling.reverseTopSpeed + 0.5f));
}

TEST_F(VehicleControllerTest, WithControlOffTheCarCoastsAndObeysAgainAtOnce) {
  DriveUpTo(10);
  car.controller->controlEnabled = false;  // the pedal stays down
  // Gives the switch a few frames to take effect, so the baseline speed below is read from a car
  // that is already coasting.
  Run(0.05);
  const float before = Speed();
  Run(1.0);
  EXPECT_LT(Speed(), before) << "no more power";
  EXPECT_GT(Speed(), before - 1.0f) << "rolling on, not braking";
  Input().brake = 1;
  Input().steer = 1;
  Run(0.5);
  // Still measured from `before`, now 1.5 s ago. At the roughly 7.5 m/s² of the braking test, half
  // a second of brake would cost more than 3 m/s.
  EXPECT_GT(Speed(), before - 1.5f) << "the brake is ignored too";
  EXPECT_EQ(car.controller->currentSteer(), 0.0f);

  car.controller->controlEnabled = true;
  // Brake and steering are still set from the phase above and would act the moment control
  // returns.
  Input() = {};
  Input().throttle = 1;
  const float coasting = Speed();
  Run(1.0 / 60);
  Run(1.0 / 60);
  EXPECT_GT(Speed(), coasting) << "power from the next step on";
}

TEST_F(VehicleControllerTest, AtTheFinishDragTwoBringsTheCarToRest) {
  DriveUpTo(20);
  // DriveUpTo leaves the throttle at full. With control still on, the engine would push against
  // the drag and the car would not come to rest.
  car.controller->controlEnabled = false;
  car.body->drag = 2;
  Run(3.0);
  EXPECT_LT(Speed(), 0.5f);
  Run(3.0);
  EXPECT_LT(std::fabs(Speed()), 0.01f);
  // Comparing positions over 2 s shows a slow creep that one reading of the speed could miss.
  const Vec3 rest = Position();
  Run(2.0);
  EXPECT_LT((Position() - rest).Magnitude(), 0.01f);
}

TEST_F(VehicleControllerTest, KinematicFreezesTheCarUnderFullThrottle) {
  DriveUpTo(8);
  car.body->SetKinematic(true);
  const Vec3 frozen = Position();
  Run(1.0);
  EXPECT_EQ(Position(), frozen);
  // The throttle has been down all along, so the car must pull away after release without any new
  // input.
  car.body->SetKinematic(false);
  Run(1.0);
  EXPECT_GT(Position().z, frozen.z + 1.0f) << "drives on once released";
  EXPECT_TRUE(test::IsFinite(Position()));
}

TEST(VehicleControllerHandling, FromTheCarsDataChangesHowItDrives) {
  Log::SetEcho(false);
  // Every run has its own engine and ground, so the handling passed in is the only thing that
  // differs between the speeds compared.
  auto runFor = [](VehicleHandling h) {
    Engine engine;
    test::AddGround(engine);
    auto parts = test::SpawnCar(engine, {0, 0.4f, 0}, {}, h);
    parts.controller->input.throttle = 1;
    test::RunSeconds(engine, 6.0);
    return parts.controller->speed();
  };
  VehicleHandling slow;
  slow.engineForce = 3000;
  // High enough not to interfere: without losses, 3000 N on 1200 kg gives 2.5 m/s² and 15 m/s
  // after 6 s, and the doubled force gives 30, both under 40.
  slow.topSpeed = 40;
  VehicleHandling strong = slow;
  strong.engineForce = 6000;
  VehicleHandling heavy = strong;
  heavy.mass = 2400;
  VehicleHandling capped = strong;
  capped.topSpeed = 12;
  const float slowSpeed = runFor(slow);
  const float strongSpeed = runFor(strong);
  // Twice the force would ideally give twice the speed; 1.6 leaves room for losses.
  EXPECT_GT(strongSpeed, slowSpeed * 1.6f);
  EXPECT_NEAR(runFor(heavy), slowSpeed, 0.5f) << "twice the force on twice the mass";
  EXPECT_LT(runFor(capped), 12.5f);
}

// One way to spoil a car and the error it must cause. `spoil` is a plain function pointer, so the
// lambdas in the table can't capture anything, and `says` is the text that follows
// "VehicleController " in the message.
struct BadCar {
  const char* what;
  void (*spoil)(VehicleController&);
  const char* says;
};

// Each entry breaks one value only, since the tests expect exactly one error per car. The last
// entry leaves out the "(got ...)" part, so it doesn't depend on how a NaN is printed. A new entry
// is picked up by both tests below.
const BadCar kBadCars[] = {
    {"no wheels", [](VehicleController& vc) { vc.wheels.clear(); }, "has no wheels"},
    {"wheel of no size", [](VehicleController& vc) { vc.wheels[2].radius = 0; },
     "wheel 2 has radius 0"},
    {"negative mass", [](VehicleController& vc) { vc.handling.mass = -1200; },
     "handling mass must be above zero"},
    {"negative engine force", [](VehicleController& vc) { vc.handling.engineForce = -5; },
     "handling engineForce must be zero or above"},
    {"no grip", [](VehicleController& vc) { vc.handling.grip = 0; },
     "handling grip must be above zero"},
    {"no steering lock", [](VehicleController& vc) { vc.handling.maxSteerAngle = 0; },
     "handling maxSteerAngle must be above 0 and at most 60 (got 0)"},
    {"wheels turned past the side", [](VehicleController& vc) { vc.handling.maxSteerAngle = 95; },
     "handling maxSteerAngle must be above 0 and at most 60 (got 95)"},
    {"steering that snaps", [](VehicleController& vc) { vc.handling.steerSpeed = 50; },
     "handling steerSpeed must be above 0 and at most 20 (got 50)"},
    {"steering that never comes back",
     [](VehicleController& vc) { vc.handling.steerReturnSpeed = -1; },
     "handling steerReturnSpeed must be above 0 and at most 40 (got -1)"},
    {"more grip asked than the tyres have",
     [](VehicleController& vc) { vc.handling.steerGripShare = 1.5f; },
     "handling steerGripShare must be above 0 and at most 1 (got 1.5)"},
    {"steering grip not a number",
     [](VehicleController& vc) { vc.handling.steerGripShare = std::nanf(""); },
     "handling steerGripShare must be above 0 and at most 1"},
};

TEST(VehicleControllerBadData, IsOneErrorNamingTheCarWhenSpawnedAndTheCarIsNotDriven) {
  Log::SetEcho(false);
  for (const BadCar& bad : kBadCars) {
    SCOPED_TRACE(bad.what);
    // The log outlives the engine of each pass, so without this the counts below would include
    // errors of the cars before.
    Log::Clear();
    Engine engine;
    test::AddGround(engine);
    Prefab prefab;
    prefab.name = "Wreck";
    test::CarParts car;
    prefab.build = [&](GameObject& root) {
      car = test::BuildCar(root);
      // Spoiled inside the build, so the controller finds the bad data when it first wakes and not
      // as a later change.
      bad.spoil(*car.controller);
    };
    engine.Instantiate(prefab, {0, 0.8f, 0}, {});
    ASSERT_EQ(test::ErrorsContaining(std::string("/Wreck: VehicleController ") + bad.says).size(),
              1u)
        << "at spawn";
    car.controller->input.throttle = 1;
    test::RunSeconds(engine, 2.0);
    const Vec3 at = car.root->transform().position();
    EXPECT_TRUE(test::IsFinite(at));
    // Height is left out because the car is dropped from 0.8 m and has to fall; only sideways or
    // forward movement would mean it was driven.
    EXPECT_LT((Vec3{at.x, 0, at.z}).Magnitude(), 0.1f) << "the throttle moves nothing";
    EXPECT_GT(at.y, -0.2f) << "the body rests on the ground instead";
    // Matches on the car's name alone, so a second error with different wording would be counted
    // too.
    EXPECT_EQ(test::ErrorsContaining("/Wreck").size(), 1u) << "once, not every step";
  }
}

// The data is checked again whenever it changes while the car runs, not only as it comes alive.
TEST(VehicleControllerBadData, SpoiledWhileDrivingIsOneErrorAndMendedTheCarDrivesAgain) {
  Log::SetEcho(false);
  for (const BadCar& bad : kBadCars) {
    SCOPED_TRACE(bad.what);
    Log::Clear();
    Engine engine;
    test::AddGround(engine);
    test::CarParts car = test::SpawnCar(engine);
    VehicleController& vc = *car.controller;
    vc.input.throttle = 1;
    test::RunSeconds(engine, 1.0);
    ASSERT_TRUE(vc.IsGrounded());
    // Proves the car was healthy beforehand, so the single error counted later must come from the
    // spoiling.
    ASSERT_TRUE(test::ErrorsContaining("").empty());

    // Copies, not references: the spoiling changes the controller's own data, and both parts are
    // put back because a case may have touched either.
    const VehicleHandling handling = vc.handling;
    const std::vector<WheelSpec> wheels = vc.wheels;
    bad.spoil(vc);
    test::RunSeconds(engine, 1.0);
    EXPECT_EQ(test::ErrorsContaining(std::string("/Car: VehicleController ") + bad.says).size(),
              1u);
    EXPECT_EQ(test::ErrorsContaining("/Car").size(), 1u) << "once, not every step";
    EXPECT_FALSE(vc.IsGrounded()) << "no longer on its wheels: the car is not driven";

    vc.handling = handling;
    vc.wheels = wheels;
    test::RunSeconds(engine, 0.5);
    // Taken half a second after the repair, once the car has had time to find its wheels again.
    // The gain of 1 m/s is measured from here.
    const float mended = vc.speed();
    test::RunSeconds(engine, 1.0);
    EXPECT_TRUE(vc.IsGrounded());
    EXPECT_GT(vc.speed(), mended + 1.0f) << "the throttle drives it again";
    EXPECT_EQ(test::ErrorsContaining("/Car").size(), 1u);
  }
}

TEST(VehicleControllerShowroom, ACarWithoutABodyIsOnShowAndQuiet) {
  Log::SetEcho(false);
  Log::Clear();
  Engine engine;
  GameObject& shown =
      engine.Instantiate(ShowroomCarPrefab(ShippedCatalogue().cars.at(0)), {0, 0, 0}, {});
  test::RunSeconds(engine, 1.0);
  EXPECT_TRUE(test::ErrorsContaining("").empty());
  // No ground is added here, so a car with a simulated body would have fallen. Staying exactly at
  // the origin shows that nothing moves it.
  EXPECT_EQ(shown.transform().position(), Vec3{});
}

TEST(VehicleControllerShippedCars, EveryCarDrivesAndTheFasterOnesGoFaster) {
  Log::SetEcho(false);
  Log::Clear();
  float lastTop = 0, lastReached = 0;
  for (int i = 0; i < static_cast<int>(ShippedCatalogue().cars.size()); ++i) {
    SCOPED_TRACE(ShippedCatalogue().cars[static_cast<std::size_t>(i)].name);
    // The five platforms are 140 m long with centres 140 m apart, so they join into one road from
    // z = -10 to z = 690 with its surface at y = 0.
    Engine engine;
    // A straight road of course-sized platforms, long enough for the fastest car.
    for (int j = 0; j < 5; ++j)
      test::AddStaticBox(engine, "Road" + std::to_string(j), {0, -0.5f, 60.0f + 140.0f * j},
                         {20, 1, 140});
    GameObject& root =
        engine.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(i)), {0, 0.5f, 0}, {});
    auto* vc = root.GetComponent<VehicleController>();
    vc->input.throttle = 1;
    test::RunSeconds(engine, 20.0);
    const float reached = vc->speed();
    EXPECT_GT(reached, vc->handling.topSpeed * 0.9f);
    EXPECT_GT(root.transform().up().y, 0.99f);
    // Cars are compared with the one before only when their top speed is more than 1 m/s higher.
    // Near equals such as 25 and 25.5 are skipped, and the catalogue need not be sorted by speed.
    if (vc->handling.topSpeed > lastTop + 1) {
      EXPECT_GT(reached, lastReached);
    }
    lastTop = vc->handling.topSpeed;
    lastReached = reached;
  }
  EXPECT_TRUE(test::ErrorsContaining("").empty());
}

// The wheels' rays meet boxes by a direct test of their own: each wheel must stand on the face of
// the box its ray meets first, however the box is turned, and on the nearest of two boxes under it.
TEST(VehicleControllerWheelRays, EachWheelStandsOnTheTopOfTheBoxUnderIt) {
  struct Case {
    const char* name;
    Quat turn;   // the block's and the car's
    Vec3 plank;  // size of a plank on the block under the front left wheel; zero: none
  };
  const Case cases[] = {
      {"level", {}, {}},
      {"turned about up", Quat::Euler(0, 30, 0), {}},
      {"a slope up ahead", Quat::Euler(-6, 0, 0), {}},
      {"a slope to the side", Quat::Euler(0, 20, 5), {}},
      {"a plank under one wheel", Quat::Euler(0, -15, 0), {0.6f, 0.06f, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log::SetEcho(false);
    Engine engine;
    // The block is off centre in all three axes, so a ray test that ignored a box's position would
    // not pass. Unturned, its top face lies at y = 1.5 + 0.5 = 2.
    const Vec3 blockSize{30, 1, 40}, blockCentre{3, 1.5f, -2};
    test::AddStaticBox(engine, "Block", blockCentre, blockSize, false, c.turn);
    // The block's top face, and the plank's, in the world.
    const Vec3 top = blockCentre + c.turn.Rotate({0, blockSize.y / 2, 0});
    const Vec3 wheelAt{-0.85f, 0, 1.35f};  // the front left wheel, in the car's frame
    // Raised by half its thickness along the block's own up, so the plank rests flush on the face:
    // 0.06 m thick, its centre is 0.03 m up and its top 0.06 m.
    const Vec3 plankCentre = top + c.turn.Rotate(wheelAt + Vec3{0, c.plank.y / 2, 0});
    if (c.plank.y > 0) test::AddStaticBox(engine, "Plank", plankCentre, c.plank, false, c.turn);
    test::CarParts car = test::SpawnCar(engine, top + c.turn.Rotate({0, 0.4f, 0}), c.turn);
    test::RunSeconds(engine, 1.5);
    ASSERT_TRUE(test::IsFinite(car.root->transform().position()));
    const Vec3 up = c.turn.Rotate({0, 1, 0});
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const VehicleController::WheelContact contact = car.controller->wheelContact(i);
      ASSERT_TRUE(contact.grounded);
      // Distance from the top face measured along its normal. It is 0 anywhere on that face
      // however the block is turned, so the wheel's position along the block doesn't matter.
      const float height = (contact.point - top).Dot(up);
      const bool onPlank = i == 0 && c.plank.y > 0;
      EXPECT_NEAR(height, onPlank ? c.plank.y : 0.0f, 1e-3f);
    }
    // A dot product of 0.995 allows a tilt of about 5.7 degrees, enough for the car with one wheel
    // raised on the plank.
    EXPECT_GT(car.root->transform().up().Dot(up), 0.995f) << "the car lies along the block";
    EXPECT_TRUE(test::ErrorsContaining("").empty());
  }
}

}  // namespace
}  // namespace sp

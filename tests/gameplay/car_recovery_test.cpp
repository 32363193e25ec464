// The way back for a car that left the course, on the real gameplay scene and course files.
#include "gameplay/car_recovery.h"

#include <gtest/gtest.h>

#include "app/runner/game_host.h"
#include "gameplay/game_manager.h"
#include "gameplay/revive_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics.h"
#include "support/screen_walk.h"

namespace sp::test {
namespace {

// Launches the real game at scene 2 and lets it run 1.5 s before looking anything up. The raw
// pointers are taken once from that scene and belong to the host, so a test that loaded another
// scene would have to fetch them again. A failed ASSERT in SetUp keeps the test body from running
// on a null pointer.
class CarRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = LaunchGame(2);
    ASSERT_NE(host, nullptr);
    Run(1.5);
    gm = engine().FindObjectOfType<GameManager>();
    recovery = engine().FindObjectOfType<CarRecovery>();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(recovery, nullptr);
    car = gm->CurrentCar.get();
    ASSERT_NE(car, nullptr);
    reset = engine().FindByName("ResetButton");
    ASSERT_NE(reset, nullptr);
  }
  Engine& engine() { return host->engine(); }
  void Run(double seconds) { RunFor(*host, seconds); }
  // Clears both velocities after the move; otherwise the car would carry its old speed or spin
  // into the new pose and drift away from the state under test.
  void Place(Vec3 where, Quat facing) {
    car->transform().SetPositionAndRotation(where, facing);
    auto* rb = car->GetComponent<Rigidbody>();
    rb->SetVelocity({});
    rb->SetAngularVelocity({});
  }
  std::unique_ptr<GameHost> host;
  GameManager* gm = nullptr;
  CarRecovery* recovery = nullptr;
  GameObject* car = nullptr;
  GameObject* reset = nullptr;
};

TEST_F(CarRecoveryTest, ACarOnTheCourseOffersNoReset) {
  Run(3);
  EXPECT_FALSE(reset->activeInHierarchy());
  EXPECT_FALSE(PressKey(engine(), KeyRole::Reset));
}

TEST_F(CarRecoveryTest, FallenOffTheKeyPutsItBackAtRestAndTheClockRunsOn) {
  const Vec3 spawn = gm->SpawnPos->position();
  // 40 m to the side and 5 m under the fall height, so a single frame is enough for the fall to be
  // noticed.
  Place({spawn.x + 40, gm->fallHeight - 5, spawn.z}, gm->SpawnPos->rotation());
  host->RunFrame();
  ASSERT_TRUE(reset->activeInHierarchy()) << "below the course the RESET control shows at once";
  // Read before the reset and compared after one more second: a reset that reloaded the scene
  // would start this count again from zero.
  const double clock = engine().timeSinceLevelLoad();
  EXPECT_TRUE(PressKey(engine(), KeyRole::Reset));
  EXPECT_FALSE(reset->activeInHierarchy());
  EXPECT_LT(Vec3::Distance(car->transform().position(), spawn), 0.01f);
  EXPECT_EQ(car->GetComponent<Rigidbody>()->velocity(), Vec3{});
  Run(1);
  EXPECT_NEAR(engine().timeSinceLevelLoad(), clock + 1, 0.02) << "the run's clock keeps counting";
  EXPECT_FALSE(reset->activeInHierarchy()) << "back on its wheels at the spawn point";
  EXPECT_EQ(recovery->resets(), 1);
}

TEST_F(CarRecoveryTest, OnItsRoofForTwoSecondsTheResetShows) {
  const Vec3 spawn = gm->SpawnPos->position();
  // The half turn is multiplied on the right, so it rolls the car about its own long axis and
  // keeps its heading. The 1.5 m lift gives the upturned body room above the ground.
  Place(spawn + Vec3{0, 1.5f, 0}, gm->SpawnPos->rotation() * Quat::AngleAxis(180, {0, 0, 1}));
  Run(1.5);
  EXPECT_FALSE(reset->activeInHierarchy()) << "not before it has lain there for 2 s";
  Run(1.5);
  ASSERT_TRUE(reset->activeInHierarchy());
  reset->GetComponent<Button>()->Click();
  // The car's own up axis in world space: y is 1 upright and -1 on the roof, so 0.99 allows a tilt
  // of about 8 degrees.
  const Vec3 up = car->transform().rotation().Rotate({0, 1, 0});
  EXPECT_GT(up.y, 0.99f) << "put back on its wheels";
}

TEST_F(CarRecoveryTest, TheLastCheckpointPassedIsWhereTheCarGoesBack) {
  // As a checkpoint records it when the car drives through.
  GameObject& marker = engine().CreateObject("Marker");
  marker.transform().SetPositionAndRotation(gm->SpawnPos->position() + Vec3{0, 0.2f, 12},
                                            gm->SpawnPos->rotation());
  // Uses the scene's own manager when the course has one and adds one only otherwise, so the
  // checkpoint is not recorded on a second manager.
  reviveManager& rm = *(engine().FindObjectOfType<reviveManager>() != nullptr
                            ? engine().FindObjectOfType<reviveManager>()
                            : &engine().CreateObject("Revive").AddComponent<reviveManager>());
  rm.car = car;
  rm.revivePosition = &marker.transform();
  Place({0, gm->fallHeight - 10, 0}, Quat{});
  host->RunFrame();
  ASSERT_TRUE(reset->activeInHierarchy());
  EXPECT_TRUE(PressKey(engine(), KeyRole::Reset));
  EXPECT_LT(Vec3::Distance(car->transform().position(), marker.transform().position()), 0.01f);
}

TEST_F(CarRecoveryTest, NoResetWhileTheRunIsNotInThePlayersHands) {
  // No frame runs between the fall and LevelFail, so the run has already failed by the first frame
  // with the car below the course.
  Place({0, gm->fallHeight - 10, 0}, Quat{});
  gm->LevelFail();
  Run(4);
  EXPECT_FALSE(reset->activeInHierarchy()) << "the failure panel owns the screen";
  // Calling the method directly goes round the hidden button, so the refusal has to come from
  // ResetCar itself.
  recovery->ResetCar();
  EXPECT_EQ(recovery->resets(), 0);
}

}  // namespace
}  // namespace sp::test

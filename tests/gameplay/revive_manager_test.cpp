#include "gameplay/revive_manager.h"

#include <gtest/gtest.h>

#include "gameplay/revive_trigger_point.h"
#include "gameplay_fixture.h"

namespace sp::testing {
namespace {

class ReviveTest : public GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    options.revive = true;
  }
  GameObject& Car() { return *gm().CurrentCar.get(); }
  reviveManager& Rm() {
    auto* rm = engine().FindObjectOfType<reviveManager>();
    SP_ASSERT(rm != nullptr, "no revive manager");
    return *rm;
  }
  // A checkpoint of the running scene: a trigger whose first child is the car's marker, turned
  // by `yawDegrees` so the marker's world placement differs from its local one.
  reviveTriggerPoint& AddCheckpoint(const char* name, Vec3 at, float yawDegrees,
                                    GameObject* previous) {
    GameObject& o = engine().CreateObject(name);
    o.transform().SetPosition(at);
    o.transform().SetRotation(Quat::Euler(0, yawDegrees, 0));
    GameObject& marker = o.CreateChild(std::string(name) + "Marker");
    marker.transform().SetLocalPosition({0, 0.5f, -2});
    o.CreateChild("Sign");
    BoxCollider& trigger = o.AddComponent<BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {10, 3, 1};
    reviveTriggerPoint& point = o.AddComponent<reviveTriggerPoint>();
    point.previousPosition = previous;
    point.Rm = &Rm();
    return point;
  }
  Collider& FrontCollider() { return *Find("FrontCollider").GetComponent<BoxCollider>(); }
  // Level 2 running, with the car past its one checkpoint ("Checkpoint1", 15 m on).
  reviveTriggerPoint& StartPastACheckpoint() {
    StartLevel(2);
    reviveTriggerPoint& point = AddCheckpoint("Checkpoint1", {0, 0, 15}, 0, nullptr);
    Frames(1);
    point.OnTriggerEnter(FrontCollider());
    return point;
  }
  // Fails the run as a hazard would, and lets the failure panel come up.
  void FailRun() {
    GameSession::Of(engine()).oneTime = true;
    gm().LevelFail();
    Seconds(2.0);
    ASSERT_TRUE(Find("LevelFailPanel").activeSelf());
  }
};

TEST_F(ReviveTest, ACheckpointRecordsTheCarRootAndItsMarker) {
  reviveTriggerPoint& point = StartPastACheckpoint();
  EXPECT_EQ(Rm().car.get(), &Car());
  EXPECT_EQ(Rm().revivePosition.get(), &Find("Checkpoint1Marker").transform());
  // Entering again records the same; the checkpoint stays.
  point.OnTriggerEnter(*Find("RearCollider").GetComponent<BoxCollider>());
  Frames(1);
  EXPECT_EQ(Rm().car.get(), &Car());
  EXPECT_NE(engine().FindByName("Checkpoint1"), nullptr);
}

TEST_F(ReviveTest, PassingTheSecondCheckpointRemovesTheFirst) {
  StartLevel(2);
  reviveTriggerPoint& first = AddCheckpoint("Checkpoint1", {0, 0, 10}, 0, nullptr);
  GameObject& firstObject = first.gameObject();
  reviveTriggerPoint& second = AddCheckpoint("Checkpoint2", {0, 0, 20}, 0, &firstObject);
  Frames(1);
  first.OnTriggerEnter(FrontCollider());
  second.OnTriggerEnter(FrontCollider());
  EXPECT_EQ(Rm().revivePosition.get(), &Find("Checkpoint2Marker").transform());
  Frames(1);
  EXPECT_EQ(engine().FindByName("Checkpoint1"), nullptr);
  EXPECT_FALSE(second.previousPosition);
  // Driving back through the first one's place: nothing is left there to record.
  EXPECT_EQ(engine().FindObjectOfType<reviveTriggerPoint>(), &second);
  second.OnTriggerEnter(FrontCollider());
  EXPECT_EQ(Rm().revivePosition.get(), &Find("Checkpoint2Marker").transform());
}

// The chime greets the car at each checkpoint once, whichever of its shapes comes first, and
// not for anything else passing; the effects switch silences it.
TEST_F(ReviveTest, EachCheckpointChimesOnceWhenTheCarFirstReachesIt) {
  StartLevel(2);
  reviveTriggerPoint& first = AddCheckpoint("Checkpoint1", {0, 0, 10}, 0, nullptr);
  reviveTriggerPoint& second = AddCheckpoint("Checkpoint2", {0, 0, 20}, 0, &first.gameObject());
  reviveTriggerPoint& third = AddCheckpoint("Checkpoint3", {0, 0, 30}, 0, &second.gameObject());
  Frames(1);
  AudioSource& chime = *Find("CheckpointChime").GetComponent<AudioSource>();
  int heard = 0;
  engine().onAudioPlay = [&](const AudioSource& s) { heard += &s == &chime && s.audible(); };
  GameObject& other = engine().CreateObject("Crate");
  BoxCollider& crate = other.AddComponent<BoxCollider>();
  first.OnTriggerEnter(crate);
  EXPECT_EQ(chime.playCount(), 0) << "not for a crate";
  first.OnTriggerEnter(FrontCollider());
  first.OnTriggerEnter(*Find("RearCollider").GetComponent<BoxCollider>());
  EXPECT_EQ(chime.playCount(), 1);
  second.OnTriggerEnter(FrontCollider());
  EXPECT_EQ(chime.playCount(), 2);
  EXPECT_EQ(heard, 2);
  SoundManager::Find(engine())->checkSoundsSfx(1);
  third.OnTriggerEnter(FrontCollider());
  EXPECT_EQ(heard, 2) << "effects off";
  EXPECT_EQ(Rm().revivePosition.get(), third.transform().GetChild(0))
      << "the checkpoint still counts";
}

TEST_F(ReviveTest, OtherCollidersRecordNothingAndRemoveNothing) {
  StartLevel(2);
  reviveTriggerPoint& first = AddCheckpoint("Checkpoint1", {0, 0, 10}, 0, nullptr);
  reviveTriggerPoint& second = AddCheckpoint("Checkpoint2", {0, 0, 20}, 0, &first.gameObject());
  GameObject& prop = engine().CreateObject("LooseProp");
  BoxCollider& box = prop.AddComponent<BoxCollider>();
  Frames(1);
  second.OnTriggerEnter(box);
  Frames(1);
  EXPECT_FALSE(Rm().car);
  EXPECT_FALSE(Rm().revivePosition);
  EXPECT_NE(engine().FindByName("Checkpoint1"), nullptr);
}

TEST_F(ReviveTest, ReviveWithoutACheckpointLeavesTheFailureAsItIs) {
  StartLevel(2);
  Car().GetComponent<VehicleController>()->controlEnabled = false;
  FailRun();
  const Vec3 at = Car().transform().position();
  const int errors = ErrorLines();
  ui().Revive();
  Frames(1);
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
  EXPECT_FALSE(Find("ControlsPanel").activeSelf());
  EXPECT_TRUE(GameSession::Of(engine()).oneTime);
  EXPECT_TRUE(ui().ifDoneForTests());
  EXPECT_FALSE(Car().GetComponent<VehicleController>()->controlEnabled);
  EXPECT_FALSE(Car().GetComponent<Rigidbody>()->isKinematic());
  EXPECT_NEAR((Car().transform().position() - at).Magnitude(), 0.0f, 0.05f);
  EXPECT_EQ(ErrorLines(), errors);
}

TEST_F(ReviveTest, ThePlayerIsPutBackAtTheMarkerFacingItsWayAndFrozenForATenthOfASecond) {
  StartLevel(2);
  reviveTriggerPoint& point = AddCheckpoint("Checkpoint1", {3, 0, 15}, 90, nullptr);
  Frames(1);
  point.OnTriggerEnter(FrontCollider());
  Car().GetComponent<VehicleController>()->controlEnabled = false;
  FailRun();
  ui().Revive();

  const Transform& marker = Find("Checkpoint1Marker").transform();
  EXPECT_NEAR((Car().transform().position() - marker.position()).Magnitude(), 0.0f, 1e-4f);
  EXPECT_NEAR(std::abs(Car().transform().rotation().Dot(marker.rotation())), 1.0f, 1e-5f);
  EXPECT_TRUE(Car().GetComponent<VehicleController>()->controlEnabled);
  EXPECT_TRUE(Find("ControlsPanel").activeSelf());
  EXPECT_FALSE(Find("LevelFailPanel").activeSelf());
  EXPECT_FALSE(GameSession::Of(engine()).oneTime);
  EXPECT_FALSE(ui().ifDoneForTests());
  EXPECT_EQ(ui().CurrentScreenName, "fail");

  Rigidbody& body = *Car().GetComponent<Rigidbody>();
  EXPECT_TRUE(body.isKinematic());
  // The freeze waits in game time: a pause holds it.
  engine().SetTimeScale(0);
  Seconds(1.0);
  EXPECT_TRUE(body.isKinematic());
  engine().SetTimeScale(1);
  Frames(5);
  EXPECT_TRUE(body.isKinematic());
  EXPECT_NEAR((Car().transform().position() - marker.position()).Magnitude(), 0.0f, 1e-4f);
  Frames(1);
  EXPECT_FALSE(body.isKinematic());
}

TEST_F(ReviveTest, StarsAfterAReviveCountFromTheSceneLoad) {
  StartPastACheckpoint();
  Seconds(20.0);
  FailRun();
  ui().Revive();
  // 5 s after the revive and 27 s after the scene loaded: the clock is read at 31 s.
  while (engine().timeSinceLevelLoad() + 1e-9 < 27.0) Frames(1);
  engine().FindObjectOfType<FinishLine>()->OnTriggerEnter(FrontCollider());
  Seconds(5.0);
  EXPECT_TRUE(Find("LevelCompletePanel").activeSelf());
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::StarLevel(2), 0), 2);
}

// The car can coast over the finish after the hazard took its control away. That completion
// sequence belongs to the failed run: after a revive it neither completes the revived run nor
// takes its camera.
TEST_F(ReviveTest, ACompletionFromBeforeTheReviveDoesNotEndTheRevivedRun) {
  ProgressStore(engine()).WriteInt(keys::kCoins, 0);
  StartPastACheckpoint();
  GameSession::Of(engine()).oneTime = true;
  gm().LevelFail();  // reported 1 s after the contact: the panel follows 2 s later
  Seconds(1.5);
  engine().FindObjectOfType<FinishLine>()->OnTriggerEnter(FrontCollider());
  Seconds(0.5);
  ASSERT_TRUE(Find("LevelFailPanel").activeSelf());
  ui().Revive();
  Seconds(6.0);
  EXPECT_FALSE(Find("LevelCompletePanel").activeSelf());
  EXPECT_TRUE(Find("ChaseCamera").activeSelf());
  EXPECT_FALSE(Find("EndCamera").activeSelf());
  EXPECT_EQ(Car().GetComponent<Rigidbody>()->drag, 0.0f);  // the test car's own
  EXPECT_FALSE(ui().isclaimReward);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), 0);
  EXPECT_TRUE(Events("Complete").empty());
  // The revived run still completes at its own finish.
  engine().FindObjectOfType<FinishLine>()->OnTriggerEnter(FrontCollider());
  Seconds(5.0);
  EXPECT_TRUE(Find("LevelCompletePanel").activeSelf());
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), 1000);
}

TEST_F(ReviveTest, TheRevivedRunsCoinCounterCountsFromZero) {
  StartPastACheckpoint();
  GameSession::Of(engine()).oneTime = true;
  gm().LevelFail();
  engine().FindObjectOfType<FinishLine>()->OnTriggerEnter(FrontCollider());
  Seconds(5.0);
  ASSERT_TRUE(ui().isclaimReward);  // the failed run's completion reached its counter
  ui().Revive();
  EXPECT_FALSE(ui().isclaimReward);
  engine().FindObjectOfType<FinishLine>()->OnTriggerEnter(FrontCollider());
  Seconds(4.5);
  ASSERT_TRUE(Find("LevelCompletePanel").activeSelf());
  const int shown = std::stoi(ui().rewtxt->text);
  EXPECT_GT(shown, 400);
  EXPECT_LT(shown, 600);
}

TEST_F(ReviveTest, AReviveAfterTheEndCameraTookOverDrivesWithTheChaseCameraAgain) {
  StartPastACheckpoint();
  GameSession::Of(engine()).oneTime = true;
  gm().LevelFail();
  engine().FindObjectOfType<FinishLine>()->OnTriggerEnter(FrontCollider());
  Seconds(1.5);
  ASSERT_TRUE(Find("EndCamera").activeSelf());
  ASSERT_FALSE(Find("ChaseCamera").activeSelf());
  Seconds(0.5);
  ui().Revive();
  EXPECT_TRUE(Find("ChaseCamera").activeSelf());
  EXPECT_FALSE(Find("EndCamera").activeSelf());
  Seconds(4.0);
  EXPECT_FALSE(Find("LevelCompletePanel").activeSelf());
  EXPECT_TRUE(Find("ControlsPanel").activeSelf());
}

}  // namespace
}  // namespace sp::testing

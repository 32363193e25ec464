#include "gameplay/obstacles.h"

#include <gtest/gtest.h>

#include <vector>

#include "gameplay_fixture.h"
#include "platform/engine/mesh_renderer.h"

namespace sp::testing {
namespace {

const Material kPlain{"hazard", Color::White(), false};
const Material kFlash{"hazard flash", Color::White(), true};

class ObstaclesTest : public GameplayTest {
 protected:
  // A hazard of the running scene, away from the car; it takes its start step in the next frame.
  obstacles& AddHazard(const char* name) {
    GameObject& o = engine().CreateObject(name);
    o.transform().SetPosition({30, 0, 0});
    o.AddComponent<MeshRenderer>().material = kPlain;
    o.AddComponent<BoxCollider>();
    obstacles& hazard = o.AddComponent<obstacles>();
    hazard.materialCollision = kFlash;
    return hazard;
  }
  GameObject& Car() { return *gm().CurrentCar.get(); }
  VehicleController& CarControl() { return *Car().GetComponent<VehicleController>(); }
  // What physics reports for the car: the object carrying its rigid body, the root.
  static void Touch(obstacles& hazard, GameObject& other) {
    Collision contact;
    contact.gameObject = &other;
    hazard.OnCollisionEnter(contact);
  }
  static bool Flashing(const obstacles& hazard) {
    return hazard.gameObject().GetComponent<MeshRenderer>()->material == kFlash;
  }
  int ImpactCues() { return Find("Impact").GetComponent<AudioSource>()->playCount(); }
  int FailureReports() {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.text == "Level Fail" ? 1 : 0;
    return n;
  }
  // Records the car at the test course's marker, as a passed checkpoint would.
  void RecordCheckpoint() {
    auto* rm = engine().FindObjectOfType<reviveManager>();
    ASSERT_NE(rm, nullptr);
    rm->car = gm().CurrentCar;
    rm->revivePosition = &Find("CheckpointMarker").transform();
  }
};

struct BlinkCase {
  const char* what;
  std::vector<double> contactsAt;  // seconds after the first contact
  int flashes;                     // "on" halves seen in all
};

// Contacts far enough apart that the cycles of one contact have ended before the next begins.
TEST_F(ObstaclesTest, FirstContactBlinksSixCyclesAndEveryLaterContactOneMore) {
  const BlinkCase cases[] = {
      {"one contact", {0}, 6},
      {"again after the six cycles", {0, 7}, 7},
      {"twice more", {0, 7, 9}, 8},
  };
  for (const BlinkCase& c : cases) {
    StartLevel(2);
    obstacles& hazard = AddHazard("Hazard");
    Frames(1);
    int flashes = 0;
    bool was = false;
    std::size_t next = 0;
    for (int frame = 0; frame < 12 * 60; ++frame) {
      if (next < c.contactsAt.size() && frame == static_cast<int>(c.contactsAt[next] * 60)) {
        Touch(hazard, Car());
        ++next;
      }
      Frames(1);
      const bool now = Flashing(hazard);
      flashes += now && !was ? 1 : 0;
      was = now;
    }
    EXPECT_EQ(flashes, c.flashes) << c.what;
    EXPECT_FALSE(Flashing(hazard)) << c.what;
    EXPECT_EQ(hazard.totalBlinksForTests(), 5) << c.what;
    EXPECT_EQ(FailureReports(), 1) << c.what;
    Log::Clear();
  }
}

TEST_F(ObstaclesTest, ACycleIsHalfASecondPlainThenHalfASecondLitInGameTime) {
  StartLevel(2);
  obstacles& hazard = AddHazard("Hazard");
  Frames(1);
  Touch(hazard, Car());
  Seconds(0.5 - 1.0 / 60);
  EXPECT_FALSE(Flashing(hazard));
  Frames(1);
  EXPECT_TRUE(Flashing(hazard));
  // A pause holds the blink where it is.
  engine().SetTimeScale(0);
  Seconds(3.0);
  EXPECT_TRUE(Flashing(hazard));
  EXPECT_EQ(FailureReports(), 0);
  engine().SetTimeScale(1);
  Seconds(0.5 - 1.0 / 60);
  EXPECT_TRUE(Flashing(hazard));
  EXPECT_EQ(FailureReports(), 0);
  Frames(1);
  EXPECT_FALSE(Flashing(hazard));
  EXPECT_EQ(FailureReports(), 1);
}

TEST_F(ObstaclesTest, TwoHazardsWithinOneSecondReportOneFailureAndBothBlink) {
  StartLevel(2);
  obstacles& first = AddHazard("HazardA");
  obstacles& second = AddHazard("HazardB");
  Frames(1);
  Touch(first, Car());
  Seconds(0.5);
  Touch(second, Car());
  bool firstLit = false;
  bool secondLit = false;
  for (int frame = 0; frame < 180 - 30 - 1; ++frame) {
    Frames(1);
    firstLit = firstLit || Flashing(first);
    secondLit = secondLit || Flashing(second);
  }
  // 2.98 s after the first contact: reported once, panel not yet up.
  EXPECT_TRUE(firstLit);
  EXPECT_TRUE(secondLit);
  EXPECT_EQ(FailureReports(), 1);
  EXPECT_FALSE(Find("LevelFailPanel").activeSelf());
  Frames(1);
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
  Seconds(8.0);
  EXPECT_EQ(FailureReports(), 1);
  EXPECT_EQ(Events("Failed").size(), 1u);
}

TEST_F(ObstaclesTest, EveryContactTakesControlAwayAndSoundsTheImpact) {
  StartLevel(2);
  obstacles& hazard = AddHazard("Hazard");
  Frames(1);
  const int cues = ImpactCues();
  for (int contact = 1; contact <= 3; ++contact) {
    CarControl().controlEnabled = true;
    Touch(hazard, Car());
    EXPECT_FALSE(CarControl().controlEnabled) << contact;
    EXPECT_EQ(ImpactCues(), cues + contact);
    // The later contacts come after the failure was reported.
    Seconds(1.5);
  }
  EXPECT_EQ(FailureReports(), 1);
}

TEST_F(ObstaclesTest, ContactsOfOtherTagsAreIgnored) {
  StartLevel(2);
  obstacles& hazard = AddHazard("Hazard");
  GameObject& prop = engine().CreateObject("LooseProp");
  Frames(1);
  const int cues = ImpactCues();
  Touch(hazard, prop);
  Seconds(4.0);
  EXPECT_TRUE(CarControl().controlEnabled);
  EXPECT_EQ(ImpactCues(), cues);
  EXPECT_EQ(hazard.totalBlinksForTests(), 0);
  EXPECT_EQ(FailureReports(), 0);
  EXPECT_FALSE(Find("LevelFailPanel").activeSelf());
}

TEST_F(ObstaclesTest, TheCarDrivenIntoAHazardFailsTheRun) {
  StartLevel(2);
  obstacles& hazard = AddHazard("Wall");
  hazard.transform().SetPosition({0, 1, 6});
  hazard.gameObject().GetComponent<BoxCollider>()->size = {8, 2, 1};
  Frames(1);
  Car().GetComponent<Rigidbody>()->SetVelocity({0, 0, 8});
  Seconds(2.0);
  EXPECT_FALSE(CarControl().controlEnabled);
  EXPECT_GE(ImpactCues(), 1);
  EXPECT_EQ(FailureReports(), 1);
  Seconds(2.5);
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
}

TEST_F(ObstaclesTest, AfterAReviveTheNextContactFailsTheRunAgain) {
  options.revive = true;
  StartLevel(2);
  obstacles& hazard = AddHazard("Hazard");
  Frames(1);
  RecordCheckpoint();
  Touch(hazard, Car());
  Seconds(3.0);
  ASSERT_TRUE(Find("ReviveButton").activeSelf());
  Seconds(4.0);  // the six cycles of the first contact have run out
  ui().Revive();
  EXPECT_FALSE(Find("LevelFailPanel").activeSelf());
  EXPECT_TRUE(CarControl().controlEnabled);
  Touch(hazard, Car());
  Seconds(3.0);
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
  EXPECT_EQ(FailureReports(), 2);
  EXPECT_EQ(Events("Failed").size(), 2u);
}

// Cycles of the contact that failed the run blink on for up to six seconds; a revive within that
// time must not let them fail the revived car.
TEST_F(ObstaclesTest, CyclesStillBlinkingFromBeforeAReviveDoNotFailTheRevivedRun) {
  options.revive = true;
  StartLevel(2);
  obstacles& hazard = AddHazard("Hazard");
  Frames(1);
  RecordCheckpoint();
  Touch(hazard, Car());
  Seconds(3.5);
  ui().Revive();
  Seconds(6.0);
  EXPECT_EQ(hazard.totalBlinksForTests(), 5);
  EXPECT_FALSE(Flashing(hazard));
  EXPECT_EQ(FailureReports(), 1);
  EXPECT_FALSE(Find("LevelFailPanel").activeSelf());
  EXPECT_TRUE(CarControl().controlEnabled);
}

TEST_F(ObstaclesTest, SceneStartClearsAFailureOfTheRunBefore) {
  StartLevel(2);
  obstacles& hazard = AddHazard("Hazard");
  Frames(1);
  Touch(hazard, Car());
  Seconds(1.0);
  ASSERT_TRUE(GameSession::Of(engine()).oneTime);
  ui().Restart();
  Frames(2);
  EXPECT_FALSE(GameSession::Of(engine()).oneTime);
  obstacles& again = AddHazard("Hazard");
  Frames(1);
  Touch(again, Car());
  Seconds(3.0);
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
  EXPECT_EQ(FailureReports(), 2);
}

}  // namespace
}  // namespace sp::testing

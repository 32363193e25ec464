/*
 * Loads the test scene with different stored numbers and options, and checks what GameManager
 * makes of them: the course and car it spawns, the label, the events and the log lines. Stored
 * level numbers count from 1 while levelNo counts from 0, so most expectations here differ by one
 * from the number passed in. Options and store entries are set before the load, since the scene
 * takes them up while it is built and started.
 */
#include "gameplay/game_manager.h"

#include <gtest/gtest.h>

#include "gameplay_fixture.h"

namespace sp::testing {
namespace {

using GameManagerTest = GameplayTest;

TEST_F(GameManagerTest, FirstLevelSpawnsCourseZeroAndReportsTheZeroBasedIndex) {
  StartLevel(1);
  EXPECT_EQ(gm().levelNo, 0);
  EXPECT_EQ(ui()._txtLevelNo->text, "LEVEL : 1");
  auto started = Events("Started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].name, "LevelProgression");
  EXPECT_EQ(started[0].value.value_or(""), "Level0");
  EXPECT_TRUE(Logged("started : 0"));
  EXPECT_NE(engine().FindByName("TestCourse"), nullptr);
}

// StartLevel writes only the level number, so the store has no car number here; with three cars to
// choose from, index 0 is a real choice.
TEST_F(GameManagerTest, AbsentCarNumberSpawnsCarZeroAtTheSpawnPoint) {
  options.carCount = 3;
  StartLevel(2);
  EXPECT_EQ(gm().activeCar, 0);
  GameObject* car = gm().CurrentCar.get();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->tag, "Player");
  EXPECT_EQ(gm().levelNo, 1);
}

TEST_F(GameManagerTest, SceneStartResetsTheTimeScale) {
  // Set before the load, like a pause left over from an earlier scene; if it survived, the new
  // level would start frozen.
  engine().SetTimeScale(0);
  StartLevel(1);
  EXPECT_EQ(engine().timeScale, 1.0);
}

TEST_F(GameManagerTest, DebuggingKeepsTheSceneValuesAndDoesNotReadTheStore) {
  options.carCount = 2;
  ProgressStore(engine()).WriteInt(keys::kCarNo, 0);
  ProgressStore(engine()).WriteInt(keys::kLevelNo, 7);
  // Registers build index 2 again, so the load below builds this scene instead of the fixture's.
  // The stored 7 would give index 6 and the stored car 0, so index 4, car 1 and the label 5 can
  // only come from the scene.
  engine().RegisterScene({2, "CarParking", [this](Engine& e) {
                            BuildTestGameplayScene(e, options);
                            auto* g = e.FindByName("GameManager")->GetComponent<GameManager>();
                            g->isDebugging = true;
                            g->levelNo = 4;
                            g->activeCar = 1;
                          }});
  engine().LoadSceneNow(2);
  Frames(1);
  EXPECT_EQ(gm().levelNo, 4);
  EXPECT_EQ(gm().activeCar, 1);
  EXPECT_EQ(ui()._txtLevelNo->text, "LEVEL : 5");
}

TEST_F(GameManagerTest, CanShowsOnlyOnItsSevenLevels) {
  // Level numbers, one higher than the indices in SceneOptions::canLevels: index 2 there is level
  // 3 here, and index 17 is level 18.
  const std::vector<int> shown = {3, 4, 10, 14, 16, 17, 18};
  for (int level = 1; level <= 18; ++level) {
    StartLevel(level);
    const bool expected = std::find(shown.begin(), shown.end(), level) != shown.end();
    EXPECT_EQ(Find("Can").activeSelf(), expected) << "level " << level;
  }
}

TEST_F(GameManagerTest, DisableHidesTheCan) {
  StartLevel(3);
  ASSERT_TRUE(Find("Can").activeSelf());
  gm().disable();
  EXPECT_FALSE(Find("Can").activeSelf());
}

// With the time scale at 0 scaled time stands still, so the flags can change only by unscaled
// time. The first is on after 0.1 s, the second is still off then and on 1 s later.
TEST_F(GameManagerTest, CameraFlagsFollowRealTimeEvenWhilePaused) {
  StartLevel(1);
  engine().SetTimeScale(0);
  VehicleCamera* cam = gm().chaseCamera.get();
  ASSERT_NE(cam, nullptr);
  EXPECT_FALSE(cam->keepOrbitOnReset);
  Seconds(0.1);
  EXPECT_TRUE(cam->keepOrbitOnReset);
  EXPECT_FALSE(cam->allowOrbitInChase);
  Seconds(1.0);
  EXPECT_TRUE(cam->allowOrbitInChase);
}

TEST_F(GameManagerTest, LevelFailWritesItsLogLine) {
  StartLevel(1);
  gm().LevelFail();
  EXPECT_TRUE(Logged("Level Fail"));
}

// A damaged store must not index outside the scene's arrays.
struct ClampCase {
  // carNo and levelNo are what the store holds, the level counted from 1; expectedLevelIndex
  // counts from 0.
  int carNo;
  int levelNo;
  int expectedCar;
  int expectedLevelIndex;
  int errors;
};

TEST_F(GameManagerTest, OutOfRangeStoredNumbersAreClampedWithOneErrorEach) {
  // A level goes to the nearest end of 1 to 18, so 40 gives index 17 and 0 gives index 0. In {7,
  // -3} both numbers are out of range, hence two errors; {2, 18} holds the highest valid pair and
  // logs none.
  const ClampCase cases[] = {
      // A car number outside the list means car 0, the free car, as the showroom shows it.
      {9, 1, 0, 0, 1}, {-4, 1, 0, 0, 1}, {1, 40, 1, 17, 1},
      {1, 0, 1, 0, 1}, {7, -3, 0, 0, 2}, {2, 18, 2, 17, 0},
  };
  options.carCount = 3;
  for (const ClampCase& c : cases) {
    // The log outlasts a scene load, so without this the error count would add up over the cases.
    Log::Clear();
    ProgressStore(engine()).WriteInt(keys::kCarNo, c.carNo);
    StartLevel(c.levelNo);
    EXPECT_EQ(gm().activeCar, c.expectedCar) << c.carNo;
    EXPECT_EQ(gm().levelNo, c.expectedLevelIndex) << c.levelNo;
    EXPECT_NE(gm().CurrentCar.get(), nullptr);
    EXPECT_EQ(ErrorLines(), c.errors) << c.carNo << "/" << c.levelNo;
    EXPECT_EQ(ui()._txtLevelNo->text, "LEVEL : " + std::to_string(c.expectedLevelIndex + 1));
    // The corrected level is also written back to the store, counted from 1, so a stored 40 reads
    // 18 afterwards.
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), c.expectedLevelIndex + 1)
        << c.levelNo;
  }
}

TEST_F(GameManagerTest, ARepairedLevelNumberGetsTheStarsOfTheLevelPlayed) {
  ProgressStore(engine()).WriteInt(keys::kLevelNo, 40);
  engine().LoadSceneNow(2);
  Frames(1);
  gm().LevelComplete();
  Seconds(5.0);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::StarLevel(18), 0), 3);
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::StarLevel(40)));
}

TEST_F(GameManagerTest, CourseThatFailedToLoadSendsThePlayerBackToLevelSelection) {
  options.invalidFirstCourse = true;
  ProgressStore(engine()).WriteInt(keys::kLevelNo, 1);
  // The way back is asked for while the scene loads and happens at the end of the next frame.
  engine().LoadSceneNow(2);
  EXPECT_EQ(ErrorLines(), 1);
  EXPECT_EQ(gm().CurrentCar.get(), nullptr);
  EXPECT_TRUE(Events("Started").empty());
  Frames(1);
  EXPECT_EQ(engine().activeSceneIndex(), 1);
  EXPECT_FALSE(GameSession::Of(engine()).isMainMenu);
  EXPECT_FALSE(GameSession::Of(engine()).anim);
}

}  // namespace
}  // namespace sp::testing

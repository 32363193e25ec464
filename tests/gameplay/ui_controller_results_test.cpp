/*
 * Plays runs to their end on the gameplay fixture and checks what the result sequence stores and
 * shows: stars, best time, coins, the unlocked level, panels, cameras and analytics. A finish or a
 * failure is triggered directly on the game manager, then frames are stepped until the panel is
 * due, 4 s after a finish and 2 s after a failure. The later tests leave the result through the
 * HUD buttons, and the last group checks whether the interstitial comes with the panel or with the
 * button. Progress in the store carries over from one StartLevel() to the next within a test, so
 * tests set or compare it on purpose.
 */
#include <gtest/gtest.h>

#include "gameplay_fixture.h"
#include "platform/ads/ad_network.h"
#include "state/best_time.h"

namespace sp::testing {
namespace {

using ResultFlowTest = GameplayTest;

// Finishes at `finishSeconds` after the scene loaded (a frame boundary) and lets the result
// sequence run out.
void FinishAt(Engine& engine, GameManager& gm, double finishSeconds) {
  while (engine.timeSinceLevelLoad() + 1e-9 < finishSeconds) engine.RunFrameSeconds(kFrame);
  // The clock now stands on the frame at finishSeconds. The 1e-9 in the loop keeps rounding from
  // adding a frame, which would push a 26.0 s finish past the three-star bound. Time has to be
  // running on entry, or the loop would not end. The 6 s that follow cover the 4 s wait for the
  // panel and the 1 s coin count.
  gm.LevelComplete();
  for (int i = 0; i < 6 * 60; ++i) engine.RunFrameSeconds(kFrame);
}

// Both bounds are inclusive: 26.0 is read at 30.0 and keeps three stars, 26.1 is read at 30.1 and
// gets two. In the same way 46.0 gives two and 46.1 gives one.
struct StarCase {
  double finishSeconds;  // the run clock is read 4 s later
  int stars;
};

TEST_F(ResultFlowTest, StarsFollowTheRunClockFourSecondsAfterTheFinish) {
  const StarCase cases[] = {{25.9, 3}, {26.0, 3}, {26.1, 2}, {27.0, 2}, {46.0, 2}, {46.1, 1}};
  for (const StarCase& c : cases) {
    // Clears the previous case's stars, so the value read below comes from this run.
    ProgressStore(engine()).WriteInt(keys::StarLevel(1), 0);
    StartLevel(1);
    FinishAt(engine(), gm(), c.finishSeconds);
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::StarLevel(1), 0), c.stars) << c.finishSeconds;
    EXPECT_TRUE(Find("Star1").activeSelf());
    EXPECT_EQ(Find("Star2").activeSelf(), c.stars >= 2) << c.finishSeconds;
    EXPECT_EQ(Find("Star3").activeSelf(), c.stars >= 3) << c.finishSeconds;
  }
}

// A finish at 47.0 is read at 51.0 and earns one star, which overwrites the stored three. Stars
// follow the latest run, unlike the best time, which keeps the better one.
TEST_F(ResultFlowTest, AWorseReplayReplacesTheStoredStars) {
  ProgressStore(engine()).WriteInt(keys::StarLevel(1), 3);
  StartLevel(1);
  FinishAt(engine(), gm(), 47.0);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::StarLevel(1), 0), 1);
}

// The 30 s pass with time stopped, so the run finishes at 26.0 on its own clock and is read at
// 30.0. Counted in, the pause would make that 60 s and leave one star.
TEST_F(ResultFlowTest, PausedTimeDoesNotCountTowardTheStars) {
  StartLevel(1);
  Seconds(20);
  engine().SetTimeScale(0);
  Seconds(30);  // real time only
  engine().SetTimeScale(1);
  FinishAt(engine(), gm(), 26.0);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::StarLevel(1), 0), 3);
}

// Runs of level 3 one after another: each keeps its time only when it beats the stored best, and
// the panel says so or gives the difference.
TEST_F(ResultFlowTest, BestTimeIsKeptOnlyWhenBetterAndThePanelSaysHowTheRunCompares) {
  struct Run {
    double finishSeconds;
    std::int32_t best;  // stored after the run
    const char* panel;
  };
  // The order matters, because each run meets the best left by the ones before it. Times are
  // stored in milliseconds and taken at the finish itself, without the 4 s wait. A second 20.0
  // only equals the best, so it shows +0.000 and is not a new one; 75.0 against 12.25 gives
  // +62.750.
  const Run runs[] = {
      {20.0, 20000, "TIME 0:20.000  New best!"},
      {25.5, 20000, "TIME 0:25.500  +5.500 s (best 0:20.000)"},
      {20.0, 20000, "TIME 0:20.000  +0.000 s (best 0:20.000)"},
      {12.25, 12250, "TIME 0:12.250  New best!"},
      {75.0, 12250, "TIME 1:15.000  +62.750 s (best 0:12.250)"},
  };
  for (const Run& r : runs) {
    StartLevel(3);
    FinishAt(engine(), gm(), r.finishSeconds);
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::BestTimeLevel(3), 0), r.best)
        << r.finishSeconds;
    EXPECT_EQ(Find("RunTime").GetComponent<Text>()->text, r.panel);
  }
  // The runs were on level 3, so level 1 must have no entry.
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::BestTimeLevel(1)));
}

TEST_F(ResultFlowTest, BestTimeIgnoresPausesAndADamagedStoredValue) {
  ProgressStore(engine()).WriteInt(keys::BestTimeLevel(1), -5);  // not a time
  StartLevel(1);
  Seconds(10);
  engine().SetTimeScale(0);
  Seconds(30);
  engine().SetTimeScale(1);
  FinishAt(engine(), gm(), 18.0);
  // Compared as a plain number, -5 would beat any run and never be replaced. It has to count as no
  // best at all, so the 18 s run is stored, without the 30 s pause.
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::BestTimeLevel(1), 0), 18000);
}

// The failure has already claimed the result, so the completion that follows stores nothing.
// HasEntry() is used because a read with a default of 0 could not tell a missing time from a
// stored 0.
TEST_F(ResultFlowTest, ARunThatShowsNoPanelKeepsNoTime) {
  StartLevel(1);
  Seconds(5);
  gm().LevelFail();
  Seconds(2.5);  // the failure panel is up
  gm().LevelComplete();
  Seconds(6);
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::BestTimeLevel(1)));
}

// The controls go within the call and the end camera is on by 1.0 s. The panel is still closed at
// 3.9 s and open at 4.0 s.
TEST_F(ResultFlowTest, CompletionSwitchesCamerasAndShowsThePanelFourSecondsLater) {
  StartLevel(1);
  gm().LevelComplete();
  EXPECT_FALSE(Find("ControlsPanel").activeSelf());
  Seconds(1.0);
  EXPECT_TRUE(Find("EndCamera").activeSelf());
  EXPECT_FALSE(Find("ChaseCamera").activeSelf());
  Seconds(2.9);
  EXPECT_FALSE(Find("LevelCompletePanel").activeSelf());
  Seconds(0.1);
  EXPECT_TRUE(Find("LevelCompletePanel").activeSelf());
  EXPECT_TRUE(ui().ifDoneForTests());
}

// Each case finishes level 5. With 4 unlocked it becomes 5, with 2 it becomes 3 and does not jump
// to 5, and 9 is not lowered.
struct UnlockCase {
  int unlocked;
  int expected;
};

TEST_F(ResultFlowTest, UnlockRaisesByAtMostOne) {
  const UnlockCase cases[] = {{4, 5}, {9, 9}, {2, 3}};
  for (const UnlockCase& c : cases) {
    ProgressStore(engine()).WriteInt(keys::kUnlockLevels, c.unlocked);
    StartLevel(5);
    FinishAt(engine(), gm(), 1.0);
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kUnlockLevels, 0), c.expected) << c.unlocked;
  }
}

// The finishes at 20, 40 and 60 s are read at 24, 44 and 64 s and earn three, two and one stars,
// so the payment does not depend on the stars or on having won the level before.
TEST_F(ResultFlowTest, EveryCompletionPaysExactlyOneThousand) {
  ProgressStore(engine()).WriteInt(keys::kCoins, 250);
  for (int replay = 1; replay <= 3; ++replay) {
    StartLevel(1);
    FinishAt(engine(), gm(), replay * 20.0);
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), 250 + 1000 * replay);
  }
}

// Counting starts with the panel at 4 s. Halfway through its second the text should be near 500,
// and the bounds allow 100 either way for the frame it is read on. The last second is longer than
// needed, so it also shows that the count stops at 1000.
TEST_F(ResultFlowTest, CoinCounterCountsToOneThousandInOneSecond) {
  StartLevel(1);
  gm().LevelComplete();
  Seconds(4.0);
  Seconds(0.5);
  const int halfway = std::stoi(ui().rewtxt->text);
  EXPECT_GT(halfway, 400);
  EXPECT_LT(halfway, 600);
  Seconds(1.0);
  EXPECT_EQ(ui().rewtxt->text, "1000");
}

// Finishing level 1 must leave the key absent, not merely 0; finishing level 2 writes 1.
TEST_F(ResultFlowTest, DragHintIsRetiredByAnyCompletionButTheFirstLevel) {
  StartLevel(1);
  FinishAt(engine(), gm(), 1.0);
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(F_Constants::HINT_DRAGG));
  StartLevel(2);
  FinishAt(engine(), gm(), 1.0);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(F_Constants::HINT_DRAGG, 0), 1);
}

// The failure at 0 s shows its panel at 2 s. The completion at 1 s would show its own at 5 s, and
// the check at 6 s finds it closed, with no coins or stars stored. The completion still switches
// the camera and sets the screen name, so only the result is withheld.
TEST_F(ResultFlowTest, HazardBeforeTheFinishWinsAndTheCompletionAwardsNothing) {
  ProgressStore(engine()).WriteInt(keys::kCoins, 0);
  StartLevel(2);
  gm().LevelFail();
  Seconds(1.0);
  gm().LevelComplete();
  Seconds(1.0);
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
  Seconds(4.0);
  EXPECT_FALSE(Find("LevelCompletePanel").activeSelf());
  EXPECT_TRUE(Find("EndCamera").activeSelf());
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), 0);
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::StarLevel(2)));
  EXPECT_EQ(ui().CurrentScreenName, "complete");
}

// The option is set before StartLevel() so that the scene is built with it. Failure events are
// compared with the count before the run, since the second round may find those of the first.
TEST_F(ResultFlowTest, FailureShowsThePanelAfterTwoSecondsAndReviveOnlyWithCheckpoints) {
  for (bool revive : {false, true}) {
    options.revive = revive;
    StartLevel(1);
    const std::size_t failedBefore = Events("Failed").size();
    gm().LevelFail();
    Seconds(1.9);
    EXPECT_FALSE(Find("LevelFailPanel").activeSelf());
    Seconds(0.1);
    EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
    EXPECT_FALSE(Find("ControlsPanel").activeSelf());
    EXPECT_EQ(Find("ReviveButton").activeSelf(), revive);
    EXPECT_EQ(Events("Failed").size(), failedBefore + 1);
  }
}

// Time is stopped to show that the half second is counted in real time. Level 4 is followed by 5,
// which the new scene runs as levelNo 4.
TEST_F(ResultFlowTest, NextAdvancesTheLevelAfterHalfASecondOfRealTime) {
  StartLevel(4);
  engine().SetTimeScale(0);
  ui().Next();
  EXPECT_TRUE(Find("Loading").activeSelf());
  EXPECT_FALSE(GameSession::Of(engine()).anim);
  EXPECT_FALSE(GameSession::Of(engine()).isMainMenu);
  Seconds(0.5);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 5);
  EXPECT_EQ(engine().activeSceneIndex(), 2);
  EXPECT_EQ(gm().levelNo, 4);
}

// The second tap falls inside the half-second wait. If it counted, the stored level would be 6.
TEST_F(ResultFlowTest, NextTappedTwiceAdvancesOneLevel) {
  StartLevel(4);
  ui().Next();
  Frames(2);
  ui().Next();
  Seconds(1.0);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 5);
}

// Scene 1 is the menu. The stored level stays 18, and both flags are false, as they are after
// Next() on other levels.
TEST_F(ResultFlowTest, NextOnTheLastLevelOpensLevelSelectionAndKeepsTheLevel) {
  StartLevel(18);
  FinishAt(engine(), gm(), 1.0);
  ui().Next();
  Seconds(0.5);
  EXPECT_EQ(engine().activeSceneIndex(), 1);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 18);
  EXPECT_FALSE(GameSession::Of(engine()).isMainMenu);
  EXPECT_FALSE(GameSession::Of(engine()).anim);
}

// Completing the last level the first time crowns the player over the completion panel; the
// result itself (stars, unlock, coins, next to level selection) is the same as on any level.
struct ChampionCase {
  int level;
  int storedStars;  // of that level, before the run
  bool crowned;
};

TEST_F(ResultFlowTest, OnlyTheFirstWinOfTheLastLevelCrownsThePlayer) {
  const ChampionCase cases[] = {{18, 0, true},  {18, 1, false}, {18, 3, false},
                                {17, 0, false}, {1, 0, false},  {18, -2, true}};
  for (const ChampionCase& c : cases) {
    ProgressStore(engine()).WriteInt(keys::StarLevel(c.level), c.storedStars);
    ProgressStore(engine()).WriteInt(keys::kCoins, 0);
    StartLevel(c.level);
    FinishAt(engine(), gm(), 1.0);
    EXPECT_EQ(Find("ChampionPanel").activeSelf(), c.crowned) << c.level << " " << c.storedStars;
    EXPECT_TRUE(Find("LevelCompletePanel").activeSelf()) << c.level;
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::StarLevel(c.level), 0), 3) << c.level;
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), 1000) << c.level;
  }
  // Once crowned, the same level again does not crown a second time.
  ProgressStore(engine()).WriteInt(keys::StarLevel(18), 0);
  StartLevel(18);
  FinishAt(engine(), gm(), 1.0);
  ASSERT_TRUE(Find("ChampionPanel").activeSelf());
  // The crowned run has just stored its three stars, and that is what keeps this one from crowning
  // again.
  StartLevel(18);
  FinishAt(engine(), gm(), 1.0);
  EXPECT_FALSE(Find("ChampionPanel").activeSelf());
  ui().Next();
  Seconds(0.5);
  EXPECT_EQ(engine().activeSceneIndex(), 1) << "the last level's next still opens the menu";
}

// Restart leaves both flags as they were, while MainMenu sets both to true. The restart event
// names the level counting from 0, so level 3 reports Level2.
TEST_F(ResultFlowTest, MainMenuAndRestartSetTheirFlagsAndReport) {
  StartLevel(3);
  GameSession::Of(engine()).anim = false;
  GameSession::Of(engine()).isMainMenu = false;
  ui().Restart();
  EXPECT_FALSE(GameSession::Of(engine()).anim);
  EXPECT_FALSE(GameSession::Of(engine()).isMainMenu);
  Frames(1);
  EXPECT_EQ(engine().activeSceneIndex(), 2);
  ASSERT_EQ(Events("Restart").size(), 1u);
  EXPECT_EQ(Events("Restart")[0].value.value_or(""), "Level2");
  const int clicks = Clicks();
  // The scene changes on the next frame, so the flags, the loading screen and the click are
  // checked before any frame is stepped.
  ui().MainMenu();
  EXPECT_TRUE(GameSession::Of(engine()).anim);
  EXPECT_TRUE(GameSession::Of(engine()).isMainMenu);
  EXPECT_TRUE(Find("Loading").activeSelf());
  EXPECT_EQ(Clicks(), clicks + 1);
  Frames(1);
  EXPECT_EQ(engine().activeSceneName(), "MainMenu");
  EXPECT_EQ(Events("BackToMainMenu").size(), 1u);
}

// The flag is set to true beforehand because a revive that goes through clears it. Finding it
// still true, with the failure panel open, shows that Revive() stopped before changing anything.
TEST_F(ResultFlowTest, ReviveWithoutACheckpointDoesNothing) {
  options.revive = true;
  StartLevel(1);
  gm().LevelFail();
  Seconds(2.0);
  GameSession::Of(engine()).oneTime = true;
  ui().Revive();
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
  EXPECT_TRUE(ui().ifDoneForTests());
  EXPECT_TRUE(GameSession::Of(engine()).oneTime);
}

TEST_F(ResultFlowTest, ReviveAtACheckpointClearsTheResultAndDrivesOn) {
  options.revive = true;
  StartLevel(1);
  auto* rm = engine().FindObjectOfType<reviveManager>();
  // The test fills in the car and the checkpoint position itself, without driving there. Revive()
  // needs them to go through.
  rm->car = gm().CurrentCar;
  rm->revivePosition = &Find("CheckpointMarker").transform();
  gm().LevelFail();
  Seconds(2.0);
  GameSession::Of(engine()).oneTime = true;
  // Reviving has to clear the finished state as well as the panel. If it stayed set, the second
  // failure below would not be able to show its panel.
  ui().Revive();
  EXPECT_FALSE(GameSession::Of(engine()).oneTime);
  EXPECT_FALSE(ui().ifDoneForTests());
  EXPECT_FALSE(Find("LevelFailPanel").activeSelf());
  EXPECT_TRUE(Find("ControlsPanel").activeSelf());
  // A later hazard can end the run again.
  gm().LevelFail();
  Seconds(2.0);
  EXPECT_TRUE(Find("LevelFailPanel").activeSelf());
}

// ---- the ad-timing switch ----

class ResultAdsTest : public GameplayTest {
 protected:
  // The cap and load delay are set to 0 so that neither holds back an interstitial. They and the
  // consent are in place before the AdsManager is created, and the five frames give it time to
  // start and load.
  void SetUp() override {
    GameplayTest::SetUp();
    AdNetwork& net = AdNetwork::Of(engine());
    net.settings.interstitialCapSeconds = 0;
    net.settings.loadDelaySeconds = 0;
    ProgressStore(engine()).WriteInt(keys::kSetConsent, 1);
    GameObject& ads = engine().CreateObject("AdsManager");
    ads.AddComponent<AdsManager>();
    Frames(5);
  }
  // Counts over the network's whole history, which only grows, so a test either starts from 0 or
  // compares with an earlier count.
  int InterstitialShows(int placement) {
    int n = 0;
    for (const AdHistoryEntry& e : AdNetwork::Of(engine()).history())
      n += e.action == AdAction::Show && e.kind == AdKind::Interstitial && e.placement == placement
               ? 1
               : 0;
    return n;
  }
  static constexpr int kOnSuccess = static_cast<int>(AdPlacement::OnSuccess);
  static constexpr int kOnFailure = static_cast<int>(AdPlacement::OnFailure);
};

// With the option off, the ad is shown when the panel opens at 4 s. The restart must not add a
// second one, so the count stays at 1.
TEST_F(ResultAdsTest, WithAdsOnResultTheInterstitialComesWithThePanel) {
  options.adsOnButton = false;
  StartLevel(1);
  gm().LevelComplete();
  Seconds(4.0);
  EXPECT_EQ(InterstitialShows(kOnSuccess), 1);
  ui().Restart();
  EXPECT_EQ(InterstitialShows(kOnSuccess), 1);
  EXPECT_FALSE(Logged("ads on complete"));
}

// The panel alone shows no ad; the button shows it within the call. The screen name is empty
// afterwards, so the result's ad is used up.
TEST_F(ResultAdsTest, WithAdsOnButtonTheInterstitialFollowsTheButton) {
  options.adsOnButton = true;
  StartLevel(1);
  gm().LevelComplete();
  Seconds(4.0);
  EXPECT_EQ(InterstitialShows(kOnSuccess), 0);
  ui().Restart();
  EXPECT_EQ(InterstitialShows(kOnSuccess), 1);
  EXPECT_TRUE(Logged("ads on complete"));
  EXPECT_TRUE(ui().CurrentScreenName.empty());
}

// The failure counterpart: the panel is up after 2 s without an ad, and leaving for the menu shows
// one under the failure placement.
TEST_F(ResultAdsTest, WithAdsOnButtonAFailureInterstitialFollowsTheMenuButton) {
  options.adsOnButton = true;
  StartLevel(1);
  gm().LevelFail();
  Seconds(2.0);
  EXPECT_EQ(InterstitialShows(kOnFailure), 0);
  ui().MainMenu();
  EXPECT_EQ(InterstitialShows(kOnFailure), 1);
  EXPECT_TRUE(Logged("ads on fail"));
}

TEST_F(ResultAdsTest, NextShowsItsInterstitialOnlyFromLevelFour) {
  options.adsOnButton = true;
  for (int level : {3, 4}) {
    // Clearing the log keeps a message from one round from being found in the next. The ad history
    // is not cleared, so the shows are compared with the count taken before the tap.
    Log::Clear();
    StartLevel(level);
    const int before = InterstitialShows(kOnSuccess);
    ui().Next();
    EXPECT_EQ(InterstitialShows(kOnSuccess) - before, level >= 4 ? 1 : 0) << level;
    EXPECT_EQ(Logged("add called"), level >= 4);
    Seconds(4.0);  // the interstitial closes by itself and the next one loads
  }
}

}  // namespace
}  // namespace sp::testing

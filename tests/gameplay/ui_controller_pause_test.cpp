/*
 * Drives the HUD's pause, resume and settings controls on the gameplay fixture and steps frames to
 * see when each effect lands. Pausing and resuming are sequences spread over several frames, while
 * the settings panel acts within the call. Pausing stops time at the end of its sequence; resuming
 * starts time first and brings the controls back at the end. Clicks are compared with a count
 * taken before the action.
 */
#include <gtest/gtest.h>

#include "gameplay_fixture.h"

namespace sp::testing {
namespace {

using PauseTest = GameplayTest;

// The buttons open one after another, 9 frames (0.15 s) apart: resume at the tap, restart by frame
// 9, menu by frame 18. Time still runs at frame 23 and stops at frame 24, which is 0.4 s at 60
// frames a second, and the click sounds on that same frame.
TEST_F(PauseTest, PauseStopsTimeAfterPointFourSecondsWithTheClick) {
  StartLevel(3);
  const int clicks = Clicks();
  ui().PauseButton();
  EXPECT_TRUE(Find("PausePanel").activeSelf());
  EXPECT_FALSE(Find("ControlsPanel").activeSelf());
  EXPECT_FALSE(ui().isTimer);
  EXPECT_TRUE(Find("PauseResumeButton").GetComponent<PanelTween>()->isOpen());
  EXPECT_FALSE(Find("PauseRestartButton").GetComponent<PanelTween>()->isOpen());
  Frames(9);
  EXPECT_TRUE(Find("PauseRestartButton").GetComponent<PanelTween>()->isOpen());
  EXPECT_FALSE(Find("PauseMenuButton").GetComponent<PanelTween>()->isOpen());
  Frames(9);
  EXPECT_TRUE(Find("PauseMenuButton").GetComponent<PanelTween>()->isOpen());
  Frames(5);
  EXPECT_EQ(engine().timeScale, 1.0);
  EXPECT_EQ(Clicks(), clicks);
  Frames(1);
  EXPECT_EQ(engine().timeScale, 0.0);
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Events("Pause").size(), 1u);
}

// Time moves from the tap, but the panels swap only on frame 48, 0.8 s later. The run timer is
// back on by then, and resuming makes no click.
TEST_F(PauseTest, ResumeMovesTheGameAtOnceAndBringsTheHudBackLater) {
  StartLevel(3);
  ui().PauseButton();
  Seconds(1.0);
  ASSERT_EQ(engine().timeScale, 0.0);
  const int clicks = Clicks();
  ui().Resume();
  EXPECT_EQ(engine().timeScale, 1.0);
  EXPECT_FALSE(Find("PauseResumeButton").GetComponent<PanelTween>()->isOpen());
  Frames(47);
  EXPECT_FALSE(Find("ControlsPanel").activeSelf());
  EXPECT_TRUE(Find("PausePanel").activeSelf());
  Frames(1);
  EXPECT_TRUE(Find("ControlsPanel").activeSelf());
  EXPECT_FALSE(Find("PausePanel").activeSelf());
  EXPECT_TRUE(ui().isTimer);
  EXPECT_EQ(Clicks(), clicks);
  EXPECT_EQ(Events("Resume").size(), 1u);
}

// Looks the button up by name in the engine; the object has to carry a PanelTween.
PanelTween& TweenOf(Engine& engine, const char* name) {
  GameObject* o = engine.FindByName(name);
  SP_ASSERT(o != nullptr, "no such button");
  return *o->GetComponent<PanelTween>();
}

// The second tap comes 6 frames into the first resume and has to be ignored, hence the single
// event. If it ran as well, each button would be toggled twice, and the next pause would close the
// buttons instead of opening them.
TEST_F(PauseTest, ResumeTappedTwiceLeavesTheNextPauseWithAllItsButtons) {
  StartLevel(3);
  ui().PauseButton();
  Seconds(1.0);
  ui().Resume();
  Frames(6);
  ui().Resume();
  Seconds(1.0);
  EXPECT_EQ(Events("Resume").size(), 1u);
  EXPECT_TRUE(Find("ControlsPanel").activeSelf());
  ui().PauseButton();
  Seconds(1.0);
  for (const char* name : {"PauseResumeButton", "PauseRestartButton", "PauseMenuButton"}) {
    EXPECT_TRUE(TweenOf(engine(), name).isOpen()) << name;
    EXPECT_TRUE(Find(name).activeSelf()) << name;
  }
  // And the game can still be resumed from there.
  ui().Resume();
  Seconds(1.0);
  EXPECT_EQ(engine().timeScale, 1.0);
  EXPECT_EQ(Events("Resume").size(), 2u);
}

// The two sequences are not guarded against each other: the later time-scale write wins, and
// each button is toggled once by each, so the next pause animates them all in again.
TEST_F(PauseTest, AResumeDuringThePauseSequenceInterleavesWithIt) {
  StartLevel(3);
  ui().PauseButton();
  // At frame 12 the pause has toggled the resume and restart buttons but not yet the menu button,
  // and it has not stopped time.
  Frames(12);
  ui().Resume();
  EXPECT_EQ(engine().timeScale, 1.0);
  // The pause stops time 0.4 s after its own tap, overriding the resume. The resume still finishes
  // 0.8 s after its tap and swaps the panels, so these sequences run on real time.
  Seconds(1.0);
  EXPECT_EQ(engine().timeScale, 0.0);
  EXPECT_FALSE(Find("PausePanel").activeSelf());
  EXPECT_TRUE(Find("ControlsPanel").activeSelf());
  EXPECT_EQ(Events("Pause").size(), 1u);
  EXPECT_EQ(Events("Resume").size(), 1u);
  ui().PauseButton();
  Seconds(1.0);
  for (const char* name : {"PauseResumeButton", "PauseRestartButton", "PauseMenuButton"})
    EXPECT_TRUE(TweenOf(engine(), name).isOpen()) << name;
}

// The scene is replaced on the next frame with time running again. The clock is read only after
// that, because the load restarts it.
TEST_F(PauseTest, RestartFromThePausePanelReachesARunningScene) {
  StartLevel(3);
  ui().PauseButton();
  Seconds(1.0);
  ASSERT_EQ(engine().timeScale, 0.0);
  ui().Restart();
  Frames(1);
  EXPECT_EQ(engine().timeScale, 1.0);
  const double before = engine().timeSinceLevelLoad();
  Seconds(1.0);
  EXPECT_GT(engine().timeSinceLevelLoad(), before + 0.9);
}

TEST_F(PauseTest, MenuFromThePausePanelLeavesTheScene) {
  StartLevel(3);
  ui().PauseButton();
  Seconds(1.0);
  ui().MainMenu();
  Frames(1);
  EXPECT_EQ(engine().activeSceneIndex(), 1);
  EXPECT_NE(engine().FindByName("MenuStandIn"), nullptr);
}

// No frame is stepped between the calls and the checks, so each effect has to happen inside the
// call itself. Opening and closing make two clicks together.
TEST_F(PauseTest, SettingsPanelFreezesAndClosesAtOnce) {
  StartLevel(3);
  const int clicks = Clicks();
  ui().OpenSettingPanel();
  EXPECT_TRUE(Find("SettingsPanel").activeSelf());
  EXPECT_FALSE(Find("ControlsPanel").activeSelf());
  EXPECT_EQ(engine().timeScale, 0.0);
  EXPECT_FALSE(ui().isTimer);
  ui().CloseSettingPanel();
  EXPECT_FALSE(Find("SettingsPanel").activeSelf());
  EXPECT_TRUE(Find("ControlsPanel").activeSelf());
  EXPECT_EQ(engine().timeScale, 1.0);
  EXPECT_TRUE(ui().isTimer);
  EXPECT_EQ(Clicks(), clicks + 2);
}

// The audio hook records the state of the music object at the moment the click plays: 1 for on, 0
// for off, and -1 if no click came.
TEST_F(PauseTest, MusicToggleClicksFirstThenSwitchesTheMusic) {
  StartLevel(3);
  int clicksAtSwitch = -1;
  const int clicks = Clicks();
  // Hooks the toggle's change event to the HUD handler, so that Set() runs bGToggle() the way a
  // tap would.
  ui().bgSound->onValueChanged.push_back([&](bool) { ui().bGToggle(); });
  engine().onAudioPlay = [&](const AudioSource& s) {
    if (s.clip == "click") clicksAtSwitch = Find("Music").activeSelf() ? 1 : 0;
  };
  ui().bgSound->Set(false);
  // The hook writes to a local variable, so it is removed as soon as the click has been caught.
  engine().onAudioPlay = nullptr;
  EXPECT_EQ(clicksAtSwitch, 1);  // the music was still on when the click sounded
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_FALSE(Find("Music").activeSelf());
  // The stored value is 1 for off and 0 for on. The default of -1 tells a missing entry from both.
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kBfx, -1), 1);
  ui().bgSound->Set(true);
  EXPECT_TRUE(Find("Music").activeSelf());
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kBfx, -1), 0);
}

// The click comes before the switch. Turning effects off is therefore heard, opening the settings
// is silent, and turning them on is silent too because they are still muted at that moment.
// Closing the panel gives the second click.
TEST_F(PauseTest, EffectsToggleOffMutesTheCuesAfterItsOwnClick) {
  StartLevel(3);
  const int clicks = Clicks();
  ui().sfxSound->isOn = false;
  ui().sfxToggle();
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kSfx, -1), 1);
  ui().OpenSettingPanel();
  EXPECT_EQ(Clicks(), clicks + 1);
  ui().sfxSound->isOn = true;
  ui().sfxToggle();
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kSfx, -1), 0);
  ui().CloseSettingPanel();
  EXPECT_EQ(Clicks(), clicks + 2);
}

// The size is asserted first because the entries are then read by index.
TEST_F(PauseTest, CrossPromotionButtonsOnlyOpenTheirPages) {
  StartLevel(3);
  const int clicks = Clicks();
  ui().OpenCrossPromotion1();
  ui().OpenCrossPromotion2();
  ASSERT_EQ(engine().openedLinks.size(), 2u);
  EXPECT_EQ(engine().openedLinks[0], "https://games.stuntpark.example/one");
  EXPECT_EQ(engine().openedLinks[1], "https://games.stuntpark.example/two");
  EXPECT_EQ(Clicks(), clicks);
}

}  // namespace
}  // namespace sp::testing

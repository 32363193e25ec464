/*
 * Drives the in-game HUD inside a running level and reads back which scene objects are active,
 * what the store holds and what the controller's fields say. The store outlives a level load, so
 * some tests start a level twice to see what the second start makes of the first one's entries.
 * Whatever a start has to pick up is therefore written before the level is loaded.
 */
#include "gameplay/ui_controller.h"

#include <gtest/gtest.h>

#include "gameplay_fixture.h"

namespace sp::testing {
namespace {

using HudTest = GameplayTest;

// The steering mode is kept under the store key "SteerType": a HUD writing it anywhere else
// would forget every player's choice. The level starts first, so the key the HUD uses is the one
// it has when it runs, whatever test ran before.
TEST_F(HudTest, SteeringModeIsKeptUnderTheSteerTypeKey) {
  StartLevel(1);
  EXPECT_EQ(GameSession::Of(engine()).Pref_SteerType, "SteerType");
  EXPECT_EQ(engine().prefs().GetString("SteerType", ""), "Steerbuttons");
  // This odd-named call picks the wheel; its counterpart SelelctButtonSteerType() picks the
  // buttons. The choice reaches the store at once, with no restart or quit in between.
  ui().SelectSteerSteerType();
  EXPECT_EQ(engine().prefs().GetString("SteerType", ""), "Steerwheels");
}

TEST_F(HudTest, FirstStartOfLevelOneOnANewInstallation) {
  StartLevel(1);
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kSteerType, ""), "Steerbuttons");
  EXPECT_TRUE(Find("LeftButton").activeSelf());
  EXPECT_TRUE(Find("RightButton").activeSelf());
  EXPECT_FALSE(Find("SteeringWheel").activeSelf());
  EXPECT_TRUE(Find("ButtonsSelected").activeSelf());
  EXPECT_FALSE(Find("WheelSelected").activeSelf());
  EXPECT_TRUE(Find("DragHint").activeSelf());
  EXPECT_FALSE(Find("GearHint").activeSelf());
  // The entry has to be absent, not just 0: level one must not use up the hint that level two
  // shows once.
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(F_Constants::HINT_GEAR));
}

TEST_F(HudTest, GearHintShowsOnceOnLevelTwo) {
  StartLevel(2);
  EXPECT_TRUE(Find("GearHint").activeSelf());
  EXPECT_FALSE(Find("DragHint").activeSelf());
  // The start that shows the hint also stores the 1, so the second start hides it without the
  // player having done anything.
  EXPECT_EQ(ProgressStore(engine()).ReadInt(F_Constants::HINT_GEAR, 0), 1);
  StartLevel(2);
  EXPECT_FALSE(Find("GearHint").activeSelf());
}

TEST_F(HudTest, DragHintKeepsShowingOnLevelOneUntilRetired) {
  StartLevel(1);
  StartLevel(1);
  EXPECT_TRUE(Find("DragHint").activeSelf());
  // Unlike the gear hint, the drag hint is not retired by being shown: two plain starts leave it
  // up, and it goes once a 1 is stored from outside the start.
  ProgressStore(engine()).WriteInt(F_Constants::HINT_DRAGG, 1);
  StartLevel(1);
  EXPECT_FALSE(Find("DragHint").activeSelf());
}

TEST_F(HudTest, WheelChoiceIsHonouredAfterRestart) {
  StartLevel(3);
  ui().SelectSteerSteerType();
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kSteerType, ""), "Steerwheels");
  ui().Restart();
  Frames(2);
  EXPECT_TRUE(Find("SteeringWheel").activeSelf());
  EXPECT_FALSE(Find("LeftButton").activeSelf());
  EXPECT_TRUE(Find("WheelSelected").activeSelf());
  EXPECT_EQ(ui()._StreeningType, UIController::SteeringType::SteeringWheel);
  // Changing the mode during a run swaps the controls immediately; the restart above is there to
  // prove that the stored choice is read back.
  ui().SelelctButtonSteerType();
  EXPECT_TRUE(Find("LeftButton").activeSelf());
  EXPECT_FALSE(Find("SteeringWheel").activeSelf());
}

TEST_F(HudTest, UnknownSteeringTextKeepsTheSceneMode) {
  // Text that is present but matches neither mode is not treated like a missing entry: a new
  // installation ends on the buttons, while this start leaves the wheel showing.
  ProgressStore(engine()).WriteText(keys::kSteerType, "Joystick?");
  StartLevel(3);
  EXPECT_TRUE(Find("SteeringWheel").activeSelf());
  EXPECT_FALSE(Find("LeftButton").activeSelf());
}

TEST_F(HudTest, RunStartsInDriveAndTheSwitchFlips) {
  StartLevel(3);
  EXPECT_TRUE(Find("DriveGear").activeSelf());
  EXPECT_FALSE(Find("ReverseGear").activeSelf());
  EXPECT_TRUE(Find("GasPedal").activeSelf());
  EXPECT_FALSE(Find("ReversePedal").activeSelf());
  // Gear sign and pedal must flip together, so that exactly one of each pair is active before and
  // after the call.
  ui().GearChange();
  EXPECT_FALSE(Find("DriveGear").activeSelf());
  EXPECT_TRUE(Find("ReverseGear").activeSelf());
  EXPECT_FALSE(Find("GasPedal").activeSelf());
  EXPECT_TRUE(Find("ReversePedal").activeSelf());
}

TEST_F(HudTest, PedalPressShrinksToEightyPercentAndRestoresExactly) {
  StartLevel(3);
  for (const char* name : {"GasPedal", "BrakePedal", "HandbrakeButton"}) {
    Button& pedal = *Find(name).GetComponent<Button>();
    // Read before the press, because the release must give back whatever scale the scene set: a
    // resting 1 is 0.8 while held and 1 again afterwards.
    const Vec3 resting = pedal.transform().localScale();
    pedal.PointerDown();
    EXPECT_EQ(pedal.transform().localScale(), resting * 0.8f) << name;
    pedal.PointerUp();
    EXPECT_EQ(pedal.transform().localScale(), resting) << name;
  }
  const Vec3 gasScale = Find("GasPedal").transform().localScale();
  // A steering button and a null object must both be accepted and leave the gas pedal's scale
  // alone.
  ui().NewScalingOnButtonsDown(&Find("LeftButton"));
  ui().NewScalingOnButtonsDown(nullptr);
  EXPECT_EQ(Find("GasPedal").transform().localScale(), gasScale);
}

struct ControlsCase {
  int stored;
  int expectedMode;
};

TEST_F(HudTest, StoredControlModeIsSelectedAndClicksEvenWhenUnknown) {
  const ControlsCase cases[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, VehicleTouchControls::SteeringWheel}};
  for (const ControlsCase& c : cases) {
    ProgressStore(engine()).WriteInt(keys::kCarControls, c.stored);
    ProgressStore(engine()).WriteInt(keys::kLevelNo, 3);
    // Loaded directly, so that the click count can be taken between the load and the first frame,
    // which is where the mode is selected and the click is made.
    engine().LoadSceneNow(2);
    const int clicksBefore = Clicks();
    Frames(1);
    EXPECT_EQ(ui().touchControls->mode(), c.expectedMode) << c.stored;
    EXPECT_EQ(Clicks(), clicksBefore + 1) << c.stored;
  }
}

TEST_F(HudTest, ClockShowsApplicationTimeAndWrapsTheHours) {
  StartLevel(3);
  // 3725 s is 1 h 2 min 5 s. The skip is worked out from the current time because the level start
  // has already used some; the 0.7 s frame then makes it 3725.7 s, and the clock must drop the
  // fraction.
  engine().SkipAhead(SecondsToTicks(3725.0 - engine().time()));
  engine().RunFrameSeconds(0.7);
  EXPECT_EQ(ui().timertext->text, "01:02:05");
  // 25 hours must read as 01, and the hours field holds the wrapped 1 as well, not 25. The frame
  // of length 0 refreshes the text without moving time on.
  engine().SkipAhead(SecondsToTicks(25 * 3600.0 - engine().time()));
  engine().RunFrameSeconds(0);
  EXPECT_EQ(ui().timertext->text, "01:00:00");
  EXPECT_EQ(ui().hours, 1);
}

TEST_F(HudTest, ClockStopsWhileTheTimerIsOff) {
  StartLevel(3);
  Seconds(3);
  const std::string shown = ui().timertext->text;
  ui().isTimer = false;
  Seconds(3);
  EXPECT_EQ(ui().timertext->text, shown);
}

TEST_F(HudTest, SceneStartClearsTheHazardFlag) {
  // Set before the level loads: the session belongs to the engine and not to the scene, so a flag
  // left by an earlier run stays up unless the start clears it.
  GameSession::Of(engine()).oneTime = true;
  StartLevel(3);
  EXPECT_FALSE(GameSession::Of(engine()).oneTime);
}

}  // namespace
}  // namespace sp::testing

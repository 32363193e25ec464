/*
 * Opens the menu scene from prepared store entries and session flags, then walks it through the
 * main menu, the showroom and level selection while checking panels, camera, ads, clicks and
 * reports. Entries and flags are written before the menu opens, because the controller takes them
 * up at its start. After that a test taps a control or calls the controller directly and advances
 * the engine by seconds or frames, since each move is a chain of timed steps. The fade, the menu
 * buttons and the camera rig are shared by the moves, so several tests start one move while
 * another is still running.
 */
#include "menu/main_menu_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "menu_scene_fixture.h"

namespace sp::testing {
namespace {

using MenuStartTest = MenuSceneTest;

TEST_F(MenuStartTest, EmptyStoreOpensOnTheMainMenuWithCarZeroAndLevelOne) {
  engine().timeScale = 0;  // as a paused level leaves it
  OpenMenu();
  MainMenuController& c = mc();

  // The start has to put the clock back to 1, because scaled waits in the menu would stand still
  // at 0.
  EXPECT_DOUBLE_EQ(engine().timeScale, 1.0);
  EXPECT_EQ(c.TotalCoins, 0);
  ASSERT_GE(c.coinText.size(), 2u) << "the coin bar and the reward panel";
  for (const Ref<Text>& t : c.coinText) EXPECT_EQ(t->text, "0");

  EXPECT_EQ(c.currentCar, 0);
  EXPECT_TRUE(c.cars[0]->activeSelf());
  EXPECT_EQ(c.cars[0]->transform().position(), c.carPoint->transform().position());
  for (std::size_t i = 1; i < c.cars.size(); ++i) EXPECT_FALSE(c.cars[i]->activeSelf()) << i;

  // Child 5 of a level tile is its lock mark. With an empty store only index 0 is open, so each
  // other tile must show the mark and refuse taps; the two are checked separately because one
  // could change without the other.
  ASSERT_EQ(c.levels.size(), 18u);
  EXPECT_FALSE(c.levels[0]->child(5)->activeSelf());
  EXPECT_TRUE(c.levels[0]->GetComponent<Button>()->interactable);
  for (std::size_t i = 1; i < c.levels.size(); ++i) {
    EXPECT_TRUE(c.levels[i]->child(5)->activeSelf()) << "level " << i + 1;
    EXPECT_FALSE(c.levels[i]->GetComponent<Button>()->interactable) << "level " << i + 1;
  }

  EXPECT_TRUE(Shown(c.mainMenu));
  EXPECT_TRUE(Shown(c.gp));
  EXPECT_FALSE(Shown(c.CarSelect));
  EXPECT_FALSE(Shown(c.levelSelect));
  EXPECT_TRUE(MenuButtonsOpen());
  EXPECT_EQ(MenuErrorLines(), 0);

  // On the way into the showroom the equip control shows the chosen car, with no price tag.
  Seconds(0.2);
  c.PlayButton();
  EXPECT_EQ(EquipSprite(), "selected");
  EXPECT_FALSE(Shown(c.prices->gameObject()));
}

TEST_F(MenuStartTest, StartRestoresTheChosenCarTheCoinsAndTheUnlockedLevels) {
  ProgressStore(engine()).WriteInt(keys::kCarNo, 4);
  ProgressStore(engine()).WriteInt(keys::kCoins, 7300);
  ProgressStore(engine()).WriteInt(keys::kUnlockLevels, 5);
  OpenMenu();
  MainMenuController& c = mc();

  EXPECT_EQ(c.currentCar, 4);
  for (std::size_t i = 0; i < c.cars.size(); ++i) EXPECT_EQ(c.cars[i]->activeSelf(), i == 4) << i;
  EXPECT_EQ(c.TotalCoins, 7300);
  for (const Ref<Text>& t : c.coinText) EXPECT_EQ(t->text, "7300");
  // UnlockLevels holds the highest open list index, not a count. The value 5 opens indexes 0 to 5,
  // which are levels 1 to 6, and the first lock mark is on level 7.
  EXPECT_EQ(c.unlockLevels, 5);
  for (std::size_t i = 0; i < c.levels.size(); ++i)
    EXPECT_EQ(c.levels[i]->child(5)->activeSelf(), i > 5) << "level " << i + 1;
  // Unlocked levels do not imply a choice: lvnum stays 0 until a level is tapped.
  EXPECT_EQ(c.lvnum, 0);
}

class StoredCarOutsideTheShowroom : public MenuSceneTest,
                                    public ::testing::WithParamInterface<int> {};

// A stored car index is used to pick from the car list, so one outside it must be replaced before
// the first use. The single error line shows that the replacement is reported once and not again
// by later steps.
TEST_P(StoredCarOutsideTheShowroom, ShowsCarZeroWithOneErrorLine) {
  ProgressStore(engine()).WriteInt(keys::kCarNo, GetParam());
  OpenMenu();
  MainMenuController& c = mc();
  EXPECT_EQ(c.currentCar, 0);
  EXPECT_TRUE(c.cars[0]->activeSelf());
  EXPECT_EQ(MenuErrorLines(), 1);
  // Entering the showroom after the clamp binds the camera to a real car.
  Seconds(0.2);
  c.PlayButton();
  EXPECT_EQ(c.cameraMain->GetComponent<VehicleCamera>()->followTarget.get(),
            c.cars[0]->GetComponent<VehicleController>());
}

// One value lies below the list and two lie above it. None goes to the nearest car; each leads to
// car 0.
INSTANTIATE_TEST_SUITE_P(Menu, StoredCarOutsideTheShowroom, ::testing::Values(-1, 6, 42));

// Whatever the player chose before, the menu starts in mode 2 with one click.
class SteeringModeAtStart : public MenuSceneTest,
                            public ::testing::WithParamInterface<std::optional<int>> {};

TEST_P(SteeringModeAtStart, IsResetToTwoWithOneClick) {
  if (GetParam()) ProgressStore(engine()).WriteInt(keys::kCarControls, *GetParam());
  OpenMenu();
  MainMenuController& c = mc();
  // The fallback of -1 tells a missing entry from a stored mode, so this also proves that the
  // start writes the 2 when nothing was stored.
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCarControls, -1), 2);
  EXPECT_EQ(Clicks(), 1);
  ASSERT_EQ(c.carControlsButton.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const Color look =
        c.carControlsButton[static_cast<std::size_t>(i)]->gameObject().GetComponent<Image>()->color;
    // The chosen button is marked by opacity alone: 1 for it and 0.5 for the other three, with the
    // colour left at full strength.
    EXPECT_FLOAT_EQ(look.a, i == 2 ? 1.0f : 0.5f) << "button " << i;
    EXPECT_FLOAT_EQ(look.r, 1.0f);
  }
}

// The cases cover no entry, two modes that have a button, and 9, which has none. The outcome is
// the same for all, as the start does not depend on the stored mode.
INSTANTIATE_TEST_SUITE_P(Menu, SteeringModeAtStart,
                         ::testing::Values(std::nullopt, std::optional<int>(0),
                                           std::optional<int>(3), std::optional<int>(9)));

TEST_F(MenuStartTest, SteeringButtonsChooseTheirModeAndOnlyThatOneIsOpaque) {
  OpenMenu();
  MainMenuController& c = mc();
  // The menu starts in mode 2 and each step picks a mode other than the current one, so the button
  // that was opaque has to be dimmed each time. Mode 0 in the middle checks that it is treated as
  // a choice and not as an absent one.
  for (int mode : {3, 0, 1}) {
    const int before = Clicks();
    c.SelectCarControls(mode);
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCarControls, -1), mode);
    EXPECT_EQ(Clicks(), before + 1);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(c.carControlsButton[static_cast<std::size_t>(i)]
                          ->gameObject()
                          .GetComponent<Image>()
                          ->color.a,
                      i == mode ? 1.0f : 0.5f)
          << "mode " << mode << ", button " << i;
  }
}

TEST_F(MenuStartTest, BannerIsAskedForOnlyWhenTheAdServiceExists) {
  OpenMenu();
  EXPECT_FALSE(AdNetwork::Of(engine()).banner());

  AdNetwork& net = StartAdService();
  // The banner is asked for when the menu starts, so the menu is opened a second time now that the
  // service exists.
  OpenMenu();
  ASSERT_TRUE(net.banner());
  EXPECT_EQ(net.banner()->placement, static_cast<int>(AdPlacement::MainMenu));
}

// ---- main menu to showroom ----

class PlayToShowroom : public MenuSceneTest, public ::testing::WithParamInterface<bool> {};

// Times count from the tap. By 0.3 s the loading screen has replaced the main menu, by 1.3 s the
// interstitial has been requested, by 2.8 s the fade is closed over the screen again, and between
// 3.0 and 3.1 s the showroom appears. Each check sits just before or just after a step, so
// changing one wait in the controller moves the later checks too.
TEST_P(PlayToShowroom, TakesThreePointOneSecondsUnderTheFade) {
  const bool withAds = GetParam();
  if (withAds) StartAdService();
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  const int clicks = Clicks();
  auto* fade = c.fadepanel->GetComponent<PanelTween>();
  auto* loadingCar = c.loadingcar->GetComponent<PanelTween>();

  ASSERT_TRUE(Tap("#PlayButton"));
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "Play"), 1);
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_FALSE(MenuButtonsOpen());
  EXPECT_TRUE(fade->isOpen());
  EXPECT_TRUE(c.isCampos);
  // The animator must be off during the pull, as both would otherwise set the position of the same
  // rig.
  EXPECT_FALSE(c.cameraMain->GetComponent<Animator>()->enabled());

  Seconds(0.3);
  EXPECT_FALSE(fade->isOpen());
  EXPECT_TRUE(Shown(c.loading));
  EXPECT_TRUE(loadingCar->isOpen());
  EXPECT_FALSE(Shown(c.mainMenu));
  EXPECT_FALSE(Shown(c.gp));

  Seconds(1.0);  // 1.3 s: the interstitial request
  const std::vector<AdPlacement> expected =
      withAds ? std::vector<AdPlacement>{AdPlacement::MidScene1} : std::vector<AdPlacement>{};
  EXPECT_EQ(InterstitialsShown(), expected);
  // The game stands still under an ad. Left open, it would hold back the remaining steps and the
  // times below would no longer match the run without ads.
  if (withAds) CloseAd();

  Seconds(1.5);  // 2.8 s
  EXPECT_TRUE(fade->isOpen());
  Seconds(0.2);  // 3.0 s
  EXPECT_FALSE(Shown(c.CarSelect));
  EXPECT_TRUE(Shown(c.loading));
  Seconds(0.1);  // 3.1 s
  EXPECT_FALSE(fade->isOpen());
  EXPECT_TRUE(Shown(c.CarSelect));
  EXPECT_TRUE(Shown(c.cam));
  EXPECT_FALSE(Shown(c.loading));
}

INSTANTIATE_TEST_SUITE_P(Menu, PlayToShowroom, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithAds" : "WithoutAds"; });

TEST_F(MenuStartTest, PlayPullsTheCameraToTheShowroomViewAtTwoUnitsPerSecond) {
  ProgressStore(engine()).WriteInt(keys::kCarNo, 2);
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  Transform& rig = c.cameraMain->transform();
  const Vec3 target = c.campos->transform().position();

  c.PlayButton();
  auto* follow = c.cameraMain->GetComponent<VehicleCamera>();
  EXPECT_FALSE(follow->enabled());
  // The follow target is set even though the camera component is switched off, so the right car is
  // already bound when following begins.
  EXPECT_EQ(follow->followTarget.get(), c.cars[2]->GetComponent<VehicleController>());

  const Vec3 from = rig.position();
  const Quat turned = rig.rotation();
  const float start = Vec3::Distance(from, target);
  // The half second below covers 0.5 * 2 = 1 unit. A distance above 1.5 makes sure the rig is
  // still on its way then, so the speed can be measured.
  ASSERT_GT(start, 1.5f) << "the showroom view is some way off the menu view";
  Seconds(0.5);
  EXPECT_NEAR(Vec3::Distance(rig.position(), target), start - 1.0f, 1e-3f);
  EXPECT_NEAR(Quat::Angle(rig.rotation(), turned), 0.0f, 1e-3f) << "the pull keeps the rotation";
  // The pull must stop on the target without overshooting. Arriving does not clear isCampos, which
  // stays set while the showroom is open.
  Seconds(3);
  EXPECT_LT(Vec3::Distance(rig.position(), target), 1e-4f);
  EXPECT_TRUE(c.isCampos);
}

// ---- showroom back to the main menu ----

using BackFromShowroomTest = MenuSceneTest;

TEST_F(BackFromShowroomTest, ShowsTheMainMenuAndFliesBackBeforeTheAnimatorResumes) {
  MainMenuController& c = InShowroom();
  Camera* view = c.cameraMain->GetComponentInChildren<Camera>();
  // A zoomed view, so that the return to 60 below is a real change and not the value the camera
  // already had.
  view->fieldOfView = 35;
  const int clicks = Clicks();
  const int plays = c.cameraMain->GetComponent<Animator>()->playCount();

  ASSERT_TRUE(Tap("#BackFromShowroom"));
  EXPECT_EQ(EventCount("LevelDesignEvents", "ButtonClick", "Back_CarSelection"), 1);
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(Shown(c.mainMenu));
  EXPECT_TRUE(Shown(c.gp));
  EXPECT_FALSE(Shown(c.CarSelect));
  EXPECT_FALSE(Shown(c.cam));
  EXPECT_TRUE(MenuButtonsOpen());
  EXPECT_FLOAT_EQ(view->fieldOfView, 60);
  EXPECT_TRUE(c.isLerping);
  EXPECT_EQ(c.endTarget.get(), c.endMarker2.get());

  // The fly ends in the frame the rig reaches the menu view, before WaitForAnimator.
  int frames = 0;
  // The bound keeps the loop from running forever if the rig never arrives. It also separates the
  // two ways a fly can end: fewer than 59 frames means arrival, while 60 frames make up the second
  // after which WaitForAnimator would end it.
  while (c.isLerping && frames < 60) {
    Frames(1);
    ++frames;
  }
  EXPECT_LT(frames, 59) << "the rig reached the menu view";
  EXPECT_LT(Vec3::Distance(c.cameraMain->transform().position(), c.startMarker->position()), 1e-4f);
  EXPECT_FALSE(c.cameraMain->GetComponent<Animator>()->enabled());

  // Runs the rest of the 60 frames, so that exactly one second has passed since the tap. If the
  // fly took 20 frames, 40 are left.
  Frames(60 - frames);  // 1 s: WaitForAnimator
  auto* animator = c.cameraMain->GetComponent<Animator>();
  EXPECT_TRUE(animator->enabled());
  EXPECT_EQ(animator->currentState(), "cameraAnimation");
  // The camera animation has to be started again exactly once; merely enabling the animator would
  // leave the count unchanged.
  EXPECT_EQ(animator->playCount(), plays + 1);
  EXPECT_FALSE(c.cameraMain->GetComponent<VehicleCamera>()->enabled());
}

// Moving endMarker2 onto endMarker takes away the ending by arrival. The rig already stands at the
// menu view after the first frame, yet isLerping holds through frame 59 and clears only at frame
// 60, one second in.
TEST_F(BackFromShowroomTest, FlyWithItsTargetOnTheFarMarkerEndsOnlyByWaitForAnimator) {
  MainMenuController& c = InShowroom();
  c.endMarker2->SetPosition(c.endMarker->position());
  const Vec3 pivot = c.carPivot->transform().position();
  const Vec3 home = c.startMarker->position();

  c.backFromCarSelect();
  for (int frame = 1; frame < 60; ++frame) {
    Frames(1);
    ASSERT_TRUE(c.isLerping) << "frame " << frame;
    Transform& rig = c.cameraMain->transform();
    ASSERT_LT(Vec3::Distance(rig.position(), home), 1e-4f) << "frame " << frame;
    // The rig must keep facing the car pivot for the whole fly. A dot product above 0.9999 between
    // unit vectors allows an error of about 0.8 degrees.
    ASSERT_GT(rig.forward().Dot((pivot - home).Normalized()), 0.9999f) << "frame " << frame;
  }
  Frames(1);  // 1 s
  EXPECT_FALSE(c.isLerping);
}

// The buttons are flipped and not set to a fixed state. With anim clear the start leaves them
// closed, so Play flips them open and going back flips them closed, the reverse of the usual
// visit.
TEST_F(BackFromShowroomTest, TogglesTheMenuButtonsWhateverAnimHolds) {
  GameSession::Of(engine()).anim = false;
  MainMenuController& c = InShowroom();
  EXPECT_TRUE(MenuButtonsOpen()) << "not toggled at the start, closed by the play control";
  c.backFromCarSelect();
  EXPECT_FALSE(MenuButtonsOpen());
}

// ---- opening on level selection ----

TEST_F(MenuStartTest, OpeningOnLevelSelectionLeadsBackToTheShowroomAndTheMainMenu) {
  // Both flags must be set before the menu opens. A clear isMainMenu selects the level screen, and
  // a clear anim keeps the start from flipping the menu buttons.
  GameSession::Of(engine()).isMainMenu = false;
  GameSession::Of(engine()).anim = false;
  OpenMenu();
  MainMenuController& c = mc();
  EXPECT_TRUE(Shown(c.levelSelect));
  EXPECT_FALSE(Shown(c.CarSelect));
  EXPECT_FALSE(Shown(c.cam));
  EXPECT_FALSE(Shown(c.mainMenu));
  EXPECT_FALSE(Shown(c.gp));
  EXPECT_FALSE(MenuButtonsOpen()) << "not toggled with anim clear";

  ASSERT_TRUE(Tap("#BackFromLevels"));
  // With anim clear, going back from the levels does not flip the buttons either. The one flip
  // comes on the way out of the showroom, and it brings the main menu back with its buttons open.
  EXPECT_FALSE(MenuButtonsOpen());
  Seconds(2);
  EXPECT_TRUE(Shown(c.CarSelect));
  EXPECT_TRUE(Shown(c.cam));
  EXPECT_FALSE(Shown(c.levelSelect));

  ASSERT_TRUE(Tap("#BackFromShowroom"));
  EXPECT_TRUE(Shown(c.mainMenu));
  EXPECT_TRUE(MenuButtonsOpen());
}

// There are five flips in this visit: the start, Play, equipping, back from the levels and back
// from the showroom. An odd number from the closed state ends open, so a missing or doubled flip
// anywhere would bring back the main menu without its buttons.
TEST_F(MenuStartTest, OneVisitFlipsTheMenuButtonsOncePerMove) {
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  EXPECT_TRUE(MenuButtonsOpen());  // start
  c.PlayButton();
  EXPECT_FALSE(MenuButtonsOpen());
  Seconds(3.1);
  c.EquipCar();  // car 0, price 0
  Seconds(1);
  EXPECT_TRUE(MenuButtonsOpen());  // on the way to level selection
  Seconds(2.1);
  ASSERT_TRUE(Shown(c.levelSelect));
  c.backFromLevelSelect();
  EXPECT_FALSE(MenuButtonsOpen());
  Seconds(2);
  c.backFromCarSelect();
  EXPECT_TRUE(MenuButtonsOpen());
}

// While a move runs, its controls ignore further taps, so the fade and the button groups stay in
// step with the screens.
TEST_F(MenuStartTest, SecondTapsDuringAMoveAreIgnored) {
  // A second tap that got through would flip the button groups back and start a second chain of
  // steps over the first. The report count shows whether a tap was taken, and the fade and button
  // checks show that nothing was left out of step.
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  auto* fade = c.fadepanel->GetComponent<PanelTween>();
  Tap("#PlayButton");
  Tap("#PlayButton");
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "Play"), 1);
  EXPECT_FALSE(MenuButtonsOpen());
  EXPECT_TRUE(fade->isOpen());
  Seconds(3.1);
  ASSERT_TRUE(Shown(c.CarSelect));
  EXPECT_FALSE(fade->isOpen());

  Tap("#EquipButton");
  Tap("#EquipButton");
  EXPECT_EQ(EventCount("LevelDesignEvents", "ButtonClick", "CarSelect"), 1);
  Seconds(3.1);
  ASSERT_TRUE(Shown(c.levelSelect));
  EXPECT_TRUE(MenuButtonsOpen());
  EXPECT_FALSE(fade->isOpen());

  Tap("#BackFromLevels");
  Tap("#BackFromLevels");
  EXPECT_EQ(EventCount("LevelDesignEvents", "ButtonClick", "Back_LevelSelection"), 1);
  Seconds(2);
  ASSERT_TRUE(Shown(c.CarSelect));
  EXPECT_FALSE(fade->isOpen());
  Tap("#BackFromShowroom");
  EXPECT_TRUE(MenuButtonsOpen()) << "the main menu comes back with its buttons";

  // Play answers at once during the fly back; a second Play while its own sequence runs does not.
  c.PlayButton();
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "Play"), 2);
  Seconds(1);
  c.PlayButton();
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "Play"), 2);
  Seconds(3.1);
  ASSERT_TRUE(Shown(c.CarSelect));
  // Going back had started a one-second wait that ends by enabling the animator. Play took over
  // the rig before it ran out, so that wait must not switch the animator on again.
  EXPECT_FALSE(c.cameraMain->GetComponent<Animator>()->enabled()) << "the pull keeps the rig";

  c.EquipCar();
  Seconds(3.1);
  c.LevelSelect(1);
  c.Startlevel();
  // The level line is logged once per accepted start, so one match means the second call began no
  // second load.
  c.Startlevel();
  int loads = 0;
  for (const LogLine& l : Log::Lines()) loads += l.text == "Level no 1" ? 1 : 0;
  EXPECT_EQ(loads, 1);
}

// Play is pressed right after opening, with no time for the menu to settle. Whatever the start
// still has pending must not enable the animator or move the rig off the showroom view; 4.1 s in
// total is well past the end of the move.
TEST_F(MenuStartTest, PlayAnswersAtTheStartAndTheStartLeavesTheRigToIt) {
  OpenMenu();
  MainMenuController& c = mc();
  c.PlayButton();
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "Play"), 1);
  Seconds(0.1);
  c.PlayButton();
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "Play"), 1);
  Seconds(4);
  EXPECT_FALSE(c.cameraMain->GetComponent<Animator>()->enabled());
  EXPECT_LT(Vec3::Distance(c.cameraMain->transform().position(), c.campos->transform().position()),
            1e-4f);
}

TEST_F(MenuStartTest, EachMoveIntoALevelAsksForItsOwnInterstitial) {
  StartAdService();
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  // Each move waits long enough for the ad shown before to close (the game stands still under
  // it) and the next to load.
  c.PlayButton();
  Seconds(7);
  c.EquipCar();
  Seconds(7);
  ASSERT_TRUE(Shown(c.levelSelect));
  c.LevelSelect(1);
  c.Startlevel();
  // One second is enough here because the gameplay interstitial is requested early in the load,
  // before its long waits.
  Seconds(1);
  EXPECT_EQ(InterstitialsShown(),
            (std::vector<AdPlacement>{AdPlacement::MidScene1, AdPlacement::SelectionScene,
                                      AdPlacement::Gameplay}));
}

}  // namespace
}  // namespace sp::testing

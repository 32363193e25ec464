/*
 * Takes the menu scene through its splash overlay. The first entry of a run keeps the controller's
 * object inactive until the tap, while later entries go straight to the menu. GameSession's
 * firstTime picks the path, and true means the overlay has already been passed.
 */
#include "menu/close_splash.h"

#include <gtest/gtest.h>

#include "menu_scene_fixture.h"

namespace sp::testing {
namespace {

class SplashOverlayTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    GameSession::Of(engine()).firstTime = false;  // the first menu entry of the run
  }
};

TEST_F(SplashOverlayTest, FirstEntryWaitsForTheTapAndLaterEntriesSkipIt) {
  // Starting from 0 makes the check after OpenMenu show that opening the menu restores the scale.
  engine().timeScale = 0;
  OpenMenu();
  EXPECT_DOUBLE_EQ(engine().timeScale, 1.0);
  EXPECT_TRUE(Shown("#SplashOverlay"));
  EXPECT_FALSE(mc().gameObject().activeSelf());
  EXPECT_FALSE(Shown(mc().mainMenu));
  Seconds(2);
  EXPECT_TRUE(Shown("#SplashOverlay")) << "the overlay stays until it is tapped away";
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::kCarControls))
      << "the controller has not started";

  ASSERT_TRUE(Tap("#TapToStart"));
  EXPECT_TRUE(GameSession::Of(engine()).firstTime);
  EXPECT_FALSE(Shown("#SplashOverlay"));
  // The tap lets the controller go, and one frame gives its start time to store 2 for
  // kCarControls.
  Frames(1);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCarControls, 0), 2) << "the controller started";
  EXPECT_TRUE(Shown(mc().mainMenu));
  EXPECT_TRUE(MenuButtonsOpen());

  OpenMenu();
  EXPECT_FALSE(Shown("#SplashOverlay"));
  EXPECT_TRUE(mc().gameObject().activeSelf());
  EXPECT_TRUE(Shown(mc().mainMenu));
}

TEST_F(SplashOverlayTest, LaterEntryOnLevelSelectionKeepsTheMainMenuHidden) {
  GameSession::Of(engine()).firstTime = true;
  GameSession::Of(engine()).isMainMenu = false;
  OpenMenu();
  EXPECT_FALSE(Shown("#SplashOverlay"));
  EXPECT_TRUE(Shown(mc().levelSelect));
  EXPECT_FALSE(Shown(mc().mainMenu)) << "the controller's start runs after the overlay's";
}

}  // namespace
}  // namespace sp::testing

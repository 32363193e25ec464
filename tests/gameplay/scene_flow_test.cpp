// The ways out of a level, played on the game's own menu and gameplay scenes: where each leads,
// the flags the menu reads, and a running clock after leaving a frozen level.
#include <gtest/gtest.h>

#include <memory>

#include "content/scenes.h"
#include "gameplay/game_manager.h"
#include "gameplay/hint_tweens.h"
#include "gameplay/obstacles.h"
#include "gameplay/ui_controller.h"
#include "menu/close_splash.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// Seconds() turns time into frames with the same rate of 60 a second, so the two have to change
// together.
constexpr double kFrame = 1.0 / 60.0;

// Each test gets its own engine with the game's scenes registered, so progress and session flags
// are set through it before a scene is loaded. The flags in GameSession outlive a scene load,
// which is how a level tells the menu which panel to open.
class SceneFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    engine_ = std::make_unique<Engine>();
    RegisterGameScenes(*engine_);
    // The splash overlay was closed earlier in this session, so the menu starts at once.
    GameSession::Of(engine()).firstTime = true;
  }
  void TearDown() override { engine_.reset(); }
  Engine& engine() { return *engine_; }
  // Levels are stored counting from 1, while GameManager::levelNo counts from 0: level 5 is stored
  // as 5 and runs as 4. The number has to be in the store before the load, and the half second
  // afterwards lets the scene wake and start.
  void StartLevel(int levelNumber) {
    ProgressStore(engine()).WriteInt(keys::kLevelNo, levelNumber);
    ProgressStore(engine()).WriteInt(keys::kUnlockLevels, 17);
    engine_->LoadSceneNow(kGameplayScene);
    Seconds(0.5);
  }
  // The 0.5 rounds to the nearest whole frame, so 0.1 s is 6 frames even if the product falls a
  // hair short. This is real time: with the time scale at 0 the frames still run but game time
  // stands still.
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine_->RunFrameSeconds(kFrame);
  }
  UIController& Hud() {
    auto* ui = engine_->FindObjectOfType<UIController>();
    SP_ASSERT(ui != nullptr, "no HUD");
    return *ui;
  }
  // More than one controller, or none, means the wrong scene is loaded, so the lookup stops the
  // test there.
  MainMenuController& Menu() {
    auto all = engine_->FindObjectsOfType<MainMenuController>(true);
    SP_ASSERT(all.size() == 1, "no menu controller");
    return *all.front();
  }
  // Game time moves in the scene now loaded.
  bool GameTimeRuns() {
    // The level clock starts again with a load, so both readings are taken in the same scene. Half
    // a second of frames must move it by more than 0.4 s; a frozen scene moves it by 0.
    const double before = engine().timeSinceLevelLoad();
    Seconds(0.5);
    return engine().timeSinceLevelLoad() > before + 0.4;
  }

  std::unique_ptr<Engine> engine_;
};

// Both flags are set to false before leaving, so finding them true afterwards can only be the work
// of MainMenu().
TEST_F(SceneFlowTest, MenuFromThePausedLevelOpensTheMainMenuRunning) {
  StartLevel(3);
  Hud().PauseButton();
  // Pausing stops time at the end of its button sequence, not at the tap, so the test waits the
  // sequence out.
  Seconds(1.0);
  ASSERT_EQ(engine().timeScale, 0.0);
  GameSession::Of(engine()).anim = false;
  GameSession::Of(engine()).isMainMenu = false;
  Hud().MainMenu();
  Seconds(0.1);
  EXPECT_EQ(engine_->activeSceneName(), kMenuSceneName);
  EXPECT_TRUE(GameSession::Of(engine()).anim);
  EXPECT_TRUE(GameSession::Of(engine()).isMainMenu);
  EXPECT_EQ(engine().timeScale, 1.0);
  EXPECT_TRUE(GameTimeRuns());
  Seconds(3.0);
  EXPECT_TRUE(Menu().mainMenu->activeSelf());
  EXPECT_FALSE(Menu().levelSelect->activeSelf());
}

// The settings panel freezes time within the call, so no wait is needed before the check. Restart
// has to undo that freeze, keep the stored level 5 and leave anim at the false set here.
TEST_F(SceneFlowTest, RestartFromTheSettingsPanelReplaysTheLevelRunningAndKeepsTheFlags) {
  StartLevel(5);
  GameSession::Of(engine()).anim = false;
  Hud().OpenSettingPanel();
  ASSERT_EQ(engine().timeScale, 0.0);
  Hud().Restart();
  Seconds(0.1);
  EXPECT_EQ(engine_->activeSceneIndex(), kGameplayScene);
  EXPECT_EQ(engine_->FindObjectOfType<GameManager>()->levelNo, 4);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 5);
  EXPECT_EQ(engine().timeScale, 1.0);
  EXPECT_TRUE(GameTimeRuns());
  EXPECT_FALSE(GameSession::Of(engine()).anim);
  EXPECT_TRUE(GameSession::Of(engine()).isMainMenu);
}

// Level 18 has no successor, so the stored number stays 18. With both flags false the menu opens
// level selection; the test of the paused level shows that both true open the main menu.
TEST_F(SceneFlowTest, NextAfterTheLastLevelOpensLevelSelectionAndKeepsTheLevel) {
  StartLevel(18);
  Hud().Next();
  Seconds(0.6);
  EXPECT_EQ(engine_->activeSceneName(), kMenuSceneName);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 18);
  EXPECT_FALSE(GameSession::Of(engine()).anim);
  EXPECT_FALSE(GameSession::Of(engine()).isMainMenu);
  Seconds(3.0);
  EXPECT_TRUE(Menu().levelSelect->activeSelf());
  EXPECT_FALSE(Menu().mainMenu->activeSelf());
}

// Stored level 6 becomes 7, which the reloaded scene runs as levelNo 6. The 0.6 s covers the half
// second that Next() waits before it loads.
TEST_F(SceneFlowTest, NextBeforeTheLastLevelLoadsTheFollowingOne) {
  StartLevel(6);
  Hud().Next();
  Seconds(0.6);
  EXPECT_EQ(engine_->activeSceneIndex(), kGameplayScene);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 7);
  EXPECT_EQ(engine_->FindObjectOfType<GameManager>()->levelNo, 6);
}

// A stored 1 stands for music off. The level comes up with its music and effects on while that 1
// stays in the store.
TEST_F(SceneFlowTest, MusicTurnedOffInTheMenuPlaysAgainInTheNextLevel) {
  engine_->LoadSceneNow(kMenuScene);
  Seconds(1.0);
  SoundManager* menuSound = SoundManager::Find(engine());
  ASSERT_NE(menuSound, nullptr);
  menuSound->CheckSoundsbfx(1);
  menuSound->checkSoundsSfx(1);
  ASSERT_FALSE(menuSound->bfxSound->activeSelf());
  StartLevel(2);
  // The manager found earlier belongs to the menu scene, so it has to be looked up again after the
  // load.
  SoundManager* levelSound = SoundManager::Find(engine());
  ASSERT_NE(levelSound, nullptr);
  EXPECT_TRUE(levelSound->bfxSound->activeSelf());
  EXPECT_FALSE(levelSound->effectsMuted());
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kBfx, 0), 1);
}

// The hint is shown while the HUD wakes, before its pieces' tweens have taken their own start:
// the first toggle must still open them.
TEST_F(SceneFlowTest, TheFirstLevelsDragHintPulsesFromTheStart) {
  // StartLevel() is not used here because it runs half a second of frames, and the hint has to be
  // seen in its state straight after the load.
  ProgressStore(engine()).WriteInt(keys::kLevelNo, 1);
  engine_->LoadSceneNow(kGameplayScene);
  GameObject* hint = Hud()._go_DraggHint.get();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->activeSelf());
  auto* hand = engine_->FindByPath("/HUD/ControlsPanel/DragHint/Hand");
  ASSERT_NE(hand, nullptr);
  PanelTween& tween = *hand->GetComponent<PanelTween>();
  EXPECT_TRUE(tween.isOpen());
  Seconds(0.6);
  EXPECT_GT(tween.progress(), 0.99f);
  // One more period brings the next toggle, which closes the piece again. Had the first toggle
  // been lost, open and closed would be swapped here.
  const float period = hint->GetComponent<HIntTweens>()->WaitTime;
  Seconds(period);
  EXPECT_FALSE(tween.isOpen());
}

}  // namespace
}  // namespace sp

#include "state/game_session.h"

#include <gtest/gtest.h>

#include <array>

#include "content/scenes.h"
#include "menu/close_splash.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "services/ads_manager.h"

namespace sp {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Two games in one process, the way a replay check runs an engine of its own beside the player's
// game: frames interleave, and what one session decides never reaches the other.
class TwoGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    for (Engine& e : games) RegisterGameScenes(e);
  }
  void FramesOfBoth(int n) {
    for (int i = 0; i < n; ++i)
      for (Engine& e : games) e.RunFrameSeconds(kFrame);
  }
  static bool OverlayShown(Engine& e) {
    GameObject* overlay = e.FindByName("#SplashOverlay");
    SP_ASSERT(overlay != nullptr, "the menu has no splash overlay");
    return overlay->activeInHierarchy();
  }
  std::array<Engine, 2> games;
  Engine& player = games[0];
  Engine& check = games[1];
};

TEST_F(TwoGamesTest, EachKeepsItsOwnSingleInstanceServices) {
  for (Engine& e : games) e.CreateObject("AdsManager").AddComponent<AdsManager>();
  FramesOfBoth(2);
  for (Engine& e : games) {
    auto all = e.FindObjectsOfType<AdsManager>();
    ASSERT_EQ(all.size(), 1u) << "neither copy took the other for a duplicate of its own";
    EXPECT_EQ(AdsManager::Get(e), all.front());
  }
  EXPECT_NE(AdsManager::Get(player), AdsManager::Get(check));
}

TEST_F(TwoGamesTest, AFlagSetInOneSessionLeavesTheOtherAtItsLaunchValue) {
  for (Engine& e : games) e.LoadSceneNow(kMenuScene);
  FramesOfBoth(1);
  for (Engine& e : games) ASSERT_TRUE(OverlayShown(e)) << "a fresh session shows the overlay";

  // The player taps the overlay away; the menu is entered again in both games.
  auto closers = player.FindObjectsOfType<closeSplash>(true);
  ASSERT_EQ(closers.size(), 1u);
  closers.front()->closeSplashScreen();
  GameSession::Of(player).isMainMenu = false;  // as the level's next step leaves it
  for (Engine& e : games) e.LoadScene(kMenuScene);
  FramesOfBoth(2);

  EXPECT_FALSE(OverlayShown(player));
  EXPECT_TRUE(OverlayShown(check)) << "the other session never closed its overlay";
  const GameSession& other = GameSession::Of(check);
  EXPECT_FALSE(other.firstTime);
  EXPECT_TRUE(other.isMainMenu);
  EXPECT_TRUE(other.anim);
}

TEST_F(TwoGamesTest, AFreshEngineIsAFreshLaunch) {
  GameSession& used = GameSession::Of(player);
  used.isMainMenu = used.anim = false;
  used.firstTime = used.oneTime = true;
  Engine fresh;
  const GameSession& s = GameSession::Of(fresh);
  EXPECT_TRUE(s.isMainMenu);
  EXPECT_TRUE(s.anim);
  EXPECT_FALSE(s.firstTime);
  EXPECT_FALSE(s.oneTime);
  EXPECT_EQ(s.Pref_SteerType, keys::kSteerType);
}

}  // namespace
}  // namespace sp

/*
 * Checks a component that toggles the PanelTween on its own object, once after a delay if set to
 * do so, or whenever it is called. The delay and flag are set before the first frame, which starts
 * the component; the tests then advance 1/60 s frames and read the tween's open state.
 */
#include "menu/play_ui_anim.h"

#include <gtest/gtest.h>

#include "menu_scene_fixture.h"

namespace sp::testing {
namespace {

class PlayUIAnimTest : public MenuSceneTest {
 protected:
  // A panel with a closed PanelTween and the component, started by one frame.
  PlayUIAnim& Panel(bool playOnStart, float delay) {
    GameObject& panel = engine().CreateObject("Panel");
    panel.AddComponent<PanelTween>().unscaledTime = false;
    auto& anim = panel.AddComponent<PlayUIAnim>();
    anim.delay = delay;
    anim.isPlayOnStart = playOnStart;
    Frames(1);
    return anim;
  }
  static bool Open(PlayUIAnim& a) { return a.gameObject().GetComponent<PanelTween>()->isOpen(); }
};

class PlayOnStart : public PlayUIAnimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayOnStart, OpensAfterItsDelayOnlyWhenSet) {
  const bool playOnStart = GetParam();
  PlayUIAnim& anim = Panel(playOnStart, 0.5f);
  Seconds(0.4);
  EXPECT_FALSE(Open(anim));
  Seconds(0.2);
  EXPECT_EQ(Open(anim), playOnStart);
  Seconds(2);
  EXPECT_EQ(Open(anim), playOnStart) << "once only";

  // The call toggles, so a panel that opened by itself now closes and one that waited opens.
  anim.PlayAnim();
  EXPECT_EQ(Open(anim), !playOnStart);
}

INSTANTIATE_TEST_SUITE_P(Menu, PlayOnStart, ::testing::Bool(), [](const auto& info) {
  return info.param ? "PlayOnStart" : "WaitsForACall";
});

TEST_F(PlayUIAnimTest, DelayIsScaledGameTime) {
  engine().timeScale = 0;
  PlayUIAnim& anim = Panel(true, 0.25f);
  // Two seconds of frames at time scale 0 use up none of the delay.
  Seconds(2);
  EXPECT_FALSE(Open(anim));
  engine().timeScale = 1;
  Seconds(0.25);
  EXPECT_TRUE(Open(anim));
}

TEST_F(PlayUIAnimTest, SplashTitleRisesAfterItsDelay) {
  GameSession::Of(engine()).firstTime = false;
  OpenMenu();
  auto* title = Find("SplashTitle").GetComponent<PanelTween>();
  Seconds(0.25);
  EXPECT_FALSE(title->isOpen());
  Seconds(0.1);
  EXPECT_TRUE(title->isOpen());
}

}  // namespace
}  // namespace sp::testing

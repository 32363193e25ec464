// Rewarded coins and the coin displays.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "menu/main_menu_controller.h"
#include "menu_scene_fixture.h"

namespace sp::testing {
namespace {

class CoinsTest : public MenuSceneTest {
 protected:
  // Compares the stored balance, the controller's own copy and each display, so a test fails when
  // one of them lags behind the others. The check for an empty list matters because the loop over
  // the displays would pass with nothing in it.
  void ExpectCoins(int coins) {
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), coins);
    EXPECT_EQ(mc().TotalCoins, coins);
    EXPECT_FALSE(mc().coinText.empty()) << "no coin display to read";
    for (const Ref<Text>& t : mc().coinText) EXPECT_EQ(t->text, std::to_string(coins));
  }
};

// Coins before, the number of grants, and the balance after.
struct RewardCase {
  std::optional<int> before;
  int grants;
  int after;
};

class VideoReward : public CoinsTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(VideoReward, EachCompletionAddsAThousandCoins) {
  // Without a starting balance the entry stays absent, so the two grants of that case also show
  // that a missing balance counts as 0.
  if (GetParam().before) ProgressStore(engine()).WriteInt(keys::kCoins, *GetParam().before);
  OpenMenu();
  for (int i = 0; i < GetParam().grants; ++i) mc().RwardedComplete();
  ExpectCoins(GetParam().after);
  // The case with no grants shows that opening the menu does not log this line by itself.
  EXPECT_EQ(Logged("reward SuccessFull "), GetParam().grants > 0);
}

// The third case sits at the edge of int: 2147483000 + 1000 would pass the maximum 2147483647, and
// the expected balance is that maximum, so the sum must stop there and not wrap to a negative
// number.
INSTANTIATE_TEST_SUITE_P(Menu, VideoReward,
                         ::testing::Values(RewardCase{500, 1, 1500},
                                           RewardCase{std::nullopt, 2, 2000},
                                           RewardCase{2147483000, 1, 2147483647},
                                           RewardCase{250, 0, 250}));

TEST_F(CoinsTest, DisplaysFollowTheStoreOnEveryRefresh) {
  OpenMenu();
  ExpectCoins(0);
  // Writing to the store does not go through the controller, so the new balance can reach
  // TotalCoins and the displays only if UpdateCoins reads the store again.
  ProgressStore(engine()).WriteInt(keys::kCoins, 750);
  mc().UpdateCoins();
  ExpectCoins(750);
  EXPECT_EQ(Find("#CoinText").GetComponent<Text>()->text, "750");
}

TEST_F(CoinsTest, WatchingAVideoOpensTheRewardPanelAndItsCompletionGrantsNothing) {
  AdNetwork& net = StartAdService();
  ProgressStore(engine()).WriteInt(keys::kCoins, 300);
  OpenMenu();
  MainMenuController& c = mc();

  c.ShowRewardedAd();
  EXPECT_EQ(GameSession::Of(engine()).RewardedcallbackObj.get(), &c);
  ASSERT_TRUE(net.onScreen());
  EXPECT_EQ(net.onScreen()->kind, AdKind::RewardedVideo);
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "WatchVideo"), 1);
  EXPECT_TRUE(Shown(c.addpanel));
  EXPECT_TRUE(c.addanim->GetComponent<PanelTween>()->isOpen());
  EXPECT_FALSE(Shown(c.video_popup));

  // The half second past the video's length lets it finish by itself, with no call to CloseAd.
  Seconds(net.settings.rewardedLengthSeconds + 0.5);
  EXPECT_FALSE(net.onScreen());
  EXPECT_TRUE(std::any_of(net.history().begin(), net.history().end(), [](const auto& e) {
    return e.action == AdAction::Completed;
  })) << "the video ran to its end";
  // Completion alone leaves the 300 coins as they were; the payment belongs to the collect
  // control, which a later test taps.
  ExpectCoins(300);
}

// The parameter says whether an ad service exists. With false there is none at all; with true
// there is one that never has a video, and both must look the same to the player.
class NoVideo : public CoinsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoVideo, ShowsTheNoVideoPopupAndReportsTheFailure) {
  const bool withService = GetParam();
  if (withService) {
    // The fill setting comes before AdsManager is added, so none of the requests it makes can be
    // filled.
    AdNetwork::Of(engine()).settings.fill = AdNetworkSettings::Fill::Never;
    engine().CreateObject("AdsManager").AddComponent<AdsManager>();
    Seconds(1.2);
  }
  OpenMenu();
  MainMenuController& c = mc();
  c.ShowRewardedAd();
  EXPECT_TRUE(Shown(c.video_popup));
  EXPECT_FALSE(Shown(c.addpanel));
  EXPECT_TRUE(c.addanim->GetComponent<PanelTween>()->isOpen());
  EXPECT_EQ(EventCount("MainMenuEvents", "AllCoins2xClicked", "AdFailed"), 1);
  // A request that fails is counted only as AdFailed; counting it as a watched video too would
  // spoil the report.
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", "WatchVideo"), 0);

  // Closing the popup closes the panel animation the request started.
  ASSERT_TRUE(Tap("#CloseNoVideo"));
  EXPECT_FALSE(Shown(c.video_popup));
  EXPECT_FALSE(c.addanim->GetComponent<PanelTween>()->isOpen());
  ExpectCoins(0);
}

INSTANTIATE_TEST_SUITE_P(Menu, NoVideo, ::testing::Bool(), [](const auto& info) {
  return info.param ? "ServiceWithoutAVideo" : "NoAdService";
});

TEST_F(CoinsTest, RewardPanelOpensAndClosesAfterItsAnimation) {
  OpenMenu();
  MainMenuController& c = mc();
  auto* tween = c.addanim->GetComponent<PanelTween>();
  c.adopen();
  EXPECT_TRUE(Shown(c.addpanel));
  EXPECT_TRUE(tween->isOpen());
  c.adclose();
  EXPECT_FALSE(tween->isOpen());
  // The two waits bracket the delay: 0.6 s after adclose the panel is still up, and by 0.7 s it is
  // hidden. The tween itself closes at once, which leaves the panel visible for its animation.
  Seconds(0.6);
  EXPECT_TRUE(Shown(c.addpanel));
  Seconds(0.1);
  EXPECT_FALSE(Shown(c.addpanel));
}

TEST_F(CoinsTest, RewardPanelOpenedAgainDuringTheCloseDelayStaysUp) {
  OpenMenu();
  MainMenuController& c = mc();
  c.adopen();
  c.adclose();
  Seconds(0.3);
  c.adopen();
  // This is 0.9 s after adclose. A hide still pending from that close would have dropped the
  // reopened panel by now.
  Seconds(0.6);  // past the first close's delay
  EXPECT_TRUE(Shown(c.addpanel));
  EXPECT_TRUE(c.addanim->GetComponent<PanelTween>()->isOpen());
}

TEST_F(CoinsTest, TheCollectControlPaysOncePerVideoWatchedToItsEnd) {
  AdNetwork& net = StartAdService();
  OpenMenu();
  ASSERT_TRUE(Tap("#FreeCoinsButton"));
  EXPECT_FALSE(Shown("#CollectReward")) << "nothing is offered while the video plays";
  Seconds(net.settings.rewardedLengthSeconds + 0.1);
  ASSERT_TRUE(Shown("#CollectReward")) << "the video played to its end";
  EXPECT_TRUE(Tap("#CollectReward"));
  // The panel is still up during its close delay, so the control has to refuse the tap itself; a
  // second payment would make the balance 2000.
  EXPECT_FALSE(Tap("#CollectReward")) << "a second tap while the panel closes";
  ExpectCoins(1000);
  // Long enough both for the panel to go and for the next video to load, which the following tap
  // on the free coins button needs.
  Seconds(net.settings.loadDelaySeconds + 0.5);
  EXPECT_FALSE(Shown(mc().addpanel));
  ASSERT_TRUE(net.rewardedVideoLoaded());

  // Closed before its end, the video offers nothing; the next one is loaded at once.
  ASSERT_TRUE(Tap("#FreeCoinsButton"));
  Seconds(1);
  CloseAd();
  Seconds(0.5);
  EXPECT_TRUE(Shown(mc().addpanel));
  EXPECT_FALSE(Shown("#CollectReward"));
  ExpectCoins(1000);
  Seconds(net.settings.loadDelaySeconds + 0.1);
  ASSERT_TRUE(net.rewardedVideoLoaded()) << "a closed video is replaced";

  // The third video shows that neither an earlier payment nor an abandoned video leaves the
  // collect control disabled: the balance moves from 1000 to 2000.
  ASSERT_TRUE(Tap("#FreeCoinsButton"));
  Seconds(net.settings.rewardedLengthSeconds + 0.1);
  EXPECT_TRUE(Tap("#CollectReward"));
  ExpectCoins(2000);
}

}  // namespace
}  // namespace sp::testing

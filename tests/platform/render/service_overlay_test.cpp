/*
 * Drives the ad network and the toast through an engine and checks the overlay built from their
 * state. An ad test asks for a load, runs frames until the delay has passed, shows the ad and runs
 * again before it looks. A built overlay is a value that does not follow later changes, so it is
 * built again after each step that matters. Presses go the other way, and their result tells
 * whether the overlay took them or the game should.
 */
#include "platform/render/service_overlay.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ads/ad_network.h"
#include "platform/ads/toast.h"

namespace sp::render {
namespace {

class ServiceOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Half a second, so the Run(1) after each load request is long enough for the ad to be ready.
    ads.settings.loadDelaySeconds = 0.5;
    ads.settings.interstitialCapSeconds = 0;
    ads.settings.interstitialAutoCloseSeconds = 0;
    ads.placementName = [](int p) { return "Place" + std::to_string(p); };
    ads.Initialise(true);
    ads.Subscribe(AdEvent::RewardedVideoCompleted, {this, "test"}, [this](int) { ++rewards; });
    Run(0.1);
  }
  // Steps in whole frames of 1/60 s, so the time run can go slightly past what was asked.
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) engine.RunFrameSeconds(1.0 / 60);
  }
  bool Shows(const ServiceOverlay& o, const std::string& text) {
    for (const OverlayItem& i : o.items)
      if (i.text == text) return true;
    return false;
  }
  Engine engine;
  // Must stay below engine: members are initialised in the order they are declared, and this one
  // is made from it.
  AdNetwork& ads = AdNetwork::Of(engine);
  int rewards = 0;
};

TEST_F(ServiceOverlayTest, NothingShowsUntilAServiceHasSomethingOnScreen) {
  ServiceOverlay o = BuildServiceOverlay(engine);
  EXPECT_TRUE(o.items.empty());
  EXPECT_FALSE(o.coversGame);
  EXPECT_FALSE(PressServiceOverlay(engine, {640, 360}));
  EXPECT_FALSE(CloseServiceAd(engine));
}

TEST_F(ServiceOverlayTest, ARewardedVideoCountsDownAndClosingItEarlyGivesNoReward) {
  ads.LoadRewardedVideo(3);
  Run(1);
  ads.ShowRewardedVideo(3);
  Run(1.05);
  ServiceOverlay o = BuildServiceOverlay(engine);
  EXPECT_TRUE(o.coversGame);
  EXPECT_TRUE(Shows(o, "Rewarded video - Place3"));
  EXPECT_TRUE(Shows(o, "Reward in 4 s"));
  ASSERT_TRUE(o.closeButton.has_value());

  // A press beside the close button is taken by the ad and does nothing.
  EXPECT_TRUE(PressServiceOverlay(engine, {100, 600}));
  EXPECT_TRUE(ads.onScreen().has_value());
  const Rect c = *o.closeButton;
  EXPECT_TRUE(PressServiceOverlay(engine, {c.x + c.w / 2, c.y + c.h / 2}));
  Run(0.1);
  EXPECT_FALSE(ads.onScreen().has_value());
  // Longer than the 4 s that were left, so a reward that was only delayed by the closing would
  // show up here.
  Run(6);
  EXPECT_EQ(rewards, 0);
}

// On a phone with a notch, the ad's close control keeps clear of it, and a press there closes.
TEST_F(ServiceOverlayTest, TheAdsCloseControlKeepsClearOfANotch) {
  const int w = 2532, h = 1170;
  engine.SetScreenSize(w, h, {141, 0, 141, 63});
  ads.LoadInterstitial(1);
  Run(1);
  ads.ShowInterstitial(1);
  Run(0.1);
  // The press below passes the same w and h, so it is judged against the layout that was built
  // here.
  const ServiceOverlay o = BuildServiceOverlay(engine, w, h);
  ASSERT_TRUE(o.closeButton.has_value());
  const Rect c = *o.closeButton, safe = engine.uiSafeArea();
  EXPECT_GE(c.x, safe.x);
  EXPECT_LE(c.x + c.w, safe.x + safe.w);
  EXPECT_GE(c.y, safe.y);
  EXPECT_EQ(c, AdCloseRect(safe));
  EXPECT_TRUE(PressServiceOverlay(engine, {c.x + c.w / 2, c.y + c.h / 2}, w, h));
  Run(0.1);
  EXPECT_FALSE(ads.onScreen().has_value());
}

TEST_F(ServiceOverlayTest, AnInterstitialWaitsForItsCloseButtonOrTheBackKey) {
  ads.LoadInterstitial(1);
  Run(1);
  ads.ShowInterstitial(1);
  // With the auto-close time set to 0 in SetUp, the ad is still there after ten seconds.
  Run(10);
  ServiceOverlay o = BuildServiceOverlay(engine);
  EXPECT_TRUE(o.coversGame);
  EXPECT_TRUE(Shows(o, "Interstitial - Place1"));
  EXPECT_TRUE(CloseServiceAd(engine));
  Run(0.1);
  EXPECT_FALSE(BuildServiceOverlay(engine).coversGame);
}

TEST_F(ServiceOverlayTest, TheBannerIsLabelledWithItsPlacementAndTheToastShowsForAWhile) {
  ads.ShowBanner(7, ads.NewBannerView());
  Run(0.1);
  ServiceOverlay o = BuildServiceOverlay(engine);
  ASSERT_TRUE(o.banner.has_value());
  EXPECT_FALSE(o.coversGame);
  EXPECT_TRUE(Shows(o, "Test banner - Place7"));
  // Unlike a full-screen ad, the banner takes only the presses that land on it.
  EXPECT_TRUE(PressServiceOverlay(engine, {o.banner->x + 5, o.banner->y + 5}));
  EXPECT_FALSE(PressServiceOverlay(engine, {640, 100})) << "the game's own widgets get the rest";

  Toast::Of(engine).Show("No video available");
  // No frame runs between Show and this build, so the toast must appear at once.
  EXPECT_TRUE(Shows(BuildServiceOverlay(engine), "No video available"));
  Run(Toast::kToastSeconds + 0.1);
  EXPECT_FALSE(Shows(BuildServiceOverlay(engine), "No video available"));
}

}  // namespace
}  // namespace sp::render

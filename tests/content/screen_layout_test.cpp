// Every screen of the game, looked at as a player sees it with a banner up, on the three screen
// shapes the layout serves.
#include <gtest/gtest.h>

#include "platform/ads/ad_network.h"
#include "support/screen_walk.h"

namespace sp::test {
namespace {

TEST(ScreenLayout, NoBannerCoversAControlOnAnyScreen) {
  const std::string error = WalkEveryScreen([&](const ScreenStop& stop) {
    if (!stop.bannerUp) return;
    const ShownBanner banner = *AdNetwork::Of(stop.engine).banner();
    const std::vector<ShownControl> controls = ShownControls(stop.engine);
    EXPECT_FALSE(controls.empty()) << stop.name << " offers no control at all";
    const ScreenShape& shape = stop.shape;
    const Rect strip = BannerRect(banner, stop.engine.uiSafeArea());
    for (const ShownControl& c : controls)
      EXPECT_FALSE(Overlap(c.rect, strip))
          << "on the " << stop.name << " at " << shape.name << ", the banner (" << strip.x << ", "
          << strip.y << ", " << strip.w << " x " << strip.h << ") covers " << c.path << " ("
          << c.rect.x << ", " << c.rect.y << ", " << c.rect.w << " x " << c.rect.h << ")";
  });
  EXPECT_EQ(error, "");
}

// No control sits under a phone's notch, its rounded corners or its home bar, nor off the screen,
// on any screen shape.
TEST(ScreenLayout, EveryControlLiesInTheSafeAreaOfTheScreen) {
  const std::string error = WalkEveryScreen([&](const ScreenStop& stop) {
    const Rect safe = stop.engine.uiSafeArea();
    constexpr float kNear = 0.01f;
    for (const ShownControl& c : ShownControls(stop.engine)) {
      const Rect& r = c.rect;
      EXPECT_TRUE(r.x >= safe.x - kNear && r.y >= safe.y - kNear &&
                  r.x + r.w <= safe.x + safe.w + kNear && r.y + r.h <= safe.y + safe.h + kNear)
          << "on the " << stop.name << " at " << stop.shape.name << ", " << c.path << " (" << r.x
          << ", " << r.y << ", " << r.w << " x " << r.h << ") is not inside the safe area ("
          << safe.x << ", " << safe.y << ", " << safe.w << " x " << safe.h << ")";
    }
  });
  EXPECT_EQ(error, "");
}

// Escape takes a screen's way back: every screen has a control marked as the Back key, Escape
// presses one the player can see, and where the road leaves a screen by its way back, the walk
// leaves it by Escape and arrives where the control leads.
TEST(ScreenLayout, EscapeTakesTheWayBackOfEveryScreen) {
  int screens = 0;
  const std::string error = WalkEveryScreen(
      [&](const ScreenStop& stop) {
        if (stop.shape.width != 1280) return;  // the keys do not depend on the screen's shape
        ++screens;
        const Button* back = TopmostKeyButton(stop.engine, KeyRole::Back);
        ASSERT_NE(back, nullptr) << "Escape does nothing on the " << stop.name;
        const Widget* cover = CoveredBy(stop.engine, *back);
        EXPECT_EQ(cover, nullptr) << "on the " << stop.name << ", Escape presses "
                                  << PathOf(back->gameObject()) << ", which "
                                  << PathOf(cover->gameObject()) << " covers";
      },
      {.leaveByEscape = true});
  EXPECT_EQ(error, "");
  EXPECT_GT(screens, 0);
}

}  // namespace
}  // namespace sp::test

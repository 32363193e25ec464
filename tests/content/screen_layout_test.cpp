// Every screen of the game, looked at as a player sees it with a banner up, on the three screen
// shapes the layout serves.
#include <gtest/gtest.h>

#include "platform/ads/ad_network.h"
#include "support/screen_walk.h"

namespace sp::test {
namespace {

TEST(ScreenLayout, NoBannerCoversAControlOnAnyScreen) {
  const std::string error = WalkEveryScreen([&](const ScreenStop& stop) {
    const ShownBanner banner = *AdNetwork::Of(stop.engine).banner();
    const std::vector<ShownControl> controls = ShownControls(stop.engine);
    EXPECT_FALSE(controls.empty()) << stop.name << " offers no control at all";
    for (const ScreenShape& shape : ScreenShapes()) {
      const Rect strip =
          BannerRect(banner, static_cast<float>(shape.width), static_cast<float>(shape.height));
      for (const ShownControl& c : controls)
        EXPECT_FALSE(Overlap(c.rect, strip))
            << "on the " << stop.name << " at " << shape.name << ", the banner (" << strip.x << ", "
            << strip.y << ", " << strip.w << " x " << strip.h << ") covers " << c.path << " ("
            << c.rect.x << ", " << c.rect.y << ", " << c.rect.w << " x " << c.rect.h << ")";
    }
  });
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace sp::test

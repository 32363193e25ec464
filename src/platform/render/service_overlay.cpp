/*
 * Turns the state of the ad network and the toast into a list of rectangles and texts, and decides
 * which presses they take. Nothing is kept between calls: drawing, pressing and closing each start
 * from a freshly built overlay, so a press is tested against the rectangles that were drawn as
 * long as the same window size is passed. The order of the list matters, since later items lie
 * over earlier ones.
 */
#include "platform/render/service_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/ad_network.h"
#include "platform/ads/toast.h"

namespace sp::render {
namespace {

// Without a naming function the label falls back to the placement's number.
std::string PlacementName(const AdNetwork& ads, int placement) {
  return ads.placementName ? ads.placementName(placement) : std::to_string(placement);
}

void FullScreenAd(ServiceOverlay& out, const AdNetwork& ads, const AdOnScreen& ad,
                  const Rect& screen, const Rect& safe) {
  const bool video = ad.kind == AdKind::RewardedVideo;
  out.coversGame = true;
  out.items.push_back(
      {screen, "rect", video ? Color::Bytes(40, 24, 70) : Color::Bytes(16, 44, 70), "", 24});
  out.items.push_back({{440, 150, 400, 240}, "panel", {1, 1, 1, 0.08f}, "", 24});
  out.items.push_back({{0, 200, 1280, 80}, "", {}, "TEST AD", 64});
  out.items.push_back({{0, 290, 1280, 50},
                       "",
                       {},
                       std::string(video ? "Rewarded video" : "Interstitial") + " - " +
                           PlacementName(ads, ad.placement),
                       30,
                       {0.8f, 0.85f, 0.95f, 1}});
  if (video && ad.timeLeft) {
    // Rounded up, so 4.2 s left shows as 5 and 0 appears only when the time is used up.
    const int seconds = static_cast<int>(std::ceil(*ad.timeLeft));
    out.items.push_back({{0, 420, 1280, 50},
                         "",
                         {},
                         "Reward in " + std::to_string(seconds) + " s",
                         32,
                         {1, 0.85f, 0.3f, 1}});
    out.items.push_back(
        {{0, 470, 1280, 40}, "", {}, "Closing now gives no reward", 22, {0.75f, 0.75f, 0.8f, 1}});
  } else if (ad.timeLeft) {
    const int seconds = static_cast<int>(std::ceil(*ad.timeLeft));
    out.items.push_back({{0, 420, 1280, 50},
                         "",
                         {},
                         "Closes in " + std::to_string(seconds) + " s",
                         28,
                         {0.8f, 0.85f, 0.95f, 1}});
  }
  // In the screen's top right corner, wherever that is on a screen wider or taller than 16:9,
  // and clear of a phone's notch and rounded corner.
  const Rect close = AdCloseRect(safe);
  // The rectangle kept for the press test is the one drawn, so the two cannot drift apart.
  out.closeButton = close;
  out.items.push_back({close, "button", Color::Bytes(200, 60, 60), "X", 40});
}

}  // namespace

Rect AdCloseRect(const Rect& screen) {
  // The shift is how far the right edge lies from 1280. With x = -160 and w = 1600 that edge is at
  // 1440, the shift is 160 and the button starts at 1330, again 24 units short of the edge.
  return {kAdCloseRect.x + (screen.x + screen.w - 1280), kAdCloseRect.y + screen.y, kAdCloseRect.w,
          kAdCloseRect.h};
}

ServiceOverlay BuildServiceOverlay(const Engine& engine, int windowWidth, int windowHeight) {
  ServiceOverlay out;
  // The engine's screen and safe area when they were laid out for this window's shape (its size
  // in window units or in pixels), else the plain fit of the window.
  Rect screen = ScreenInReference(windowWidth, windowHeight), safe = screen;
  const Rect laidOut = engine.uiScreen();
  const float shape =
      static_cast<float>(std::max(windowWidth, 1)) / static_cast<float>(std::max(windowHeight, 1));
  // Shapes are compared with a relative tolerance of a thousandth, so 1280 x 720 matches a layout
  // of 1600 x 900. The height test comes first to avoid dividing by zero.
  if (laidOut.h > 0 && std::abs(laidOut.w / laidOut.h - shape) < 1e-3f * shape) {
    screen = laidOut;
    safe = engine.uiSafeArea();
  }
  if (const AdNetwork* ads = engine.FindService<AdNetwork>()) {
    if (const auto& banner = ads->banner()) {
      const Rect r = BannerRect(*banner, safe);
      out.banner = r;
      out.items.push_back({r, "rect", Color::Bytes(250, 250, 245), "", 24});
      // The text shrinks with a low strip: 50 units high gives size 20, and from 60 up it stays at
      // 24.
      out.items.push_back({r,
                           "",
                           {},
                           "Test banner - " + PlacementName(*ads, banner->placement),
                           std::min(24.0f, r.h * 0.4f),
                           Color::Bytes(40, 40, 50)});
    }
    // A banner is excluded because it must not cover the game. A full-screen ad is added after the
    // banner and so hides it.
    if (auto ad = ads->onScreen(); ad && ad->kind != AdKind::Banner)
      FullScreenAd(out, *ads, *ad, screen, safe);
  }
  // Added last, so a toast stays readable even over a full-screen ad.
  if (const Toast* toast = engine.FindService<Toast>())
    if (const ToastRecord* t = toast->Current()) {
      out.items.push_back({kToastRect, "bar", {0.08f, 0.08f, 0.1f, 0.85f}, "", 24});
      out.items.push_back({kToastRect, "", {}, t->text, 24});
    }
  return out;
}

bool PressServiceOverlay(Engine& engine, Vec2 point, int windowWidth, int windowHeight) {
  ServiceOverlay o = BuildServiceOverlay(engine, windowWidth, windowHeight);
  if (o.coversGame) {
    if (o.closeButton && o.closeButton->Contains(point)) AdNetwork::Of(engine).Close();
    // Taken even when the press missed the button, so nothing reaches the game beneath the ad.
    return true;
  }
  return o.banner && o.banner->Contains(point);
}

bool CloseServiceAd(Engine& engine) {
  // The default window size is enough here, as coversGame depends on the ad's kind and not on the
  // layout.
  if (!BuildServiceOverlay(engine).coversGame) return false;
  AdNetwork::Of(engine).Close();
  return true;
}

}  // namespace sp::render

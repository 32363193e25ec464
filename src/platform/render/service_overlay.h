#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"

namespace sp::render {

// What the simulated services put on screen over the game: the ad network's banner strip
// labelled with its placement, a full-screen interstitial or rewarded video with its close
// button (and the video's countdown), and the latest toast. Reference units, drawn after the
// game's widgets in this order.
struct OverlayItem {
  Rect rect;
  std::string sprite;  // empty: a text only
  Color color;
  std::string text;
  float fontSize = 24;
  Color textColor = Color::White();
};

struct ServiceOverlay {
  std::vector<OverlayItem> items;
  bool coversGame = false;          // a full-screen ad: presses do not reach the game
  std::optional<Rect> closeButton;  // of the full-screen ad
  std::optional<Rect> banner;
};

inline constexpr Rect kBannerRect = kBannerStrip;
inline constexpr Rect kAdCloseRect{1170, 24, 86, 86};
inline constexpr Rect kToastRect{290, 560, 700, 64};
// The full-screen ad's close control on a screen of this extent (reference units): kAdCloseRect
// keeps its distance to the screen's top right corner.
Rect AdCloseRect(const Rect& screen);

// For a window of this size (the banner sits at the window's bottom edge).
ServiceOverlay BuildServiceOverlay(const Engine& engine, int windowWidth = 1280,
                                   int windowHeight = 720);

// A press at `point` that the services take: the close button of a full-screen ad closes it,
// anything else on a full-screen ad or on the banner goes nowhere. Gives whether the press was
// taken (the game's widgets do not see it then).
bool PressServiceOverlay(Engine& engine, Vec2 point, int windowWidth = 1280,
                         int windowHeight = 720);

// Escape on a full-screen ad closes it, as a phone's back key does; gives whether it did.
bool CloseServiceAd(Engine& engine);

}  // namespace sp::render

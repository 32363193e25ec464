#pragma once

// Walks the real game through every screen a player meets and lets a test look at each one as it
// stands: the main menu, its settings and the calendar, the showroom, level selection, the
// driving HUD in each steering mode, pause, the in-level settings panel and both result panels.
// Tests use it to check the layout of every screen (ad strips, controls that overlap, texts that
// do not fit) without listing the screens themselves.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "platform/engine/ui.h"

namespace sp::test {

// Window sizes of the screen shapes the layout must serve: 16:9, 4:3, a phone's 19.5:9 (also
// with a notch on either side and the home bar below, held sideways) and 21:9.
struct ScreenShape {
  const char* name;
  int width, height;
  Engine::Insets safe{};  // how far in from each edge the screen can be seen and touched
};
const std::vector<ScreenShape>& ScreenShapes();

// One screen of the walk, on one screen shape. The engine is as the player sees it: the screen's
// animations have ended, its UI is laid out on `shape` (`Engine::SetScreenSize`, with a frame
// run since) and a banner is up (the walk asks for one on every screen past the splash).
struct ScreenStop {
  std::string name;  // "main menu", "showroom", "HUD steering mode 2", "pause" ...
  Engine& engine;
  ScreenShape shape;
  bool bannerUp = true;
};

struct WalkOptions {
  // Leave each screen that the road leaves by its way back (a control marked as the Back key)
  // with the Escape key instead; the walk fails where Escape would press another control.
  bool leaveByEscape = false;
};

// The real game started in `scene` (0 splash, 1 menu, 2 a level) on a fresh store, log echo off;
// a test fails when it cannot start.
std::unique_ptr<GameHost> LaunchGame(int scene);
// Runs the game this many seconds at 60 frames a second.
void RunFor(GameHost& host, double seconds);

// Plays a fresh game from the splash through every screen and calls `visit` on each, once per
// screen shape (the game goes on at 16:9 between the screens). Gives
// an empty text, or which step of the walk could not be played (a screen the walk did not reach).
std::string WalkEveryScreen(const std::function<void(const ScreenStop&)>& visit,
                            WalkOptions options = {});

// A control the player can use now: an active, enabled, interactable button or toggle, or an
// active drag control, with where it is on screen (reference units).
struct ShownControl {
  const Widget* widget = nullptr;
  std::string path;  // "HUD/ControlsPanel/HandbrakeButton"
  Rect rect;
};
std::vector<ShownControl> ShownControls(const Engine& engine);

// The opaque picture drawn over the middle of `control` (a dialog, a fade, a loading screen), so
// that a press there cannot reach it; nullptr when the control can be pressed.
const Widget* CoveredBy(const Engine& engine, const Widget& control);

// The object's path from its scene root, for messages.
std::string PathOf(const GameObject& object);

// Whether two rectangles share some area (touching edges do not count).
bool Overlap(const Rect& a, const Rect& b);

}  // namespace sp::test

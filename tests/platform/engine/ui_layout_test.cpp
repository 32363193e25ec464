// Widgets anchored to the screen's edges and corners keep their distance to them on any screen
// shape, and what is inside a stretched panel follows it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sp {
namespace {

struct AnchorCase {
  const char* what;
  int width, height;  // the window, in pixels
  Anchor anchor;
  Rect authored;
  Rect expected;  // on the screen, reference units
};

// 21:9 (2520 x 1080) shows 1680 x 720 reference units, 200 of them beside the 1280 x 720 box
// on either side; 4:3 (1024 x 768) shows 1280 x 960, 120 above and below it.
// clang-format off
const AnchorCase kCases[] = {
    {"16:9 leaves every anchor where it was authored",
     1280, 720, kAnchorTopRight, {1180, 16, 80, 70}, {1180, 16, 80, 70}},
    {"a control in the middle stays there at 21:9",
     2520, 1080, kAnchorMiddle, {490, 440, 300, 100}, {490, 440, 300, 100}},
    {"top right at 21:9 keeps 20 units to the right edge",
     2520, 1080, kAnchorTopRight, {1180, 16, 80, 70}, {1380, 16, 80, 70}},
    {"bottom left at 21:9 keeps 20 units to the left edge",
     2520, 1080, kAnchorBottomLeft, {20, 550, 140, 130}, {-180, 550, 140, 130}},
    {"bottom left at 4:3 keeps 40 units to the bottom edge",
     1024, 768, kAnchorBottomLeft, {20, 550, 140, 130}, {20, 670, 140, 130}},
    {"top at 4:3 keeps 8 units to the top edge",
     1024, 768, kAnchorTop, {440, 8, 400, 96}, {440, -112, 400, 96}},
    {"right at 4:3 keeps its height on the screen's middle",
     1024, 768, kAnchorRight, {1140, 390, 100, 100}, {1140, 390, 100, 100}},
    {"a full-screen panel covers the whole 21:9 screen",
     2520, 1080, kAnchorFill, {0, 0, 1280, 720}, {-200, 0, 1680, 720}},
    {"a full-screen panel covers the whole 4:3 screen",
     1024, 768, kAnchorFill, {0, 0, 1280, 720}, {0, -120, 1280, 960}},
};
// clang-format on

TEST(WidgetAnchors, KeepTheirDistanceToTheScreensEdges) {
  for (const AnchorCase& c : kCases) {
    Engine engine;
    engine.SetScreenSize(c.width, c.height);
    auto& w = engine.CreateObject("w").AddComponent<Panel>();
    w.rect = c.authored;
    w.anchor = c.anchor;
    const Rect r = w.ScreenRect();
    EXPECT_EQ(r, c.expected) << c.what << ": got " << r.x << ", " << r.y << ", " << r.w << " x "
                             << r.h;
  }
}

TEST(WidgetAnchors, ChildrenFollowAStretchedParent) {
  Engine engine;
  engine.SetScreenSize(2520, 1080);
  GameObject& canvas = engine.CreateObject("canvas");
  auto& root = canvas.AddComponent<Panel>();
  root.rect = {0, 0, 1280, 720};
  root.anchor = kAnchorFill;
  GameObject& group = canvas.CreateChild("group");
  auto& groupPanel = group.AddComponent<Panel>();
  groupPanel.rect = {0, 0, 1280, 720};
  groupPanel.anchor = kAnchorFill;

  auto& corner = group.CreateChild("pause").AddComponent<Panel>();
  corner.rect = {1180, 16, 80, 70};
  corner.anchor = kAnchorTopRight;
  EXPECT_EQ(corner.ScreenRect(), (Rect{1380, 16, 80, 70})) << "two stretched levels deep";

  auto& middle = group.CreateChild("play").AddComponent<Panel>();
  middle.rect = {490, 440, 300, 100};
  EXPECT_EQ(middle.ScreenRect(), (Rect{490, 440, 300, 100}));
  EXPECT_FLOAT_EQ(middle.ScreenScale(), 1) << "a stretched parent does not scale its children";

  // A panel animating in at half size takes its anchored children with it, about its centre.
  auto& dialog = canvas.CreateChild("dialog").AddComponent<Panel>();
  dialog.rect = {340, 160, 600, 400};
  dialog.animScale = 0.5f;
  auto& close = dialog.gameObject().CreateChild("close").AddComponent<Panel>();
  close.rect = {540, 0, 60, 60};
  close.anchor = kAnchorTopRight;
  EXPECT_EQ(close.ScreenRect(), (Rect{760, 260, 30, 30}));
  EXPECT_FLOAT_EQ(close.ScreenScale(), 0.5f);
}

// A phone held sideways with a notch on either side and the home bar below (2532 x 1170 pixels,
// 141 hidden at the left and right, 63 at the bottom): what is laid out on the screen keeps its
// distances to the safe area's edges, backdrops still cover the whole screen, and a middle stays
// in the safe area's middle.
TEST(WidgetAnchors, ControlsKeepToTheSafeAreaAndBackdropsCoverTheScreen) {
  struct Case {
    const char* what;
    Anchor anchor;
    Rect authored;
    float left, top, right, bottom;  // expected gaps to the safe area's edges; NAN: not checked
    bool middleX = false, middleY = false;  // as far from the safe area's two edges
  };
  const float n = NAN;
  // clang-format off
  const Case cases[] = {
      {"top left", kAnchorTopLeft, {20, 16, 220, 50}, 20, 16, n, n},
      {"top right", kAnchorTopRight, {1180, 16, 80, 70}, n, 16, 20, n},
      {"bottom left", kAnchorBottomLeft, {20, 550, 140, 130}, 20, n, n, 40},
      {"bottom right", kAnchorBottomRight, {1140, 470, 110, 210}, n, n, 30, 40},
      {"top, across the middle", kAnchorTop, {440, 8, 400, 96}, n, 8, n, n, true},
      {"middle", kAnchorMiddle, {490, 310, 300, 100}, n, n, n, n, true, true},
  };
  // clang-format on
  Engine engine;
  const Engine::Insets notch{141, 0, 141, 63};
  engine.SetScreenSize(2532, 1170, notch);
  const Rect screen = engine.uiScreen(), safe = engine.uiSafeArea();
  // The box is fitted into the safe area, as on a screen of its shape (2250 x 1107), and the
  // screen reaches past it by the insets at that scale.
  const Rect plain = ScreenInReference(2250, 1107);
  EXPECT_NEAR(safe.x, plain.x, 1e-3);
  EXPECT_NEAR(safe.y, plain.y, 1e-3);
  EXPECT_NEAR(safe.w, plain.w, 1e-3);
  EXPECT_NEAR(safe.h, plain.h, 1e-3);
  const float perPixel = safe.h / 1107;
  EXPECT_NEAR(screen.w, 2532 * perPixel, 1e-3);
  EXPECT_NEAR(screen.h, 1170 * perPixel, 1e-3);
  EXPECT_NEAR(safe.x - screen.x, 141 * perPixel, 1e-3);
  EXPECT_NEAR(screen.x + screen.w - (safe.x + safe.w), 141 * perPixel, 1e-3);
  EXPECT_NEAR(safe.y - screen.y, 0, 1e-3);
  EXPECT_NEAR(screen.y + screen.h - (safe.y + safe.h), 63 * perPixel, 1e-3);

  GameObject& canvas = engine.CreateObject("canvas");
  auto& root = canvas.AddComponent<Panel>();
  root.rect = {0, 0, 1280, 720};
  root.anchor = kAnchorFill;
  GameObject& group = canvas.CreateChild("controls");
  auto& groupPanel = group.AddComponent<Panel>();
  groupPanel.rect = {0, 0, 1280, 720};
  groupPanel.anchor = kAnchorFill;
  EXPECT_EQ(root.ScreenRect(), screen);
  EXPECT_EQ(groupPanel.ScreenRect(), screen) << "a full-screen group inside one still fills it";

  for (GameObject* parent : {&canvas, &group}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (parent == &group ? ", two levels deep" : ""));
      auto& w = parent->CreateChild(c.what).AddComponent<Panel>();
      w.rect = c.authored;
      w.anchor = c.anchor;
      const Rect r = w.ScreenRect();
      EXPECT_FLOAT_EQ(r.w, c.authored.w);
      EXPECT_FLOAT_EQ(r.h, c.authored.h);
      if (!std::isnan(c.left)) {
        EXPECT_NEAR(r.x - safe.x, c.left, 1e-3);
      }
      if (!std::isnan(c.top)) {
        EXPECT_NEAR(r.y - safe.y, c.top, 1e-3);
      }
      if (!std::isnan(c.right)) {
        EXPECT_NEAR(safe.x + safe.w - (r.x + r.w), c.right, 1e-3);
      }
      if (c.middleX) {
        EXPECT_NEAR(r.x - safe.x, safe.x + safe.w - (r.x + r.w), 1e-3);
      }
      if (c.middleY) {
        EXPECT_NEAR(r.y - safe.y, safe.y + safe.h - (r.y + r.h), 1e-3);
      }
      if (!std::isnan(c.bottom)) {
        EXPECT_NEAR(safe.y + safe.h - (r.y + r.h), c.bottom, 1e-3);
      }
    }
  }
  // Something inside a control that was moved in is not moved again.
  auto& bar = canvas.CreateChild("bar").AddComponent<Panel>();
  bar.rect = {0, 0, 400, 96};
  bar.anchor = kAnchorTopLeft;
  auto& coin = bar.gameObject().CreateChild("coin").AddComponent<Panel>();
  coin.rect = {10, 10, 40, 40};
  coin.anchor = kAnchorTopLeft;
  EXPECT_NEAR(bar.ScreenRect().x, safe.x, 1e-3);
  EXPECT_NEAR(coin.ScreenRect().x, safe.x + 10, 1e-3);

  // Insets past the middle leave a safe area of nothing, never one turned inside out.
  engine.SetScreenSize(1280, 720, {900, 0, 900, 0});
  EXPECT_GE(engine.uiSafeArea().w, 0.0f);
  // A desktop's screen has no insets: the safe area is the screen.
  engine.SetScreenSize(2520, 1080);
  EXPECT_EQ(engine.uiSafeArea(), engine.uiScreen());
}

TEST(WidgetAnchors, TheScreenInReferenceUnitsHoldsTheWholeBox) {
  struct Shape {
    int width, height;
    Rect expected;
  };
  const Shape shapes[] = {{1280, 720, {0, 0, 1280, 720}},
                          {2560, 1440, {0, 0, 1280, 720}},
                          {2520, 1080, {-200, 0, 1680, 720}},
                          {1024, 768, {0, -120, 1280, 960}},
                          {2340, 1080, {-(1560 - 1280) / 2.0f, 0, 1560, 720}}};
  for (const Shape& s : shapes) {
    const Rect r = ScreenInReference(s.width, s.height);
    EXPECT_NEAR(r.x, s.expected.x, 1e-3) << s.width << "x" << s.height;
    EXPECT_NEAR(r.y, s.expected.y, 1e-3) << s.width << "x" << s.height;
    EXPECT_NEAR(r.w, s.expected.w, 1e-3) << s.width << "x" << s.height;
    EXPECT_NEAR(r.h, s.expected.h, 1e-3) << s.width << "x" << s.height;
  }
}

}  // namespace
}  // namespace sp

// Widgets anchored to the screen's edges and corners keep their distance to them on any screen
// shape, and what is inside a stretched panel follows it.
#include <gtest/gtest.h>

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

// The first-time hints of the real gameplay scene say how to steer with what is on screen and
// never cover the control they point at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "state/progress_store.h"

namespace sp {
namespace {

// The comparisons are strict, so rectangles that merely share an edge don't count as overlapping:
// with a at x 0, width 10, and b at x 10, the test 10 < 0 + 10 fails.
bool Overlap(Rect a, Rect b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The hint's own rectangle and every picture and caption in it.
std::vector<Rect> Pieces(const GameObject& hint) {
  std::vector<Widget*> widgets;
  hint.GetComponentsInChildren(widgets, false);
  std::vector<Rect> out;
  for (const Widget* w : widgets) out.push_back(w->ScreenRect());
  return out;
}

class HudHints : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    RegisterGameScenes(engine);
  }
  // The settings are written before the scene loads, so the level starts with them in place. All
  // three keys are overwritten on every call, so one test can call this repeatedly on the same
  // engine. The three frames then run before anything is measured.
  void StartLevel(int level, int controls, const char* steering) {
    ProgressStore store(engine);
    store.WriteInt(keys::kLevelNo, level);
    store.WriteInt(keys::kCarControls, controls);
    store.WriteText(keys::kSteerType, steering);
    engine.LoadSceneNow(2);
    for (int i = 0; i < 3; ++i) engine.RunFrameSeconds(1.0 / 60);
  }
  GameObject& Find(const char* name) {
    GameObject* o = engine.FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  // GoogleTest builds a new fixture for each test, so the engine is shared by the cases within one
  // test but not between tests.
  Engine engine;
};

TEST_F(HudHints, TheSteeringHintSaysWhatToDoInTheModeShownBesideItsControls) {
  struct Case {
    int controls;
    const char* steering;
    const char* says;
    std::vector<const char*> controlsShown;
    bool tiltSensed = false;  // a phone that reports its tilt
  };
  // Control mode 1 appears twice because its caption depends on tiltSensed as well. The last row
  // sets tiltSensed in mode 0, where the caption must stay the one about the buttons.
  const Case cases[] = {
      {0, "Steerbuttons", "Hold < or > to steer", {"LeftButton", "RightButton"}},
      {2, "Steerwheels", "Turn the wheel to steer", {"SteeringWheel"}},
      {3, "Steerbuttons", "Drag the stick to steer", {"Joystick", "LeftButton", "RightButton"}},
      {1, "Steerbuttons", "Tilt to steer: arrow keys or stick", {"LeftButton", "RightButton"}},
      {1, "Steerbuttons", "Tilt the phone to steer", {"LeftButton", "RightButton"}, true},
      {0, "Steerbuttons", "Hold < or > to steer", {"LeftButton", "RightButton"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // Assigned for every case and ahead of the load, so a true from one row can't carry over into
    // the next.
    engine.deviceInput.tiltSensed = c.tiltSensed;
    StartLevel(1, c.controls, c.steering);
    // Looked up again in each pass, since StartLevel has just reloaded the scene.
    GameObject& hint = Find("DragHint");
    ASSERT_TRUE(hint.activeInHierarchy()) << "the first level shows it";
    const Text* caption = nullptr;
    for (const auto& child : hint.children())
      if (child->name() == "Caption") caption = child->GetComponent<Text>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, c.says);
    for (const char* name : c.controlsShown) {
      GameObject& control = Find(name);
      ASSERT_TRUE(control.activeInHierarchy()) << name;
      for (const Rect& piece : Pieces(hint))
        EXPECT_FALSE(Overlap(piece, control.GetComponent<Widget>()->ScreenRect()))
            << "the hint covers " << name;
    }
    // Touching the border is allowed: a piece at x 1180 with width 100 ends at exactly 1280 and
    // passes.
    for (const Rect& piece : Pieces(hint))
      EXPECT_TRUE(piece.x >= 0 && piece.y >= 0 && piece.x + piece.w <= 1280 &&
                  piece.y + piece.h <= 720)
          << "on screen";
  }
}

TEST_F(HudHints, TheGearHintStandsBesideTheGearSwitch) {
  StartLevel(2, 2, "Steerbuttons");
  GameObject& hint = Find("GearHint");
  ASSERT_TRUE(hint.activeInHierarchy());
  const Rect gear = Find("GearSwitch").GetComponent<Widget>()->ScreenRect();
  // Each piece is tested by itself, so a caption reaching past the hint's own rectangle is caught
  // too.
  for (const Rect& piece : Pieces(hint)) {
    EXPECT_FALSE(Overlap(piece, gear)) << "over the switch it explains";
    EXPECT_TRUE(piece.x >= 0 && piece.x + piece.w <= 1280) << "cut off at the screen's edge";
  }
}

}  // namespace
}  // namespace sp

/*
 * Checks how a PanelTween opens and closes a panel, by running it inside a real engine. The
 * fixture builds panels through a prefab, toggles them, then steps the engine in frames of 1/60 s
 * and reads back state, progress and the widget's look. State and progress are checked apart,
 * because isOpen flips inside the Toggle call while progress follows over later frames. The last
 * test needs no engine: it samples the easing curves directly.
 */
#include "platform/tween/panel_tween.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace sp {
namespace {

// Seconds() counts 60 frames to the second, so this step and that factor have to change together.
constexpr double kFrame = 1.0 / 60;

class PanelTweenTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEcho(false); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrameSeconds(kFrame);
  }
  // Adding 0.5 before the cast rounds to the nearest frame: 0.3 s gives 18.5, cut to 18 frames. A
  // product landing just under a whole number would otherwise lose a frame.
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  // A panel as the scenes build it: a Panel widget with its tween, made in a scene build so the
  // tween wakes after its authored fields are set.
  PanelTween& MakePanel(const std::string& name, bool startOpen, bool active,
                        PanelTween::EndOfClose end = PanelTween::EndOfClose::Deactivate) {
    // Filled in by the build function, which captures it by reference. The return below
    // dereferences it, so it relies on Instantiate having run the build by then.
    PanelTween* made = nullptr;
    Prefab prefab;
    prefab.name = name;
    prefab.build = [&](GameObject& root) {
      root.AddComponent<Panel>();
      made = &root.AddComponent<PanelTween>();
      made->startOpen = startOpen;
      made->closedOffset = {0, -200};
      made->closedScale = 0.5f;
      made->closedAlpha = 0;
      made->duration = 0.3;
      made->ease = PanelTween::Ease::OutBack;
      made->endOfClose = end;
      root.SetActive(active);
    };
    engine.Instantiate(prefab);
    return *made;
  }
  static Widget& Look(PanelTween& t) { return *t.gameObject().GetComponent<Widget>(); }

  Engine engine;
};

TEST_F(PanelTweenTest, ToggleOpensAClosedPanelOverTheFollowingFrames) {
  PanelTween& tween = MakePanel("Shop", false, true);
  // No frame has run yet, so the closed alpha of 0 must already be applied by the time Instantiate
  // returns.
  EXPECT_FLOAT_EQ(Look(tween).animAlpha, 0.0f) << "a closed panel shows its closed look";
  tween.Toggle();
  EXPECT_TRUE(tween.isOpen()) << "the state flips as the animation starts";
  EXPECT_TRUE(tween.animating());
  EXPECT_EQ(tween.progress(), 0.0f) << "the call returns at once";
  // Six frames are 0.1 s of the 0.3 s duration, so progress has to be strictly between its two
  // ends.
  Frames(6);
  EXPECT_GT(tween.progress(), 0.0f);
  EXPECT_LT(tween.progress(), 1.0f);
  // With the six frames above this makes 24 frames, or 0.4 s. That is well past 0.3 s, so the
  // result doesn't hang on how the last step rounds.
  Seconds(0.3);
  EXPECT_FALSE(tween.animating());
  EXPECT_EQ(tween.progress(), 1.0f);
  const Widget& w = Look(tween);
  // Exact comparison on purpose: the OutBack curve passes its goal on the way, and the look must
  // still land on precisely 0 and 1.
  EXPECT_EQ(w.animOffset.y, 0.0f);
  EXPECT_EQ(w.animScale, 1.0f);
  EXPECT_EQ(w.animAlpha, 1.0f);
}

TEST_F(PanelTweenTest, TogglingAnInactivePanelActivatesItBeforeAnyAnimation) {
  struct Case {
    const char* what;
    bool tweenOnRoot;  // the tween on the panel itself, or on another object naming the root
  };
  for (Case c : {Case{"tween on the panel", true}, Case{"tween elsewhere, root set", false}}) {
    SCOPED_TRACE(c.what);
    PanelTween* tween = nullptr;
    GameObject* panel = nullptr;
    if (c.tweenOnRoot) {
      tween = &MakePanel("Settings", false, false);
      panel = &tween->gameObject();
    } else {
      panel = &engine.CreateObject("Popup");
      panel->AddComponent<Panel>();
      panel->SetActive(false);
      // This tween sits on an active object of its own and keeps its default settings, so the half
      // second below must outlast the default duration too.
      tween = &engine.CreateObject("Opener").AddComponent<PanelTween>();
      tween->root = panel;
    }
    ASSERT_FALSE(panel->activeSelf());
    tween->Toggle();
    EXPECT_TRUE(panel->activeSelf()) << "active at once, in the same call";
    EXPECT_TRUE(tween->isOpen());
    EXPECT_EQ(tween->progress(), 0.0f) << "and the open animation starts from closed";
    Seconds(0.5);
    EXPECT_EQ(tween->progress(), 1.0f);
    EXPECT_TRUE(panel->activeSelf());
  }
}

TEST_F(PanelTweenTest, TwoTogglesInOneFrameLeaveTheStateWhereItWas) {
  for (bool startOpen : {false, true}) {
    SCOPED_TRACE(startOpen ? "open" : "closed");
    // EndOfClose::Nothing keeps the panel active after a close. The pass that starts closed ends
    // by closing again, and with Deactivate the activeSelf check at the end would fail.
    PanelTween& tween = MakePanel(startOpen ? "OpenPanel" : "ClosedPanel", startOpen, true,
                                  PanelTween::EndOfClose::Nothing);
    Frames(1);
    tween.Toggle();
    EXPECT_NE(tween.isOpen(), startOpen);
    tween.Toggle();
    EXPECT_EQ(tween.isOpen(), startOpen);
    Seconds(0.5);
    EXPECT_EQ(tween.isOpen(), startOpen);
    EXPECT_EQ(tween.progress(), startOpen ? 1.0f : 0.0f);
    EXPECT_TRUE(tween.gameObject().activeSelf());
  }
}

TEST_F(PanelTweenTest, PanelsToggledInTheSameFrameAnimateIndependently) {
  PanelTween& a = MakePanel("A", false, true);
  PanelTween& b = MakePanel("B", true, true);
  a.Toggle();
  b.Toggle();
  Seconds(0.5);
  EXPECT_EQ(a.progress(), 1.0f);
  EXPECT_EQ(b.progress(), 0.0f);
  EXPECT_TRUE(a.gameObject().activeSelf());
  // MakePanel's default end of close is Deactivate, so the panel that closed is switched off while
  // the one that opened stays on.
  EXPECT_FALSE(b.gameObject().activeSelf());
}

TEST_F(PanelTweenTest, TheEndOfACloseDeactivatesDestroysOrLeavesThePanel) {
  struct Case {
    PanelTween::EndOfClose end;
    bool activeAfter, aliveAfter;
  };
  const Case cases[] = {{PanelTween::EndOfClose::Deactivate, false, true},
                        {PanelTween::EndOfClose::Destroy, false, false},
                        {PanelTween::EndOfClose::Nothing, true, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    PanelTween& tween = MakePanel("Closing" + std::to_string(n++), true, true, c.end);
    // The Ref turns false once the object is destroyed, whereas `tween` is a plain reference that
    // would dangle. That is why progress is read only inside the `if (panel)` below.
    Ref<GameObject> panel = &tween.gameObject();
    tween.Toggle();
    Frames(6);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->activeSelf()) << "still shown while it animates out";
    Seconds(0.5);
    EXPECT_EQ(static_cast<bool>(panel), c.aliveAfter);
    if (panel) {
      EXPECT_EQ(panel->activeSelf(), c.activeAfter);
      EXPECT_EQ(tween.progress(), 0.0f);
    }
  }
}

TEST_F(PanelTweenTest, ScaledTimeStandsStillAtTimeScaleZeroAndRealTimeRunsOn) {
  for (bool unscaled : {true, false}) {
    SCOPED_TRACE(unscaled ? "real time" : "scaled time");
    engine.timeScale = 1;
    PanelTween& tween = MakePanel(unscaled ? "PauseMenu" : "Hint", false, true);
    tween.unscaledTime = unscaled;
    // Stopped before the toggle, so the scaled tween has no time at all to move in and its
    // progress must be exactly 0 after a second of frames.
    engine.timeScale = 0;
    tween.Toggle();
    Seconds(1.0);
    EXPECT_EQ(tween.progress(), unscaled ? 1.0f : 0.0f);
    // With time running again the scaled tween finishes its open, and the unscaled one, finished
    // long before, must stay at 1.
    engine.timeScale = 1;
    Seconds(0.5);
    EXPECT_EQ(tween.progress(), 1.0f);
  }
}

TEST_F(PanelTweenTest, AToggleBeforeThePanelWokeIsNotUndoneByItsWaking) {
  // Built by hand in a scene build: code running during the build toggles the panel before
  // the engine wakes its tween.
  PanelTween* tween = nullptr;
  Prefab prefab;
  prefab.name = "Early";
  prefab.build = [&](GameObject& root) {
    root.AddComponent<Panel>();
    tween = &root.AddComponent<PanelTween>();
    // Waking normally puts the panel in its startOpen state, here closed. The toggle on the next
    // line has to win over that.
    tween->startOpen = false;
    tween->Toggle();
  };
  engine.Instantiate(prefab);
  EXPECT_TRUE(tween->isOpen());
  Seconds(0.5);
  EXPECT_EQ(tween->progress(), 1.0f);
}

TEST_F(PanelTweenTest, AZeroDurationSwitchesAtOnce) {
  PanelTween& tween = MakePanel("Instant", true, true);
  // No frame runs in this test: each toggle has to reach its end, including the deactivation after
  // a close, before the call returns.
  tween.duration = 0;
  tween.Toggle();
  EXPECT_FALSE(tween.gameObject().activeSelf());
  EXPECT_EQ(tween.progress(), 0.0f);
  tween.Toggle();
  EXPECT_TRUE(tween.gameObject().activeSelf());
  EXPECT_EQ(tween.progress(), 1.0f);
}

TEST(PanelTweenEase, EveryCurveRunsFromZeroToOne) {
  using E = PanelTween::Ease;
  for (E e : {E::Linear, E::OutQuad, E::InOutQuad, E::OutBack, E::OutCubic}) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_NEAR(PanelTween::Evaluate(e, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(PanelTween::Evaluate(e, 1), 1.0f, 1e-6f);
    // Rules out a curve that passes both end checks but hardly moves until late.
    EXPECT_GT(PanelTween::Evaluate(e, 0.5f), 0.2f);
  }
  // Evaluate may return more than 1, so code using its result must not assume a value within 0 to
  // 1.
  EXPECT_GT(PanelTween::Evaluate(E::OutBack, 0.8f), 1.0f) << "overshoots before settling";
}

}  // namespace
}  // namespace sp

// Every screen of the game, on every screen shape, as the window build draws it: each text fits
// its box at its own size, measured with the font the window draws with; no picture, switch or
// other text is drawn over part of a text; every text and control is on the screen; and no two
// controls the player can press overlap.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/render/text_metrics.h"
#include "platform/render/ui_view.h"
#include "support/screen_walk.h"

namespace sp::test {
namespace {

using render::FitText;
using render::TextFit;
using render::TextMetrics;
using render::UiFit;

std::string Where(const Rect& r) {
  std::ostringstream s;
  s << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
  return s.str();
}

bool Inside(const Rect& inner, const Rect& outer, float slack = 1) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.w <= outer.x + outer.w + slack &&
         inner.y + inner.h <= outer.y + outer.h + slack;
}

bool Within(const GameObject& o, const GameObject& ancestor) {
  for (const GameObject* p = &o; p != nullptr; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

// A text as drawn: where its picture lands on the window, in pixels, and its place in the
// drawing order.
struct DrawnText {
  const Text* text;
  Rect ink;
  std::size_t order;
};

// A picture that hides whatever lies wholly under it: a dialog, a backdrop, a fade.
bool Covers(const Image& img) { return img.sprite == "panel" || img.sprite == "rect"; }

bool Shown(const Image& img) {
  return img.fillAmount > 0 && img.color.a * img.EffectiveAlpha() > 0.05f;
}

class ScreenText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!metrics_.Open()) GTEST_FAIL() << "the window build's font is missing (tools/setup.sh)";
  }

  // Lays out and measures every shown text of the stop as the renderer does, and checks that it
  // fits; gives the texts as drawn.
  std::vector<DrawnText> MeasureTexts(const ScreenStop& stop,
                                      const std::vector<const Widget*>& widgets) {
    const UiFit fit = UiFit::For(stop.shape.width, stop.shape.height, stop.engine.uiScreen());
    const Rect window{0, 0, static_cast<float>(stop.shape.width),
                      static_cast<float>(stop.shape.height)};
    const std::string on = " on the " + stop.name + " at " + stop.shape.name;
    std::vector<DrawnText> drawn;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      const auto* t = dynamic_cast<const Text*>(widgets[i]);
      if (t == nullptr || t->text.empty() || t->color.a * t->EffectiveAlpha() <= 0.05f) continue;
      const std::string what = PathOf(t->gameObject()) + " \"" + t->text + "\"";
      const Rect box = fit.ToPixels(t->ScreenRect());
      const float pixels = t->fontSize * fit.scale * t->ScreenScale();
      const TextFit f = FitText(metrics_, t->text, pixels, box);
      const TextMetrics::Extent e = metrics_.Measure(t->text, f.pixelSize, f.wrapWidth);
      EXPECT_FALSE(f.shrunk) << what << on << " is too wide for its box: "
                             << metrics_.Width(t->text, static_cast<int>(pixels)) << " px at "
                             << pixels << " px, in a box " << box.w << " px wide";
      EXPECT_LE(e.height, box.h + 1)
          << what << on << " is taller than its box: " << e.height << " px in " << box.h;
      EXPECT_LE(e.width, box.w + 1)
          << what << on << " is wider than its box: " << e.width << " px in " << box.w;
      Rect ink{box.x, box.y + (box.h - static_cast<float>(e.height)) / 2,
               static_cast<float>(e.width), static_cast<float>(e.height)};
      if (t->align == Text::Align::Center) ink.x = box.x + (box.w - ink.w) / 2;
      if (t->align == Text::Align::Right) ink.x = box.x + box.w - ink.w;
      EXPECT_TRUE(Inside(ink, window))
          << what << on << " is drawn off the screen at " << Where(ink);
      drawn.push_back({t, ink, i});
    }
    return drawn;
  }

  TextMetrics metrics_;
};

TEST_F(ScreenText, EveryTextFitsItsBoxAndNothingIsDrawnOverPartOfIt) {
  const std::string error = WalkEveryScreen([&](const ScreenStop& stop) {
    const std::vector<const Widget*> widgets = CollectWidgets(stop.engine);
    const std::vector<DrawnText> texts = MeasureTexts(stop, widgets);
    const UiFit fit = UiFit::For(stop.shape.width, stop.shape.height, stop.engine.uiScreen());
    const std::string on = " on the " + stop.name + " at " + stop.shape.name;
    // A cover drawn between two widgets hides the first one wholly.
    auto hiddenBefore = [&](const DrawnText& under, std::size_t until) {
      for (std::size_t k = under.order + 1; k < until; ++k)
        if (const auto* img = dynamic_cast<const Image*>(widgets[k]);
            img != nullptr && Shown(*img) && Covers(*img) &&
            Inside(under.ink, fit.ToPixels(img->ScreenRect()), 0))
          return true;
      return false;
    };
    for (const DrawnText& d : texts) {
      const std::string what = PathOf(d.text->gameObject()) + " \"" + d.text->text + "\"";
      // A toggle's label keeps clear of the switch at its right end.
      for (const GameObject* o = &d.text->gameObject(); o != nullptr; o = o->parent())
        if (const Toggle* toggle = o->GetComponent<Toggle>()) {
          const Rect mark = ToggleSwitchRect(fit.ToPixels(toggle->ScreenRect()));
          EXPECT_FALSE(Overlap(d.ink, mark))
              << what << on << " runs under its toggle's switch " << Where(mark);
        }
      // Pictures drawn later over a part of it; one that hides it wholly is a dialog over it.
      for (std::size_t k = d.order + 1; k < widgets.size(); ++k) {
        const auto* img = dynamic_cast<const Image*>(widgets[k]);
        if (img == nullptr || !Shown(*img) || hiddenBefore(d, k)) continue;
        const Rect over = fit.ToPixels(img->ScreenRect());
        if (!Overlap(d.ink, over) || (Covers(*img) && Inside(d.ink, over, 0))) continue;
        ADD_FAILURE() << what << on << " at " << Where(d.ink) << " is partly covered by "
                      << PathOf(img->gameObject()) << " at " << Where(over);
      }
      // Texts drawn over each other.
      for (const DrawnText& later : texts)
        if (later.order > d.order && Overlap(d.ink, later.ink) && !hiddenBefore(d, later.order))
          ADD_FAILURE() << what << on << " at " << Where(d.ink) << " runs into "
                        << PathOf(later.text->gameObject()) << " \"" << later.text->text << "\" at "
                        << Where(later.ink);
    }
  });
  EXPECT_EQ(error, "");
}

TEST_F(ScreenText, NoTwoControlsOverlapAndEveryControlIsOnTheScreen) {
  const std::string error = WalkEveryScreen([&](const ScreenStop& stop) {
    const Rect screen = stop.engine.uiScreen();
    const std::string on = " on the " + stop.name + " at " + stop.shape.name;
    std::vector<ShownControl> controls;
    for (const ShownControl& c : ShownControls(stop.engine))
      if (CoveredBy(stop.engine, *c.widget) == nullptr) controls.push_back(c);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const ShownControl& a = controls[i];
      EXPECT_TRUE(Inside(a.rect, screen)) << a.path << on << " at " << Where(a.rect)
                                          << " is not wholly on the screen " << Where(screen);
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const ShownControl& b = controls[j];
        if (Within(a.widget->gameObject(), b.widget->gameObject()) ||
            Within(b.widget->gameObject(), a.widget->gameObject()))
          continue;  // a control inside another is part of it
        EXPECT_FALSE(Overlap(a.rect, b.rect)) << a.path << " " << Where(a.rect) << " and " << b.path
                                              << " " << Where(b.rect) << " overlap" << on;
      }
    }
  });
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace sp::test

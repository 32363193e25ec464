#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/pointer_router.h"
#include "platform/render/ui_view.h"

namespace sp::render {
namespace {

class UiTest : public ::testing::Test {
 protected:
  GameObject& Canvas(const std::string& name, int layer = 0) {
    GameObject& o = engine.CreateObject(name);
    auto& p = o.AddComponent<Panel>();
    p.rect = {0, 0, 1280, 720};
    p.layer = layer;
    return o;
  }
  Image& Picture(GameObject& parent, const std::string& name, Rect r, std::string sprite = "x",
                 int layer = 0) {
    GameObject& o = parent.CreateChild(name);
    auto& img = o.AddComponent<Image>();
    img.rect = r;
    img.sprite = std::move(sprite);
    img.layer = layer;
    return img;
  }
  // A button as the content builds it: its look, the button, and a label over it.
  Button& MakeButton(GameObject& parent, const std::string& name, Rect r) {
    Image& look = Picture(parent, name, r, "button");
    Button& b = look.gameObject().AddComponent<Button>();
    b.rect = r;
    b.onClick.push_back([this, name] { clicks.push_back(name); });
    b.onDown.push_back([this, name] { downs.push_back(name); });
    Text& label = look.gameObject().CreateChild("Label").AddComponent<Text>();
    label.rect = {0, 0, r.w, r.h};
    label.text = name;
    return b;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const Widget* w : CollectWidgets(engine)) out.push_back(w->gameObject().name());
    return out;
  }
  Engine engine;
  std::vector<std::string> clicks, downs;
};

TEST_F(UiTest, WidgetsDrawParentsFirstThenChildrenAndSiblingsByLayer) {
  GameObject& top = Canvas("TopCanvas", 5);
  GameObject& bottom = Canvas("BottomCanvas", 0);
  Picture(bottom, "B", {0, 0, 10, 10}, "x", 2);
  Image& a = Picture(bottom, "A", {0, 0, 10, 10}, "x", 0);
  Picture(a.gameObject(), "AChild", {0, 0, 5, 5});
  Picture(bottom, "C", {0, 0, 10, 10}, "x", 2);
  Picture(top, "T", {0, 0, 10, 10});
  Picture(bottom, "Hidden", {0, 0, 10, 10}).gameObject().SetActive(false);
  Picture(bottom, "Off", {0, 0, 10, 10}).SetEnabled(false);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"BottomCanvas", "A", "AChild", "B", "C", "TopCanvas", "T"}));
}

TEST_F(UiTest, ThePictureFitsTheReferenceScreenInsideAnyWindowWithoutStretching) {
  struct Case {
    int w, h;
    float scale, offsetX, offsetY;
  } cases[] = {
      {1280, 720, 1, 0, 0}, {2560, 1440, 2, 0, 0}, {1280, 1024, 1, 0, 152}, {1920, 720, 1, 320, 0}};
  for (const Case& c : cases) {
    UiFit f = UiFit::For(c.w, c.h);
    EXPECT_FLOAT_EQ(f.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(f.offsetX, c.offsetX) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(f.offsetY, c.offsetY) << c.w << "x" << c.h;
    Vec2 back = f.ToReference(f.offsetX + 640 * f.scale, f.offsetY + 360 * f.scale);
    EXPECT_FLOAT_EQ(back.x, 640);
    EXPECT_FLOAT_EQ(back.y, 360);
  }
}

TEST_F(UiTest, APressOnALabelReachesItsButtonAndAnOpaqueDialogCoversWhatIsBehind) {
  GameObject& canvas = Canvas("Canvas");
  Button& play = MakeButton(canvas, "Play", {100, 100, 200, 80});
  EXPECT_EQ(HitTest(engine, {150, 130}).button, &play);
  EXPECT_FALSE(HitTest(engine, {50, 50}).any());

  Image& dialog = Picture(canvas, "Dialog", {0, 0, 1280, 720}, "panel");
  dialog.color = {0, 0, 0, 0.8f};
  EXPECT_FALSE(HitTest(engine, {150, 130}).any());
  Button& ok = MakeButton(dialog.gameObject(), "Ok", {600, 300, 100, 50});
  EXPECT_EQ(HitTest(engine, {620, 320}).button, &ok);

  // A see-through overlay and a plain picture do not stop a press.
  dialog.color.a = 0;
  EXPECT_EQ(HitTest(engine, {150, 130}).button, &play);
  dialog.sprite = "star";
  dialog.color.a = 1;
  EXPECT_EQ(HitTest(engine, {150, 130}).button, &play);
}

TEST_F(UiTest, AButtonIsHeldWhilePressedAndClickedOnlyWhenReleasedOverIt) {
  GameObject& canvas = Canvas("Canvas");
  Button& gas = MakeButton(canvas, "Gas", {1000, 500, 100, 200});
  PointerRouter pointer;

  pointer.Down(engine, {1050, 600});
  EXPECT_TRUE(gas.pressed());
  EXPECT_EQ(downs, std::vector<std::string>{"Gas"});
  pointer.Up(engine, {1050, 650});
  EXPECT_FALSE(gas.pressed());
  EXPECT_EQ(clicks, std::vector<std::string>{"Gas"});

  // Slid off before letting go: released, not clicked.
  pointer.Down(engine, {1050, 600});
  pointer.Move({10, 10});
  pointer.Up(engine, {10, 10});
  EXPECT_FALSE(gas.pressed());
  EXPECT_EQ(clicks.size(), 1u);

  // A button that cannot be used now is neither held nor clicked, and does not pass the press on.
  gas.interactable = false;
  pointer.Down(engine, {1050, 600});
  EXPECT_FALSE(gas.pressed());
  pointer.Up(engine, {1050, 600});
  EXPECT_EQ(clicks.size(), 1u);

  // Losing the window releases a held button without a click.
  gas.interactable = true;
  pointer.Down(engine, {1050, 600});
  pointer.Cancel();
  EXPECT_FALSE(gas.pressed());
  EXPECT_EQ(clicks.size(), 1u);
}

// A finger that slides off a held control lets go of it at once (a pedal stops driving), while
// one that only rolls a little on it, or onto the rim a pressed pedal shrank from, keeps it.
TEST_F(UiTest, APointerThatSlidesOffAHeldButtonLetsGoOfIt) {
  GameObject& canvas = Canvas("Canvas");
  Button& gas = MakeButton(canvas, "Gas", {1000, 500, 100, 200});
  struct Case {
    const char* what;
    Vec2 to;
    bool held;
  };
  const Case cases[] = {
      {"within it", {1090, 690}, true},
      {"just past its side", {1110, 600}, true},
      {"just past its bottom", {1050, 715}, true},
      {"well to its left", {900, 600}, false},
      {"well above it", {1050, 420}, false},
      {"across the screen", {100, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointerRouter pointer;
    pointer.Down(engine, {1050, 600});
    gas.transform().SetLocalScale({0.8f, 0.8f, 1});  // the HUD shrinks a pressed pedal
    pointer.Move(c.to);
    EXPECT_EQ(gas.pressed(), c.held);
    // Back on it: a control let go of stays let go until a fresh press.
    pointer.Move({1050, 600});
    EXPECT_EQ(gas.pressed(), c.held);
    const std::size_t before = clicks.size();
    pointer.Up(engine, {1050, 600});
    EXPECT_EQ(clicks.size(), before + (c.held ? 1 : 0));
    EXPECT_FALSE(gas.pressed());
    gas.transform().SetLocalScale({1, 1, 1});
  }
}

TEST_F(UiTest, AToggleFlipsWhenReleasedOverItUnlessItCannotBeUsed) {
  GameObject& canvas = Canvas("Canvas");
  Image& look = Picture(canvas, "Music", {100, 100, 200, 60}, "toggle");
  Toggle& t = look.gameObject().AddComponent<Toggle>();
  t.rect = look.rect;
  std::vector<bool> changes;
  t.onValueChanged.push_back([&](bool on) { changes.push_back(on); });
  PointerRouter pointer;
  pointer.Down(engine, {150, 120});
  pointer.Up(engine, {150, 120});
  EXPECT_FALSE(t.isOn);
  pointer.Down(engine, {150, 120});
  pointer.Up(engine, {900, 120});
  EXPECT_FALSE(t.isOn);
  t.interactable = false;
  pointer.Down(engine, {150, 120});
  pointer.Up(engine, {150, 120});
  EXPECT_FALSE(t.isOn);
  EXPECT_EQ(changes, std::vector<bool>{false});
}

TEST_F(UiTest, ADragFollowsThePointerFromWhereItWasPressedAndSpringsBack) {
  GameObject& canvas = Canvas("Canvas");
  DragControl& wheel = canvas.CreateChild("Wheel").AddComponent<DragControl>();
  wheel.rect = {40, 420, 260, 260};
  Picture(wheel.gameObject(), "Rim", {0, 0, 260, 260}, "steering_wheel");
  PointerRouter pointer;
  pointer.Down(engine, {170, 550});  // on the rim picture: the wheel takes it
  EXPECT_TRUE(wheel.held);
  pointer.Move({170 + 65, 550});
  EXPECT_FLOAT_EQ(wheel.value.x, 0.5f);
  pointer.Move({170 - 1000, 550 - 65});
  EXPECT_FLOAT_EQ(wheel.value.x, -1);
  EXPECT_FLOAT_EQ(wheel.value.y, 0.5f);  // screen up is positive
  pointer.Up(engine, {0, 0});
  EXPECT_FALSE(wheel.held);
  EXPECT_EQ(wheel.value, (Vec2{0, 0}));
}

// A timeline bar reads where on it the pointer is, from the press on, not how far it moved.
TEST_F(UiTest, AnAbsoluteDragReadsWhereThePointerIsOnIt) {
  GameObject& canvas = Canvas("Canvas");
  DragControl& bar = canvas.CreateChild("Timeline").AddComponent<DragControl>();
  bar.rect = {100, 600, 800, 40};
  bar.absolute = true;
  PointerRouter pointer;
  pointer.Down(engine, {300, 630});
  EXPECT_TRUE(bar.held);
  EXPECT_FLOAT_EQ(bar.value.x, -0.5f);  // a quarter of the way along
  EXPECT_FLOAT_EQ(bar.value.y, -0.5f);  // three quarters of the way down
  pointer.Move({700, 610});
  EXPECT_FLOAT_EQ(bar.value.x, 0.5f);
  EXPECT_FLOAT_EQ(bar.value.y, 0.5f);
  pointer.Move({5000, 610});
  EXPECT_FLOAT_EQ(bar.value.x, 1) << "past its end reads as its end";
  pointer.Up(engine, {0, 0});
  EXPECT_FALSE(bar.held);
}

TEST_F(UiTest, ADragThatStartsOnTheViewTurnsTheViewAndOneOnAControlDoesNot) {
  GameObject& canvas = Canvas("Canvas");
  MakeButton(canvas, "Gas", {1000, 500, 100, 200});
  PointerRouter pointer;
  std::vector<Vec2> turns;
  int ends = 0;
  pointer.onViewDrag = [&](float dx, float dy) { turns.push_back({dx, dy}); };
  pointer.onViewDragEnd = [&] { ++ends; };
  pointer.Down(engine, {500, 300});
  pointer.Move({510, 295});
  pointer.Move({530, 295});
  EXPECT_EQ(ends, 0) << "still held";
  pointer.Up(engine, {530, 295});
  EXPECT_EQ(turns, (std::vector<Vec2>{{10, -5}, {20, 0}}));
  EXPECT_EQ(ends, 1) << "let go";
  pointer.Move({600, 300});  // no longer held
  pointer.Down(engine, {1050, 600});
  pointer.Move({900, 600});
  pointer.Up(engine, {900, 600});
  EXPECT_EQ(turns.size(), 2u);
  EXPECT_EQ(ends, 1) << "a drag on a control is no view drag";
  pointer.Down(engine, {500, 300});
  pointer.Cancel();
  EXPECT_EQ(ends, 2) << "a pointer that went away ends the drag too";
}

// A widget's own scale sizes it about its centre, and what is drawn is what takes the press: a
// pedal pressed down to 80 % no longer answers at its old edge, and its label shrinks with it.
TEST_F(UiTest, AScaledButtonIsDrawnAndHitAtItsScaledSize) {
  GameObject& canvas = Canvas("Canvas");
  Button& gas = MakeButton(canvas, "Gas", {1000, 500, 100, 200});
  const Text& label = *gas.gameObject().GetComponentInChildren<Text>();
  EXPECT_EQ(HitTest(engine, {1005, 510}).button, &gas);
  gas.transform().SetLocalScale({0.8f, 0.8f, 0.8f});
  const Rect r = gas.ScreenRect();
  EXPECT_FLOAT_EQ(r.w, 80);
  EXPECT_FLOAT_EQ(r.h, 160);
  EXPECT_FLOAT_EQ(r.x + r.w / 2, 1050) << "about its centre";
  EXPECT_FLOAT_EQ(r.y + r.h / 2, 600);
  EXPECT_FALSE(HitTest(engine, {1005, 510}).any()) << "the old corner is outside it now";
  EXPECT_EQ(HitTest(engine, {1050, 600}).button, &gas);
  EXPECT_FLOAT_EQ(label.ScreenRect().w, 80) << "the label shrinks with its button";
  EXPECT_FLOAT_EQ(label.ScreenScale(), 0.8f);
  gas.transform().SetLocalScale({1, 1, 1});
  EXPECT_FLOAT_EQ(gas.ScreenRect().w, 100);
  EXPECT_EQ(HitTest(engine, {1005, 510}).button, &gas);
}

TEST_F(UiTest, AKeyPressesTheTopmostShownButtonMarkedWithItsRole) {
  GameObject& hud = Canvas("Hud");
  MakeButton(hud, "Pause", {1180, 16, 80, 70}).key = KeyRole::Back;
  MakeButton(hud, "Gear", {1150, 330, 100, 120}).key = KeyRole::Gear;
  EXPECT_TRUE(PressKey(engine, KeyRole::Back));
  EXPECT_EQ(clicks, std::vector<std::string>{"Pause"});

  // A dialog over the HUD: its close control wins over the pause button below it; a control
  // that takes no key, or another key, is never pressed by this one.
  GameObject& dialog = Canvas("Dialog", 3);
  MakeButton(dialog, "Close", {0, 0, 10, 10}).key = KeyRole::Back;
  MakeButton(dialog, "Next", {20, 0, 10, 10}).key = KeyRole::Confirm;
  MakeButton(dialog, "Other", {40, 0, 10, 10});
  EXPECT_TRUE(PressKey(engine, KeyRole::Back));
  EXPECT_EQ(clicks.back(), "Close");
  EXPECT_TRUE(PressKey(engine, KeyRole::Gear));
  EXPECT_EQ(clicks.back(), "Gear");
  EXPECT_FALSE(PressKey(engine, KeyRole::Restart));

  // A control that is not interactable is passed over for the next one down.
  dialog.GetComponentInChildren<Button>()->interactable = false;
  EXPECT_TRUE(PressKey(engine, KeyRole::Back));
  EXPECT_EQ(clicks.back(), "Pause");

  dialog.SetActive(false);
  hud.SetActive(false);
  EXPECT_FALSE(PressKey(engine, KeyRole::Back));
  EXPECT_EQ(clicks.size(), 4u);
}

}  // namespace
}  // namespace sp::render

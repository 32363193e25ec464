// The window itself, drawn offscreen (SDL's offscreen driver with EGL, no X server): the events a
// desktop sends reach the game as a phone's would.
#include "platform/render/game_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/engine/camera.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/ui.h"
#include "platform/render/service_overlay.h"
#include "platform/render/ui_view.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "scoped_env.h"

#if defined(__SANITIZE_ADDRESS__)
// The system's OpenGL and EGL libraries keep a few allocations to the end; they are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\nleak:libEGL.so\nleak:libgallium\nleak:libLLVM\nleak:swrast_dri.so\n"
         "leak:libGLX_mesa.so\nleak:libdbus-1.so\nleak:libgbm.so\nleak:libglapi.so\n";
}
#endif

namespace sp::render {
namespace {

class Recorder final : public Component {
  SP_COMPONENT(Recorder)

 public:
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  std::vector<bool> pauses;
};

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameWindow::Settings s;
    s.sound = false;
    s.requireDisplay = false;
    std::string error;
    window = GameWindow::Open(s, error);
    if (!window) GTEST_SKIP() << "no offscreen OpenGL here: " << error;
    recorder = &engine.CreateObject("Recorder").AddComponent<Recorder>();
    canvas = &engine.CreateObject("Canvas");
    canvas->AddComponent<Panel>().rect = {0, 0, 1280, 720};
    back = &MakeButton(*canvas, "Back", {20, 20, 100, 60});
    back->key = KeyRole::Back;
    play = &MakeButton(*canvas, "Play", {540, 500, 200, 80});
  }
  void TearDown() override { window.reset(); }
  Button& MakeButton(GameObject& parent, const std::string& name, Rect r) {
    GameObject& o = parent.CreateChild(name);
    Image& look = o.AddComponent<Image>();
    look.rect = r;
    look.sprite = "button";
    Button& b = o.AddComponent<Button>();
    b.rect = r;
    b.onClick.push_back([this, name] { clicks.push_back(name); });
    return b;
  }
  void Push(const SDL_Event& e) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
  }
  static SDL_Event MouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event KeyEvent(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
  }
  static SDL_Event WindowEventOf(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }
  void WindowEvent(Uint8 what) { Push(WindowEventOf(what)); }
  void Mouse(Uint32 type, int x, int y) { Push(MouseEvent(type, x, y)); }
  void Key(SDL_Keycode key) { Push(KeyEvent(key)); }
  // A finger's event at a place in window pixels (the window is 1280 x 720).
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / 1280;
    e.tfinger.y = y / 720;
    Push(e);
  }
  bool Frame() {
    bool open = window->PumpEvents(engine);
    engine.RunFrameSeconds(1.0 / 60);
    return open;
  }
  // The drivers for the whole test, put back as they were afterwards.
  sp::testing::ScopedEnv videoDriver_{"SDL_VIDEODRIVER", "offscreen"};
  sp::testing::ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  Engine engine;
  std::unique_ptr<GameWindow> window;
  Recorder* recorder = nullptr;
  GameObject* canvas = nullptr;
  Button* back = nullptr;
  Button* play = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(GameWindowTest, HidingTheWindowPausesTheGameAndShowingItResumes) {
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frame();
  EXPECT_TRUE(window->backgrounded());
  EXPECT_TRUE(engine.applicationPaused());
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_FALSE(window->backgrounded());
  EXPECT_EQ(recorder->pauses, (std::vector<bool>{true, false}));
}

TEST_F(GameWindowTest, AClickAndTheBackKeyReachTheButtonsAndClosingEndsTheLoop) {
  // The window is 1280 x 720, so window pixels are reference units.
  Mouse(SDL_MOUSEBUTTONDOWN, 640, 540);
  EXPECT_TRUE(Frame());
  EXPECT_TRUE(play->pressed());
  Mouse(SDL_MOUSEBUTTONUP, 640, 540);
  Frame();
  EXPECT_FALSE(play->pressed());
  Key(SDLK_ESCAPE);
  Frame();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Back"}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_FALSE(window->PumpEvents(engine));
}

TEST_F(GameWindowTest, TwoFingersHoldTwoControlsAtOnce) {
  Finger(SDL_FINGERDOWN, 1, 640, 540);  // on Play
  Finger(SDL_FINGERDOWN, 2, 70, 50);    // on Back
  Frame();
  EXPECT_TRUE(play->pressed());
  EXPECT_TRUE(back->pressed());
  Finger(SDL_FINGERUP, 2, 70, 50);
  Frame();
  EXPECT_TRUE(play->pressed()) << "the other finger still holds it";
  EXPECT_FALSE(back->pressed());
  Finger(SDL_FINGERUP, 1, 640, 540);
  Frame();
  EXPECT_FALSE(play->pressed());
  EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "Play"}));
}

// A thumb on the gas and another on the steering wheel, each followed by its own id: moving one
// never moves the other's control, and a finger that slides off the pedal lets go of it.
TEST_F(GameWindowTest, OneFingerOnThePedalAndOneOnTheWheelEachKeepTheirOwn) {
  GameObject& hud = engine.CreateObject("HUD");
  hud.AddComponent<Panel>().rect = {0, 0, 1280, 720};
  Button& gas = MakeButton(hud, "Gas", {1140, 470, 110, 210});
  DragControl& wheel = hud.CreateChild("Wheel").AddComponent<DragControl>();
  wheel.rect = {40, 420, 260, 260};
  Finger(SDL_FINGERDOWN, 7, 1195, 575);  // gas
  Finger(SDL_FINGERDOWN, 3, 170, 550);   // wheel
  Frame();
  EXPECT_TRUE(gas.pressed());
  EXPECT_TRUE(wheel.held);
  Finger(SDL_FINGERMOTION, 3, 170 + 65, 550);
  Finger(SDL_FINGERMOTION, 7, 1200, 590);  // a thumb rolls a little on the pedal
  Frame();
  EXPECT_FLOAT_EQ(wheel.value.x, 0.5f);
  EXPECT_TRUE(gas.pressed());
  Finger(SDL_FINGERMOTION, 7, 900, 300);  // off the pedal
  Frame();
  EXPECT_FALSE(gas.pressed());
  EXPECT_TRUE(wheel.held) << "the other finger still turns the wheel";
  EXPECT_FLOAT_EQ(wheel.value.x, 0.5f);
  Finger(SDL_FINGERUP, 7, 900, 300);
  Finger(SDL_FINGERUP, 3, 170 + 65, 550);
  Frame();
  EXPECT_FALSE(wheel.held);
  EXPECT_EQ(wheel.value, (Vec2{0, 0}));
  EXPECT_TRUE(clicks.empty()) << "a finger let go of the pedal off it";
}

// On a screen with a notch and a home bar the UI is fitted into the safe area: a tap where a
// control is drawn lands on it, with the mouse and with a finger, in the corner and the middle.
TEST_F(GameWindowTest, ATapWhereAControlIsDrawnReachesItOnAScreenWithANotch) {
  const sp::testing::ScopedEnv notch("STUNTPARK_SAFE_AREA", "120,0,120,60");
  back->anchor = kAnchorTopLeft;
  Frame();  // lays the UI out on the window's safe area
  ASSERT_NE(engine.uiSafeArea(), engine.uiScreen());
  const UiFit fit = UiFit::For(1280, 720, engine.uiScreen());
  const Rect backAt = fit.ToPixels(back->ScreenRect()), playAt = fit.ToPixels(play->ScreenRect());
  EXPECT_GE(backAt.x, 120) << "the corner control keeps clear of the notch";
  EXPECT_LE(backAt.y + backAt.h, 660);
  Mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(backAt.x + 5), static_cast<int>(backAt.y + 5));
  Mouse(SDL_MOUSEBUTTONUP, static_cast<int>(backAt.x + 5), static_cast<int>(backAt.y + 5));
  Frame();
  Finger(SDL_FINGERDOWN, 1, playAt.x + playAt.w - 5, playAt.y + playAt.h - 5);
  Finger(SDL_FINGERUP, 1, playAt.x + playAt.w - 5, playAt.y + playAt.h - 5);
  Frame();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "Play"}));
}

// A tap whose touch start and end arrive before the same frame (a quick finger, a slow frame)
// still presses and clicks, on a touch screen and with the mouse.
TEST_F(GameWindowTest, APressAndReleaseWithinOneFrameStillClick) {
  Finger(SDL_FINGERDOWN, 1, 640, 540);
  Finger(SDL_FINGERUP, 1, 640, 540);
  Frame();
  Mouse(SDL_MOUSEBUTTONDOWN, 70, 50);
  Mouse(SDL_MOUSEBUTTONUP, 70, 50);
  Frame();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Back"}));
  EXPECT_FALSE(play->pressed());
  EXPECT_FALSE(back->pressed());
}

// What the player's input did reaches the window's listener just before it happens, and only
// what reached a control: a release elsewhere clicks nothing, a key nothing takes is not told.
TEST_F(GameWindowTest, TheInputThatReachesAControlIsToldToTheListener) {
  using Kind = InputAct::Kind;
  std::vector<std::string> told;
  window->onInput = [&](const InputAct& a) {
    const std::string who = a.control != nullptr ? a.control->gameObject().name() : "";
    switch (a.kind) {
      case Kind::Press:
        told.push_back("press " + who);
        break;
      case Kind::Release:
        told.push_back("release " + who);
        break;
      case Kind::Click:
        told.push_back("click " + who);
        break;
      case Kind::Key:
        told.push_back(std::string("key ") + KeyRoleName(a.role));
        break;
      case Kind::Background:
        told.push_back("background");
        break;
      case Kind::Foreground:
        told.push_back("foreground");
        break;
      default:
        told.push_back("other");
        break;
    }
  };
  Button& locked = MakeButton(*canvas, "Locked", {900, 500, 100, 80});
  locked.interactable = false;
  const struct {
    std::vector<SDL_Event> events;
    std::vector<std::string> told;
  } cases[] = {
      {{MouseEvent(SDL_MOUSEBUTTONDOWN, 640, 540), MouseEvent(SDL_MOUSEBUTTONUP, 640, 540)},
       {"press Play", "release Play", "click Play"}},
      {{MouseEvent(SDL_MOUSEBUTTONDOWN, 640, 540), MouseEvent(SDL_MOUSEBUTTONUP, 100, 400)},
       {"press Play", "release Play"}},
      {{MouseEvent(SDL_MOUSEBUTTONDOWN, 950, 540), MouseEvent(SDL_MOUSEBUTTONUP, 950, 540)}, {}},
      {{KeyEvent(SDLK_ESCAPE)}, {"key back"}},
      {{KeyEvent(SDLK_RETURN)}, {}},
      {{MouseEvent(SDL_MOUSEBUTTONDOWN, 640, 540), WindowEventOf(SDL_WINDOWEVENT_MINIMIZED)},
       {"press Play", "release Play", "background"}},
      {{WindowEventOf(SDL_WINDOWEVENT_RESTORED)}, {"foreground"}},
  };
  for (const auto& c : cases) {
    told.clear();
    for (const SDL_Event& e : c.events) {
      Push(e);
      // Each event in a frame of its own, the input run between frames as a recording runs it.
      window->PumpEvents(engine);
      engine.RunQueuedInput();
      engine.RunFrameSeconds(1.0 / 60);
    }
    EXPECT_EQ(told, c.told);
  }
}

// A full-screen ad covers the game and the game's queued input is dropped under it: a click on
// the ad's close button is taken at once, so the mouse closes the ad as Escape does.
TEST_F(GameWindowTest, AClickOnAFullScreenAdsCloseButtonClosesIt) {
  AdNetwork& ads = AdNetwork::Of(engine);
  ads.settings.loadDelaySeconds = 0.1;
  ads.settings.interstitialCapSeconds = 0;
  ads.settings.interstitialAutoCloseSeconds = 0;
  ads.Initialise(true);
  for (int i = 0; i < 6; ++i) Frame();
  ads.LoadInterstitial(1);
  for (int i = 0; i < 30; ++i) Frame();
  ads.ShowInterstitial(1);
  Frame();
  ASSERT_TRUE(engine.covered());
  int closed = 0;
  window->onInput = [&](const InputAct& a) { closed += a.kind == InputAct::Kind::CloseAd; };
  const Rect c = AdCloseRect({0, 0, 1280, 720});
  Mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(c.x + c.w / 2), static_cast<int>(c.y + c.h / 2));
  Frame();
  EXPECT_FALSE(engine.covered());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(clicks.empty()) << "the press went to the ad, not the game";
}

TEST_F(GameWindowTest, AFrameIsDrawnOnceUntilSomethingChanges) {
  EXPECT_TRUE(window->Draw(engine));
  EXPECT_FALSE(window->Draw(engine));
  play->gameObject().GetComponent<Image>()->color = {1, 0, 0, 1};
  EXPECT_TRUE(window->Draw(engine));
  EXPECT_TRUE(window->Draw(engine, true));
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels = window->ReadPixels(w, h);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * h * 4);
  // The red button, drawn where its rectangle is.
  const std::size_t at = (static_cast<std::size_t>(540) * w + 640) * 4;
  EXPECT_GT(pixels[at], 200);
  EXPECT_LT(pixels[at + 1], 60);
}

// Widgets met for the first time are drawn straight onto the window; once they have stayed the
// same for a few frames they come from the widgets' layer. A player must not see the switch: both
// ways give the same picture, over the window's own 3D picture (high quality) and over the
// stretched smaller one (low).
TEST_F(GameWindowTest, WidgetsLookTheSameDrawnStraightOrFromTheLayer) {
  for (Quality quality : {Quality::High, Quality::Low}) {
    SCOPED_TRACE(QualityName(quality));
    window.reset();
    GameWindow::Settings s;
    s.sound = false;
    s.requireDisplay = false;
    s.quality = quality;
    s.adapt = false;
    std::string error;
    window = GameWindow::Open(s, error);
    ASSERT_NE(window, nullptr) << error;
    Engine scene;
    GameObject& eye = scene.CreateObject("Eye");
    eye.transform().SetPosition({0, 2, -8});
    eye.AddComponent<Camera>();
    scene.CreateObject("Box").AddComponent<MeshRenderer>().material.color = {0.9f, 0.5f, 0.1f, 1};
    GameObject& ui = scene.CreateObject("Canvas");
    ui.AddComponent<Panel>().rect = {0, 0, 1280, 720};
    // Translucent widgets over one another and over the 3D picture, and a text.
    for (auto [name, rect, colour] :
         {std::tuple{"Under", Rect{400, 200, 400, 300}, Color{0.2f, 0.4f, 1, 0.5f}},
          std::tuple{"Over", Rect{600, 300, 400, 300}, Color{1, 0.2f, 0.2f, 0.6f}}}) {
      Image& look = ui.CreateChild(name).AddComponent<Image>();
      look.rect = rect;
      look.sprite = "button";
      look.color = colour;
    }
    Text& label = ui.CreateChild("Label").AddComponent<Text>();
    label.rect = {440, 240, 400, 80};
    label.text = "Same picture";
    int w = 0, h = 0;
    ASSERT_TRUE(window->Draw(scene, true));
    const std::vector<std::uint8_t> straight = window->ReadPixels(w, h);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window->Draw(scene, true));
    const std::vector<std::uint8_t> layered = window->ReadPixels(w, h);
    ASSERT_EQ(straight.size(), layered.size());
    ASSERT_FALSE(straight.empty());
    int worst = 0;
    for (std::size_t i = 0; i < straight.size(); ++i)
      worst = std::max(worst, std::abs(int{straight[i]} - int{layered[i]}));
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
}  // namespace sp::render

// The window itself, drawn offscreen (SDL's offscreen driver with EGL, no X server): the events a
// desktop sends reach the game as a phone's would.
#include "platform/render/game_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/ui.h"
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
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Panel>().rect = {0, 0, 1280, 720};
    back = &MakeButton(canvas, "Back", {20, 20, 100, 60});
    back->key = KeyRole::Back;
    play = &MakeButton(canvas, "Play", {540, 500, 200, 80});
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
  void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Push(e);
  }
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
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
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / 1280;
    e.tfinger.y = y / 720;
    Push(e);
  };
  finger(SDL_FINGERDOWN, 1, 640, 540);  // on Play
  finger(SDL_FINGERDOWN, 2, 70, 50);    // on Back
  Frame();
  EXPECT_TRUE(play->pressed());
  EXPECT_TRUE(back->pressed());
  finger(SDL_FINGERUP, 2, 70, 50);
  Frame();
  EXPECT_TRUE(play->pressed()) << "the other finger still holds it";
  EXPECT_FALSE(back->pressed());
  finger(SDL_FINGERUP, 1, 640, 540);
  Frame();
  EXPECT_FALSE(play->pressed());
  EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "Play"}));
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

}  // namespace
}  // namespace sp::render

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/pointer_router.h"
#include "platform/render/resolution_scale.h"
#include "platform/render/scene_view.h"

namespace sp::render {

class GlRenderer;
class AudioOutput;

// The desktop window of the game: an SDL2 window with an OpenGL 3.3 core context, the renderer,
// the sound output and the input. The caller owns the engine and runs its frames; the window
// feeds it input, tells it of pause, resume and quit, and draws it.
class GameWindow {
 public:
  struct Settings {
    std::string title = "stuntpark";
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool sound = true;
    // The 3D picture's resolution: nothing chooses from the first seconds of play; `adapt`
    // lets it drop while frames take too long and come back when they have time to spare.
    std::optional<Quality> quality;
    bool adapt = true;
    // A window nobody can see (SDL's offscreen or dummy driver, picked when there is no display)
    // counts as no display unless SDL_VIDEODRIVER asked for it; pictures may be drawn offscreen.
    bool requireDisplay = true;
  };

  // Opens the window; gives nullptr with `error` set to one line when there is no display or
  // no OpenGL 3.3.
  static std::unique_ptr<GameWindow> Open(const Settings& settings, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Handles what happened since the last call: input goes to the engine's input queue and the
  // keyboard state to the engine's DeviceInput; hiding or minimising the window pauses the
  // application and showing it again resumes it. Gives false once the player closed the window.
  bool PumpEvents(Engine& engine);
  // Waits for an event for up to `ms` milliseconds (while the game is in the background).
  void WaitEvents(int ms);
  // A message the player must see before the game closes (another copy already running, content
  // that was refused): a dialog over the window that waits for its button.
  void ShowError(const std::string& text);
  // Plays the sound cues the frame asked for and keeps the music in step with its source.
  void UpdateSound(const Engine& engine);
  // Draws the frame, unless it would look exactly like the one on screen (then gives false and
  // nothing needs presenting). `always` draws regardless (pictures).
  bool Draw(const Engine& engine, bool always = false);
  // The picture just drawn (call between Draw and Present), RGBA rows from the top.
  std::vector<std::uint8_t> ReadPixels(int& width, int& height) const;
  void Present();
  void ToggleFullscreen();
  // Draws the 3D scene of `world` under the widgets of the engine given to Draw (a replay being
  // watched, played in an engine of its own, under the watch's controls); null: the drawn
  // engine's own scene. `world` must outlive the setting.
  void SetWorld(const Engine* world) {
    world_ = world;
    dirty_ = true;
  }

  // Told of what the player's input does to the game as it reaches it (a recorded session).
  InputObserver onInput;

  [[nodiscard]] bool backgrounded() const { return backgrounded_; }
  [[nodiscard]] bool vsyncOn() const { return vsyncOn_; }
  // Sound starts in the frame after the first picture is on screen (finding a device takes a
  // while).
  [[nodiscard]] bool soundOn() const;
  [[nodiscard]] const ResolutionScale& resolution() const { return resolution_; }
  [[nodiscard]] const std::string& glVersion() const { return glVersion_; }

 private:
  GameWindow() = default;
  void SetBackgrounded(Engine& engine, bool background);
  void UpdateKeys(Engine& engine);
  void Press(Engine& engine, PointerRouter& router, Vec2 point);
  // A press while a full-screen ad covers the game goes to the ad at once (queued input is
  // dropped under the cover); gives whether there was such an ad.
  bool PressCover(Engine& engine, Vec2 point);
  void PressKeyRole(Engine& engine, KeyRole role);
  void Report(InputAct::Kind kind, KeyRole role = KeyRole::None) const;
  void OrbitCamera(Engine& engine, float dx, float dy);

  void* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<AudioOutput> audio_;
  PointerRouter& Finger(std::int64_t id);

  PointerRouter pointer_;                                        // the mouse
  std::vector<std::pair<std::int64_t, PointerRouter>> fingers_;  // one per finger on a touch screen
  std::vector<void*> pads_;                                      // open game controllers
  Settings settings_;
  bool backgrounded_ = false;
  bool dirty_ = true;  // the window's contents were lost or resized
  std::uint64_t lastSignature_ = 0;
  FrameView frame_;  // what the frame draws, gathered once a frame
  const Engine* world_ = nullptr;
  FrameView worldFrame_;
  ResolutionScale resolution_{std::nullopt};
  std::int64_t drawStartNs_ = -1;  // the frame being drawn started then (steady clock)
  bool drewScene_ = false;
  // Where the GL calls are carried out after the frame returns (a browser), the last frame sent
  // is waited for before the next is drawn, and only then timed (see AwaitSentFrame).
  void AwaitSentFrame();
  // Tells the resolution scale a drawn frame's time, and the log when the scale changes.
  void AddFrame(double ms, bool scene);
  bool sentFrame_ = false;  // a frame was sent and not waited for yet
  double sentMs_ = 0;       // the time it took to send
  bool sentScene_ = false;  // it drew the 3D picture
  bool presented_ = false;  // a picture is on the screen
  bool soundTried_ = false;
  std::optional<float> deviceTilt_;  // the device's last tilt reading, where it reports one
  bool vsyncOn_ = false;
  std::string glVersion_;
};

}  // namespace sp::render

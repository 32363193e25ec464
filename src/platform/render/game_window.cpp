#include "platform/render/game_window.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/log.h"
#include "platform/render/audio_output.h"
#include "platform/render/frame_signature.h"
#include "platform/render/gl.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/page_device.h"
#include "platform/render/service_overlay.h"
#include "platform/render/ui_view.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_touch_controls.h"

namespace sp::render {
namespace {

SDL_Window* Win(void* w) { return static_cast<SDL_Window*>(w); }

#if defined(__SANITIZE_ADDRESS__)
// The OpenGL driver is unloaded at exit, before the leak report, which then cannot name it and
// so cannot tell its one-off allocations from ours. Under the sanitizer we keep every library
// loaded so far mapped to the end.
int PinLibrary(dl_phdr_info* info, size_t /*size*/, void* /*data*/) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}
void PinLoadedLibraries() { dl_iterate_phdr(PinLibrary, nullptr); }
#else
void PinLoadedLibraries() {}
#endif

#if defined(__EMSCRIPTEN__)
// The browser carries out a frame's GL calls after the frame returns, in another process. Left to
// itself the game would send frames faster than a slow GPU draws them: they queue up, the picture
// lags ever further behind the player's fingers, and the resolution scale, timing only the sending,
// would never see what drawing costs.
constexpr bool kDrawnAfterTheFrame = true;
#else
// The window's Present returns once the picture is drawn.
constexpr bool kDrawnAfterTheFrame = false;
#endif

// The keys that stand for on-screen controls (see KeyRole).
KeyRole RoleOfKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyRole::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyRole::Confirm;
    case SDLK_DELETE:
      return KeyRole::Restart;
    case SDLK_BACKSPACE:
      return KeyRole::Reset;
    case SDLK_r:
      return KeyRole::Gear;
    case SDLK_SPACE:
      return KeyRole::PlayPause;
    case SDLK_PERIOD:
      return KeyRole::StepFrame;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return KeyRole::Slower;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return KeyRole::Faster;
    case SDLK_LEFT:
      return KeyRole::SeekBack;
    case SDLK_RIGHT:
      return KeyRole::SeekForward;
    case SDLK_HOME:
      return KeyRole::SeekStart;
    default:
      return KeyRole::None;
  }
}

}  // namespace

void GameWindow::Report(InputAct::Kind kind, KeyRole role) const {
  if (onInput) onInput(InputAct{kind, nullptr, false, role});
}

// Back on a full-screen ad closes it, as a phone's back key does; otherwise the key reaches the
// game in its next input phase, where it presses the control it stands for.
void GameWindow::PressKeyRole(Engine& engine, KeyRole role) {
  if (role == KeyRole::Back && CloseServiceAd(engine)) {
    Report(InputAct::Kind::CloseAd);
    return;
  }
  engine.QueueInput([this, &engine, role] {
    if (TopmostKeyButton(engine, role) != nullptr) Report(InputAct::Kind::Key, role);
    PressKey(engine, role);
  });
}

bool GameWindow::PressCover(Engine& engine, Vec2 point) {
  if (!engine.covered()) return false;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(Win(window_), &ww, &wh);
  PressServiceOverlay(engine, point, ww, wh);
  if (!engine.covered()) Report(InputAct::Kind::CloseAd);
  return true;
}

std::unique_ptr<GameWindow> GameWindow::Open(const Settings& settings, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (settings.requireDisplay && (asked == nullptr || *asked == 0) &&
      (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    SDL_Quit();
    return nullptr;
  }
  if (TTF_Init() != 0) {
    error = std::string("the text library does not start: ") + TTF_GetError();
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->settings_ = settings;
  w->resolution_ = ResolutionScale(settings.quality, settings.adapt);
#if defined(__EMSCRIPTEN__)
  // The browser's WebGL 2 is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, settings.width, settings.height, flags);
  if (w->window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(Win(w->window_), 320, 200);
  w->context_ = SDL_GL_CreateContext(Win(w->window_));
  if (w->context_ == nullptr) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  // Under a virtual display the swap interval may be refused; the frame loop paces itself then.
  w->vsyncOn_ = settings.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!settings.vsync) SDL_GL_SetSwapInterval(0);
  if (const auto* v = glGetString(GL_VERSION)) w->glVersion_ = reinterpret_cast<const char*>(v);
  w->renderer_ = std::make_unique<GlRenderer>();
  if (!w->renderer_->Init(error)) return nullptr;
  PinLoadedLibraries();
  // Gamepads are optional: without the subsystem the keyboard and mouse still drive.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    Log::Info("render", std::string("no gamepad support: ") + SDL_GetError());
  return w;
}

GameWindow::~GameWindow() {
  for (void* pad : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
  audio_.reset();
  renderer_.reset();  // its textures and buffers go while the context is still current
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_ != nullptr) SDL_DestroyWindow(Win(window_));
  TTF_Quit();
  SDL_Quit();
}

bool GameWindow::soundOn() const { return audio_ != nullptr; }

void GameWindow::SetBackgrounded(Engine& engine, bool background) {
  if (background == backgrounded_) return;
  backgrounded_ = background;
  if (background) {
    pointer_.Cancel();
    for (auto& [id, router] : fingers_) router.Cancel();
    fingers_.clear();
    engine.deviceInput = {};
    deviceTilt_.reset();  // read afresh on the way back
  }
  Report(background ? InputAct::Kind::Background : InputAct::Kind::Foreground);
  engine.SetApplicationPaused(background);
  // The loop skips the game's frames in the background, so the loops are told here: a car's
  // engine note must not go on droning behind a hidden window.
  UpdateSound(engine);
}

void GameWindow::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(Win(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(Win(window_), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool GameWindow::PumpEvents(Engine& engine) {
  // Sound opens in the frame after the first picture: the sound library's search for a device
  // takes longer than drawing a frame, and the player should see the game first.
  if (settings_.sound && presented_ && !soundTried_) {
    soundTried_ = true;
    audio_ = AudioOutput::Open();
  }
  if (audio_ && !engine.onAudioPlay) audio_->Attach(engine);
  bool open = true;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(Win(window_), &ww, &wh);
  // The UI is laid out on the window's shape, clear of a phone's notch, before the frame's input
  // and updates use it.
  engine.SetScreenSize(ww, wh, SafeAreaInsets());
  const UiFit fit = UiFit::For(ww, wh, engine.uiScreen());  // mouse positions come in window units
  bool keysChanged = false;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_APP_WILLENTERBACKGROUND:  // a phone sending the game away
        SetBackgrounded(engine, true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        dirty_ = true;
        SetBackgrounded(engine, false);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED:
            SetBackgrounded(engine, true);
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_EXPOSED:
            dirty_ = true;
            if (!(SDL_GetWindowFlags(Win(window_)) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
              SetBackgrounded(engine, false);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            pointer_.Cancel();
            for (auto& [id, router] : fingers_) router.Cancel();
            fingers_.clear();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            dirty_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          Vec2 p = fit.ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          if (!PressCover(engine, p))
            engine.QueueInput([this, &engine, p] { Press(engine, pointer_, p); });
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
          Vec2 p = fit.ToReference(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          engine.QueueInput([this, p] { pointer_.Move(p); });
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          Vec2 p = fit.ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          engine.QueueInput([this, &engine, p] { pointer_.Up(engine, p); });
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Each finger is a pointer of its own: one holds the gas while another steers. Touch
        // positions come as 0..1 of the window.
        Vec2 p = fit.ToReference(e.tfinger.x * static_cast<float>(ww),
                                 e.tfinger.y * static_cast<float>(wh));
        const std::int64_t id = e.tfinger.fingerId;
        if (e.type == SDL_FINGERDOWN) {
          if (!PressCover(engine, p))
            engine.QueueInput([this, &engine, id, p] { Press(engine, Finger(id), p); });
        } else if (e.type == SDL_FINGERMOTION)
          engine.QueueInput([this, id, p] { Finger(id).Move(p); });
        else
          engine.QueueInput([this, &engine, id, p] {
            Finger(id).Up(engine, p);
            std::erase_if(fingers_, [id](const auto& f) { return f.first == id; });
          });
        break;
      }
      case SDL_KEYUP:
        keysChanged = true;
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_IsGameController(e.cdevice.which))
          if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
            pads_.push_back(pad);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(pads_, [&](void* pad) {
          auto* c = static_cast<SDL_GameController*>(pad);
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which)
            return false;
          SDL_GameControllerClose(c);
          return true;
        });
        keysChanged = true;
        break;
      case SDL_CONTROLLERAXISMOTION:
        keysChanged = true;
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        keysChanged = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B ||
            e.cbutton.button == SDL_CONTROLLER_BUTTON_START ||
            e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
          PressKeyRole(engine, KeyRole::Back);
        } else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_Y ||
                   e.cbutton.button == SDL_CONTROLLER_BUTTON_X) {
          PressKeyRole(engine, KeyRole::Gear);
        }
        break;
      case SDL_CONTROLLERBUTTONUP:
        keysChanged = true;
        break;
      case SDL_KEYDOWN:
        keysChanged = true;
        if (e.key.repeat != 0) break;
        if (e.key.keysym.sym == SDLK_F11) {
          ToggleFullscreen();
        } else if (KeyRole role = RoleOfKey(e.key.keysym.sym); role != KeyRole::None) {
          PressKeyRole(engine, role);
        }
        break;
      default:
        break;
    }
  }
  // Only a key that went down or up, or a new reading of the device's tilt, changes the driving
  // input, so a script's input stands.
  if (const std::optional<float> tilt = DeviceTilt(); tilt && tilt != deviceTilt_) {
    deviceTilt_ = tilt;
    keysChanged = true;
  }
  if (keysChanged) UpdateKeys(engine);
  return open;
}

void GameWindow::Press(Engine& engine, PointerRouter& router, Vec2 point) {
  // The services' pictures lie over the game: a full-screen ad takes every press.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(Win(window_), &ww, &wh);
  if (PressServiceOverlay(engine, point, ww, wh)) return;
  router.observer = &onInput;
  router.onViewDrag = [this, &engine](float dx, float dy) { OrbitCamera(engine, dx, dy); };
  router.onViewDragEnd = [&engine] {
    if (VehicleCamera* camera = engine.FindObjectOfType<VehicleCamera>()) camera->EndOrbit();
  };
  router.Down(engine, point);
}

PointerRouter& GameWindow::Finger(std::int64_t id) {
  for (auto& [fid, router] : fingers_)
    if (fid == id) return router;
  fingers_.emplace_back(id, PointerRouter{});
  return fingers_.back().second;
}

void GameWindow::OrbitCamera(Engine& engine, float dx, float dy) {
  // Dragging the view turns the chase camera around the car, where the course allows it.
  if (VehicleCamera* camera = engine.FindObjectOfType<VehicleCamera>())
    camera->Orbit(dx * 0.3f, dy * 0.2f);
}

void GameWindow::UpdateKeys(Engine& engine) {
  const Uint8* k = SDL_GetKeyboardState(nullptr);
  DeviceInput& in = engine.deviceInput;
  if (backgrounded_) {
    in = {};
    return;
  }
  in.throttle = (k[SDL_SCANCODE_UP] || k[SDL_SCANCODE_W]) ? 1.0f : 0.0f;
  in.brake = (k[SDL_SCANCODE_DOWN] || k[SDL_SCANCODE_S]) ? 1.0f : 0.0f;
  in.steer = ((k[SDL_SCANCODE_RIGHT] || k[SDL_SCANCODE_D]) ? 1.0f : 0.0f) -
             ((k[SDL_SCANCODE_LEFT] || k[SDL_SCANCODE_A]) ? 1.0f : 0.0f);
  in.handbrake = k[SDL_SCANCODE_SPACE] != 0;
  // A gamepad: right trigger drives, left trigger brakes, the left stick steers, A holds the
  // handbrake. The stronger of keyboard and pad wins.
  auto axis = [](SDL_GameController* c, SDL_GameControllerAxis a) {
    return static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
  };
  for (void* pad : pads_) {
    auto* c = static_cast<SDL_GameController*>(pad);
    in.throttle =
        std::max(in.throttle, std::clamp(axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f, 1.0f));
    in.brake = std::max(in.brake, std::clamp(axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f, 1.0f));
    const float stick = axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    if (std::fabs(stick) > 0.15f && std::fabs(stick) > std::fabs(in.steer))
      in.steer = std::clamp(stick, -1.0f, 1.0f);
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A) != 0) in.handbrake = true;
  }
  // Tilting the phone is the same key pair (or stick) as steering on a desk; where the device
  // reports its tilt, the stronger of the two.
  in.tilt = in.steer;
  if (deviceTilt_ && std::fabs(*deviceTilt_) > std::fabs(in.tilt)) in.tilt = *deviceTilt_;
  in.tiltSensed = deviceTilt_.has_value();
}

void GameWindow::WaitEvents(int ms) { SDL_WaitEventTimeout(nullptr, ms); }

void GameWindow::ShowError(const std::string& text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "stuntpark", text.c_str(), Win(window_)) != 0)
    Log::Error("render", std::string("cannot show a message box: ") + SDL_GetError());
}

void GameWindow::UpdateSound(const Engine& engine) {
  if (audio_) audio_->Update(engine);
}

namespace {
std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int ShadowTexels(Quality q) {
  switch (q) {
    case Quality::Low:
      return 320;
    case Quality::Medium:
      return 480;
    case Quality::High:
      break;
  }
  return 640;
}
}  // namespace

bool GameWindow::Draw(const Engine& engine, bool always) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(Win(window_), &w, &h);
  // One walk over the scene gives both the fingerprint and what is drawn.
  CollectFrame(engine, w, h, frame_);
  if (world_ != nullptr) {
    CollectFrame(*world_, w, h, worldFrame_);
    std::swap(frame_.scene, worldFrame_.scene);
  }
  const FrameView& frame = frame_;
  const std::uint64_t signature = FrameSignature(engine, frame, w, h);
  if (!always && !dirty_ && signature == lastSignature_) return false;
  AwaitSentFrame();
  drawStartNs_ = SteadyNs();
  renderer_->SetSceneScale(resolution_.scale());
  renderer_->SetShadowSize(ShadowTexels(resolution_.quality()));
  renderer_->Draw(engine, frame, w, h);
  drewScene_ = renderer_->stats().scene;
  lastSignature_ = signature;
  dirty_ = false;
  return true;
}

std::vector<std::uint8_t> GameWindow::ReadPixels(int& width, int& height) const {
  SDL_GL_GetDrawableSize(Win(window_), &width, &height);
  return renderer_->ReadPixels(width, height);
}

void GameWindow::AddFrame(double ms, bool scene) {
  const bool wasChosen = resolution_.chosen();
  const float wasScale = resolution_.scale();
  resolution_.AddFrame(ms, scene);
  // Said when it changes, so that what a frame's time was measured at can be told afterwards.
  if (resolution_.chosen() != wasChosen || resolution_.scale() != wasScale) {
    char text[96];
    std::snprintf(text, sizeof text, "quality %s, the 3D picture at %.2f of the window",
                  QualityName(resolution_.quality()), static_cast<double>(resolution_.scale()));
    Log::Info("render", text);
  }
}

void GameWindow::AwaitSentFrame() {
  if (!sentFrame_) return;
  sentFrame_ = false;
  const std::int64_t t0 = SteadyNs();
  // Any question to the GPU is answered once it has taken in everything sent before it, and the
  // error state is the cheapest to ask. (A fence waited for with glFinish was slower: that waits
  // until the last pixel is drawn, where the GPU can take in the next frame while it still draws
  // this one.)
  glGetError();
  // The sending and the wait: what the frame cost beyond the game's next frame, run meanwhile.
  AddFrame(sentMs_ + static_cast<double>(SteadyNs() - t0) / 1e6, sentScene_);
}

void GameWindow::Present() {
  SDL_GL_SwapWindow(Win(window_));
  if (drawStartNs_ >= 0) {
    const double ms = static_cast<double>(SteadyNs() - drawStartNs_) / 1e6;
    drawStartNs_ = -1;
    if (kDrawnAfterTheFrame) {
      sentFrame_ = true;
      sentMs_ = ms;
      sentScene_ = drewScene_;
    } else {
      AddFrame(ms, drewScene_);
    }
  }
  presented_ = true;
}

}  // namespace sp::render

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/device_clock.h"
#include "platform/engine/device_input.h"
#include "platform/engine/game_object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/routine.h"

namespace sp {

class AudioSource;

// A template: a factory that builds a fresh object tree under the root it is given. "Spawn a
// copy" calls it. `position` and `rotation` are the template's own placement.
struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
  Vec3 position;
  Quat rotation;
  [[nodiscard]] bool valid() const { return static_cast<bool>(build); }
};

struct SceneDefinition {
  int buildIndex = 0;
  std::string name;
  std::function<void(Engine&)> build;
};

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork
};

// A physics world (or anything else) that runs in the fixed step after the components' fixed
// hooks and may call trigger and contact hooks.
class FixedStepSystem {
 public:
  virtual ~FixedStepSystem() = default;
  virtual void Step(double dt) = 0;
  // A scene object is about to be freed (its components are gone from the world after this).
  virtual void OnObjectDestroyed(GameObject& /*object*/) {}
};

// A subsystem that lives as long as the engine (the physics world, the ad network ...), created on
// first use. Services outlive every scene object.
class EngineService {
 public:
  virtual ~EngineService() = default;
  // At the very start of every RunFrame call, before the frame's input, also while a service
  // covers the game and no game frame runs; `hostTicks()` is already the frame's time.
  virtual void HostTick() {}
};

// The engine runtime: owns the scene objects, the scenes, time, timed sequences, the
// preferences store, the application state and its services (the game's session among them).
// Nothing of it is process-wide: components reach their own engine through their object
// (Component::engine), so several engines can run side by side in one process, each with its
// own state.
//
// One frame, RunFrame(dt): clocks advance; queued input runs; pending Start hooks; fixed steps
// (components' FixedUpdate, then the fixed-step systems: physics and its trigger and contact
// hooks); every component's Update; then timed sequences that are due; then the end of the
// frame: destroyed objects are freed, a requested scene load happens, and the preferences store
// commits the frame's writes. See docs/FRAME_ORDER.md.
// A screen of this many pixels in the UI's reference units: the 1280 x 720 box fitted into it by
// one uniform scale and centred, plus what lies beside or above and below it.
Rect ScreenInReference(int width, int height);

class Engine {
 public:
  struct Options {
    std::unique_ptr<PrefsBackend> prefsBackend;  // in memory when null
  };
  Engine();
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- objects ----
  GameObject& CreateObject(std::string name);
  // Builds a copy of `prefab` at its own placement, or at the one given.
  GameObject& Instantiate(const Prefab& prefab);
  GameObject& Instantiate(const Prefab& prefab, Vec3 position, Quat rotation);
  // Destroys an object and everything below it. References read as none at once; hooks run
  // (OnDisable now, OnDestroy at the end of the frame) and memory is freed at the end of the
  // frame.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

  // The one component of class T on an object active in the hierarchy, or nullptr.
  template <class T>
  T* FindObjectOfType() const {
    for (auto& r : roots_)
      if (!r->destroyed() && r->activeInHierarchy())
        if (T* t = r->template GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& r : roots_)
      if (!r->destroyed()) r->template GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  // The one object with this name (first found, depth first; inactive ones included).
  [[nodiscard]] GameObject* FindByName(std::string_view name) const;
  // "/Root/Child/..." (inactive ones included).
  [[nodiscard]] GameObject* FindByPath(std::string_view path) const;

  // ---- scenes ----
  void RegisterScene(SceneDefinition scene);
  // Takes effect at the end of the current frame; the statements after the request still run.
  // An unknown scene is reported and ignored.
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  // Loads at once (between frames: at start-up and in tests).
  void LoadSceneNow(int buildIndex);
  [[nodiscard]] int activeSceneIndex() const { return activeScene_; }
  [[nodiscard]] std::string activeSceneName() const;
  [[nodiscard]] bool loadPending() const { return pendingScene_ >= 0; }

  // ---- frames and time ----
  void RunFrame(Ticks realDelta);
  void RunFrameSeconds(double seconds) { RunFrame(SecondsToTicks(seconds)); }
  // Moves the clocks on by `realDelta` (game time by that times the time scale) without running a
  // frame: no step, hook or sequence runs until the next frame, which then finds every wait that
  // fell due. For tests and tools that jump over hours of play; a frame never advances game time
  // beyond the fixed steps it runs.
  void SkipAhead(Ticks realDelta);
  // Runs `fn` at the start of the next frame, in the input phase.
  void QueueInput(std::function<void()> fn);
  // Runs the queued input now, between frames, where a script's commands run (dropped, as in a
  // frame, while a full-screen ad covers the game). A recorded window session does this, so that
  // its replay's commands act at the same moment of game time as the player's input did.
  void RunQueuedInput();

  // The time scale belongs to the engine and survives scene loads; below 0 reads as 0.
  double timeScale = 1.0;
  void SetTimeScale(double s) { timeScale = s < 0 ? 0 : s; }
  [[nodiscard]] Ticks scaledTicks() const { return scaledNow_; }
  [[nodiscard]] Ticks realTicks() const { return realNow_; }
  // The host's clock: every RunFrame call advances it by its delta, also while the game is
  // covered and its own clocks stand still. Services that live beside the game run on it.
  [[nodiscard]] Ticks hostTicks() const { return hostNow_; }
  [[nodiscard]] Ticks levelLoadScaledTicks() const { return levelLoadScaled_; }
  // Scene loads since start, reloads of the same scene included.
  [[nodiscard]] std::uint64_t sceneLoads() const { return sceneLoads_; }
  [[nodiscard]] Ticks deltaTicks() const { return scaledDelta_; }
  [[nodiscard]] Ticks unscaledDeltaTicks() const { return realDelta_; }
  [[nodiscard]] std::uint64_t frameCount() const { return frame_; }
  // Fixed steps run since the current scene loaded (the step running now included): the run
  // clock in steps, the same whatever the frame rate was.
  [[nodiscard]] std::uint64_t fixedStepsSinceLevelLoad() const { return levelSteps_; }
  [[nodiscard]] bool inFixedStep() const { return inFixedStep_; }
  // Within a RunFrame call (a tap of the window comes in its input phase), not between two (a
  // headless script's command).
  [[nodiscard]] bool inFrame() const { return inFrame_; }
  static constexpr Ticks kFixedStep = kTicksPerSecond / 60;

  // The same clocks in seconds, as components read them.
  // Scaled game time since the engine started.
  [[nodiscard]] double time() const { return TicksToSeconds(scaledNow_); }
  // Scaled game time since the current scene loaded.
  [[nodiscard]] double timeSinceLevelLoad() const {
    return TicksToSeconds(scaledNow_ - levelLoadScaled_);
  }
  [[nodiscard]] double unscaledTime() const { return TicksToSeconds(realNow_); }
  // The scaled duration of this frame, or of the fixed step while in one.
  [[nodiscard]] double deltaTime() const {
    return inFixedStep_ ? fixedDeltaTime() : TicksToSeconds(scaledDelta_);
  }
  [[nodiscard]] double unscaledDeltaTime() const { return TicksToSeconds(realDelta_); }
  static double fixedDeltaTime() { return TicksToSeconds(kFixedStep); }

  Scheduler& scheduler() { return scheduler_; }
  void AddFixedStepSystem(FixedStepSystem* system);
  void RemoveFixedStepSystem(FixedStepSystem* system);

  // The engine's one service of class T, made on first use with T(Engine&).
  template <class T>
  T& GetService() {
    for (auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) return *t;
    services_.push_back(std::make_unique<T>(*this));
    return static_cast<T&>(*services_.back());
  }
  template <class T>
  T* FindService() const {
    for (auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // ---- application ----
  PreferencesStore& prefs() { return *prefs_; }
  // The host sends the game to the background (true) or brings it back.
  void SetApplicationPaused(bool paused);
  // A full-screen service covers the game, as a phone's system does under a full-screen ad: the
  // game gets the pause notification and, until it is uncovered, no game frame runs (neither
  // game clock moves, no step or hook runs) and queued input is dropped. Uncovering sends the
  // resume notification unless the host also holds the game in the background.
  void SetCovered(bool covered);
  [[nodiscard]] bool covered() const { return covered_; }
  // Paused for either reason.
  [[nodiscard]] bool applicationPaused() const { return paused_; }
  // Sends the quit notification (once) and makes the store durable.
  void Quit();
  // Opens an http or https link outside the game; anything else is refused with an error line.
  bool OpenURL(const std::string& url);
  [[nodiscard]] NetworkReachability internetReachability() const { return reachability; }
  [[nodiscard]] bool quitRequested() const { return quitRequested_; }
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  // The keys, pad and tilt held now (no key is held down at launch).
  DeviceInput deviceInput;
  // The shape of the screen the UI is shown on, in pixels (the window's size; a headless run keeps
  // 1280 x 720). The UI's 1280 x 720 reference box is fitted into it by one uniform scale and
  // centred, and widgets anchored to an edge keep their distance to that edge of the screen.
  void SetScreenSize(int width, int height);
  // The same, on a screen whose edges are partly hidden (a phone's notch, its rounded corners,
  // the bar of its home gesture): `safe` says how far in from each edge, in the same pixels, the
  // screen can be seen and touched everywhere. The reference box is then fitted into the safe
  // area (`uiSafeArea`), and whatever is laid out on a full-screen panel keeps to it, as on a
  // screen of its shape; backdrops still cover the whole screen, which reaches past the box's
  // scale by the insets. Draw and read the pointer at the engine's own `uiScreen`.
  struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    constexpr bool operator==(const Insets&) const = default;
  };
  void SetScreenSize(int width, int height, Insets safe);
  // The part of `uiScreen` clear of the insets, in reference units (all of it on a desktop).
  [[nodiscard]] Rect uiSafeArea() const { return uiSafe_; }
  // The whole screen in reference units: the 1280 x 720 box, wider or taller on either side when
  // the screen's shape is not 16:9 (x or y below 0 then).
  [[nodiscard]] Rect uiScreen() const { return uiScreen_; }
  // The device's local clock (manual clocks advance with each frame's real time).
  DeviceClock deviceClock = DeviceClock::System();
  // Where the store, the analytics files and other per-user files live; empty keeps nothing on
  // disk.
  std::string dataDirectory;
  // Seed of everything random in the game and its simulated services.
  std::uint64_t seed = 1;
  // Every link the game asked to open, in order (only http and https links are accepted).
  std::vector<std::string> openedLinks;
  // Called with every freshly built tree (the new roots of a loaded scene, a spawned template)
  // before its components wake: tools change authored values there, as if the scene had been
  // authored with them.
  std::function<void(GameObject& root)> beforeAwake;
  // Hands an accepted link to the desktop; null in headless runs.
  std::function<void(const std::string&)> linkOpener;
  // Told of every AudioSource::Play (set by the sound backend; null when silent).
  std::function<void(const AudioSource&)> onAudioPlay;

  // Used by components.
  void ComponentAdded(Component& c);
  void RefreshComponent(Component& c);
  [[nodiscard]] bool building() const { return buildDepth_ > 0; }

 private:
  void AwakenSubtree(GameObject& root);
  void DestroyNow(GameObject& object);
  void KillSubtree(GameObject& object);
  void FreeDestroyed();
  void DoLoad(int buildIndex);
  void RunStarts();
  void AddTick(Component& c);
  void RemoveTick(Component& c);
  void CompactTicks();
  const SceneDefinition* FindScene(int index) const;

  std::unique_ptr<PreferencesStore> prefs_;
  std::vector<std::unique_ptr<EngineService>> services_;
  Scheduler scheduler_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> ticking_;
  std::vector<Component*> fixedTicking_;
  bool ticksHaveHoles_ = false;
  bool fixedHaveHoles_ = false;
  std::vector<Ref<Component>> startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<std::function<void()>> inputQueue_;
  std::vector<SceneDefinition> scenes_;
  std::vector<FixedStepSystem*> fixedSystems_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  int buildDepth_ = 0;
  void UpdatePaused();
  Ticks scaledNow_ = 0, realNow_ = 0, levelLoadScaled_ = 0, scaledDelta_ = 0, realDelta_ = 0;
  Ticks hostNow_ = 0;
  bool background_ = false;
  bool covered_ = false;
  Rect uiScreen_{0, 0, 1280, 720};
  Rect uiSafe_{0, 0, 1280, 720};
  std::uint64_t sceneLoads_ = 0;
  std::uint64_t componentsCreated_ = 0;
  Ticks fixedAccumulator_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t levelSteps_ = 0;
  bool inFixedStep_ = false;
  bool inFrame_ = false;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool quitSent_ = false;
};

// Whether `url` is an absolute http or https link with no spaces or control characters.
bool IsSafeWebLink(std::string_view url);

}  // namespace sp

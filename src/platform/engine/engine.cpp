/*
 * Owns the tree of game objects, carries their components from Awake to OnDestroy, and drives them
 * frame by frame. RunFrame moves the clocks, then runs queued input, pending Starts, fixed steps,
 * Updates and coroutines, and only then frees destroyed objects and loads a requested scene.
 * RefreshComponent decides whether a component is live, and AddTick and RemoveTick keep the update
 * lists in line with that. Destroy on an object only marks and silences it; the memory stays until
 * FreeDestroyed, so code still running in the frame does not lose the object under its feet.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/log.h"

namespace sp {
namespace {

// At most this many fixed steps per frame; a longer stall drops the backlog instead of
// spiralling.
constexpr int kMaxFixedStepsPerFrame = 8;

}  // namespace

void AssertFailed(const char* expr, const char* message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, expr);
  std::abort();
}

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options)
    : prefs_(std::make_unique<PreferencesStore>(std::move(options.prefsBackend))) {}

// The order matters: objects go first, while the services and preferences their callbacks may use
// still exist, and the flush comes last to include what the teardown wrote. The roots are copied
// beforehand because callbacks run by Destroy may change roots_.
Engine::~Engine() {
  std::vector<GameObject*> all;
  for (auto& r : roots_)
    if (!r->destroyed()) all.push_back(r.get());
  for (GameObject* o : all) Destroy(o);
  FreeDestroyed();
  services_.clear();
  prefs_->Flush();
}

// ---- objects ----

GameObject& Engine::CreateObject(std::string name) {
  roots_.push_back(std::make_unique<GameObject>(*this, std::move(name), nullptr));
  return *roots_.back();
}

GameObject& Engine::Instantiate(const Prefab& prefab) {
  return Instantiate(prefab, prefab.position, prefab.rotation);
}

GameObject& Engine::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation) {
  // While buildDepth_ is raised, ComponentAdded and RefreshComponent wake nothing, so Awake sees
  // the finished object. A nested Instantiate leaves the waking to the outermost build.
  ++buildDepth_;
  GameObject& root = CreateObject(prefab.name);
  root.transform().SetPositionAndRotation(position, rotation);
  if (prefab.build) prefab.build(root);
  --buildDepth_;
  if (!building()) {
    if (beforeAwake) beforeAwake(root);
    AwakenSubtree(root);
  }
  return root;
}

void Engine::ComponentAdded(Component& c) {
  c.creationOrder_ = ++componentsCreated_;
  if (!building()) RefreshComponent(c);
}

// Brings a component's live_ flag in line with its enabled flag and its object's state: Awake
// once, then OnEnable, then Start through the queue, and ticking only after Start. Each flag is
// set before its callback, so a callback that leads back here does not run the same step again.
void Engine::RefreshComponent(Component& c) {
  if (building()) return;
  auto usable = [&] {
    return !c.destroyed_ && !c.owner_->destroyed_ && c.owner_->activeInHierarchy_;
  };
  if (!usable()) {
    if (c.live_) {
      c.live_ = false;
      RemoveTick(c);
      c.OnDisable();
    }
    return;
  }
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    // Awake may have destroyed the component or deactivated its object, so OnEnable must not
    // follow unchecked.
    if (!usable()) return;
  }
  // Read after Awake, so a component that disables itself there gets no OnEnable.
  bool shouldLive = c.enabled_;
  if (shouldLive && !c.live_) {
    c.live_ = true;
    c.OnEnable();
    if (!c.live_) return;  // it disabled itself
    // One that has already started ticks again at once; the others wait for RunStarts.
    // startQueued_ keeps a component that is switched off and on before its Start from being
    // queued twice.
    if (c.started_) {
      AddTick(c);
    } else if (!c.startQueued_) {
      c.startQueued_ = true;
      startQueue_.emplace_back(&c);
    }
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    RemoveTick(c);
    c.OnDisable();
  }
}

void Engine::AwakenSubtree(GameObject& root) {
  // References instead of pointers, because one component's Awake may destroy another that is
  // still in the list; its reference then gives null.
  std::vector<Ref<Component>> all;
  root.CollectComponents(all);
  for (auto& ref : all)
    if (Component* c = ref.get()) RefreshComponent(*c);
}

void Engine::AddTick(Component& c) {
  if (!c.receivesUpdates_) return;
  // An index of -1 means the component is not in that list; otherwise it is its place there, which
  // lets RemoveTick find it without a search.
  if (c.tickIndex_ < 0 && !c.noUpdate_) {
    c.tickIndex_ = static_cast<std::int32_t>(ticking_.size());
    ticking_.push_back(&c);
  }
  if (c.fixedIndex_ < 0 && !c.noFixedUpdate_) {
    c.fixedIndex_ = static_cast<std::int32_t>(fixedTicking_.size());
    fixedTicking_.push_back(&c);
  }
}

// Leaves a null in the list instead of erasing, because RunFrame may be walking it by index and a
// shift would make it skip a component. CompactTicks closes the holes later.
void Engine::RemoveTick(Component& c) {
  if (c.tickIndex_ >= 0) {
    ticking_[static_cast<std::size_t>(c.tickIndex_)] = nullptr;
    c.tickIndex_ = -1;
    ticksHaveHoles_ = true;
  }
  if (c.fixedIndex_ >= 0) {
    fixedTicking_[static_cast<std::size_t>(c.fixedIndex_)] = nullptr;
    c.fixedIndex_ = -1;
    fixedHaveHoles_ = true;
  }
}

// Closes the holes while keeping the order and rewrites the stored indices: in [A, null, C], C
// moves to place 1 and its index becomes 1. It must not run during a walk over either list.
void Engine::CompactTicks() {
  auto compact = [](std::vector<Component*>& list, std::int32_t Component::*index) {
    std::size_t out = 0;
    for (Component* c : list) {
      if (c == nullptr) continue;
      c->*index = static_cast<std::int32_t>(out);
      list[out++] = c;
    }
    list.resize(out);
  };
  if (ticksHaveHoles_) compact(ticking_, &Component::tickIndex_);
  if (fixedHaveHoles_) compact(fixedTicking_, &Component::fixedIndex_);
  ticksHaveHoles_ = fixedHaveHoles_ = false;
}

void Engine::KillSubtree(GameObject& object) {
  std::vector<Ref<Component>> comps;
  object.CollectComponents(comps);
  std::vector<GameObject*> objects;
  auto collect = [&](auto&& self, GameObject& o) -> void {
    objects.push_back(&o);
    for (auto& ch : o.children_) self(self, *ch);
  };
  collect(collect, object);
  // The whole subtree is marked before the first OnDisable, so a callback already sees its parents
  // and children as destroyed and cannot queue them again.
  for (GameObject* o : objects) o->destroyed_ = true;
  for (auto& ref : comps) {
    Component* c = ref.get();
    if (c == nullptr) continue;
    c->destroyed_ = true;
    if (c->live_) {
      c->live_ = false;
      RemoveTick(*c);
      c->OnDisable();
    }
    c->StopAllCoroutines();
  }
  // Tokens die in a second pass, so during the OnDisable calls above references to the other
  // components of the subtree still resolve.
  for (auto& ref : comps)
    if (Component* c = ref.get()) c->KillAliveToken();
  for (GameObject* o : objects) o->KillAliveToken();
}

void Engine::Destroy(GameObject* object) {
  if (object == nullptr || object->destroyed_) return;
  // Keep the pointers of the whole subtree for OnDestroy, before tokens die.
  KillSubtree(*object);
  // Only the top of the subtree is queued. OnDestroy and the release of memory wait for
  // FreeDestroyed.
  destroyQueue_.push_back(object);
}

void Engine::Destroy(Component* component) {
  if (component == nullptr || component->destroyed_) return;
  // An object cannot go on without its transform, so destroying that destroys the whole object.
  if (dynamic_cast<Transform*>(component) != nullptr) {
    Destroy(&component->gameObject());
    return;
  }
  component->destroyed_ = true;
  if (component->live_) {
    component->live_ = false;
    RemoveTick(*component);
    component->OnDisable();
  }
  component->StopAllCoroutines();
  component->KillAliveToken();
  // Runs at once, unlike the OnDestroy calls for a destroyed object, which wait for FreeDestroyed.
  component->OnDestroy();
  GameObject& owner = component->gameObject();
  // Removed now would shift the list under a walk; an empty husk stays until the object goes.
  (void)owner;
}

void Engine::FreeDestroyed() {
  if (destroyQueue_.empty()) return;
  // Taken out first, so that a Destroy called from OnDestroy fills a new queue instead of changing
  // the one being walked.
  auto queue = std::move(destroyQueue_);
  destroyQueue_.clear();
  // Only the topmost destroyed object of each subtree is freed; it frees what is below it.
  std::vector<GameObject*> tops;
  for (GameObject* o : queue) {
    bool underDestroyed = false;
    for (GameObject* p = o->parent_; p != nullptr; p = p->parent_)
      if (p->destroyed_) underDestroyed = true;
    // If a child and later its parent were destroyed, both are queued, but the child finds a
    // destroyed parent above it and is left out. Freeing the parent first would otherwise leave a
    // dangling pointer to the child.
    if (!underDestroyed && std::find(tops.begin(), tops.end(), o) == tops.end()) tops.push_back(o);
  }
  for (GameObject* o : tops) {
    std::vector<Component*> comps;
    auto collect = [&](auto&& self, GameObject& g) -> void {
      for (auto& c : g.components_) comps.push_back(c.get());
      for (auto& ch : g.children_) self(self, *ch);
    };
    collect(collect, *o);
    for (Component* c : comps) c->OnDestroy();
    for (FixedStepSystem* s : fixedSystems_) s->OnObjectDestroyed(*o);
  }
  for (GameObject* o : tops) {
    // Erasing the owning pointer frees the object with all below it. This is a separate loop so
    // that OnDestroy has run for all the tops before the first memory goes.
    auto& list = o->parent_ != nullptr ? o->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == o; });
    if (it != list.end()) list.erase(it);
  }
  // Objects destroyed from within OnDestroy go in the next pass.
  if (!destroyQueue_.empty()) FreeDestroyed();
}

// Searches depth first, a parent before its children and roots in list order, and gives the first
// match. A destroyed object hides its whole subtree; an inactive one is still found.
GameObject* Engine::FindByName(std::string_view name) const {
  GameObject* found = nullptr;
  auto walk = [&](auto&& self, GameObject& o) -> void {
    if (found != nullptr || o.destroyed()) return;
    if (o.name() == name) {
      found = &o;
      return;
    }
    for (auto& ch : o.children()) self(self, *ch);
  };
  for (auto& r : roots_) walk(walk, *r);
  return found;
}

// For "/Car/Wheel" it looks for Car among the roots, then Wheel among Car's children. The first
// match at each level is final: with two roots named Car, only the first one's children are
// searched. "/" alone gives null.
GameObject* Engine::FindByPath(std::string_view path) const {
  if (path.empty() || path.front() != '/') return nullptr;
  path.remove_prefix(1);
  const std::vector<std::unique_ptr<GameObject>>* level = &roots_;
  GameObject* current = nullptr;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    current = nullptr;
    for (auto& o : *level)
      if (!o->destroyed() && o->name() == part) {
        current = o.get();
        break;
      }
    if (current == nullptr) return nullptr;
    level = &current->children();
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return current;
}

// ---- scenes ----

void Engine::RegisterScene(SceneDefinition scene) {
  // A scene registered under a build index already in use replaces the earlier one.
  std::erase_if(scenes_,
                [&](const SceneDefinition& s) { return s.buildIndex == scene.buildIndex; });
  scenes_.push_back(std::move(scene));
}

const SceneDefinition* Engine::FindScene(int index) const {
  for (auto& s : scenes_)
    if (s.buildIndex == index) return &s;
  return nullptr;
}

void Engine::LoadScene(int buildIndex) {
  if (FindScene(buildIndex) == nullptr) {
    Log::Error("engine", "there is no scene with build index " + std::to_string(buildIndex));
    return;
  }
  // Only noted here; RunFrame loads it at the end of a frame that is not covered. A later request
  // before then replaces this one.
  pendingScene_ = buildIndex;
}

void Engine::LoadScene(std::string_view name) {
  for (auto& s : scenes_)
    if (s.name == name) {
      pendingScene_ = s.buildIndex;
      return;
    }
  Log::Error("engine", "there is no scene named \"" + std::string(name) + "\"");
}

// Loads within the call, so the old scene's objects are freed before it returns, whereas LoadScene
// waits for the end of the frame.
void Engine::LoadSceneNow(int buildIndex) {
  if (FindScene(buildIndex) == nullptr) {
    Log::Error("engine", "there is no scene with build index " + std::to_string(buildIndex));
    return;
  }
  DoLoad(buildIndex);
}

std::string Engine::activeSceneName() const {
  const SceneDefinition* s = FindScene(activeScene_);
  return s != nullptr ? s->name : std::string();
}

void Engine::DoLoad(int buildIndex) {
  const SceneDefinition* def = FindScene(buildIndex);
  if (def == nullptr) return;
  prefs_->BackupPoint();
  std::vector<GameObject*> leaving;
  // Only the root's own dontDestroyOnLoad counts; what hangs below a root stays or goes with it.
  for (auto& r : roots_)
    if (!r->dontDestroyOnLoad && !r->destroyed()) leaving.push_back(r.get());
  for (GameObject* o : leaving) Destroy(o);
  FreeDestroyed();
  // Drops entries of freed components but keeps those of objects that survived the load and still
  // await their Start.
  std::erase_if(startQueue_, [](const Ref<Component>& r) { return !r; });
  activeScene_ = buildIndex;
  levelLoadScaled_ = scaledNow_;
  levelSteps_ = 0;
  ++sceneLoads_;
  // Surviving roots keep the front of the list, so the roots the build adds begin at this index.
  std::size_t firstNew = roots_.size();
  ++buildDepth_;
  if (def->build) def->build(*this);
  --buildDepth_;
  // Copied because Awake may create more roots, which wake on their own and may move the list's
  // storage.
  std::vector<GameObject*> fresh;
  for (std::size_t i = firstNew; i < roots_.size(); ++i) fresh.push_back(roots_[i].get());
  if (beforeAwake)
    for (GameObject* o : fresh)
      if (!o->destroyed()) beforeAwake(*o);
  for (GameObject* o : fresh)
    if (!o->destroyed()) AwakenSubtree(*o);
}

// ---- frames ----

void Engine::QueueInput(std::function<void()> fn) { inputQueue_.push_back(std::move(fn)); }

void Engine::RunQueuedInput() {
  // The queue is emptied before the handlers run, so input queued by a handler waits for the next
  // call.
  auto inputs = std::move(inputQueue_);
  inputQueue_.clear();
  if (covered_) return;
  for (auto& fn : inputs) fn();
}

void Engine::AddFixedStepSystem(FixedStepSystem* system) {
  if (std::find(fixedSystems_.begin(), fixedSystems_.end(), system) == fixedSystems_.end())
    fixedSystems_.push_back(system);
}

void Engine::RemoveFixedStepSystem(FixedStepSystem* system) { std::erase(fixedSystems_, system); }

void Engine::RunStarts() {
  // Starts may enable further components; those start in this same pass.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (c == nullptr) continue;
    c->startQueued_ = false;
    // A component disabled before its turn leaves the queue unstarted; with startQueued_ cleared,
    // enabling it again queues it anew.
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    c->Start();
    // Start may have disabled or destroyed the component, which must then not begin to tick.
    if (c->live_ && !c->destroyed_) AddTick(*c);
  }
  startQueue_.clear();
}

// Moves the real, device and game clocks without running input, Starts, fixed steps or Updates.
// Neither hostNow_ nor the frame count moves, and the game time is not capped as in RunFrame.
void Engine::SkipAhead(Ticks realDelta) {
  if (realDelta <= 0) return;
  auto micros = [](Ticks t) {
    // Whole seconds and the rest are converted apart, because multiplying the full tick count by a
    // million first could overflow.
    return t / kTicksPerSecond * 1'000'000 + t % kTicksPerSecond * 1'000'000 / kTicksPerSecond;
  };
  const Ticks before = realNow_;
  realNow_ += realDelta;
  deviceClock.Advance(micros(realNow_) - micros(before));
  const double scale = timeScale > 0 ? timeScale : 0;
  scaledNow_ += static_cast<Ticks>(std::llround(static_cast<double>(realDelta) * scale));
}

void Engine::RunFrame(Ticks realDelta) {
  // Clears the flag on every way out of RunFrame, the early return under the cover included.
  struct InFrame {
    bool& flag;
    ~InFrame() { flag = false; }
  } inFrame{inFrame_};
  inFrame_ = true;
  if (realDelta < 0) realDelta = 0;
  // hostNow_ and frame_ count covered frames too, and services tick in them; realNow_ and
  // scaledNow_ stand still.
  hostNow_ += realDelta;
  ++frame_;
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->HostTick();
  if (covered_) {
    // The game stands still under the cover; what the player did meanwhile reached nothing.
    inputQueue_.clear();
    prefs_->CommitFrame();
    return;
  }
  realDelta_ = realDelta;
  // The device clock follows the real time run so far, so a frame's fraction of a microsecond
  // is carried to the next frame instead of being lost every frame.
  auto micros = [](Ticks t) {
    return t / kTicksPerSecond * 1'000'000 + t % kTicksPerSecond * 1'000'000 / kTicksPerSecond;
  };
  const Ticks before = realNow_;
  realNow_ += realDelta;
  // Subtracting converted totals keeps the fractions: three frames of 0.6 microseconds make totals
  // of 0.6, 1.2 and 1.8, which advance the clock by 0, 1 and 0, where converting each frame alone
  // would give 0 every time.
  deviceClock.Advance(micros(realNow_) - micros(before));
  double scale = timeScale > 0 ? timeScale : 0;
  scaledDelta_ = static_cast<Ticks>(std::llround(static_cast<double>(realDelta) * scale));
  // Game time goes no further than the fixed steps this frame runs: after a stall the time owed
  // beyond the last step is dropped, so a run's clock never counts time the car did not move.
  const Ticks reach = kMaxFixedStepsPerFrame * kFixedStep - fixedAccumulator_;
  // With half a step left over, reach is 7.5 steps: a stall worth 20 steps is cut to 7.5, and the
  // loop below runs exactly 8 with nothing left. This cap is what limits the loop, which has no
  // count of its own.
  if (scaledDelta_ > reach) scaledDelta_ = reach;
  scaledNow_ += scaledDelta_;
  scheduler_.scaledNow = scaledNow_;
  scheduler_.realNow = realNow_;
  scheduler_.frame = frame_;

  RunQueuedInput();

  // After input and before the fixed steps, so an object created by an input handler has had its
  // Start before its first FixedUpdate.
  RunStarts();

  fixedAccumulator_ += scaledDelta_;
  while (fixedAccumulator_ >= kFixedStep) {
    fixedAccumulator_ -= kFixedStep;
    ++levelSteps_;
    inFixedStep_ = true;
    // The count is taken beforehand, so a component added during this walk waits for the next
    // step. Access is by index because adding may move the list's storage.
    std::size_t n = fixedTicking_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = fixedTicking_[i];
      if (c == nullptr) continue;
      c->FixedUpdate();
      // The flag may become set during the call; the component then leaves this list but keeps its
      // Update. The index is checked because the call may already have removed it.
      if (c->noFixedUpdate_ && c->fixedIndex_ >= 0) {
        fixedTicking_[static_cast<std::size_t>(c->fixedIndex_)] = nullptr;
        c->fixedIndex_ = -1;
        fixedHaveHoles_ = true;
      }
    }
    // Systems step after the components, so they work with what FixedUpdate has just set.
    for (FixedStepSystem* s : fixedSystems_) s->Step(TicksToSeconds(kFixedStep));
    inFixedStep_ = false;
  }

  std::size_t n = ticking_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = ticking_[i];
    if (c == nullptr) continue;
    c->Update();
    if (c->noUpdate_ && c->tickIndex_ >= 0) {
      ticking_[static_cast<std::size_t>(c->tickIndex_)] = nullptr;
      c->tickIndex_ = -1;
      ticksHaveHoles_ = true;
    }
  }
  // Both walks are over by now, so the entries may shift.
  CompactTicks();

  scheduler_.ResumeDue(scaledNow_, realNow_, frame_);

  FreeDestroyed();
  if (pendingScene_ >= 0) {
    int scene = pendingScene_;
    // Cleared before the load, so a LoadScene called while the new scene wakes is kept for the
    // next frame.
    pendingScene_ = -1;
    DoLoad(scene);
  }
  prefs_->CommitFrame();
}

// ---- application ----

void Engine::SetApplicationPaused(bool paused) {
  // This only notifies components and flushes preferences; unlike the cover, it does not make
  // RunFrame skip the game.
  background_ = paused;
  UpdatePaused();
}

namespace {

// The reference box fitted into a w x h area (each at least 1) and centred: the area in
// reference units.
Rect FitReference(float w, float h) {
  // The smaller scale makes the whole box fit, and the longer side reaches past it: 1920 x 720 has
  // scale 1 and gives x -320 and width 1920.
  const float scale = std::min(w / 1280, h / 720);
  const float sw = w / scale, sh = h / scale;
  return {(1280 - sw) / 2, (720 - sh) / 2, sw, sh};
}

}  // namespace

Rect ScreenInReference(int width, int height) {
  return FitReference(static_cast<float>(std::max(width, 1)),
                      static_cast<float>(std::max(height, 1)));
}

void Engine::SetScreenSize(int width, int height) { SetScreenSize(width, height, Insets{}); }

void Engine::SetScreenSize(int width, int height, Insets safe) {
  // The 1280 x 720 box is fitted into the safe area, not the whole screen, so what is authored
  // for that box still fits when the home bar takes some of the height; the screen is the safe
  // area grown by the insets at the same scale. An inset is at most half the screen, so the safe
  // area is never turned inside out.
  const float w = static_cast<float>(std::max(width, 1)),
              h = static_cast<float>(std::max(height, 1));
  auto clamp = [](float inset, float whole) { return std::clamp(inset, 0.0f, whole / 2); };
  const float left = clamp(safe.left, w), right = clamp(safe.right, w);
  const float top = clamp(safe.top, h), bottom = clamp(safe.bottom, h);
  // Two insets of half the screen each would leave 0, and the scale below divides by this width.
  const float safeW = std::max(w - left - right, 1.0f), safeH = std::max(h - top - bottom, 1.0f);
  uiSafe_ = FitReference(safeW, safeH);
  // For 2800 x 1440 with 120 on the left and right, the safe area is 2560 x 1440, which fits as
  // 1280 x 720 at 0.5 units per pixel; the screen then starts at x -60 and is 1400 wide.
  const float perPixel = uiSafe_.w / safeW;
  const bool none = left == 0 && right == 0 && top == 0 && bottom == 0;
  uiScreen_ = none ? uiSafe_
                   : Rect{uiSafe_.x - left * perPixel, uiSafe_.y - top * perPixel, w * perPixel,
                          h * perPixel};
}

void Engine::SetCovered(bool covered) {
  covered_ = covered;
  UpdatePaused();
}

// Background and cover count as one pause: components hear only the change, so covering a game
// already in the background sends nothing, and it resumes only when both are gone.
void Engine::UpdatePaused() {
  const bool paused = background_ || covered_;
  if (paused == paused_) return;
  paused_ = paused;
  std::vector<Ref<Component>> all;
  for (auto& r : roots_)
    if (!r->destroyed()) r->CollectComponents(all);
  for (auto& ref : all)
    if (Component* c = ref.get(); c != nullptr && c->live_) c->OnApplicationPause(paused);
  // Flushed after the callbacks, to include what they stored.
  if (paused) prefs_->Flush();
}

void Engine::Quit() {
  quitRequested_ = true;
  // Components are told once, however often Quit is called.
  if (quitSent_) return;
  quitSent_ = true;
  std::vector<Ref<Component>> all;
  for (auto& r : roots_)
    if (!r->destroyed()) r->CollectComponents(all);
  for (auto& ref : all)
    if (Component* c = ref.get(); c != nullptr && c->live_) c->OnApplicationQuit();
  prefs_->Flush();
}

bool IsSafeWebLink(std::string_view url) {
  auto startsWithNoCase = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  if (!startsWithNoCase("https://") && !startsWithNoCase("http://")) return false;
  for (char ch : url) {
    auto u = static_cast<unsigned char>(ch);
    // Refuses spaces, line breaks and other ASCII control characters; bytes from 0x80 up pass,
    // which needs the unsigned cast, since a negative char would count as below 0x20.
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool Engine::OpenURL(const std::string& url) {
  if (!IsSafeWebLink(url)) {
    Log::Error("app",
               "refused to open a link that is not an http or https address: \"" + url + "\"");
    return false;
  }
  // Recorded even when no linkOpener is set, so true means the address was accepted, not that
  // something opened it.
  openedLinks.push_back(url);
  if (linkOpener) linkOpener(url);
  return true;
}

}  // namespace sp

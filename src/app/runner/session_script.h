#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runner/runner_options.h"
#include "platform/engine/device_input.h"
#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"

namespace sp {

// A session played in the window, written down as a script of the headless runner that plays
// it again: the options it ran with on the first line (the "#! options:" line that
// tests/journeys/run_journey.sh reads), then what the player did before each frame in the order
// it reached the game, the frames between as `frames N`, and at the end `expect` lines for the
// scene it ended on and for every store entry the session changed.
//
// The session must run the way the runner runs a script: 1/60 s frames, the input run between
// frames (Engine::RunQueuedInput), a device clock that moves with the frames, a fresh store.
class SessionScript {
 public:
  // `options`: what the host was made with (clock, seed, scene, ads, net); `storeAtStart`: the
  // store once the first scene was built, before the first frame.
  SessionScript(const RunnerOptions& options, PrefsMap storeAtStart);

  // Acts of the player before the next frame. Targets are words ResolveTarget reads (TargetOf).
  void Press(const std::string& target);
  void Release(const std::string& target);
  void Tap(const std::string& target);
  void Toggle(const std::string& target, bool on);
  // A key that stands for a control. Only the roles HasKey names have a `key` line; another is
  // noted as inexact (the recorder taps its button by name instead where it can).
  void Key(KeyRole role);
  [[nodiscard]] static bool HasKey(KeyRole role);
  void AppPause();
  void AppResume();
  void AppQuit();
  // The keys and pad held now; what changed since the last call becomes `key` lines. What the
  // script's keys cannot hold (a pad's half-pressed trigger, a tilt of its own) is rounded to the
  // nearest key and noted.
  void Keys(const DeviceInput& held);
  // Something the player did that the script cannot carry: a comment line, counted in inexact().
  void Inexact(const std::string& what);
  // One frame ran.
  void FrameRan() { ++frames_; }

  [[nodiscard]] std::int64_t frames() const { return frames_; }
  // How many acts the script could not carry exactly (its replay may end elsewhere then).
  [[nodiscard]] int inexact() const { return inexact_; }

  // The whole script, ending with the expects for `sceneName` and for the store as it is now.
  [[nodiscard]] std::string Text(const std::string& sceneName, const PrefsMap& storeAtEnd) const;

 private:
  void Add(std::string line);

  std::string options_;
  PrefsMap start_;
  std::vector<std::string> lines_;
  std::int64_t frames_ = 0;
  std::int64_t framesWritten_ = 0;  // frames covered by the `frames` lines so far
  DeviceInput keys_;                // the keys as the replay holds them
  std::int64_t inexactFrame_ = -1;  // the frame of the last note, so a long drag notes once
  std::string inexactWhat_;
  int inexact_ = 0;
};

// A target word that names `control` in a script (as ResolveTarget reads it): the object's path
// when that path leads to it, else Class[N].
std::string TargetOf(const Engine& engine, const Component& control);

// Checks at start that a recording can be written to `path` (its folder takes a file; it is not a
// folder itself, nor a file other than an older recording); gives an empty text or one line
// saying why not.
std::string CheckRecordingPath(const std::filesystem::path& path);

}  // namespace sp

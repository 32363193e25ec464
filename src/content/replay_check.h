#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gameplay/replay.h"
#include "platform/engine/engine.h"

namespace sp {

struct Catalogue;
class ReplayRecorder;
class UIController;

// Why `replay` cannot be played on this game's content: a level or car it does not have,
// another version of the course or the car, another determinism version. Empty when it can.
std::string ReplayMismatch(const Replay& replay, const Catalogue& catalogue);

// What of a replayed run is kept that only shows or sounds it. None of it changes the drive.
enum class ReplayView {
  kNone,   // a check or a ghost: nobody looks at the run's own world
  kWorld,  // watched: its 3D scene is drawn (the cameras, the marks and smoke), not its HUD or
           // sound
  kAll,    // everything a player's run has (what a benchmark compares against)
};

// A recorded run played again in an engine of its own: a fresh store in memory, no data folder,
// no ads, the named level and car; one fixed step a frame, each event given as the input of the
// frame that runs its step, as the player's tap was, or between frames as a script's command was.
// Its game's log lines are dropped: they would repeat the run's.
// The replay and the catalogue must outlive it, and the replay must match the catalogue
// (ReplayMismatch).
class ReplaySimulation {
 public:
  ReplaySimulation(const Replay& replay, std::shared_ptr<const Catalogue> catalogue,
                   ReplayView view = ReplayView::kNone);
  ~ReplaySimulation();
  ReplaySimulation(const ReplaySimulation&) = delete;
  ReplaySimulation& operator=(const ReplaySimulation&) = delete;

  // Runs the next frame; false (running nothing) once the run finished or its steps are used up.
  bool Step();
  [[nodiscard]] bool done() const;
  // Fixed steps run since the level loaded.
  [[nodiscard]] std::uint64_t step() const;
  // The car crossed the finish (after the last event), at finishStep().
  [[nodiscard]] bool finished() const;
  [[nodiscard]] std::uint64_t finishStep() const;
  [[nodiscard]] std::int32_t finishMillis() const;
  Engine& engine() { return *engine_; }
  // The replayed car, or null when the level could not start.
  [[nodiscard]] GameObject* car() const;

 private:
  const Replay& replay_;
  std::shared_ptr<const Catalogue> catalogue_;
  std::unique_ptr<Engine> engine_;
  // Found once: a scene walk every step would cost more than the step.
  Ref<ReplayRecorder> recorder_;
  Ref<UIController> ui_;
  Ref<GameObject> car_;
  std::size_t nextEvent_ = 0;
  bool stopped_ = false;
};

}  // namespace sp

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gameplay/replay.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sp {

struct Catalogue;
class ReplaySimulation;

// A replay file to watch on this game's content: the replay, or nullopt with `error` set to one
// line (a file that cannot be read or is not a replay, one of another course, car or build).
std::optional<Replay> ReadReplayToWatch(const std::filesystem::path& path,
                                        const Catalogue& catalogue, std::string& error);

// Watching a recorded run: the replay is played again in an engine of its own (its car driven by
// the file's inputs alone, a store in memory, no data folder, so watching keeps nothing), and the
// watch's controls live in a second small engine that runs every frame, paused or not, so they
// answer while the replay stands still. Pause, five speeds, a single fixed step while paused,
// jumps of five seconds and to the start, and a timeline bar to drag to any moment. A jump runs
// the steps from the nearest run at or before its moment: the one shown, one of the runs waiting
// at the checkpoints, or a new one from the start; every way gives the same drive step for step
// (measured in bench/watch_bench.cpp).
class ReplayWatch {
 public:
  static constexpr std::array<double, 5> kSpeeds = {0.25, 0.5, 1, 2, 4};
  // The watch goes on this long after the finish: the car rolls out.
  static constexpr std::uint64_t kStepsAfterFinish = 120;
  static constexpr std::uint64_t kSeekSteps = 5 * 60;
  // A run played again waits at every checkpoint (10 s apart, farther on runs of over five
  // minutes so that there are at most kMaxCheckpoints), so a jump starts near its moment. An
  // engine cannot be copied: a waiting run is used up by the jump that starts from it, and is
  // played again from the start between frames, kBuildStepsPerFrame steps a frame.
  static constexpr std::uint64_t kCheckpointSteps = 10 * 60;
  static constexpr std::uint64_t kMaxCheckpoints = 30;
  static constexpr std::uint64_t kBuildStepsPerFrame = 240;

  // `replay` must match the catalogue (ReadReplayToWatch, ReplayMismatch).
  ReplayWatch(Replay replay, std::shared_ptr<const Catalogue> catalogue);
  ~ReplayWatch();
  ReplayWatch(const ReplayWatch&) = delete;
  ReplayWatch& operator=(const ReplayWatch&) = delete;

  // One frame of `seconds`: the controls take the frame's input, then the replay moves on by
  // that time at the chosen speed (in whole fixed steps; a part step is owed to the next frame),
  // unless it is paused or the timeline is held, which moves it to where the pointer is.
  void Frame(double seconds);

  void SetPaused(bool paused);
  void TogglePause();  // at the end, plays from the start again
  [[nodiscard]] bool paused() const { return paused_; }
  // One fixed step on, while paused.
  void StepFrame();
  void SetSpeedIndex(int index);
  void Slower() { SetSpeedIndex(speedIndex_ - 1); }
  void Faster() { SetSpeedIndex(speedIndex_ + 1); }
  [[nodiscard]] double speed() const { return kSpeeds[static_cast<std::size_t>(speedIndex_)]; }
  // To the moment `step` fixed steps after the start (at most length()).
  void JumpTo(std::uint64_t step);
  void JumpBy(std::int64_t steps);

  [[nodiscard]] std::uint64_t step() const;
  [[nodiscard]] std::uint64_t length() const { return length_; }
  [[nodiscard]] const Replay& replay() const { return replay_; }
  [[nodiscard]] std::uint64_t checkpointSpacing() const { return spacing_; }
  // Runs waiting at checkpoints now.
  [[nodiscard]] std::size_t readyCheckpoints() const { return parked_.size(); }
  // Plays runs towards the checkpoints that have none waiting, for at most `steps` steps.
  void BuildCheckpoints(std::uint64_t steps);
  // The player asked to leave (BACK, Escape).
  [[nodiscard]] bool leaving() const { return leaving_; }

  // The engine the run is played in: its 3D scene is what the watch shows.
  Engine& world();
  // The watch's controls (the widgets the window draws over the world and sends input to).
  Engine& controls() { return *controls_; }
  // The replayed car, or null.
  [[nodiscard]] GameObject* car() const;

 private:
  [[nodiscard]] std::unique_ptr<ReplaySimulation> NewRun() const;
  void Advance(std::uint64_t steps);
  void BuildControls();
  void ShowState();

  Replay replay_;
  std::shared_ptr<const Catalogue> catalogue_;
  std::unique_ptr<ReplaySimulation> run_;
  std::map<std::uint64_t, std::unique_ptr<ReplaySimulation>> parked_;  // by their step
  std::unique_ptr<ReplaySimulation> builder_;  // on its way to the checkpoint builderGoal_
  std::uint64_t builderGoal_ = 0;
  std::unique_ptr<Engine> controls_;
  std::uint64_t length_ = 0;
  std::uint64_t spacing_ = kCheckpointSteps;
  int speedIndex_ = 2;
  bool paused_ = false;
  bool leaving_ = false;
  double owed_ = 0;  // fixed steps of watched time not run yet
  Ref<Text> timeText_, speedText_, playLabel_;
  Ref<Image> bar_;
  Ref<DragControl> timeline_;
  Ref<Button> stepButton_;
};

// On the completion panel: WATCH BEST is shown while the level's kept best replay can be played
// on this game's content and the host can show one (GameSession::watchReplay); pressing it hands
// the file to the host. Checked each time the panel opens (the run may just have become the
// best).
class WatchBestControl final : public Component {
  SP_COMPONENT(WatchBestControl)

 public:
  std::shared_ptr<const Catalogue> catalogue;  // scene data
  Ref<GameObject> button;

  void OnEnable() override;
  // Hands the best replay to the host.
  void Watch();
  void Inspect(FieldVisitor& v) override;

 private:
  std::string path_;
};

}  // namespace sp

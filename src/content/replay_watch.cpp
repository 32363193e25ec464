/*
 * Lets a player watch a recorded run, with pause, speeds, single steps and a timeline. Two kinds
 * of engine work side by side: controls_ holds the buttons and runs in real time, while run_ is a
 * ReplaySimulation that advances by whole steps. As a simulation cannot go backwards, a further
 * run is driven ahead a little each frame and parked at checkpoints, from which JumpTo can
 * continue. At the end, WatchBestControl decides whether the button for watching the best run is
 * shown.
 */
#include "content/replay_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "content/catalogue.h"
#include "content/replay_check.h"
#include "content/ui_builder.h"
#include "gameplay/replay_recorder.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "state/best_time.h"
#include "state/game_session.h"

namespace sp {
namespace {

constexpr Color kStrip{0.05f, 0.07f, 0.12f, 0.85f};
constexpr Color kBarBack{0.25f, 0.28f, 0.35f, 1};
constexpr Color kBarFill{1, 0.85f, 0.2f, 1};
constexpr Color kGrey{0.35f, 0.38f, 0.45f, 1};

// %g drops needless zeros: 0.5 gives "0.5x" and 2 gives "2x".
std::string SpeedText(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%gx", speed);
  return text;
}

}  // namespace

// On both ways to fail, error holds the reason and nothing is returned, so a replay that comes
// back may be given to a ReplaySimulation.
std::optional<Replay> ReadReplayToWatch(const std::filesystem::path& path,
                                        const Catalogue& catalogue, std::string& error) {
  std::optional<Replay> replay = ReadReplayFile(path, error);
  if (!replay) return std::nullopt;
  if (std::string why = ReplayMismatch(*replay, catalogue); !why.empty()) {
    error = path.string() + ": " + why;
    return std::nullopt;
  }
  return replay;
}

// The runs refer to replay_, so it must be in place before NewRun is called and must outlive them.
// The spacing is rounded up to keep the number of checkpoints within its limit: if that were 100,
// a length of 10050 steps would give at least 101.
ReplayWatch::ReplayWatch(Replay replay, std::shared_ptr<const Catalogue> catalogue)
    : replay_(std::move(replay)),
      catalogue_(std::move(catalogue)),
      run_(NewRun()),
      controls_(std::make_unique<Engine>()),
      length_(replay_.inputs.size() + kStepsAfterFinish),
      spacing_(std::max(kCheckpointSteps, (length_ + kMaxCheckpoints - 1) / kMaxCheckpoints)) {
  BuildControls();
  ShowState();
}

ReplayWatch::~ReplayWatch() = default;

std::unique_ptr<ReplaySimulation> ReplayWatch::NewRun() const {
  // Any run may come to be shown, a waiting one too: each keeps its 3D scene.
  return std::make_unique<ReplaySimulation>(replay_, catalogue_, ReplayView::kWorld);
}

Engine& ReplayWatch::world() { return run_->engine(); }

GameObject* ReplayWatch::car() const { return run_->car(); }

std::uint64_t ReplayWatch::step() const { return run_->step(); }

// The controls run first, so a press takes effect on the run in this same frame. Checkpoints are
// built even while the replay is paused.
void ReplayWatch::Frame(double seconds) {
  controls_->RunFrameSeconds(seconds);
  // Holding the timeline takes precedence over playing, and works while paused too.
  if (const DragControl* bar = timeline_.get(); bar != nullptr && bar->held) {
    // Maps the drag value from -1..1 to 0..1: a value of 0.5 becomes 0.75, which is step 3000 of
    // 4000.
    const double at = (std::clamp(bar->value.x, -1.0f, 1.0f) + 1) / 2;
    JumpTo(static_cast<std::uint64_t>(std::lround(at * static_cast<double>(length_))));
    owed_ = 0;
  } else if (!paused_) {
    // The fraction of a step is carried over, so that playback keeps its pace at any frame rate.
    // At normal speed a frame of 0.01 s owes 0.6 of a step and runs none; the next brings it to
    // 1.2, runs one and keeps 0.2.
    owed_ += std::max(seconds, 0.0) * 60 * speed();
    const double whole = std::floor(owed_);
    owed_ -= whole;
    Advance(static_cast<std::uint64_t>(whole));
    if (step() >= length_) paused_ = true;
  }
  BuildCheckpoints(kBuildStepsPerFrame);
  ShowState();
}

// Spends at most about this many steps of work, so that building does not hold up the frame. An
// unfinished builder_ is kept and goes on in the next call.
void ReplayWatch::BuildCheckpoints(std::uint64_t steps) {
  // Starting a run loads the level: about as dear as this many steps.
  constexpr std::uint64_t kStartCost = 60;
  while (steps > 0) {
    if (builder_ == nullptr) {
      builderGoal_ = 0;
      // Takes the earliest checkpoint with no parked run, so one that a jump has used up is built
      // again.
      for (std::uint64_t c = spacing_; c < length_; c += spacing_)
        if (!parked_.contains(c)) {
          builderGoal_ = c;
          break;
        }
      if (builderGoal_ == 0) return;
      builder_ = NewRun();
      // The min keeps the unsigned budget from wrapping below zero. When it reaches 0 here, the
      // new run takes its first steps in the next call.
      steps -= std::min(steps, kStartCost);
    }
    for (; steps > 0 && builder_->step() < builderGoal_; --steps)
      if (!builder_->Step()) {
        // Inputs that do not reach the finish end before this checkpoint.
        length_ = std::min(length_, builder_->step());
        // length_ is now below builderGoal_, so the next search passes over this checkpoint.
        builder_.reset();
        return;
      }
    // The move leaves builder_ empty, and any budget left goes to the next checkpoint.
    if (builder_->step() >= builderGoal_) parked_[builderGoal_] = std::move(builder_);
  }
}

// Stops at length_, so callers may ask for more steps than remain.
void ReplayWatch::Advance(std::uint64_t steps) {
  for (std::uint64_t i = 0; i < steps && step() < length_; ++i)
    if (!run_->Step()) {
      // Inputs that do not reach the finish (a file changed by hand) end where they end.
      length_ = step();
      break;
    }
}

// Drops the owed fraction, so that playing resumes with no step left over from before.
void ReplayWatch::SetPaused(bool paused) {
  paused_ = paused;
  owed_ = 0;
  ShowState();
}

void ReplayWatch::TogglePause() {
  // At the end there is nothing left to play, so pressing play starts again from the beginning.
  if (paused_ && step() >= length_) JumpTo(0);
  SetPaused(!paused_);
}

void ReplayWatch::StepFrame() {
  if (!paused_) return;
  Advance(1);
  ShowState();
}

void ReplayWatch::SetSpeedIndex(int index) {
  speedIndex_ = std::clamp(index, 0, static_cast<int>(kSpeeds.size()) - 1);
  ShowState();
}

void ReplayWatch::JumpTo(std::uint64_t target) {
  target = std::min(target, length_);
  // A run cannot be wound back: the moment is reached from the nearest run at or before it, the
  // one shown, one waiting at a checkpoint (used up) or a new one from the start.
  const std::uint64_t now = step();
  const std::uint64_t from = now <= target ? now : 0;
  // upper_bound finds the first checkpoint after target, so the one before it is the nearest
  // usable. It is taken only if it is ahead of the shown run. With runs parked at 600, 1200 and
  // 2400 and a target of 2000, a run at 500 is replaced by the one at 1200, while a run at 1500
  // simply goes on.
  if (auto it = parked_.upper_bound(target); it != parked_.begin() && std::prev(it)->first > from) {
    --it;
    // This destroys the run shown until now. world() and car() give the new run's objects from
    // here on, so pointers to the old ones must not be kept across a jump.
    run_ = std::move(it->second);
    parked_.erase(it);
  } else if (now > target) {
    run_ = NewRun();
  }
  // Whichever run was chosen is at or before target, so the subtraction cannot wrap.
  Advance(target - step());
  owed_ = 0;
  ShowState();
}

// Signed, so that going back past the start ends at 0: 300 steps back from step 100 would
// otherwise wrap to a huge number. JumpTo limits the other end.
void ReplayWatch::JumpBy(std::int64_t steps) {
  const std::int64_t now = static_cast<std::int64_t>(step());
  JumpTo(static_cast<std::uint64_t>(std::max<std::int64_t>(0, now + steps)));
}

void ReplayWatch::BuildControls() {
  Engine& e = *controls_;
  GameObject& canvas = ui::Canvas(e, "WatchCanvas");
  const std::string& level =
      replay_.levelNumber >= 1 && replay_.levelNumber <= catalogue_->courses.infos.size()
          ? catalogue_->courses.infos[replay_.levelNumber - 1u].title
          : std::string();
  ui::Anchored(ui::Label(canvas, "Title", {24, 16, 900, 48},
                         "REPLAY  LEVEL " + std::to_string(replay_.levelNumber) +
                             (level.empty() ? "" : "  " + level),
                         30),
               kAnchorTopLeft)
      .align = Text::Align::Left;
  ui::Anchored(ui::MakeButton(
                   canvas, "WatchBackButton", {1116, 16, 140, 60}, "BACK",
                   [this] { leaving_ = true; }, kGrey),
               kAnchorTopRight)
      .key = KeyRole::Back;

  GameObject& strip = ui::Panel(canvas, "WatchControls", {0, 548, 1280, 172}, kStrip);
  ui::Anchored(strip, {Pin::Stretch, Pin::End});
  constexpr Rect kTimeline{40, 16, 1200, 40};
  GameObject& bar = ui::Panel(strip, "Timeline", kTimeline);
  // The drag area shares the bar's object, so it is placed in the strip as the bar is: where the
  // pointer is on it must be where the bar is drawn, or a press lands off the moment it shows.
  DragControl& drag = bar.AddComponent<DragControl>();
  drag.rect = kTimeline;
  drag.absolute = true;
  ui::Anchored(bar, {Pin::Stretch, Pin::Middle});
  timeline_ = &drag;
  ui::Anchored(ui::Picture(bar, "TimelineBack", {0, 12, 1200, 16}, "rect", kBarBack),
               {Pin::Stretch, Pin::Middle});
  // Built after the background so that it is drawn over it; ShowState sets how much of it is
  // filled.
  Image& fill = ui::Picture(bar, "TimelineFill", {0, 12, 1200, 16}, "rect", kBarFill);
  ui::Anchored(fill, {Pin::Stretch, Pin::Middle});
  bar_ = &fill;

  timeText_ = &ui::Label(strip, "WatchTime", {24, 76, 320, 70}, "", 26);
  timeText_->align = Text::Align::Left;
  struct Control {
    const char* name;
    Rect rect;
    const char* label;
    KeyRole key;
    void (ReplayWatch::*act)();
  };
  const Control controls[] = {
      {"WatchStartButton", {352, 76, 110, 70}, "START", KeyRole::SeekStart, nullptr},
      {"WatchBackFiveButton", {472, 76, 110, 70}, "-5 S", KeyRole::SeekBack, nullptr},
      {"WatchPlayButton",
       {592, 76, 150, 70},
       "PAUSE",
       KeyRole::PlayPause,
       &ReplayWatch::TogglePause},
      {"WatchStepButton", {752, 76, 110, 70}, "STEP", KeyRole::StepFrame, &ReplayWatch::StepFrame},
      {"WatchForwardFiveButton", {872, 76, 110, 70}, "+5 S", KeyRole::SeekForward, nullptr},
      {"WatchSlowerButton", {1000, 76, 70, 70}, "-", KeyRole::Slower, &ReplayWatch::Slower},
      {"WatchFasterButton", {1170, 76, 70, 70}, "+", KeyRole::Faster, &ReplayWatch::Faster},
  };
  for (const Control& c : controls) {
    std::function<void()> act;
    // The handlers outlive this function and its table, so they copy what they need from c. A null
    // act marks the seek buttons, whose jumps need an argument; the key tells which jump is meant.
    if (c.act != nullptr)
      act = [this, f = c.act] { (this->*f)(); };
    else if (c.key == KeyRole::SeekStart)
      act = [this] { JumpTo(0); };
    else
      act = [this, back = c.key == KeyRole::SeekBack] {
        JumpBy(back ? -static_cast<std::int64_t>(kSeekSteps)
                    : static_cast<std::int64_t>(kSeekSteps));
      };
    Button& b = ui::MakeButton(strip, c.name, c.rect, c.label, std::move(act));
    b.key = c.key;
    if (c.key == KeyRole::PlayPause) playLabel_ = b.gameObject().GetComponentInChildren<Text>();
    if (c.key == KeyRole::StepFrame) stepButton_ = &b;
  }
  speedText_ = &ui::Label(strip, "WatchSpeed", {1070, 76, 100, 70}, "", 28);
  // The widgets' Start hooks run before the first frame's input.
  e.RunFrameSeconds(0);
}

// Brings the widgets in line with the run. It is called after each change of position, speed or
// pause, so a press shows at once.
void ReplayWatch::ShowState() {
  if (Image* fill = bar_.get())
    fill->fillAmount =
        length_ == 0
            ? 0
            : static_cast<float>(static_cast<double>(step()) / static_cast<double>(length_));
  // The total is the recorded finish time, while the timeline also covers the steps after the
  // finish, so the left time can pass the right one.
  if (Text* t = timeText_.get())
    t->text = FormatRunTime(StepsToMillis(step())) + " / " + FormatRunTime(replay_.finishMillis);
  if (Text* t = speedText_.get()) t->text = SpeedText(speed());
  // The label names what a press will do, not the present state.
  if (Text* t = playLabel_.get()) t->text = paused_ ? "PLAY" : "PAUSE";
  // A single step is for a paused replay.
  if (Button* b = stepButton_.get()) b->interactable = paused_;
}

// Hides the button first and shows it again only after the last check has passed, so every early
// return leaves it hidden and path_ empty.
void WatchBestControl::OnEnable() {
  path_.clear();
  GameObject* b = button.get();
  if (b == nullptr) return;
  b->SetActive(false);
  if (!GameSession::Of(*this).watchReplay || catalogue == nullptr || engine().dataDirectory.empty())
    return;
  const ReplayRecorder* recorder = engine().FindObjectOfType<ReplayRecorder>();
  if (recorder == nullptr) return;
  const std::filesystem::path path =
      BestReplayPath(engine().dataDirectory, recorder->replay.levelNumber);
  // With an error code the lookup does not throw. A missing file is the ordinary case of no best
  // run yet and returns without a log line, while a file that cannot be used is logged below with
  // its reason.
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
  std::string error;
  const std::optional<Replay> best = ReadReplayToWatch(path, *catalogue, error);
  if (!best) {
    Log::Info("watch", "no WATCH BEST: " + error);
    return;
  }
  // The path is chosen by level, but the file's contents decide: a replay of another level is not
  // offered here.
  if (best->levelNumber != recorder->replay.levelNumber) return;
  path_ = path.string();
  b->SetActive(true);
}

void WatchBestControl::Watch() {
  // A path is set only when OnEnable found a replay that can be watched, so without one a press
  // does nothing.
  if (path_.empty()) return;
  if (const auto& watch = GameSession::Of(*this).watchReplay) watch(path_);
}

void WatchBestControl::Inspect(FieldVisitor& v) { SP_FIELD(v, button); }

}  // namespace sp

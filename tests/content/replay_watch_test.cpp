#include "content/replay_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "content/autopilot.h"
#include "content/catalogue.h"
#include "content/replay_check.h"
#include "content/scenes.h"
#include "gameplay/game_manager.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/revive_manager.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_camera.h"
#include "state/best_time.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "replay-watch-test-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A course of about thirty seconds, with room for jumps of five seconds.
constexpr int kLevel = 12;

// The gameplay scene of kLevel in an engine whose data folder is `dir`.
std::unique_ptr<Engine> StartLevel(const fs::path& dir, std::int32_t best = 0) {
  auto e = std::make_unique<Engine>();
  e->dataDirectory = dir.string();
  RegisterGameScenes(*e, ShippedCataloguePtr());
  if (best > 0) ProgressStore(*e).WriteInt(keys::BestTimeLevel(kLevel), best);
  ProgressStore(*e).WriteInt(keys::kLevelNo, kLevel);
  ProgressStore(*e).WriteInt(keys::kCarNo, 0);
  e->LoadSceneNow(kGameplayScene);
  e->RunFrameSeconds(1.0 / 60);
  return e;
}

bool Completed(const Engine& e) {
  const UIController* ui = e.FindObjectOfType<UIController>();
  return ui != nullptr && IsActive(ui->levelComplete);
}

// The autopilot's run of kLevel as the game kept it, revived once on the way by a tap (so jumps
// across the revive are tried too).
const Replay& RecordedRun() {
  static const Replay run = [] {
    Log::SetEcho(false);
    TempDir dir;
    std::unique_ptr<Engine> e = StartLevel(dir.path);
    EXPECT_TRUE(SetAutopilot(*e, true, ShippedCatalogue().courses));
    // Once the car has passed a checkpoint and gone on a second, the revive control, as after a
    // hazard: the car goes back to the checkpoint.
    const auto* rm = e->FindObjectOfType<reviveManager>();
    for (int i = 0; i < 60 * 60 && rm != nullptr && rm->revivePosition.get() == nullptr; ++i)
      e->RunFrameSeconds(1.0 / 60);
    for (int i = 0; i < 60; ++i) e->RunFrameSeconds(1.0 / 60);
    e->QueueInput([&e] { e->FindObjectOfType<UIController>()->Revive(); });
    for (int i = 0; i < 90 * 60 && !Completed(*e); ++i) e->RunFrameSeconds(1.0 / 60);
    EXPECT_TRUE(Completed(*e));
    std::string error;
    std::optional<Replay> r = ReadReplayFile(BestReplayPath(dir.path.string(), kLevel), error);
    EXPECT_TRUE(r) << error;
    EXPECT_EQ(r ? r->events.size() : 0u, 1u);
    return r.value_or(Replay{});
  }();
  return run;
}

struct Pose {
  Vec3 position;
  Quat rotation;
  bool operator==(const Pose&) const = default;
};

Pose PoseOf(const GameObject* car) {
  if (car == nullptr) return {};
  return {car->transform().position(), car->transform().rotation()};
}

// Where the car stands after each of `steps` fixed steps of one straight run from the start.
std::map<std::uint64_t, Pose> StraightRun(const Replay& replay, std::uint64_t last) {
  ReplaySimulation run(replay, ShippedCataloguePtr());
  std::map<std::uint64_t, Pose> poses;
  poses[0] = PoseOf(run.car());
  while (run.step() < last && run.Step()) poses[run.step()] = PoseOf(run.car());
  return poses;
}

class ReplayWatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_GT(RecordedRun().inputs.size(), 2 * ReplayWatch::kSeekSteps + 100);
    // A checkpoint within the run.
    ASSERT_GT(RecordedRun().inputs.size(), ReplayWatch::kCheckpointSteps + 100);
    length_ = RecordedRun().inputs.size() + ReplayWatch::kStepsAfterFinish;
    poses_ = new std::map<std::uint64_t, Pose>(StraightRun(RecordedRun(), length_));
  }
  static void TearDownTestSuite() {
    delete poses_;
    poses_ = nullptr;
  }
  static Pose At(std::uint64_t step) {
    auto it = poses_->find(step);
    return it == poses_->end() ? Pose{} : it->second;
  }
  static std::uint64_t length_;
  static std::map<std::uint64_t, Pose>* poses_;
};
std::uint64_t ReplayWatchTest::length_ = 0;
std::map<std::uint64_t, Pose>* ReplayWatchTest::poses_ = nullptr;

// However a moment is reached (played at any speed, stepped while paused, jumped to forwards or
// back, by the keys or the timeline), the car stands exactly where a straight run from the start
// has it after as many fixed steps.
TEST_F(ReplayWatchTest, EveryWayToAMomentLandsOnTheStraightRunsPose) {
  const std::uint64_t late = length_ - 40;
  const std::uint64_t revive = RecordedRun().events.at(0).step;
  const struct {
    const char* how;
    std::function<void(ReplayWatch&)> act;
    std::uint64_t step;
  } cases[] = {
      {"a second at 1x",
       [](ReplayWatch& w) {
         for (int i = 0; i < 60; ++i) w.Frame(1.0 / 60);
       },
       60},
      {"a second at 0.25x",
       [](ReplayWatch& w) {
         w.SetSpeedIndex(0);
         for (int i = 0; i < 60; ++i) w.Frame(1.0 / 60);
       },
       15},
      {"a second at 0.5x after a slower press",
       [](ReplayWatch& w) {
         PressKey(w.controls(), KeyRole::Slower);
         for (int i = 0; i < 60; ++i) w.Frame(1.0 / 60);
       },
       30},
      {"a second at 4x in frames of 1/30 s",
       [](ReplayWatch& w) {
         w.SetSpeedIndex(4);
         for (int i = 0; i < 30; ++i) w.Frame(1.0 / 30);
       },
       240},
      {"two faster presses, then half a second",
       [](ReplayWatch& w) {
         PressKey(w.controls(), KeyRole::Faster);
         PressKey(w.controls(), KeyRole::Faster);
         for (int i = 0; i < 30; ++i) w.Frame(1.0 / 60);
       },
       120},
      {"paused at once, then seven single steps",
       [](ReplayWatch& w) {
         PressKey(w.controls(), KeyRole::PlayPause);
         for (int i = 0; i < 60; ++i) w.Frame(1.0 / 60);
         for (int i = 0; i < 7; ++i) PressKey(w.controls(), KeyRole::StepFrame);
       },
       7},
      {"a jump forward", [late](ReplayWatch& w) { w.JumpTo(late); }, late},
      {"a jump late on, back to just before the revive and a step into it",
       [late, revive](ReplayWatch& w) {
         w.JumpTo(late);
         w.JumpTo(revive - 1);
         w.SetPaused(true);
         w.StepFrame();
       },
       revive},
      {"back and forth over the revive twice",
       [late, revive](ReplayWatch& w) {
         w.JumpTo(late);
         w.JumpTo(revive + 1);
         w.JumpTo(late);
         w.JumpTo(revive + 1);
       },
       revive + 1},
      {"five seconds on, five back, five on",
       [](ReplayWatch& w) {
         w.SetPaused(true);
         PressKey(w.controls(), KeyRole::SeekForward);
         PressKey(w.controls(), KeyRole::SeekForward);
         PressKey(w.controls(), KeyRole::SeekBack);
         PressKey(w.controls(), KeyRole::SeekForward);
       },
       2 * ReplayWatch::kSeekSteps},
      {"to the start from late on",
       [late](ReplayWatch& w) {
         w.JumpTo(late);
         PressKey(w.controls(), KeyRole::SeekStart);
       },
       0},
      {"the timeline held at its middle",
       [](ReplayWatch& w) {
         w.JumpTo(length_ - 1);
         for (DragControl* d : w.controls().FindObjectsOfType<DragControl>()) {
           d->held = true;
           d->value = {0, 0};
         }
         w.Frame(1.0 / 60);
         w.Frame(1.0 / 60);  // held still: no more steps
       },
       (length_ + 1) / 2},
      {"from a checkpoint, made while paused, used up and made again",
       [late](ReplayWatch& w) {
         const std::size_t all = (length_ - 1) / w.checkpointSpacing();
         ASSERT_GE(all, 1u);
         w.SetPaused(true);
         for (int i = 0; i < 20; ++i) w.Frame(1.0 / 60);
         ASSERT_EQ(w.readyCheckpoints(), all);
         w.JumpTo(late);
         ASSERT_EQ(w.readyCheckpoints(), all - 1) << "the jump started from a checkpoint";
         for (int i = 0; i < 20; ++i) w.Frame(1.0 / 60);
         ASSERT_EQ(w.readyCheckpoints(), all);
         w.JumpTo(ReplayWatch::kCheckpointSteps + 7);
         ASSERT_EQ(w.readyCheckpoints(), all - 1);
       },
       ReplayWatch::kCheckpointSteps + 7},
      {"the checkpoint itself",
       [](ReplayWatch& w) {
         w.BuildCheckpoints(10000);
         w.JumpTo(ReplayWatch::kCheckpointSteps);
       },
       ReplayWatch::kCheckpointSteps},
      {"past the end, which stops there", [](ReplayWatch& w) { w.JumpTo(length_ + 500); }, length_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ReplayWatch watch(RecordedRun(), ShippedCataloguePtr());
    c.act(watch);
    EXPECT_EQ(watch.step(), c.step);
    EXPECT_EQ(PoseOf(watch.car()), At(c.step));
    // A run that waited at a checkpoint is shown as the first one was: through its chase camera.
    const std::vector<VehicleCamera*> cameras =
        watch.world().FindObjectsOfType<VehicleCamera>(true);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_TRUE(cameras[0]->enabled());
  }
}

// The controls say what the watch does; a single step is only offered while paused, and the
// watch pauses at its end, where PLAY starts it again from the start.
TEST_F(ReplayWatchTest, TheControlsShowAndChangeTheWatch) {
  ReplayWatch watch(RecordedRun(), ShippedCataloguePtr());
  Engine& c = watch.controls();
  auto text = [&](const char* name) {
    const GameObject* o = c.FindByName(name);
    const Text* t = o != nullptr ? o->GetComponentInChildren<Text>() : nullptr;
    return t != nullptr ? t->text : std::string("(none)");
  };
  auto button = [&](const char* name) {
    GameObject* o = c.FindByName(name);
    return o != nullptr ? o->GetComponent<Button>() : nullptr;
  };
  ASSERT_NE(button("WatchStepButton"), nullptr);
  EXPECT_EQ(text("WatchSpeed"), "1x");
  EXPECT_EQ(text("WatchPlayButton"), "PAUSE");
  EXPECT_FALSE(button("WatchStepButton")->interactable);
  EXPECT_EQ(text("WatchTime"), "0:00.000 / " + FormatRunTime(RecordedRun().finishMillis));

  for (int i = 0; i < 6; ++i) PressKey(c, KeyRole::Slower);
  EXPECT_EQ(text("WatchSpeed"), "0.25x") << "the slowest speed holds";
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(button("WatchFasterButton")->Click());
  EXPECT_EQ(text("WatchSpeed"), "4x") << "the fastest speed holds";
  EXPECT_DOUBLE_EQ(watch.speed(), 4);

  EXPECT_TRUE(button("WatchPlayButton")->Click());
  EXPECT_TRUE(watch.paused());
  EXPECT_EQ(text("WatchPlayButton"), "PLAY");
  EXPECT_TRUE(button("WatchStepButton")->interactable);
  watch.JumpTo(60);
  EXPECT_EQ(text("WatchTime"), "0:01.000 / " + FormatRunTime(RecordedRun().finishMillis));

  // Played to the end: it stops there, and PLAY starts from the beginning.
  watch.SetPaused(false);
  for (int i = 0; i < 60 * 60 && !watch.paused(); ++i) watch.Frame(1.0 / 60);
  EXPECT_TRUE(watch.paused());
  EXPECT_EQ(watch.step(), length_);
  PressKey(c, KeyRole::PlayPause);
  EXPECT_FALSE(watch.paused());
  EXPECT_EQ(watch.step(), 0u);

  EXPECT_FALSE(watch.leaving());
  PressKey(c, KeyRole::Back);
  EXPECT_TRUE(watch.leaving());
}

// A press on the timeline jumps to the moment under the pointer: its drag area lies over the bar
// as drawn, on every window shape.
TEST_F(ReplayWatchTest, TheTimelineTakesThePointerWhereItsBarIsDrawn) {
  ReplayWatch watch(RecordedRun(), ShippedCataloguePtr());
  Engine& c = watch.controls();
  const DragControl* drag = c.FindObjectOfType<DragControl>();
  const GameObject* back = c.FindByName("TimelineBack");
  ASSERT_NE(drag, nullptr);
  ASSERT_NE(back, nullptr);
  const struct { int width, height; } windows[] = {{1280, 720}, {2520, 1080}, {1024, 768}};
  for (const auto& [width, height] : windows) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    c.SetScreenSize(width, height);
    const Rect area = drag->ScreenRect();
    const Rect bar = back->GetComponent<Image>()->ScreenRect();
    EXPECT_FLOAT_EQ(area.x, bar.x);
    EXPECT_FLOAT_EQ(area.w, bar.w);
    EXPECT_LE(area.y, bar.y);
    EXPECT_GE(area.y + area.h, bar.y + bar.h);
  }
}

// A file that is not a replay of this game's content is refused with one line naming it and
// saying why.
TEST(ReplayWatchFile, AFileThatCannotBeWatchedIsRefusedWithOneLine) {
  Log::SetEcho(false);
  TempDir dir;
  const Catalogue& catalogue = ShippedCatalogue();
  Replay good;
  good.determinismVersion = kDeterminismVersion;
  good.levelNumber = 1;
  good.carNumber = 0;
  good.courseHash = catalogue.courses.infos[0].contentHash;
  good.carHash = catalogue.cars[0].contentHash;
  good.finishMillis = 1000;
  good.inputs.assign(60, ReplayInput{255, 0, 0, false, false});
  auto with = [&](auto change) {
    Replay r = good;
    change(r);
    return EncodeReplay(r);
  };
  const std::string bytes = EncodeReplay(good);
  const struct {
    const char* what;
    std::string bytes;  // empty: no file at all
    const char* reason;
  } cases[] = {
      {"no file", "", "cannot"},
      {"not a replay", "hello, world\n", "not a replay"},
      {"cut short", bytes.substr(0, bytes.size() - 3), "cut short"},
      {"another build", with([](Replay& r) { r.determinismVersion += 1; }), "determinism version"},
      {"another course", with([](Replay& r) { r.courseHash ^= 1; }), "another version of level 1"},
      {"another car", with([](Replay& r) { r.carHash ^= 1; }), "another version of car 0"},
      {"a level the game lacks", with([](Replay& r) { r.levelNumber = 999; }), "the game has"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir.path / (std::string(c.what) + ".replay");
    if (!c.bytes.empty()) WriteAll(path, c.bytes);
    std::string error;
    EXPECT_FALSE(ReadReplayToWatch(path, catalogue, error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  const fs::path path = dir.path / "good.replay";
  WriteAll(path, bytes);
  std::string error;
  const std::optional<Replay> read = ReadReplayToWatch(path, catalogue, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, good);
}

// WATCH BEST on the completion panel: offered only when the level's kept best replay can be
// played here and the host can show it; pressing it hands the host that file.
TEST_F(ReplayWatchTest, WatchBestIsOfferedOnlyForAReplayThatCanBePlayed) {
  const std::string good = EncodeReplay(RecordedRun());
  Replay otherLevel = RecordedRun();
  otherLevel.levelNumber = kLevel + 1;
  otherLevel.courseHash = ShippedCatalogue().courses.infos[kLevel].contentHash;
  Replay otherCar = RecordedRun();
  otherCar.carHash ^= 1;
  const struct {
    const char* what;
    std::string kept;  // empty: no file
    bool host;         // the host can show a replay
    bool offered;
  } cases[] = {
      {"a matching best", good, true, true},
      {"no kept replay", "", true, false},
      {"a host that cannot show one", good, false, false},
      {"a damaged file", good.substr(0, good.size() / 2), true, false},
      {"another level's replay", EncodeReplay(otherLevel), true, false},
      {"another version of the car", EncodeReplay(otherCar), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path path = BestReplayPath(dir.path.string(), kLevel);
    if (!c.kept.empty()) WriteAll(path, c.kept);
    // A best so fast this run does not replace the kept file.
    std::unique_ptr<Engine> e = StartLevel(dir.path, 1);
    std::string handed;
    if (c.host) GameSession::Of(*e).watchReplay = [&](const std::string& p) { handed = p; };
    e->FindObjectOfType<GameManager>()->LevelComplete();
    for (int i = 0; i < 5 * 60; ++i) e->RunFrameSeconds(1.0 / 60);
    ASSERT_TRUE(Completed(*e));
    GameObject* watch = e->FindByName("WatchBestButton");
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->activeInHierarchy(), c.offered);
    if (!c.offered) continue;
    EXPECT_TRUE(watch->GetComponent<Button>()->Click());
    EXPECT_EQ(handed, path.string());
  }
}

// Watching keeps nothing: played to its end (where the replayed game completes the level and
// pays its coins in its own memory), the player's folder and store are as they were.
TEST_F(ReplayWatchTest, WatchingARunToItsEndKeepsNothing) {
  TempDir dir;
  const fs::path path = BestReplayPath(dir.path.string(), kLevel);
  WriteAll(path, EncodeReplay(RecordedRun()));
  std::unique_ptr<Engine> e = StartLevel(dir.path, 1);
  e->FindObjectOfType<GameManager>()->LevelComplete();
  for (int i = 0; i < 5 * 60; ++i) e->RunFrameSeconds(1.0 / 60);
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
      if (entry.is_regular_file()) files[entry.path().string()] = ReadAll(entry.path());
    return files;
  };
  const auto before = snapshot();
  const std::int32_t coins = ProgressStore(*e).ReadInt(keys::kCoins, 0);

  std::string error;
  std::optional<Replay> replay = ReadReplayToWatch(path, ShippedCatalogue(), error);
  ASSERT_TRUE(replay) << error;
  {
    ReplayWatch watch(std::move(*replay), ShippedCataloguePtr());
    watch.SetSpeedIndex(4);
    for (int i = 0; i < 60 * 60 && !watch.paused(); ++i) watch.Frame(1.0 / 60);
    EXPECT_EQ(watch.step(), length_);
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(ProgressStore(*e).ReadInt(keys::kCoins, 0), coins);
}

}  // namespace
}  // namespace sp

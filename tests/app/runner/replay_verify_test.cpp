#include "app/runner/replay_verify.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/runner/sim_main.h"
#include "content/autopilot.h"
#include "content/catalogue.h"
#include "content/scenes.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/revive_manager.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/engine.h"
#include "state/best_time.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The gameplay scene of one level, played in an engine whose data folder is `dir`.
class LevelRun {
 public:
  LevelRun(const fs::path& dir, int level, std::int32_t best = 0) {
    engine_.dataDirectory = dir.string();
    RegisterGameScenes(engine_, ShippedCataloguePtr());
    if (best > 0) ProgressStore(engine_).WriteInt(keys::BestTimeLevel(level), best);
    ProgressStore(engine_).WriteInt(keys::kLevelNo, level);
    ProgressStore(engine_).WriteInt(keys::kCarNo, 0);
    engine_.LoadSceneNow(kGameplayScene);
    engine_.RunFrameSeconds(1.0 / 60);
  }
  Engine& engine() { return engine_; }
  bool completed() {
    const UIController* ui = engine_.FindObjectOfType<UIController>();
    return ui != nullptr && IsActive(ui->levelComplete);
  }
  // Frames until the completion panel shows (at most `seconds`).
  bool RunToCompletion(double seconds = 90) {
    for (int i = 0; i < seconds * 60 && !completed(); ++i) engine_.RunFrameSeconds(1.0 / 60);
    return completed();
  }

 private:
  Engine engine_;
};

class ReplayVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "replay-verify-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  enum class Revive { kNone, kTap, kScript };
  // The autopilot's run of `level`, with a revive on the way unless kNone: tapped (in a frame's
  // input phase, as the window's taps come) or called between two frames (as a headless
  // script's commands run); its replay file.
  std::string Record(int level, Revive revive = Revive::kNone) {
    LevelRun run(dir_, level);
    EXPECT_TRUE(SetAutopilot(run.engine(), true, ShippedCatalogue().courses));
    if (revive != Revive::kNone) {
      // Once the car has passed a checkpoint and gone on a second, a tap on the revive control,
      // as after a hazard: the car goes back to the checkpoint.
      auto* rm = run.engine().FindObjectOfType<reviveManager>();
      int frames = 0;
      while (rm != nullptr && rm->revivePosition.get() == nullptr && frames++ < 60 * 60)
        run.engine().RunFrameSeconds(1.0 / 60);
      for (int i = 0; i < 60; ++i) run.engine().RunFrameSeconds(1.0 / 60);
      EXPECT_NE(rm != nullptr ? rm->revivePosition.get() : nullptr, nullptr);
      if (revive == Revive::kTap)
        run.engine().QueueInput([&] { run.engine().FindObjectOfType<UIController>()->Revive(); });
      else
        run.engine().FindObjectOfType<UIController>()->Revive();
    }
    EXPECT_TRUE(run.RunToCompletion()) << "level " << level;
    best_ = ProgressStore(run.engine()).ReadInt(keys::BestTimeLevel(level), 0);
    return ReadAll(BestReplayPath(dir_.string(), level));
  }
  fs::path dir_;
  std::int32_t best_ = 0;
};

// The run the player drove and its replay are one drive: playing the file again gives the
// finish the game stored as the best time, to the millisecond.
TEST_F(ReplayVerify, TheKeptRunReproducesItsBestTime) {
  const struct {
    int level;
    Revive revive;
  } cases[] = {{1, Revive::kNone}, {4, Revive::kNone}, {12, Revive::kTap}, {12, Revive::kScript}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    const std::string bytes = Record(c.level, c.revive);
    ASSERT_FALSE(bytes.empty());
    std::string error;
    const std::optional<Replay> replay = DecodeReplay(bytes, error);
    ASSERT_TRUE(replay) << error;
    ASSERT_EQ(replay->events.size(), c.revive == Revive::kNone ? 0u : 1u);
    if (c.revive != Revive::kNone) {
      EXPECT_EQ(replay->events[0].betweenFrames, c.revive == Revive::kScript);
    }
    EXPECT_EQ(replay->finishMillis, best_);
    const ReplayCheck check = CheckReplayBytes(bytes, ShippedCataloguePtr());
    EXPECT_EQ(check.verdict, ReplayVerdict::kReproduced) << check.line;
    EXPECT_EQ(check.line, FormatRunTime(best_));
  }
}

TEST_F(ReplayVerify, TheReplayFileIsPrivateAndReplacedWhole) {
  const fs::path path = BestReplayPath(dir_.string(), 1);
  // A file an earlier copy left readable by others.
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0644);
  ASSERT_FALSE(Record(1).empty());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing is left beside it (the temporary file it was written as).
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  std::string error;
  EXPECT_TRUE(DecodeReplay(ReadAll(path), error)) << error;
}

// Changed inputs that still read as a replay, or a changed header, are refused with their
// reason; a damaged file or bytes that are no replay are unreadable.
TEST_F(ReplayVerify, ChangedOrForeignReplaysAreRefusedWithTheirReason) {
  const std::string good = Record(4);
  std::string error;
  const Replay original = *DecodeReplay(good, error);
  auto with = [&](auto change) {
    Replay r = original;
    change(r);
    return EncodeReplay(r);
  };
  // One byte of the file's inputs changed: they no longer read (the coding sees the damage).
  std::string damaged = good;
  damaged[good.size() / 2] = static_cast<char>(damaged[good.size() / 2] ^ 0x10);
  const struct {
    std::string bytes;
    ReplayVerdict verdict;
    const char* reason;
  } cases[] = {
      // A weaker launch (the first two seconds at half throttle), written as a file would be.
      {with([](Replay& r) {
         for (std::size_t i = 0; i < 120; ++i) r.inputs[i].throttle /= 2;
       }),
       ReplayVerdict::kRefused, "the inputs were changed"},
      {damaged, ReplayVerdict::kUnreadable, "damaged"},
      {with([](Replay& r) { r.finishMillis -= 17; }), ReplayVerdict::kRefused,
       "the recorded time was changed"},
      {with([](Replay& r) { r.finishMillis += 1; }), ReplayVerdict::kRefused,
       "the recorded time was changed"},
      {with([](Replay& r) { r.inputs.resize(r.inputs.size() - 30); }), ReplayVerdict::kRefused,
       "do not finish level 4"},
      {with([](Replay& r) { r.courseHash ^= 1; }), ReplayVerdict::kRefused,
       "another version of level 4"},
      {with([](Replay& r) { r.carHash ^= 1; }), ReplayVerdict::kRefused,
       "another version of car 0"},
      {with([](Replay& r) { r.determinismVersion += 1; }), ReplayVerdict::kRefused,
       "determinism version"},
      {with([](Replay& r) { r.levelNumber = 500; }), ReplayVerdict::kRefused, "of level 500"},
      {with([](Replay& r) { r.carNumber = 11; }), ReplayVerdict::kRefused, "with car 11"},
      {good.substr(0, good.size() - 3), ReplayVerdict::kUnreadable, "cut short"},
      {"not a replay", ReplayVerdict::kUnreadable, "not a replay"},
  };
  for (const auto& c : cases) {
    const ReplayCheck check = CheckReplayBytes(c.bytes, ShippedCataloguePtr());
    EXPECT_EQ(check.verdict, c.verdict) << c.reason << ": " << check.line;
    EXPECT_NE(check.line.find(c.reason), std::string::npos) << check.line;
    EXPECT_EQ(check.line.find('\n'), std::string::npos) << check.line;
  }
}

// The program's answer: the finish time and 0, the reason and 1, or why the file cannot be read
// and 2.
TEST_F(ReplayVerify, TheSimulatorsExitStatusSaysWhatTheCheckFound) {
  const std::string good = Record(1);
  std::string error;
  Replay slower = *DecodeReplay(good, error);
  slower.finishMillis += 1000;
  std::ofstream(dir_ / "good.replay", std::ios::binary) << good;
  std::ofstream(dir_ / "slower.replay", std::ios::binary) << EncodeReplay(slower);
  std::ofstream(dir_ / "text.replay") << "hello";
  const struct {
    std::string file;
    int status;
    std::string out, err;
  } cases[] = {
      {"good.replay", 0, "finish " + FormatRunTime(best_) + " reproduced", ""},
      {"slower.replay", 1, "", "recorded time was changed"},
      {"text.replay", 2, "", "not a replay of this game"},
      {"missing.replay", 2, "", "cannot read"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status =
        RunSimulator({"--verify-replay", (dir_ / c.file).string()}, in, false, out, err);
    EXPECT_EQ(status, c.status) << c.file << ": " << err.str();
    EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    EXPECT_EQ(out.str().empty(), c.status != 0) << out.str();
  }
}

// A course changed since its best run was kept: the replay no longer shows how that time was
// driven, so it is moved aside (never deleted) and the best time stays.
TEST_F(ReplayVerify, AReplayOfAChangedCourseIsKeptAsideAndTheBestTimeStays) {
  std::string error;
  Replay stale = *DecodeReplay(Record(1), error);
  stale.courseHash ^= 0xff;
  const fs::path path = BestReplayPath(dir_.string(), 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << EncodeReplay(stale);
  LevelRun run(dir_, 1, 1000);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(ProgressStore(run.engine()).ReadInt(keys::BestTimeLevel(1), 0), 1000);
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().filename().string().starts_with("best-level1.replay.outdated-")) {
      ++aside;
      EXPECT_EQ(ReadAll(entry.path()), EncodeReplay(stale));
    }
  EXPECT_EQ(aside, 1);
  // A slower run keeps neither a new best nor a replay.
  ASSERT_TRUE(SetAutopilot(run.engine(), true, ShippedCatalogue().courses));
  ASSERT_TRUE(run.RunToCompletion());
  EXPECT_EQ(ProgressStore(run.engine()).ReadInt(keys::BestTimeLevel(1), 0), 1000);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace sp

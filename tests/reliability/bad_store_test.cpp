// The game on a store it did not expect: a damaged file, values out of range or of the wrong
// kind. It starts, says what is wrong once, and plays on.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "reliability/reliability_fixture.h"
#include "state/progress_store.h"
#include "support/under_node.h"

namespace sp::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a data folder of its own, named after the process and the test so that parallel
// runs don't share a store, and removes it before and after.
class BadStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a '/': kept, it would make a folder inside a folder, and
    // TearDown would remove only the inner one.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = fs::temp_directory_path() /
           ("stuntpark-badstore-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Log::SetEcho(false);
    // The log is shared by the whole process; clearing it lets ErrorLines count this test's errors
    // alone.
    Log::Clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes through the game's own backend, so the file has the real format. The backend is gone
  // when this returns, which matters because callers then damage the file or launch the game on
  // it.
  void Store(const PrefsMap& entries) {
    SqlitePrefsBackend store(dir_);
    std::vector<PrefsChange> batch;
    for (const auto& [key, value] : entries) batch.push_back({key, value});
    store.Commit(std::move(batch));
    store.Flush();
  }

  // The game launched on this folder straight into the menu.
  std::unique_ptr<GameHost> LaunchMenu() {
    RunnerOptions options;
    options.dataDir = dir_.string();
    options.scene = 1;
    std::string error;
    auto host = GameHost::Create(options, error);
    // A fatal assertion can't be used in a function that returns a value, so this one only records
    // the failure. Callers must check for null before using the host.
    EXPECT_NE(host, nullptr) << error;
    return host;
  }

  // Counts error lines since the last Log::Clear, adding 1 or 0 per line.
  static int ErrorLines() {
    int n = 0;
    for (const LogLine& line : Log::Lines()) n += line.level == LogLevel::Error;
    return n;
  }

  fs::path dir_;
};

// ---- damaged files ----

struct Damage {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::function<void(const fs::path&)> apply;
};

// Replaces the whole content. Binary mode keeps the bytes as given, and the stream is closed on
// return, before the game opens the file.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class DamagedFileTest : public BadStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, GameStartsReportsOnceKeepsTheFileAsideAndPlaysOn) {
  // A real store with coins in it, so there is something to damage and an old balance that must
  // not turn up again later.
  Store({{"Coins", 5000}});
  GetParam().apply(dir_ / "prefs.db");

  {
    // The inner scope shuts the game down before the log and the folder are examined, so errors
    // raised while closing count too.
    auto host = LaunchMenu();
    ASSERT_NE(host, nullptr);
    RunSeconds(*host, 2);
    EXPECT_EQ(host->engine().activeSceneIndex(), 1);
  }
  // Has to be checked before PlayStep, which clears the log.
  EXPECT_EQ(ErrorLines(), 1) << "one clear error about the store";
  bool keptAside = false;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    // SQLite's own side files also begin with the store's name, so the word "damaged" is required
    // as well.
    keptAside |= name.starts_with("prefs.db") && name != "prefs.db" &&
                 name.find("damaged") != std::string::npos;
  }
  EXPECT_TRUE(keptAside) << "the damaged file is kept for the player";

  // Plays on from a fresh store: a level completed now is there after a restart.
  ASSERT_EQ(PlayStep(dir_, StepKind::CompleteLevel, {}), "");
  // One level pays 1000, so exactly 1000 shows a fresh start; had the old 5000 survived, this
  // would be 6000.
  const PrefsMap after = ReadStoreOnDisk(dir_);
  EXPECT_EQ(IntEntry(after, "UnlockLevels"), 1);
  EXPECT_EQ(IntEntry(after, "Coins"), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedFileTest,
    ::testing::Values(
        Damage{"Truncated", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 3); }},
        Damage{"ZeroLength", [](const fs::path& f) { fs::resize_file(f, 0); }},
        Damage{"RandomBytes",
               [](const fs::path& f) {
                 // A fixed seed gives the same garbage on every run, so a failure can be repeated.
                 std::mt19937 random(3);
                 std::string bytes(8192, '\0');
                 for (char& c : bytes) c = static_cast<char>(random());
                 WriteBytes(f, bytes);
               }},
        Damage{"ForeignText", [](const fs::path& f) { WriteBytes(f, "Coins=1000000\n"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a full disk ----

// The disk fills up under the running game (a file size limit stands in for it): the write is
// reported, the game keeps the value, and it reaches the disk once there is room again.
TEST_F(BadStoreTest, FullDiskKeepsTheValueAndSavesItWhenThereIsRoom) {
  SP_SKIP_UNDER_NODE("it fills the disk with a file size limit");
  auto host = LaunchMenu();
  ASSERT_NE(host, nullptr);
  RunSeconds(*host, 1);
  // Earlier writes must land before the limit applies, and the log is then cleared so that only
  // the failure provoked below is counted.
  host->Flush();
  Log::Clear();

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore {
  }, previous{};
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. Ignored, the
  // write returns an error that the store can handle.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit full = before;
  full.rlim_cur = 16 * 1024;  // far less than the page the big entry needs
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);

  // 256 KiB against a limit of 16 KiB, so this entry can't fit.
  const std::string big(256 * 1024, 'x');
  ProgressStore(host->engine()).WriteText("bigEntry", big);
  ProgressStore(host->engine()).WriteInt(keys::kCoins, 4321);
  RunSeconds(*host, 0.5);
  host->Flush();
  EXPECT_GE(ErrorLines(), 1) << "the failed write is reported";
  // Asks the running game, not the disk, where the value may not be yet.
  EXPECT_EQ(ProgressStore(host->engine()).ReadInt(keys::kCoins, 0), 4321)
      << "the game keeps the value";

  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  sigaction(SIGXFSZ, &previous, nullptr);
  ProgressStore(host->engine()).WriteInt("afterRoom", 1);
  RunSeconds(*host, 0.5);
  host->Flush();
  // The game is closed before the file is read, so the checks below see only what reached the
  // disk.
  host.reset();

  const PrefsMap after = ReadStoreOnDisk(dir_);
  EXPECT_EQ(IntEntry(after, "Coins"), 4321);
  EXPECT_EQ(IntEntry(after, "afterRoom"), 1);
  auto it = after.find("bigEntry");
  ASSERT_NE(it, after.end());
  // Compares all 256 KiB, so a text cut short by the failed write would be noticed.
  EXPECT_EQ(std::get<std::string>(it->second), big);
}

// ---- hostile values ----

struct Hostile {
  const char* name;
  PrefsMap entries;
};

class HostileValueTest : public BadStoreTest, public ::testing::WithParamInterface<Hostile> {};

// One host goes through the menu and all the levels, so what the game makes of a bad entry in one
// scene carries into the next.
TEST_P(HostileValueTest, MenuAndEveryLevelStart) {
  Store(GetParam().entries);
  auto host = LaunchMenu();
  ASSERT_NE(host, nullptr);
  Engine& engine = host->engine();
  RunSeconds(*host, 2);
  ASSERT_EQ(engine.activeSceneIndex(), 1) << "the menu starts";

  // This loop overwrites LevelNo each time, which is why a hostile LevelNo is put back and tried
  // separately below.
  for (int level = 1; level <= 18; ++level) {
    ProgressStore(engine).WriteInt(keys::kLevelNo, level);
    engine.LoadScene(2);
    RunSeconds(*host, 1.5);
    EXPECT_EQ(engine.activeSceneIndex(), 2) << "level " << level << " starts";
  }
  // And the level the hostile entry itself names, when it is the level to play.
  if (auto it = GetParam().entries.find("LevelNo"); it != GetParam().entries.end()) {
    // Keeps the entry's kind: 1000 goes in as a number, "two" as text.
    if (const auto* n = std::get_if<std::int32_t>(&it->second))
      engine.prefs().SetInt("LevelNo", *n);
    else
      engine.prefs().SetString("LevelNo", std::get<std::string>(it->second));
    engine.LoadScene(2);
    RunSeconds(*host, 3);
    const int scene = engine.activeSceneIndex();
    EXPECT_TRUE(scene == 1 || scene == 2) << "a level that cannot be played leads back to the menu";
  }
}

// Each row spoils the store in its own way: wrong sign, out of range, extreme or of the wrong
// kind. The C++ type of the value picks the stored kind, so 5 is a number and "lots" is text.
INSTANTIATE_TEST_SUITE_P(
    Entries, HostileValueTest,
    ::testing::Values(
        Hostile{"NegativeCoins", {{"Coins", -5}}}, Hostile{"LowestCoins", {{"Coins", INT_MIN}}},
        Hostile{"HighestCoins", {{"Coins", INT_MAX}}}, Hostile{"CoinsAsText", {{"Coins", "lots"}}},
        Hostile{"CarBeyondTheShowroom", {{"CarNo", 99}}}, Hostile{"NegativeCar", {{"CarNo", -1}}},
        Hostile{"LevelZero", {{"LevelNo", 0}}}, Hostile{"LevelThousand", {{"LevelNo", 1000}}},
        Hostile{"LevelAsText", {{"LevelNo", "two"}}},
        Hostile{"NegativeUnlocks", {{"UnlockLevels", -5}}},
        Hostile{"UnlocksBeyondTheLast", {{"UnlockLevels", 1000}}},
        Hostile{"SevenStars", {{"StarLevel3", 7}}}, Hostile{"NegativeStars", {{"StarLevel1", -2}}},
        Hostile{"BoughtGarbage", {{"Bought", "x9z"}}}, Hostile{"BoughtEmpty", {{"Bought", ""}}},
        Hostile{"BoughtAsNumber", {{"Bought", 111111}}},
        Hostile{"RewardTimeWords", {{"LastRewardTime", "yesterday"}}},
        Hostile{"RewardTimeNumber", {{"LastRewardTime", 5}}},
        Hostile{"HugeDebugTime", {{"DebugTime", 1000000000}}},
        Hostile{"LowestDebugTime", {{"DebugTime", INT_MIN}}},
        Hostile{"LastRewardBeyondTheWeek",
                {{"LastReward", 40}, {"LastRewardTime", "2026-01-01T00:00:00.0000000+00:00"}}},
        Hostile{"ControlsOutOfRange", {{"CarControls", 7}}},
        Hostile{"SoundFlagsOutOfRange", {{"BFX", 9}, {"SFX", -3}}},
        Hostile{"DayMarkOdd", {{"Day3", 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp::test

/*
 * Checks how the two analytics services turn events into JSON lines and how they behave when the
 * file can't be used. Each service keeps its events in memory and, if the engine has a data
 * directory, appends them to its own file there; both share one session id per run. The fixture
 * gives each test an empty folder, but a test has to set engine.dataDirectory itself, before its
 * first event, to get files. The last tests cover the dependency check, which may answer on
 * another thread.
 */
#include "platform/analytics/analytics_service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics/custom_analytics_service.h"
#include "platform/engine/log.h"
#include "support/under_node.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// A missing file gives an empty list. A last line without a line break is returned like any other,
// so a caller that cares about half-written lines has to look at their content.
std::vector<std::string> ReadLines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsTest() {
    Log::SetEcho(false);
    // The log is shared by the whole process, so lines left by an earlier test would upset the
    // tests that count errors.
    Log::Clear();
    // The process id keeps two test programs running at once (two builds) out of each other's
    // files.
    dir = fs::temp_directory_path() /
          ("sp_analytics_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that broke off may have left under the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine.seed = 42;
  }
  // This body runs before the engine member is destroyed, so the engine's shutdown must not depend
  // on the folder.
  ~AnalyticsTest() override { fs::remove_all(dir); }

  fs::path dir;
  Engine engine;
};

TEST_F(AnalyticsTest, EachServiceAppendsOneJsonLinePerEventToItsOwnFile) {
  engine.dataDirectory = dir.string();
  engine.RunFrameSeconds(2.5);
  AnalyticsService::Of(engine).LogEvent("LevelProgression", "Started", "Level0");
  // This service takes a single text, which becomes the name; param and value are then written as
  // null instead of being left out.
  CustomAnalyticsService::Of(engine).LogEvent("rated stars = 4");

  const std::string session = AnalyticsService::Of(engine).log().session();
  EXPECT_EQ(session.size(), 16u);
  EXPECT_EQ(CustomAnalyticsService::Of(engine).log().session(), session) << "one session per run";
  EXPECT_EQ(ReadLines(dir / "analytics1.jsonl"),
            std::vector<std::string>{"{\"t\":2.500,\"session\":\"" + session +
                                     "\",\"name\":\"LevelProgression\",\"param\":\"Started\","
                                     "\"value\":\"Level0\"}"});
  EXPECT_EQ(ReadLines(dir / "analytics2.jsonl"),
            std::vector<std::string>{"{\"t\":2.500,\"session\":\"" + session +
                                     "\",\"name\":\"rated stars = 4\",\"param\":null,"
                                     "\"value\":null}"});
  ASSERT_EQ(AnalyticsService::Of(engine).log().events().size(), 1u);
  EXPECT_EQ(AnalyticsService::Of(engine).log().events()[0].value, "Level0");
}

TEST_F(AnalyticsTest, TextsAreEscapedSoEveryEventStaysOneLine) {
  engine.dataDirectory = dir.string();
  // The three texts cover a quote, a line break and a backslash followed by a control character.
  // The raw strings below hold the escapes as they stand in the file, so the line break has become
  // a backslash and an n.
  AnalyticsService::Of(engine).LogEvent("a\"b", "line\nbreak", "back\\slash\x01");
  auto lines = ReadLines(dir / "analytics1.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("name":"a\"b")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("param":"line\nbreak")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("value":"back\\slash\u0001")"), std::string::npos) << lines[0];
}

TEST_F(AnalyticsTest, LaterRunsAppendAndDifferentSeedsHaveDifferentSessions) {
  engine.dataDirectory = dir.string();
  AnalyticsService::Of(engine).LogEvent("A", "p", "v");
  AnalyticsService::Of(engine).LogEvent("B", "p", "v");
  EXPECT_EQ(ReadLines(dir / "analytics1.jsonl").size(), 2u);
  // Here only the seed differs; the next test keeps the seed and changes the clock.
  EXPECT_NE(AnalyticsSessionId(1), AnalyticsSessionId(2));
}

// Runs of the same build share their seed; their sessions still tell them apart, and each run's
// lines follow the earlier ones in the same file.
TEST(AnalyticsSessions, LaunchesDifferByTheirClockAndRepeatWithSeedAndClock) {
  Log::SetEcho(false);
  const fs::path dir =
      fs::temp_directory_path() / ("sp_analytics_sessions_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Plays one run of the program: the engine lives only inside the call, and the session id is
  // returned by value so that it outlives it. The manual clock takes microseconds, hence the
  // factor of a million.
  auto launch = [&](std::int64_t unixSeconds) {
    Engine engine;
    engine.seed = 1;
    engine.dataDirectory = dir.string();
    engine.deviceClock = DeviceClock::Manual({unixSeconds * 1'000'000, 0});
    AnalyticsService::Of(engine).LogEvent("A", "p", "v");
    CustomAnalyticsService::Of(engine).LogEvent("B");
    EXPECT_EQ(CustomAnalyticsService::Of(engine).log().session(),
              AnalyticsService::Of(engine).log().session());
    return AnalyticsService::Of(engine).log().session();
  };
  const std::string monday = launch(1780300800);
  const std::string tuesday = launch(1780300800 + 86400);
  EXPECT_NE(monday, tuesday);
  // The same seed and clock give the same id again. This call also writes the third line counted
  // below.
  EXPECT_EQ(launch(1780300800), monday);

  const auto lines = ReadLines(dir / "analytics1.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(monday), std::string::npos);
  EXPECT_NE(lines[1].find(tuesday), std::string::npos);
  for (const char* file : {"analytics1.jsonl", "analytics2.jsonl"}) {
    // The mask leaves just the read, write and execute bits, which must be read and write for the
    // owner and nothing for others.
    EXPECT_EQ(fs::status(dir / file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << file << " is the player's own";
  }
  fs::remove_all(dir);
}

TEST_F(AnalyticsTest, WithoutADataFolderEventsStayInMemoryOnly) {
  AnalyticsService::Of(engine).LogEvent("A", "p", "v");
  EXPECT_EQ(AnalyticsService::Of(engine).log().events().size(), 1u);
  EXPECT_TRUE(AnalyticsService::Of(engine).log().path().empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(AnalyticsTest, AnUnwritableFileIsReportedOnceAndEventsAreKept) {
  // Opening a folder for writing fails for every user, even one whom file permissions would not
  // stop.
  fs::create_directories(dir / "analytics1.jsonl");  // a folder where the file should be
  engine.dataDirectory = dir.string();
  AnalyticsService::Of(engine).LogEvent("A", "p", "v");
  AnalyticsService::Of(engine).LogEvent("B", "p", "v");
  EXPECT_EQ(AnalyticsService::Of(engine).log().events().size(), 2u);
  int errors = 0;
  for (const auto& l : Log::Lines()) errors += l.level == LogLevel::Error;
  EXPECT_EQ(errors, 1);
}

TEST_F(AnalyticsTest, AfterAFailedWriteTheLogCatchesUpWithTheNextEvent) {
  SP_SKIP_UNDER_NODE("it fills the disk with a file size limit");
  engine.dataDirectory = dir.string();
  const AnalyticsLog& log = AnalyticsService::Of(engine).log();
  AnalyticsService::Of(engine).LogEvent("A", "p", "v");
  const fs::path file = log.path();
  ASSERT_FALSE(file.empty());
  // Read after the first event, so the limit below is measured from a file that holds one whole
  // line.
  const auto firstSize = static_cast<rlim_t>(fs::file_size(file));

  // The file may grow by a few bytes only, as on a disk that is full: the next line fails.
  struct sigaction ignore {};
  struct sigaction previous {};
  // A write beyond the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error instead, so this must be in place before the limit is
  // lowered.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit full = before;
  // Ten bytes are less than a line, so a write may leave a fragment behind that the log has to
  // deal with before it goes on. Only the soft limit changes, which lets the process raise it
  // again afterwards.
  full.rlim_cur = firstSize + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  AnalyticsService::Of(engine).LogEvent("B", "p", "v");
  AnalyticsService::Of(engine).LogEvent("C", "p", "v");
  // The limit holds for every file the process writes, so it is lifted before anything else, and
  // before SIGXFSZ gets its old handling back.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  AnalyticsService::Of(engine).LogEvent("D", "p", "v");

  std::vector<std::string> names;
  // B and C failed while the file was full, so all of B, C and D must arrive with the last event,
  // in order and without a fragment between them.
  for (const std::string& line : ReadLines(file)) {
    const auto at = line.find("\"name\":\"");
    ASSERT_NE(at, std::string::npos) << "a whole line: " << line;
    ASSERT_EQ(line.back(), '}') << "a whole line: " << line;
    // Eight is the length of the key with its quotes, colon and opening quote; the names used here
    // are one letter long.
    names.push_back(line.substr(at + 8, 1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D"}));
  int errors = 0;
  int infos = 0;
  for (const auto& l : Log::Lines()) {
    errors += l.level == LogLevel::Error;
    infos += l.level == LogLevel::Info && l.text.find("works again") != std::string::npos;
  }
  EXPECT_EQ(errors, 1) << "the failure is reported once";
  EXPECT_EQ(infos, 1) << "and so is the end of it";
}

TEST_F(AnalyticsTest, AFileThatIsALinkIsNeitherWrittenNorMadePrivate) {
  const fs::path target = dir / "someone-elses-file";
  std::ofstream(target) << "precious\n";
  // Set explicitly so that the umask has no say. The log makes its own files private to the owner,
  // so following the link would show as lost read rights for group and others.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  fs::create_symlink(target, dir / "analytics1.jsonl");
  engine.dataDirectory = dir.string();
  AnalyticsService::Of(engine).LogEvent("A", "p", "v");
  EXPECT_EQ(ReadLines(target), std::vector<std::string>{"precious"});
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  int named = 0;
  for (const auto& l : Log::Lines()) named += l.text.find("is a link") != std::string::npos;
  EXPECT_EQ(named, 1);
}

struct CheckCase {
  const char* what;
  int folder;  // 0 none, 1 present, 2 missing
  // Empty to let the check find its own answer; a value replaces that answer.
  std::optional<DependencyStatus> forced;
  DependencyStatus expected;
};

TEST_F(AnalyticsTest, DependencyCheckAnswersOnAWorkerThread) {
  const CheckCase cases[] = {
      {"no data folder", 0, std::nullopt, DependencyStatus::Available},
      {"writable folder", 1, std::nullopt, DependencyStatus::Available},
      {"missing folder", 2, std::nullopt, DependencyStatus::Missing},
      {"forced", 1, DependencyStatus::Disabled, DependencyStatus::Disabled},
  };
  for (const CheckCase& c : cases) {
    engine.dataDirectory = c.folder == 0   ? std::string()
                           : c.folder == 1 ? dir.string()
                                           : (dir / "gone").string();
    AnalyticsService& service = AnalyticsService::Of(engine);
    service.forcedStatus = c.forced;
    // No row expects this value, so a callback that never ran is noticed.
    DependencyStatus got = DependencyStatus::Other;
    std::thread::id caller;
    service.CheckDependencies([&](DependencyStatus s) {
      got = s;
      caller = std::this_thread::get_id();
    });
    // Must come before got and caller are read, since the callback may write them from another
    // thread.
    service.WaitForDependencyCheck();
    EXPECT_EQ(got, c.expected) << c.what;
    // Where the check does not use a thread, the callback has to run on the calling one.
    EXPECT_EQ(caller != std::this_thread::get_id(), AnalyticsService::kCheckOnAThread) << c.what;
  }
}

TEST(AnalyticsShutdown, EngineShutdownJoinsARunningCheck) {
  // Declared outside the block so that it outlives the engine, because the callback holds a
  // reference to it. Nothing waits for the check explicitly: leaving the block must do so.
  std::atomic<bool> ran{false};
  {
    Engine engine;
    AnalyticsService::Of(engine).CheckDependencies([&](DependencyStatus) { ran = true; });
  }
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace sp

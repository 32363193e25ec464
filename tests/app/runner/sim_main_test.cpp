/*
 * Feeds command-line arguments and short scripts to the simulator and judges it from outside, by
 * its exit status and the text it prints. In these tests 0 means the run went through with its
 * expects met, 1 that an expect failed, and 2 that the run was refused or a script line was not
 * accepted. Where a test needs two runs to share something, the first writes to a data folder and
 * the second reads it back with an expect, so the second status is the proof. The fixture gives
 * each test a temporary folder of its own for such files.
 */
#include "app/runner/sim_main.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "scoped_env.h"
#include "support/under_node.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// Status starts at 0, the same value as a good run, so assign a result before checking it.
struct SimRun {
  int status = 0;
  std::string out, err;
};

// Runs stuntpark-sim in this process with the game's own scenes.
SimRun Sim(std::vector<std::string> args, const std::string& input = "") {
  // The run reads and writes only these local string streams, so a test can compare the complete
  // output and no run waits for a keyboard.
  std::istringstream in(input);
  std::ostringstream out, err;
  SimRun r;
  r.status = RunSimulator(args, in, false, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

class SimMain : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X characters in place, so it needs this writable
    // string and not a temporary; afterwards pattern holds the real path.
    std::string pattern = (fs::temp_directory_path() / "sim-main-test-XXXXXX").string();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an empty
    // dir_.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload reports a failed removal through ec instead of throwing, so
    // leftovers cannot fail a test that has passed.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string WriteScript(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. The string's full length is written, NUL bytes included.
    std::ofstream(p) << text;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(SimMain, DataDirKeepsTheStoreBetweenRuns) {
  std::string data = (dir_ / "data").string();
  // One number and one text value are stored, so that both kinds are shown to survive. The second
  // run then also checks that the menu displays the stored 4321.
  SimRun first = Sim({"--data-dir", data, "--scene", "1"},
                     "set store Coins int 4321\nset store Bought text 35\nframes 2\n");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  SimRun second = Sim({"--data-dir", data, "--scene", "1"},
                      "expect store Coins 4321\nexpect store Bought 35\ntap #TapToStart\n"
                      "wait 1\nexpect text #CoinText 4321\n");
  EXPECT_EQ(second.status, 0) << second.out << second.err;
}

TEST_F(SimMain, PlayerDataKeepsTheStoreInThePlayersFolder) {
  // Declared outside the blocks so that the results can still be checked once the changed
  // environment has gone out of scope.
  SimRun kept, missing;
  {
    const sp::testing::ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
    kept = Sim({"--player-data", "--scene", "1"}, "set store Coins int 64\nframes 1\n");
  }
  EXPECT_EQ(kept.status, 0) << kept.out << kept.err;
  // Reading the store back by explicit path proves where --player-data put it: in a stuntpark
  // folder under XDG_DATA_HOME.
  EXPECT_EQ(Sim({"--data-dir", (dir_ / "xdg" / "stuntpark").string(), "--scene", "1"},
                "expect store Coins 64\n")
                .status,
            0);
  {
    const sp::testing::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    const sp::testing::ScopedEnv home("HOME", nullptr);
    missing = Sim({"--player-data", "--scene", "1"}, "frames 1\n");
  }
  // With neither variable to build a folder from, the run must refuse, and its message must name
  // --data-dir as the other choice.
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--data-dir"), std::string::npos) << missing.err;
}

TEST_F(SimMain, WithoutADataDirEveryRunStartsFreshAndLeavesNothingBehind) {
  // Temporary folders go under TMPDIR: a private one, so that runs elsewhere do not count.
  fs::create_directories(dir_ / "tmp");
  SimRun first, second;
  {
    const sp::testing::ScopedEnv tmp("TMPDIR", (dir_ / "tmp").c_str());
    first = Sim({"--scene", "1"}, "set store Coins int 50\nframes 1\n");
    // The value none stands for a key that is absent, so a leftover 50 from the first run would
    // fail here.
    second = Sim({"--scene", "1"}, "expect store Coins none\n");
  }
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  // is_empty throws when the folder does not exist, so this also relies on the runs leaving the
  // private folder itself in place.
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(SimMain, ClockOptionSetsTheDeviceTimeAtStart) {
  // The calendar stores the claim time as the device's local time, one second into the run.
  const std::string script = "wait 1\ntap #DailyClaim\nframes 1\nprint store\n";
  // The expected texts stop after the tens digit of the seconds, so 10:00:01 and 10:00:09 both
  // match. The +01:00 case still expects 10:00 and not 09:00: the stored time is the local time as
  // given, not converted to UTC.
  const struct {
    const char* clock;
    const char* stored;
  } cases[] = {
      {"2026-12-23T10:00:00+01:00", "LastRewardTime = \"2026-12-23T10:00:0"},
      {"2030-06-01T08:00:00Z", "LastRewardTime = \"2030-06-01T08:00:0"},
  };
  for (const auto& c : cases) {
    SimRun r = Sim({"--scene", "1", "--clock", c.clock}, script);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.stored), std::string::npos) << c.clock << "\n" << r.out;
  }
  // Without --clock the run starts at a fixed noon on 2026-01-01, not at the computer's own time,
  // which keeps runs repeatable.
  SimRun plain = Sim({"--scene", "1"}, script);
  EXPECT_NE(plain.out.find("LastRewardTime = \"2026-01-01T12:00:0"), std::string::npos)
      << plain.out;
}

TEST_F(SimMain, AdsNofillMeansNoRewardedVideo) {
  // The ad service lives from the splash on; the consent question is taken as answered.
  const std::string toMenu =
      "set store showConsent int 1\nwait 5\nexpect scene MainMenu\ntap #TapToStart\nwait 1\n"
      "tap #FreeCoinsButton\nwait 1\n";
  SimRun fill = Sim({}, toMenu +
                            "expect ad rewarded onReward\n"
                            "expect event MainMenuEvents ButtonClick WatchVideo\n"
                            "expect inactive #CloseNoVideo\n");
  EXPECT_EQ(fill.status, 0) << fill.out;
  SimRun nofill = Sim({"--ads", "nofill"}, toMenu +
                                               "expect event MainMenuEvents AllCoins2xClicked "
                                               "AdFailed\nexpect active #CloseNoVideo\n"
                                               "expect ad rewarded onReward\nprint ads\n");
  EXPECT_EQ(nofill.status, 1) << nofill.out;
  EXPECT_NE(nofill.out.find("line 10: expect ad rewarded onReward"), std::string::npos)
      << nofill.out;
  EXPECT_NE(nofill.out.find("failed: 3 passed, 1 failed"), std::string::npos) << nofill.out;
  EXPECT_NE(nofill.out.find("fill never, interstitial not ready, rewarded not ready"),
            std::string::npos)
      << nofill.out;
}

TEST_F(SimMain, NetOfflineMakesTheRetryShowTheNoConnectionPopup) {
  const std::string script =
      "set store showConsent int 1\nwait 0.5\ntap #Retry\nframes 1\n"
      "expect active #InternetConnectionPopup\n";
  SimRun offline = Sim({"--net", "offline"}, script);
  EXPECT_EQ(offline.status, 0) << offline.out;
  // The same script must fail online; otherwise the popup could be showing whatever the network
  // does, and the offline result would prove nothing.
  SimRun online = Sim({}, script);
  EXPECT_EQ(online.status, 1) << online.out;
  // Back online from within the script, the same retry goes on to the menu.
  SimRun back = Sim({"--net", "offline"}, script +
                                              "net online\ntap #PopupRetry\nwait 6\n"
                                              "expect scene MainMenu\n");
  EXPECT_EQ(back.status, 0) << back.out;
}

TEST_F(SimMain, BadInputIsOneLineAndExitTwo) {
  std::string data = (dir_ / "data").string();
  // A known value goes in first, so that the check after the loop can tell an untouched store from
  // a changed one.
  ASSERT_EQ(Sim({"--data-dir", data, "--scene", "1"}, "set store Coins int 7\nframes 1\n").status,
            0);
  // An ordinary file stands where a folder is needed: it can neither be the data folder nor have
  // one created beneath it.
  fs::path blocker = dir_ / "a-file";
  std::ofstream(blocker) << "x";
  // A replay given as a script, and a script whose bytes were damaged.
  const std::string replay = WriteScript("best-level1.replay", "SPRP\1" + std::string(3, '\0'));
  const std::string noisy =
      WriteScript("noisy.sim", std::string("frames 1\nfr") + '\0' + "mes 2\n");
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--script", (dir_ / "missing.sim").string(), "--data-dir", data}, "cannot read the script"},
      {{"--script", dir_.string(), "--data-dir", data}, "it is a folder"},
      {{"--clock", "someday", "--data-dir", data}, "--clock 'someday' is not a date"},
      {{"--data-dir", (blocker / "sub").string()}, "data folder"},
      {{"--data-dir", blocker.string()}, "data folder"},
      {{"--scene", "7", "--data-dir", data}, "there is no scene 7"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--script", replay, "--data-dir", data}, "is a replay, not a script"},
      {{"--script", noisy, "--data-dir", data}, "line 2 holds a NUL byte"},
  };
  for (const auto& c : cases) {
    // If one of these runs wrongly went ahead with this input on the data folder, Coins would
    // become 99 instead of staying 7.
    SimRun r = Sim(c.args, "set store Coins int 99\nframes 1\n");
    EXPECT_EQ(r.status, 2) << c.mentions;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // Needed before the next check: for empty text find gives npos, and size() - 1 wraps round to
    // the same value, so a missing message would pass as one line.
    ASSERT_FALSE(r.err.empty());
    // The first newline has to be the last character, which means exactly one line, properly
    // ended.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
  // None of the refused runs touched the store in the data folder.
  EXPECT_EQ(Sim({"--data-dir", data, "--scene", "1"}, "expect store Coins 7\n").status, 0);
}

TEST_F(SimMain, ASecondCopyOnTheSameDataFolderSaysSoAndTouchesNothing) {
  SP_SKIP_UNDER_NODE("file locks are not shared between programs there");
  std::string data = (dir_ / "data").string();
  ASSERT_EQ(
      Sim({"--data-dir", data, "--scene", "1"}, "set store Coins int 6000\nframes 1\n").status, 0);
  {
    RunnerOptions options;
    options.dataDir = data;
    options.scene = 1;
    std::string error;
    // The host stays alive until the end of this block and keeps the data folder in use meanwhile.
    // The last run comes after the block, because it has to open the same folder itself.
    auto running = GameHost::Create(options, error);
    ASSERT_NE(running, nullptr) << error;
    SimRun second = Sim({"--data-dir", data, "--scene", "1"}, "set store Coins int 5\nframes 1\n");
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "stuntpark-sim: stuntpark is already running\n");
  }
  // Still 6000, so the refused copy did not get as far as storing its 5.
  EXPECT_EQ(Sim({"--data-dir", data, "--scene", "1"}, "expect store Coins 6000\n").status, 0);
}

TEST_F(SimMain, TheWriteCheckNeverFollowsALinkInTheDataFolder) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  const fs::path target = dir_ / "someone-elses-file";
  std::ofstream(target) << "precious";
  // The link sits under the name of the simulator's own check file and points outside the data
  // folder, so writing through it would damage the target.
  fs::create_symlink(target, data / ".stuntpark-sim-write-check");
  SimRun r = Sim({"--data-dir", data.string(), "--scene", "1"}, "frames 1\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is a link"), std::string::npos) << r.err;
  std::ifstream in(target);
  std::string text;
  std::getline(in, text);
  // Opening the target for writing would by default have emptied it, so the surviving word shows
  // that it was neither overwritten nor truncated.
  EXPECT_EQ(text, "precious");
}

TEST_F(SimMain, AFailingRunStillKeepsWhatItWroteBeforeTheFailure) {
  std::string data = (dir_ / "data").string();
  SimRun r = Sim({"--data-dir", data, "--scene", "1"},
                 "set store Coins int 11\nframes 1\nexpect store Coins 12\nset store Coins int "
                 "12\nframes 1\nexplode\nset store Coins int 13\n");
  // The failed expect alone would give 1; the unknown command explode raises the status to 2.
  EXPECT_EQ(r.status, 2) << r.out;
  // The 12 pins down where the run ended: 11 would mean it stopped at the failed expect, and 13
  // that it carried on past the unknown command.
  EXPECT_EQ(Sim({"--data-dir", data, "--scene", "1"}, "expect store Coins 12\n").status, 0);
}

TEST_F(SimMain, ScriptFileAndStandardInputAreTheSame) {
  // The scene cannot be both 0 and 1 with no time passing between the lines, so at least one
  // expect fails and the outputs compared below include a failure report.
  const std::string script = "expect scene 0\nexpect scene 1\n";
  SimRun fromFile = Sim({"--script", WriteScript("a.sim", script)});
  SimRun fromInput = Sim({}, script);
  SimRun fromDash = Sim({"--script", "-"}, script);
  EXPECT_EQ(fromFile.status, 1);
  EXPECT_EQ(fromInput.status, 1);
  EXPECT_EQ(fromDash.status, 1);
  EXPECT_EQ(fromFile.out, fromInput.out);
  // Equal output also means that the report does not mention where the script came from.
  EXPECT_EQ(fromFile.out, fromDash.out);
}

TEST_F(SimMain, EmptyInputEndsAtOnceWithoutAPrompt) {
  SimRun r = Sim({});
  EXPECT_EQ(r.status, 0);
  // Zero frames shows that an empty script does not advance the game at all.
  EXPECT_NE(r.out.find("ok: 0 passed, 0 failed (0 frames"), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST_F(SimMain, SetFieldChangesASceneSettingNowAndInEveryLaterLoad) {
  // The level run reads the stored level when its scene wakes, unless it is debugging: the
  // restarted scene is built with the settings and plays level index 1, not the stored 3.
  const std::string script =
      "set store LevelNo int 3\nset field GameManager.isDebugging true\n"
      "set field GameManager.levelNo 1\nexpect field GameManager.isDebugging true\n"
      "call UIController.Restart\nframes 2\nexpect field GameManager.isDebugging true\n"
      "expect field GameManager.levelNo 1\nexpect store LevelNo 3\n";
  // Stored levels count from 1 and the field counts from 0: a stored 3 plays index 2, as the plain
  // run below confirms. An index of 1 after the restart can therefore only come from the setting.
  SimRun debugging = Sim({"--scene", "2"}, script);
  EXPECT_EQ(debugging.status, 0) << debugging.out;
  // Without the settings the same restart plays the stored level.
  SimRun plain = Sim({"--scene", "2"},
                     "set store LevelNo int 3\ncall UIController.Restart\nframes 2\n"
                     "expect field GameManager.levelNo 2\n");
  EXPECT_EQ(plain.status, 0) << plain.out;
  // A text and a float setting, set in the menu, where the classes live.
  SimRun menu = Sim({"--scene", "1"},
                    "set field MainMenuController.storePage https://example.org/rate\n"
                    "set field MainMenuController.speed 2.5\ntap #TapToStart\nwait 1\n"
                    "call MainMenuController.rateus\n"
                    "expect link https://example.org/rate\n"
                    "expect field MainMenuController.speed 2.5\n");
  // The page setting is proved by use, since rateus must open that very link; the speed is only
  // read back.
  EXPECT_EQ(menu.status, 0) << menu.out;
}

TEST_F(SimMain, SetFieldRefusesWhatIsNotASceneSetting) {
  // The cases cover a field that is no setting in a known class, an unknown class, a wrong value
  // for each of three types, an index where only a class name is allowed, and a missing value. For
  // a known class the message lists just that class's settings.
  const struct {
    const char* line;
    const char* mentions;
  } cases[] = {
      {"set field UIController.ifDone true",
       "UIController.ifDone is not a scene setting; set field changes only these of "
       "UIController: i_TotalLevelsInGame, _bAdsOnButtonAfterCompleteFail"},
      {"set field Nobody.thing 1",
       "Nobody.thing is not a scene setting; set field changes only these: "
       "GameManager.isDebugging,"},
      {"set field GameManager.levelNo two", "'two' is not a 32-bit whole number"},
      {"set field GameManager.isDebugging yes", "'yes' is not true or false"},
      {"set field HIntTweens.WaitTime soon", "'soon' is not a number"},
      {"set field GameManager[0].isDebugging true", "set field takes Class.field"},
      {"set field GameManager.isDebugging", "usage: set field Class.field VALUE"},
  };
  for (const auto& c : cases) {
    SimRun r = Sim({"--scene", "2"}, std::string(c.line) + "\n");
    EXPECT_EQ(r.status, 2) << c.line;
    // A refused script line is reported in the normal output, whereas refused options and script
    // files go to the error stream.
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.line << "\n" << r.out;
  }
}

TEST_F(SimMain, JunitWritesOneTestCasePerExpect) {
  const std::string report = (dir_ / "report.xml").string();
  SimRun r =
      Sim({"--scene", "1", "--junit", report, "--script",
           WriteScript("menu check.sim",
                       "expect scene MainMenu\nexpect scene \"<CarParking> & \\\"more\\\"\"\n"
                       "expect text #CoinText \"caf\xE9\"\nfly away\n")});
  EXPECT_EQ(r.status, 2) << r.out;
  std::ifstream in(report);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The case name quotes the script line as typed, backslashes included, while the failure message
  // shows the text after unquoting; both are escaped for XML. The lone byte E9 is not valid UTF-8,
  // so the report must spell it out as \xE9.
  const char* wanted[] = {
      "<testsuite name=\"menu check\" tests=\"4\" failures=\"2\" errors=\"1\">",
      "<testcase classname=\"menu check\" name=\"line 1: expect scene MainMenu\"/>",
      "name=\"line 2: expect scene &quot;&lt;CarParking&gt; &amp; \\&quot;more\\&quot;&quot;\"",
      "<failure message=\"expected scene &lt;CarParking&gt; &amp; &quot;more&quot;\">",
      "found:    scene 1 (MainMenu)</failure>",
      "expected: &quot;caf\\xE9&quot;",
      "name=\"line 4: fly away\"",
      "<error message=\"unknown command &apos;fly&apos; (see --help)\">",
  };
  for (const char* w : wanted) EXPECT_NE(xml.find(w), std::string::npos) << w << "\n" << xml;
  // A report that cannot be written stops the run before it starts.
  SimRun bad = Sim({"--junit", (dir_ / "missing" / "report.xml").string()}, "frames 1\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("cannot write the report"), std::string::npos) << bad.err;
  // Empty output shows that not even the closing summary was printed.
  EXPECT_TRUE(bad.out.empty()) << bad.out;
}

TEST_F(SimMain, HelpAndVersionAnswerWithoutPlaying) {
  // The script would end with status 2 if it were run, so a status of 0 shows that the option is
  // answered without it.
  SimRun help = Sim({"--help"}, "explode\n");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: stuntpark-sim"), std::string::npos);
  SimRun version = Sim({"--version"}, "explode\n");
  EXPECT_EQ(version.status, 0);
  // The whole output is compared, so anything printed besides the version line fails the test.
  EXPECT_EQ(version.out, std::string("stuntpark-sim ") + STUNTPARK_VERSION + "\n");
}

}  // namespace
}  // namespace sp

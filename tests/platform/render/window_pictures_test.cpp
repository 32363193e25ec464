// Starts the window build under a virtual display and looks at the pictures it writes, the way a
// person would check that the right screen came up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "platform/engine/log.h"
#include "platform/render/screenshot.h"

namespace sp::render {
namespace {

#if defined(STUNTPARK_WINDOW_EXE)

struct ShellRun {
  int status = -1;
  std::string output;
};

ShellRun Shell(const std::string& command) {
  ShellRun r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), p) != nullptr) r.output += buffer.data();
  int s = pclose(p);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return r;
}

bool HaveVirtualDisplay() { return Shell("command -v xvfb-run").status == 0; }

// Leak reports from inside the OpenGL and X libraries are theirs, not the game's.
std::string Environment() {
  return std::string("LSAN_OPTIONS=suppressions=") + STUNTPARK_RENDER_TESTS_DIR +
         "/lsan_suppressions.txt:print_suppressions=0 ";
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  [[nodiscard]] std::array<int, 3> At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

class WindowPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed (tools/setup.sh)";
    dir_ = std::filesystem::temp_directory_path() /
           ("stuntpark-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Picture Take(const std::string& name, const std::string& args,
               const std::string& size = "1280x720") {
    const std::string file = (dir_ / (name + ".png")).string();
    // Each test process looks for a free display from its own number up, so tests running side
    // by side do not race for the same one.
    const std::string start = std::to_string(200 + ::getpid() % 4000);
    ShellRun r =
        Shell(Environment() + "xvfb-run -a -n " + start + " -s '-screen 0 " + size + "x24' " +
              STUNTPARK_WINDOW_EXE + " --size " + size + " --screenshot " + file + " " + args);
    EXPECT_EQ(r.status, 0) << r.output;
    Picture p;
    EXPECT_TRUE(ReadImage(file, p.width, p.height, p.rgba)) << r.output;
    return p;
  }
  std::filesystem::path dir_;
};

// A picture with something drawn on it: many colours, not one flat fill. Callers stop on its
// fatal failures (ASSERT_NO_FATAL_FAILURE): a picture that was not taken has no pixels to read.
void ExpectDrawn(const Picture& p) {
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);
  std::set<int> colours;
  for (int y = 0; y < p.height; y += 7)
    for (int x = 0; x < p.width; x += 7) {
      auto c = p.At(x, y);
      colours.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
    }
  EXPECT_GT(colours.size(), 20u);
}

std::string Screen(const std::string& name) {
  return std::string(" --script ") + STUNTPARK_RENDER_TESTS_DIR + "/screens/" + name + ".sim";
}

bool Golden(std::array<int, 3> c) { return c[0] > 200 && c[1] > 140 && c[2] < 110; }
bool Greenish(std::array<int, 3> c) { return c[1] > 120 && c[1] > c[0] + 40 && c[1] > c[2] + 40; }
bool Reddish(std::array<int, 3> c) { return c[0] > 150 && c[0] > c[1] + 60 && c[0] > c[2] + 60; }
bool Light(std::array<int, 3> c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool Dark(std::array<int, 3> c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; }

TEST_F(WindowPictures, TheSplashShowsTheTitleOnItsDarkScreen) {
  Picture p = Take("splash", "--scene 0 --frames 20");
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  EXPECT_TRUE(Dark(p.At(100, 100)));
  // The title's letters are white across the middle of the screen.
  int light = 0;
  for (int x = 340; x < 940; x += 2) light += Light(p.At(x, 260)) ? 1 : 0;
  EXPECT_GT(light, 40);
}

TEST_F(WindowPictures, ACourseInPlayShowsTheSkyTheRoadAndThePedals) {
  Picture p = Take("play", "--scene 2 --frames 90");
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  auto sky = p.At(640, 150);
  EXPECT_GT(sky[2], sky[0]) << "blue above the horizon";
  EXPECT_TRUE(Greenish(p.At(1195, 520))) << "the gas pedal, bottom right";
  EXPECT_TRUE(Reddish(p.At(1060, 560))) << "the brake pedal beside it";
}

// On a 21:9 window (2520 x 1080: 1680 x 720 reference units at 1.5 pixels each, 200 beside the
// 1280 x 720 box on either side) the pedals keep to the window's right edge, where they sit on
// a 16:9 one, rather than to the right edge of a middle column.
TEST_F(WindowPictures, OnAWideWindowTheControlsKeepToItsEdges) {
  Picture p = Take("play_wide", "--scene 2 --frames 90", "2520x1080");
  ASSERT_EQ(p.width, 2520);
  ASSERT_EQ(p.height, 1080);
  EXPECT_TRUE(Greenish(p.At((1195 + 400) * 3 / 2, 520 * 3 / 2))) << "the gas pedal, bottom right";
  EXPECT_TRUE(Reddish(p.At((1060 + 400) * 3 / 2, 560 * 3 / 2))) << "the brake pedal beside it";
}

// Width in pixels of the run of `p`'s row `y` around `x` that keeps the colour found at `x`.
int RunWidth(const Picture& p, int x, int y) {
  const auto centre = p.At(x, y);
  const auto same = [&](int at) {
    const auto c = p.At(at, y);
    return std::abs(c[0] - centre[0]) + std::abs(c[1] - centre[1]) + std::abs(c[2] - centre[2]) <
           40;
  };
  int left = x, right = x;
  while (left > 0 && same(left - 1)) --left;
  while (right < p.width - 1 && same(right + 1)) ++right;
  return right - left + 1;
}

// Held down, the gas pedal is drawn at 80 % of its size about its centre, and let go it is back.
TEST_F(WindowPictures, APressedPedalIsDrawnAtEightyPercent) {
  const std::string script = (dir_ / "press.sim").string();
  const std::string held = "wait 1\npress #GasPedal\nwait 0.2\n";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(held.c_str(), f);
  std::fclose(f);
  Picture up = Take("pedal_up", "--scene 2 --after 1.2");
  Picture down = Take("pedal_down", "--scene 2 --script " + script);
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(up));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(down));
  // Below the label, across the pedal's middle (x = 1195).
  ASSERT_TRUE(Greenish(up.At(1195, 630)));
  ASSERT_TRUE(Greenish(down.At(1195, 630)));
  const int wide = RunWidth(up, 1195, 630);
  const int narrow = RunWidth(down, 1195, 630);
  EXPECT_NEAR(static_cast<double>(narrow) / wide, 0.8, 0.05) << wide << " px, pressed " << narrow;
}

TEST_F(WindowPictures, TheMainMenuShowsItsPlayButtonOverTheShowroom) {
  Picture p = Take("main_menu", "--scene 1" + Screen("main_menu"));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  EXPECT_TRUE(Greenish(p.At(560, 530))) << "PLAY, below the middle";
  int golden = 0;
  for (int x = 40; x < 550; x += 2) golden += Golden(p.At(x, 72)) ? 1 : 0;
  EXPECT_GT(golden, 30) << "the title's letters, top left";
}

TEST_F(WindowPictures, TheShowroomShowsTheCarsStatBarsFilledToTheirValues) {
  Picture p = Take("showroom", "--scene 1" + Screen("showroom"));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  // The first car's top speed bar is filled to 0.15: golden at its start, grey further on.
  EXPECT_TRUE(Golden(p.At(1096, 144)));
  EXPECT_FALSE(Golden(p.At(1200, 144)));
}

TEST_F(WindowPictures, TheShowroomNamesTheCarAndAsksBeforeASale) {
  Picture p = Take("showroom_buy", "--scene 1" + Screen("showroom_buy"));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  // The car's name in gold under the title (dimmed by the question's shade, still golden-hued).
  int named = 0;
  for (int x = 540; x < 740; x += 2) {
    const auto c = p.At(x, 122);
    named += c[0] > 90 && c[0] > c[2] + 50 && c[1] > c[2] + 20 ? 1 : 0;
  }
  EXPECT_GT(named, 15) << "the name's letters";
  EXPECT_TRUE(Greenish(p.At(475, 450))) << "the question's Buy";
  int light = 0;
  for (int x = 420; x < 860; x += 2) light += Light(p.At(x, 320)) ? 1 : 0;
  EXPECT_GT(light, 20) << "the question's letters";
}

TEST_F(WindowPictures, LevelSelectionShowsTheFirstLevelOpenAndTheRestLocked) {
  Picture p = Take("level_select", "--scene 1" + Screen("level_select"));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  auto open = p.At(180, 140);
  EXPECT_GT(open[2], open[0] + 80) << "level 1, top left, is an open blue tile";
  auto locked = p.At(350, 140);
  EXPECT_LT(locked[2], locked[0] + 40) << "level 2 beside it is a grey locked tile";
}

TEST_F(WindowPictures, ThePausePanelOffersToResume) {
  Picture p = Take("pause", "--scene 2" + Screen("pause"));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  EXPECT_TRUE(Greenish(p.At(560, 275))) << "RESUME";
  EXPECT_TRUE(Dark(p.At(640, 560))) << "the panel behind the buttons";
}

TEST_F(WindowPictures, TheCompletionPanelShowsTheStarsEarned) {
  Picture p = Take("level_complete", "--scene 2" + Screen("level_complete"));
  ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
  EXPECT_TRUE(Golden(p.At(525, 245))) << "the first star";
  EXPECT_TRUE(Greenish(p.At(580, 466))) << "NEXT";
}

// Distance in colour from `c` to the nearest colour between `a` and `b`.
double DistanceToBlend(std::array<int, 3> c, Color a, Color b) {
  const double p[3] = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
  const double from[3] = {a.r, a.g, a.b}, to[3] = {b.r, b.g, b.b};
  double dot = 0, len2 = 0;
  for (int i = 0; i < 3; ++i) {
    dot += (p[i] - from[i]) * (to[i] - from[i]);
    len2 += (to[i] - from[i]) * (to[i] - from[i]);
  }
  const double t = len2 > 0 ? std::clamp(dot / len2, 0.0, 1.0) : 0.0;
  double d2 = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = p[i] - (from[i] + (to[i] - from[i]) * t);
    d2 += d * d;
  }
  return std::sqrt(d2);
}

// A course of each look is drawn under that look's sky: the sky above the road is nearer to a
// blend of this look's horizon and overhead colours than to any other look's.
TEST_F(WindowPictures, EachLookDrawsItsCourseUnderItsOwnSky) {
  Log::SetEcho(false);
  const Catalogue& shipped = ShippedCatalogue();
  const std::vector<Look>& looks = shipped.looks.looks;
  ASSERT_GE(looks.size(), 2u);
  for (const Look& look : looks) {
    const auto& infos = shipped.courses.infos;
    const auto course = std::find_if(infos.begin(), infos.end(),
                                     [&](const CourseInfo& i) { return i.look == look.name; });
    if (course == infos.end()) continue;
    SCOPED_TRACE(look.name);
    const std::string script = (dir_ / (look.name + ".sim")).string();
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "set store LevelNo int %d\nwait 0.5\ncall UIController.Restart\nwait 1.5\n",
                 static_cast<int>(course - infos.begin()) + 1);
    std::fclose(f);
    Picture p = Take("look_" + look.name, "--scene 2 --script " + script);
    ASSERT_NO_FATAL_FAILURE(ExpectDrawn(p));
    const auto sky = p.At(640, 200);
    const Look* nearest = nullptr;
    double best = 1e9;
    for (const Look& other : looks) {
      const double d = DistanceToBlend(sky, other.skyHorizon, other.skyTop);
      if (d < best) {
        best = d;
        nearest = &other;
      }
    }
    EXPECT_EQ(nearest->name, look.name)
        << "sky " << sky[0] << " " << sky[1] << " " << sky[2] << " is nearest " << nearest->name;
  }
}

TEST_F(WindowPictures, WithNoDisplayTheGameSaysHowToPlayHeadlessAndStops) {
  ShellRun r = Shell(Environment() + "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                     STUNTPARK_WINDOW_EXE);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("stuntpark-sim"), std::string::npos) << r.output;
}

#if defined(STUNTPARK_SIM_EXE)

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A person plays a short session in the window (through the X server's input) with --record; the
// script it writes, played by the headless runner as a journey is, ends on the same scene and
// store, which the script's own expects check. One session ends with the game's own quit (Escape,
// Yes), the other with the window closed.
TEST_F(WindowPictures, ARecordedWindowSessionPlaysAgainHeadlessToTheSameSceneAndStore) {
  if (Shell("command -v xdotool").status != 0)
    GTEST_SKIP() << "xdotool is not installed (tools/setup.sh)";
  const struct {
    const char* mode;
    std::vector<const char*> wants;  // lines the script holds
    const char* notWanted;
  } sessions[] = {
      // The click on Yes, the reward claimed, the keys, the quit; what it ended on, the claim's
      // time (from the recorded clock) among it.
      {"play",
       {"#! options: --clock ", "press /SplashCanvas/Consent/dialog/Yes",
        "release /SplashCanvas/Consent/dialog/Yes", "tap /SplashCanvas/Consent/dialog/Yes",
        "tap /#DailyRewards/#DailyCanvas/#DailyPanelReward/#DailyClaim", "key escape down",
        "key gas down", "key gas up", "tap /MenuCanvas/ExitPanel/ExitDialog/#ExitYes",
        "expect scene MainMenu", "expect store setConsent 1", "expect store LastReward 1",
        "expect store LastRewardTime "},
       "app quit"},
      {"close", {"#! options: --clock ", "\napp quit\n", "expect scene Splash"}, "tap "},
  };
  for (const auto& session : sessions) {
    SCOPED_TRACE(session.mode);
    const std::filesystem::path script = dir_ / (std::string(session.mode) + ".sim");
    const std::filesystem::path log = dir_ / (std::string(session.mode) + ".log");
    const std::string start = std::to_string(200 + ::getpid() % 4000);
    ShellRun played =
        Shell(Environment() + "xvfb-run -a -n " + start + " -s '-screen 0 1280x720x24' " +
              STUNTPARK_RENDER_TESTS_DIR + "/record_session.sh " + STUNTPARK_WINDOW_EXE + " " +
              script.string() + " " + log.string() + " " + session.mode);
    ASSERT_EQ(played.status, 0) << played.output << ReadAll(log);
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the script holds the player's answers and times";
    EXPECT_FALSE(std::filesystem::exists(script.string() + ".tmp"));

    const std::string text = ReadAll(script);
    for (const char* want : session.wants)
      EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(text.find(session.notWanted), std::string::npos) << text;

    auto journey = [](const std::filesystem::path& file) {
      return Shell(std::string(STUNTPARK_JOURNEY_RUNNER) + " " + STUNTPARK_SIM_EXE + " " +
                   file.string());
    };
    ShellRun replayed = journey(script);
    EXPECT_EQ(replayed.status, 0) << replayed.output << "\n" << text;
    EXPECT_NE(replayed.output.find("ok: "), std::string::npos) << replayed.output;

    // The same recording with its lines ending in CR LF keeps its options (its clock, which the
    // reward's time checks), so it still plays to the same store.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::filesystem::path crlfFile = dir_ / (std::string(session.mode) + "-crlf.sim");
    std::ofstream(crlfFile, std::ios::binary) << crlf;
    ShellRun again = journey(crlfFile);
    EXPECT_EQ(again.status, 0) << again.output;

    // Damaged or taken for something else, it is refused in one line that says why.
    const std::filesystem::path noisy = dir_ / (std::string(session.mode) + "-noisy.sim");
    std::ofstream(noisy, std::ios::binary) << text.substr(0, text.size() / 2) << '\0' << "x\n";
    const struct {
      std::string command;
      const char* says;
    } refused[] = {
        {std::string(STUNTPARK_SIM_EXE) + " --script " + noisy.string(), "holds a NUL byte"},
        {std::string(STUNTPARK_SIM_EXE) + " --verify-replay " + script.string(),
         "it is a script of commands"},
    };
    for (const auto& r : refused) {
      ShellRun run = Shell(r.command);
      EXPECT_EQ(run.status, 2) << run.output;
      EXPECT_NE(run.output.find(r.says), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    }
  }
}

#endif

#endif

}  // namespace
}  // namespace sp::render

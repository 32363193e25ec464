/*
 * Checks that a recorded play session, written out as a script, replays to the same end. The
 * recorder is told of acts and of frames that ran, and its text is built from a scene name and the
 * store's final entries, compared with the entries it was given at the start. Some tests drive a
 * real game host beside the recorder and feed the text to a fresh host through the script runner;
 * others call the recorder alone and compare its lines. Where both run, every host frame must be
 * paired with one recorder frame, since acts are placed by frame count. The last test covers the
 * check on the path a recording is to be written to.
 */
#include "app/runner/session_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "app/runner/script_line.h"
#include "app/runner/script_runner.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace sp {
namespace {

// A small scene whose controls write down in the store what was done and when: "Last" the
// button tapped last, "AtFrame" the frame of the last tap, "Held" the presses, "Switch" the
// toggle; "Forget" removes the entry "Untouched". Two buttons share the name "Twin", so a path
// cannot tell them apart.
void BuildScene(Engine& engine) {
  GameObject& root = engine.CreateObject("Canvas");
  auto button = [&](GameObject& parent, const std::string& name, const std::string& mark) {
    Button& b = parent.CreateChild(name).AddComponent<Button>();
    // The mark is captured by copy because the callback runs long after this call has returned,
    // when the caller's string is gone; the engine outlives the callback and is held by reference.
    b.onClick.push_back([&engine, mark] {
      engine.prefs().SetString("Last", mark);
      engine.prefs().SetInt("AtFrame", static_cast<int>(engine.frameCount()));
    });
    // A running count rather than a flag, so a replay that drops or doubles a press ends on a
    // different store.
    b.onDown.push_back(
        [&engine] { engine.prefs().SetInt("Held", engine.prefs().GetInt("Held", 0) + 1); });
    return &b;
  };
  button(root, "A", "a");
  button(root, "B", "b");
  button(root, "Twin", "first twin");
  button(root, "Twin", "second twin");
  button(root.CreateChild("Panel With Space"), "Go On", "spaced");
  root.CreateChild("Forget").AddComponent<Button>().onClick.push_back(
      [&engine] { engine.prefs().DeleteKey("Untouched"); });
  Toggle& t = root.CreateChild("Switch").AddComponent<Toggle>();
  t.onValueChanged.push_back([&engine](bool on) { engine.prefs().SetInt("Switch", on ? 1 : 0); });
  // Set while the scene is built, so it is already in the store when a session starts, and
  // deleting it shows up as a change from that start.
  engine.prefs().SetInt("Untouched", 7);
}

std::unique_ptr<GameHost> MakeHost() {
  std::string error;
  // Scene 0 is registered from the callback, so live and replayed games are built from the same
  // scene. The error text is shown only if creation fails.
  auto host = GameHost::Create(RunnerOptions{}, error, [](Engine& e) {
    e.RegisterScene({0, "Session Scene", BuildScene});
  });
  EXPECT_NE(host, nullptr) << error;
  return host;
}

// Finds the nth button, counted from 0, among those sharing a path. The count drops only on a path
// match, because && skips the right side otherwise: with nth 1, the first Twin lowers it to 0 and
// the second is returned. With no match it fails the test and returns the first button, as a
// reference must refer to something.
Button& ButtonAt(Engine& e, const std::string& path, int nth = 0) {
  std::vector<Component*> all = ComponentsOfClass(e, "Button");
  for (Component* c : all)
    if (c->gameObject().Path() == path && nth-- == 0) return *static_cast<Button*>(c);
  ADD_FAILURE() << "no button at " << path;
  return *static_cast<Button*>(all.front());
}

// Plays `script` on a fresh host of the scene, as stuntpark-sim plays a file.
struct Replayed {
  RunStatus status;
  std::string out;
};
Replayed Replay(const std::string& script) {
  auto host = MakeHost();
  std::ostringstream out;
  ScriptRunner runner(*host, out, false);
  std::istringstream in(script);
  int n = 0;
  // Stopped() is asked before the next line is read, so nothing after a stopping line is executed.
  for (std::string line; !runner.Stopped() && std::getline(in, line);) {
    runner.Execute(++n, line);
    // Frames asked for by a line are run before the next line is executed; otherwise later acts
    // would land on too early a frame.
    runner.RunOwedFrames();
  }
  // Braced initialisers are evaluated left to right, so Finish() runs first and whatever it prints
  // is included in the output taken after it.
  return {runner.Finish(), out.str()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// A live session: the acts are done on the game as the window does them (between frames) and
// written down as the window's recorder writes them; its script, played on a fresh game, must
// end on the same store, which its own expects check.
TEST(SessionScript, ASessionPlaysAgainToTheSameStoreInTheOrderAndAtTheFramesItHappened) {
  auto host = MakeHost();
  Engine& e = host->engine();
  // The entries at this moment are the baseline: the final store is compared with them to decide
  // which expect lines to write.
  SessionScript script(RunnerOptions{}, e.prefs().entries());
  // Runs the game and the recorder in step. A host frame without its FrameRan() would shift every
  // later act in the script.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      host->RunFrame();
      script.FrameRan();
    }
  };
  frames(5);
  // Within one frame: B then A, so A is last; a press and its release around the tap.
  Button& a = ButtonAt(e, "/Canvas/A");
  Button& b = ButtonAt(e, "/Canvas/B");
  script.Press(TargetOf(e, b));
  b.PointerDown();
  script.Release(TargetOf(e, b));
  b.PointerUp();
  script.Tap(TargetOf(e, b));
  b.Click();
  script.Tap(TargetOf(e, a));
  a.Click();
  frames(12);
  // The second Twin, whose path alone would lead to the first. Its tap must replay as "second
  // twin" in the store.
  Button& twin = ButtonAt(e, "/Canvas/Twin", 1);
  Button& spaced = ButtonAt(e, "/Canvas/Panel With Space/Go On");
  script.Tap(TargetOf(e, spaced));
  spaced.Click();
  frames(1);
  // The loop has run 5 + 12 + 1 = 18 frames by now. This is the last tap that writes "Last" and
  // "AtFrame", since the Forget button only deletes an entry.
  script.Tap(TargetOf(e, twin));
  twin.Click();
  Toggle& toggle = *e.FindByPath("/Canvas/Switch")->GetComponent<Toggle>();
  script.Toggle(TargetOf(e, toggle), false);
  toggle.Set(false);
  frames(3);
  Button& forget = ButtonAt(e, "/Canvas/Forget");
  script.Tap(TargetOf(e, forget));
  forget.Click();
  frames(1);

  const std::string text = script.Text(e.activeSceneName(), e.prefs().entries());
  const std::vector<std::string> lines = Lines(text);
  // Stops the test here if the script is too short, before the first line is indexed.
  ASSERT_GE(lines.size(), 3u);
  // rfind with position 0 matches only at the start of the line, so this is a prefix test.
  EXPECT_EQ(lines[0].rfind("#! options: --clock ", 0), 0u) << text;
  // Every entry the session changed is checked, and the one it left alone is not.
  for (const char* want : {"expect scene \"Session Scene\"", "expect store Last \"second twin\"",
                           "expect store Switch 0", "expect store Held 1",
                           "expect store Untouched none", "expect store AtFrame "})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  Replayed r = Replay(text);
  EXPECT_EQ(r.status, RunStatus::Ok) << r.out << "\n" << text;
  EXPECT_NE(r.out.find("passed"), std::string::npos) << r.out;
}

TEST(SessionScript, ActsOfOneFrameKeepTheirOrderAndFramesBetweenThemAreCounted) {
  auto host = MakeHost();
  SessionScript script(RunnerOptions{}, {});
  script.FrameRan();
  script.FrameRan();
  script.Press("/Canvas/A");
  script.Release("/Canvas/A");
  script.Tap("/Canvas/A");
  script.FrameRan();
  script.Key(KeyRole::Back);
  script.AppPause();
  script.AppResume();
  // 2 + 1 + 57 makes 60 frames, which the script gives as 1.000 s, so a frame counts as 1/60 s:
  // frame 2 is 0.033 s and frame 3 is 0.050 s.
  for (int i = 0; i < 57; ++i) script.FrameRan();
  std::vector<std::string> body;
  for (const std::string& l : Lines(script.Text("S", {})))
    if (SplitScriptLine(0, l).words.size() > 0) body.push_back(SplitScriptLine(0, l).text);
  // Frames are gathered into one line before the next act, and the last 57 are written out before
  // the closing expect although no act follows them.
  const std::vector<std::string> want = {
      "frames 2  # to frame 2, 0.033 s",   "press /Canvas/A", "release /Canvas/A", "tap /Canvas/A",
      "frames 1  # to frame 3, 0.050 s",   "key escape down", "app pause",         "app resume",
      "frames 57  # to frame 60, 1.000 s", "expect scene S"};
  EXPECT_EQ(body, want);
}

TEST(SessionScript, TheKeysHeldBecomeKeyLinesThatLeaveTheReplayHoldingTheSame) {
  struct Step {
    // In order: gas, brake, steering with -1 for left and 1 for right, handbrake, and tilt.
    DeviceInput held;
    std::vector<std::string> lines;  // what the change writes
  };
  // Each row is the state held for one frame, and only differences from the row before are
  // written, so the repeated row gives no lines. Going from left to right needs no "key left up":
  // the right key takes over, and only it is released later. Tilt may be 0 or equal to the
  // steering without counting as inexact.
  const Step steps[] = {
      {{1, 0, 0, false, 0}, {"key gas down"}},
      {{1, 0, -1, false, -1}, {"key left down"}},
      {{1, 0, 1, false, 1}, {"key right down"}},  // straight from left to right
      {{0, 1, 0, true, 0}, {"key gas up", "key brake down", "key right up", "key handbrake down"}},
      {{0, 1, 0, true, 0}, {}},
      {{0, 0, -1, false, 0}, {"key brake up", "key left down", "key handbrake up"}},
      {{0, 0, 0, false, 0}, {"key left up"}},
  };
  SessionScript script(RunnerOptions{}, {});
  std::size_t seen = 0;
  for (const Step& s : steps) {
    script.Keys(s.held);
    script.FrameRan();
    std::vector<std::string> all;
    // Text() returns the whole script so far, so the key lines already seen are skipped and only
    // this step's are compared. Asking for it midway must neither disturb the recording nor add
    // releases for keys still held.
    for (const std::string& l : Lines(script.Text("S", {})))
      if (l.rfind("key ", 0) == 0) all.push_back(l);
    // Guards the iterator below, which would point past the end if there were fewer lines than
    // before.
    ASSERT_GE(all.size(), seen);
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), s.lines);
    seen = all.size();
  }
  EXPECT_EQ(script.inexact(), 0);
}

TEST(SessionScript, WhatTheKeysCannotHoldIsRoundedAndNotedOncePerStretch) {
  SessionScript script(RunnerOptions{}, {});
  for (int i = 0; i < 30; ++i) {
    script.Keys({0.7f, 0, 0, false, 0});  // a pad's trigger, part way down, for half a second
    script.FrameRan();
  }
  script.Keys({0, 0, 0, false, 0.4f});  // a tilt of its own
  script.FrameRan();
  script.Key(KeyRole::PlayPause);  // a key the runner has no command for
  script.FrameRan();
  // One for the 30 frames of half-pressed gas, one for the tilt and one for the play-pause key.
  // Counting per frame would give 32.
  EXPECT_EQ(script.inexact(), 3);
  const std::string text = script.Text("S", {});
  EXPECT_NE(text.find("key gas down"), std::string::npos) << text;
  EXPECT_NE(text.find("key gas up"), std::string::npos) << text;
  EXPECT_NE(text.find("# not replayed exactly: the device tilted"), std::string::npos) << text;
  EXPECT_NE(text.find("# not replayed exactly: the play-pause key"), std::string::npos) << text;
  EXPECT_FALSE(SessionScript::HasKey(KeyRole::PlayPause));
  EXPECT_TRUE(SessionScript::HasKey(KeyRole::Back));
}

// Store texts as the game may hold them, each either checked by a line the runner reads back
// to the same key and text, or left out with a comment when no script line can carry it.
TEST(SessionScript, OddStoreTextsAreQuotedSoTheRunnerReadsThemBackOrAreLeftOutWithAReason) {
  // The last field tells whether a script line can hold the text. Line breaks cannot fit in a
  // script read line by line, and the text "none" would read as a missing entry.
  const struct {
    std::string key, text;
    bool carried;
  } cases[] = {
      {"Plain", "abc", true},
      {"Spaced", "two words", true},
      {"Quoted", "say \"hi\"", true},
      {"Slashes", "C:\\games\\", true},
      {"Hash", "#tag", true},
      {"LoneHash", "#", true},
      {"Empty", "", true},
      {"Tab", "a\tb", true},
      {"Key With Space", "x", true},
      {"Number", "12", true},
      {"Broken", "line one\nline two", false},
      {"Return", "a\rb", false},
      {"NoneText", "none", false},
  };
  PrefsMap end;
  for (const auto& c : cases) end[c.key] = c.text;
  end["Count"] = std::int32_t{-3};
  // The baseline is empty, so every entry in the final store counts as changed and must be either
  // checked or noted.
  SessionScript script(RunnerOptions{}, {});
  const std::vector<std::string> lines = Lines(script.Text("S", end));
  for (const auto& c : cases) {
    int found = 0;
    for (const std::string& l : lines) {
      ScriptLine line = SplitScriptLine(1, l);
      EXPECT_EQ(line.error, "") << l;
      // Four words are expect, store, the key and the text. An unquoted space would give more
      // words and a bare # would begin a comment, so the count fails if quoting is missed.
      if (line.words.size() == 4 && line.words[1] == "store" && line.words[2] == c.key) {
        EXPECT_EQ(line.words[3], c.text) << l;
        ++found;
      }
    }
    EXPECT_EQ(found, c.carried ? 1 : 0) << c.key;
  }
  int notes = 0;
  for (const std::string& l : lines) notes += l.find("not checked") != std::string::npos ? 1 : 0;
  // One note for each of the three texts that cannot be carried: Broken, Return and NoneText.
  EXPECT_EQ(notes, 3);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "expect store Count -3"), lines.end());
}

TEST(SessionScript, ASessionWithNoActsStillReplaysAndChecksWhereItEnded) {
  for (int frameCount : {0, 90}) {
    auto host = MakeHost();
    Engine& e = host->engine();
    SessionScript script(RunnerOptions{}, e.prefs().entries());
    for (int i = 0; i < frameCount; ++i) {
      host->RunFrame();
      script.FrameRan();
    }
    const std::string text = script.Text(e.activeSceneName(), e.prefs().entries());
    EXPECT_EQ(text.find("expect store"), std::string::npos) << "nothing changed\n" << text;
    // Holds both ways: 90 frames must give a frames line, and 0 frames must give none.
    EXPECT_EQ(text.find("\nframes ") != std::string::npos, frameCount > 0) << text;
    Replayed r = Replay(text);
    EXPECT_EQ(r.status, RunStatus::Ok) << r.out << "\n" << text;
  }
}

TEST(SessionScript, TargetsNameTheControlItselfEvenWhereAPathIsShared) {
  auto host = MakeHost();
  Engine& e = host->engine();
  for (auto [path, nth] : {std::pair{"/Canvas/A", 0},
                           {"/Canvas/Twin", 0},
                           {"/Canvas/Twin", 1},
                           {"/Canvas/Panel With Space/Go On", 0}}) {
    Button& b = ButtonAt(e, path, nth);
    const std::string word = TargetOf(e, b);
    ResolvedTarget r = ResolveTarget(e, word);
    ASSERT_TRUE(r.ok) << word << ": " << r.error;
    // Compares addresses, not names, so the two Twins must yield words that lead back to different
    // buttons.
    EXPECT_EQ(TargetComponent<Button>(r.target), &b) << word;
  }
}

TEST(SessionScript, ARecordingThatCannotBeWrittenIsToldAtStart) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("session-script-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "plain") << "x";
  // Shares the opening "#! options:" with a recorded session but goes on differently, so that
  // opening alone must not pass it as one that may be replaced.
  std::ofstream(dir / "journey.sim") << "#! options: --scene 1\nframes 1\n";
  std::ofstream(dir / "older.sim") << SessionScript(RunnerOptions{}, {}).Text("S", {});
  EXPECT_EQ(CheckRecordingPath(dir / "ok.sim"), "");
  EXPECT_EQ(CheckRecordingPath(dir / "older.sim"), "") << "an older recording is replaced";
  std::ofstream(dir / "empty.sim").flush();
  EXPECT_EQ(CheckRecordingPath(dir / "empty.sim"), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "ok.sim.tmp")) << "the probe is removed";
  EXPECT_FALSE(std::filesystem::exists(dir / "ok.sim"));
  // Each path must be refused with a one-line reason containing the given words. "plain" appears
  // twice: as a parent that is no folder, and as a file with foreign content.
  const struct {
    std::filesystem::path path;
    const char* says;
  } bad[] = {
      {dir, "is a folder"},
      {dir / "missing" / "s.sim", "there is no folder"},
      {dir / "plain" / "s.sim", "there is no folder"},
      {dir / "plain", "holds something other than a recorded session"},
      {dir / "journey.sim", "holds something other than a recorded session"},
  };
  for (const auto& c : bad) {
    const std::string why = CheckRecordingPath(c.path);
    EXPECT_NE(why.find(c.says), std::string::npos) << c.path << ": " << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
  // Being refused must leave the file as it was: the check may not truncate or rewrite it.
  std::ifstream kept(dir / "journey.sim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
            "#! options: --scene 1\nframes 1\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp

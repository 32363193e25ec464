#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "app/runner/scene_settings.h"
#include "app/runner/script_line.h"
#include "app/runner/targets.h"
#include "platform/engine/ui.h"

namespace sp {

// Exit status of a run: every expect held, an expect failed, or a command could not run (and
// bad input before any command).
enum class RunStatus { Ok = 0, ExpectFailed = 1, Error = 2 };

// Runs a script against a GameHost one line at a time, so that a host loop can feed it lines
// between its own frames. A line that advances time (`wait`, `frames`) only asks for frames: the
// host runs them and reports each with FrameRan() (or lets Step() run them at 60 frames per
// second) until Busy() is false, then feeds the next line.
//
// A failed expect is reported (line, expected, found) and the run goes on; a command that cannot
// run is reported and stops the run (Stopped()).
class ScriptRunner {
 public:
  ScriptRunner(GameHost& host, std::ostream& out, bool json);

  // Runs one line of the script (numbered from 1).
  void Execute(int lineNumber, std::string_view text);
  void Execute(const ScriptLine& line);
  // Frames are owed to the current line.
  [[nodiscard]] bool Busy() const { return pending_.has_value(); }
  // The host ran one frame of the owed ones.
  void FrameRan();
  // Runs one owed frame on the host at 60 frames per second; gives Busy().
  bool Step();
  // Runs every owed frame.
  void RunOwedFrames();
  // A command could not run: later lines are not run.
  [[nodiscard]] bool Stopped() const { return stopped_; }

  // Reports a problem that stops the run, outside any line (an unreadable script ...).
  void Fatal(const std::string& reason);
  // Prints the closing summary and gives the exit status.
  RunStatus Finish();
  [[nodiscard]] RunStatus status() const;

  // One expect's outcome, or a command that could not run (`error` set), for reports.
  struct Result {
    int line = 0;  // 0 for a problem outside any line
    std::string command;
    bool ok = false;
    std::string expected, found;
    std::string error;
  };
  [[nodiscard]] const std::vector<Result>& results() const { return results_; }

  [[nodiscard]] int expectsRun() const { return expects_; }
  [[nodiscard]] int expectsFailed() const { return failed_; }

  // What the game sent, as seen by the runner (in the order it arrived).
  struct SeenEvent {
    std::string name;
    std::optional<std::string> param, value;  // the second service sends a name only
    double time = 0;
    bool custom = false;
  };
  struct SeenLog {
    bool error = false;
    std::string text;
  };
  [[nodiscard]] const std::vector<SeenEvent>& events() const { return events_; }
  [[nodiscard]] const std::vector<SeenLog>& logLines() const { return log_; }

 private:
  struct Pending {
    enum Kind { Frames, RealTime } kind = Frames;
    std::int64_t framesLeft = 0;
    Ticks until = 0;
  };

  void Dispatch(const ScriptLine& line);
  // Pulls what the game sent since the last look (events, log lines).
  void Collect();

  // One function per command family (script_runner.cpp, script_expect.cpp, script_print.cpp).
  void CmdAdvance(const ScriptLine& line);
  void CmdPointer(const ScriptLine& line);
  void CmdToggle(const ScriptLine& line);
  void CmdCall(const ScriptLine& line);
  void CmdKey(const ScriptLine& line);
  void CmdAutopilot(const ScriptLine& line);
  void CmdApp(const ScriptLine& line);
  void CmdClock(const ScriptLine& line);
  void CmdNetAds(const ScriptLine& line);
  void CmdSet(const ScriptLine& line);
  void SetField(const ScriptLine& line);
  void CmdPrint(const ScriptLine& line);
  void CmdExpect(const ScriptLine& line);

  void ExpectScene(const ScriptLine& line);
  // `self`: the object's own flag; otherwise active in the hierarchy (it and every parent).
  void ExpectActive(const ScriptLine& line, bool active, bool self);
  void ExpectText(const ScriptLine& line);
  void ExpectStore(const ScriptLine& line);
  void ExpectTimescale(const ScriptLine& line);
  void ExpectField(const ScriptLine& line);
  void ExpectColour(const ScriptLine& line);
  void ExpectFill(const ScriptLine& line);
  void ExpectPicture(const ScriptLine& line);
  void ExpectTransform(const ScriptLine& line);
  // What the game sent or asked for, since the previous expect of the kind
  // (script_expect_seen.cpp); `at` is the first word after the kind, `negative` an `expect no`.
  void ExpectEvent(const ScriptLine& line, std::size_t at, bool negative, bool custom);
  void ExpectLog(const ScriptLine& line, std::size_t at, bool negative);
  void ExpectAd(const ScriptLine& line, std::size_t at, bool negative);
  void ExpectNotification(const ScriptLine& line, std::size_t at, bool negative);
  void ExpectToast(const ScriptLine& line, std::size_t at, bool negative);
  void ExpectLink(const ScriptLine& line, std::size_t at, bool negative);
  void ExpectConsentPassed(const ScriptLine& line, std::size_t at);
  // One look at the first `count` things of a kind seen so far, from `cursor` on: an expect
  // passes at the first match and moves the cursor past it; an `expect no` passes when nothing
  // matches and leaves the cursor.
  void CheckSeen(const ScriptLine& line, bool negative, std::size_t count, std::size_t& cursor,
                 const std::function<bool(std::size_t)>& matches,
                 const std::function<std::string(std::size_t)>& describe, const std::string& wanted,
                 const std::string& noun);
  // Reads the numbers of an expect from word `from` on, with an optional last tolerance word
  // (±TOL); reports an error and gives false when they do not fit.
  bool ReadNumbers(const ScriptLine& line, std::size_t from, std::size_t minCount,
                   std::size_t maxCount, double defaultTolerance, std::vector<double>& values,
                   double& tolerance, const char* usage);

  void PrintScreen(const ScriptLine& line);
  void PrintStore(const ScriptLine& line);
  void PrintEvents(const ScriptLine& line);
  void PrintAds(const ScriptLine& line);
  void PrintLog(const ScriptLine& line);
  void PrintNotifications(const ScriptLine& line);
  void PrintToasts(const ScriptLine& line);
  void PrintLinks(const ScriptLine& line);
  void PrintConsent(const ScriptLine& line);
  void PrintTarget(const ScriptLine& line);

  // Checks the word count (`min`..`max` words after the command); reports an error when wrong.
  bool Arity(const ScriptLine& line, std::size_t min, std::size_t max, const char* usage);
  // Resolves a target word or reports why it names nothing.
  std::optional<Target> Resolve(const ScriptLine& line, const std::string& word);
  // A command that cannot run: reported, and the run stops.
  void Error(const ScriptLine& line, const std::string& reason);
  // One expect: passes silently, or reports what was expected and what was found.
  void Check(const ScriptLine& line, bool ok, const std::string& expected,
             const std::string& found);
  // Prints a result of `print` (one text block; in JSON a "print" object with the lines).
  void Output(const ScriptLine& line, const std::string& what,
              const std::vector<std::string>& lines);
  // The application can no longer take input (it quit): reports and gives true.
  bool RefuseAfterQuit(const ScriptLine& line);
  // A full-screen ad covers the game, so the player's input goes nowhere: reports and gives true.
  bool RefuseUnderAd(const ScriptLine& line);
  // The HUD's gear switch or pause button on screen, or nullptr.
  Button* FindHudButton(bool gear) const;

  GameHost& host_;
  std::ostream& out_;
  bool json_;
  std::optional<Pending> pending_;
  bool stopped_ = false;
  bool quitByScript_ = false;
  int expects_ = 0;
  int failed_ = 0;
  int currentLine_ = 0;
  std::vector<Result> results_;

  struct SettingOverride {
    const SceneSetting* setting;
    std::string value;
  };
  // Shared with the engine's hook for freshly built scenes, which may outlive the runner.
  std::shared_ptr<std::vector<SettingOverride>> settings_;

  std::vector<SeenEvent> events_;
  std::size_t analyticsSeen_ = 0, customSeen_ = 0;
  std::size_t eventCursor_ = 0;
  std::vector<SeenLog> log_;
  std::size_t logCursor_ = 0;
  std::size_t adCursor_ = 0;
  std::size_t scheduledCursor_ = 0, deliveredCursor_ = 0;
  std::size_t toastCursor_ = 0;
  std::size_t linkCursor_ = 0;
};

}  // namespace sp

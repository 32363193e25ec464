/*
 * Runs script commands against a hosted game and reports the outcome as text or as JSON lines.
 * Execute collects new events and log lines, dispatches the command, then collects again. wait and
 * frames do not run the game themselves: they set pending_, which Step works off one frame at a
 * time, and no further line may be executed until it is cleared. A failed expectation is counted
 * and the script goes on, whereas an error stops it for good. The final status is drawn from those
 * two facts.
 */
#include "app/runner/script_runner.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "app/runner/iso_time.h"
#include "app/runner/json_text.h"
#include "app/runner/operations.h"
#include "app/runner/scene_settings.h"
#include "content/autopilot.h"
#include "content/catalogue.h"
#include "platform/ads/ad_network.h"
#include "platform/analytics/analytics_service.h"
#include "platform/analytics/custom_analytics_service.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_touch_controls.h"

namespace sp {
namespace {

// std::stod stops at the first character it cannot use, so the count of used characters must equal
// the length: "1.5s" uses 3 of 4 and fails. It throws on empty or out-of-range text, and it
// accepts "inf" and "nan", which the finite test turns away.
bool ParseDouble(const std::string& s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// The whole text must be the number. "12x", "+5", a leading space and a value beyond 64 bits all
// fail, since from_chars takes no plus sign and skips no blanks.
bool ParseInt64(const std::string& s, std::int64_t& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The clock stays within the years that a date can be written in: 0001-01-01 to 9999-12-31.
constexpr std::int64_t kEarliestClockMicros = -62135596800LL * 1'000'000;
// Both limits are in UTC microseconds; this one is the last whole second of the year 9999.
constexpr std::int64_t kLatestClockMicros = 253402300799LL * 1'000'000;
// This gives 876000 hours, with years of 365 days and no leap days.
constexpr double kMaxClockMoveHours = 24.0 * 365 * 100;

std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  // The words are joined with single spaces and quoted only where needed, so the result can differ
  // from the line as typed: tap   "Play" becomes tap Play.
  for (auto& w : words) s += (s.empty() ? "" : " ") + QuoteWord(w);
  return s;
}

// The command as a message shows it: its words, or the line as written when it could not be
// split into words.
std::string Shown(const ScriptLine& line) {
  if (line.error.empty() || line.text.empty()) return Joined(line.words);
  std::string_view t = line.text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  return std::string(t);
}

}  // namespace

ScriptRunner::ScriptRunner(GameHost& host, std::ostream& out, bool json)
    : host_(host), out_(out), json_(json) {
  // Takes in what the game reported before the first line, so that commands can see those events
  // and log lines too.
  Collect();
}

// ---- reporting ----

void ScriptRunner::Error(const ScriptLine& line, const std::string& reason) {
  // Execute ignores lines once stopped_ is set, and owed frames are dropped so that no wait
  // outlives the error.
  stopped_ = true;
  pending_.reset();
  results_.push_back({line.number, Shown(line), false, "", "", reason});
  if (json_) {
    out_ << JsonLine({{"line", line.number},
                      {"result", "error"},
                      {"command", Shown(line)},
                      {"reason", reason}})
         << "\n";
  } else {
    out_ << "line " << line.number << ": cannot run '" << Shown(line) << "': " << reason << "\n";
  }
  // The message gets out even if the program ends before Finish is called.
  out_.flush();
}

void ScriptRunner::Fatal(const std::string& reason) {
  stopped_ = true;
  pending_.reset();
  // There is no script line to blame here, so the result has line number 0 and no command.
  results_.push_back({0, "", false, "", "", reason});
  if (json_) {
    out_ << JsonLine({{"result", "error"}, {"reason", reason}}) << "\n";
  } else {
    out_ << "stuntpark-sim: " << reason << "\n";
  }
  out_.flush();
}

void ScriptRunner::Check(const ScriptLine& line, bool ok, const std::string& expected,
                         const std::string& found) {
  // A failure is only recorded and does not set stopped_, so one run can show several failed
  // expectations. Passes are stored without the expected and found texts.
  ++expects_;
  results_.push_back({line.number, Joined(line.words), ok, ok ? "" : expected, ok ? "" : found});
  if (ok) {
    // In text form a pass is silent and shows only in the count that Finish prints.
    if (json_)
      out_ << JsonLine({{"line", line.number}, {"result", "pass"}, {"command", Joined(line.words)}})
           << "\n";
    return;
  }
  ++failed_;
  if (json_) {
    out_ << JsonLine({{"line", line.number},
                      {"result", "fail"},
                      {"command", Joined(line.words)},
                      {"expected", expected},
                      {"found", found}})
         << "\n";
  } else {
    out_ << "line " << line.number << ": " << Joined(line.words) << "\n  expected: " << expected
         << "\n  found:    " << found << "\n";
  }
}

void ScriptRunner::Output(const ScriptLine& line, const std::string& what,
                          const std::vector<std::string>& lines) {
  // The JSON form puts the whole report in one object on one line, so a reader can handle the
  // output line by line.
  if (json_) {
    out_ << JsonLine({{"line", line.number}, {"print", what}, {"lines", lines}}) << "\n";
    return;
  }
  out_ << "-- " << what << " (line " << line.number << ")\n";
  for (auto& l : lines) out_ << l << "\n";
}

RunStatus ScriptRunner::status() const {
  // An error outranks failed expectations: two failures followed by an error give Error.
  if (stopped_) return RunStatus::Error;
  return failed_ > 0 ? RunStatus::ExpectFailed : RunStatus::Ok;
}

RunStatus ScriptRunner::Finish() {
  RunStatus s = status();
  const char* word = s == RunStatus::Ok ? "ok" : s == RunStatus::ExpectFailed ? "failed" : "error";
  if (json_) {
    out_ << JsonLine({{"result", word},
                      {"expects", expects_},
                      {"failed", failed_},
                      {"frames", host_.engine().frameCount()},
                      {"realSeconds", TicksToSeconds(host_.engine().realTicks())}})
         << "\n";
  } else {
    // Errors are not part of these counts. Five expectations with two failures print "failed: 3
    // passed, 2 failed", while a script stopped after three passes prints "error: 3 passed, 0
    // failed".
    out_ << word << ": " << (expects_ - failed_) << " passed, " << failed_ << " failed";
    out_ << " (" << host_.engine().frameCount() << " frames, "
         << FormatNumber(TicksToSeconds(host_.engine().realTicks())) << " s of game)\n";
  }
  out_.flush();
  return s;
}

// ---- lines and frames ----

void ScriptRunner::Execute(int lineNumber, std::string_view text) {
  Execute(SplitScriptLine(lineNumber, text));
}

void ScriptRunner::Execute(const ScriptLine& line) {
  // The caller must run the owed frames first; otherwise this command would act before the wait
  // ahead of it was over.
  SP_ASSERT(!Busy(), "a line was fed while frames were still owed");
  if (stopped_) return;
  currentLine_ = line.number;
  // This test must come before the one for empty words: an unclosed quote at the start of a line
  // leaves words empty, and the line would pass as a blank one.
  if (!line.error.empty()) return Error(line, line.error);
  if (line.words.empty()) return;
  // The first call lets the command see what happened up to now. The second takes in what the
  // command itself caused, such as an event sent by a click.
  Collect();
  Dispatch(line);
  Collect();
}

void ScriptRunner::FrameRan() {
  // Events are taken over even when no frames are owed, so a frame that was run for another reason
  // is covered too.
  Collect();
  if (!pending_) return;
  Engine& e = host_.engine();
  if (e.quitRequested()) {
    pending_.reset();  // the game quit: nothing more happens on this device
    return;
  }
  // A frame count goes down by one per call: frames 3 leaves 2, then 1, and is cleared at 0. A
  // wait instead ends at the first frame whose host time has reached the goal, so it can run
  // slightly past the requested time.
  if (pending_->kind == Pending::Frames) {
    if (--pending_->framesLeft <= 0) pending_.reset();
  } else if (e.hostTicks() >= pending_->until) {
    pending_.reset();
  }
}

bool ScriptRunner::Step() {
  // With nothing owed no frame is run, so calling this in a loop cannot push the game further than
  // the script asked.
  if (!pending_) return false;
  host_.RunFrame();
  FrameRan();
  return Busy();
}

void ScriptRunner::RunOwedFrames() {
  // The body is empty because Step does the work in the condition. A game that quits also ends the
  // loop, since FrameRan then drops what is still owed.
  while (Step()) {
  }
}

void ScriptRunner::Collect() {
  Engine& e = host_.engine();
  // seen remembers how far a log was read, so an event is copied once. With seen at 3 and five
  // events, entries 3 and 4 are added and seen becomes 5. This relies on the logs only growing at
  // their end.
  auto pull = [&](const AnalyticsLog& log, std::size_t& seen, bool custom) {
    const auto& all = log.events();
    for (; seen < all.size(); ++seen)
      events_.push_back({all[seen].name, all[seen].param, all[seen].value, all[seen].time, custom});
  };
  // Either service may not exist yet. In one call the plain events are added before the custom
  // ones whatever their times, so events_ is not strictly in order of time.
  if (auto* a = e.FindService<AnalyticsService>()) pull(a->log(), analyticsSeen_, false);
  if (auto* c = e.FindService<CustomAnalyticsService>()) pull(c->log(), customSeen_, true);
  // lines is a copy of its own, so the shared log can be cleared before the texts are moved out.
  // Without the clearing, the next call would add the same lines again.
  std::vector<LogLine> lines = Log::Lines();
  if (!lines.empty()) {
    Log::Clear();
    for (auto& l : lines) log_.push_back({l.level == LogLevel::Error, std::move(l.text)});
  }
}

bool ScriptRunner::Arity(const ScriptLine& line, std::size_t min, std::size_t max,
                         const char* usage) {
  // The command word is not counted. The subtraction needs at least one word, which Execute
  // ensures by returning early on an empty line. On false the usage error is already reported and
  // the caller just returns.
  std::size_t n = line.words.size() - 1;
  if (n >= min && n <= max) return true;
  Error(line, std::string("usage: ") + usage);
  return false;
}

std::optional<Target> ScriptRunner::Resolve(const ScriptLine& line, const std::string& word) {
  ResolvedTarget r = ResolveTarget(host_.engine(), word);
  // The error is reported here, so callers return without adding one. A target can also resolve
  // and hold no object, which callers must test for themselves.
  if (!r.ok) {
    Error(line, r.error);
    return std::nullopt;
  }
  return std::move(r.target);
}

// True means that the command was refused and the error reported. clock, net, ads and print do not
// ask this, so they still work after a quit.
bool ScriptRunner::RefuseAfterQuit(const ScriptLine& line) {
  if (!host_.engine().quitRequested()) return false;
  Error(line, "the application has quit");
  return true;
}

void ScriptRunner::Dispatch(const ScriptLine& line) {
  // Commands match exactly, capitals included. net and ads share one handler, as do wait and
  // frames, and those handlers look at this word again.
  const std::string& cmd = line.words[0];
  if (cmd == "wait" || cmd == "frames") return CmdAdvance(line);
  if (cmd == "tap" || cmd == "press" || cmd == "release") return CmdPointer(line);
  if (cmd == "toggle") return CmdToggle(line);
  if (cmd == "call") return CmdCall(line);
  if (cmd == "key") return CmdKey(line);
  if (cmd == "autopilot") return CmdAutopilot(line);
  if (cmd == "app") return CmdApp(line);
  if (cmd == "clock") return CmdClock(line);
  if (cmd == "net" || cmd == "ads") return CmdNetAds(line);
  if (cmd == "set") return CmdSet(line);
  if (cmd == "print") return CmdPrint(line);
  if (cmd == "expect") return CmdExpect(line);
  Error(line, "unknown command '" + cmd + "' (see --help)");
}

namespace {

// The keys of the keyboard that stand for on-screen controls, as the window build maps them.
KeyRole RoleOfKeyName(const std::string& key) {
  if (key == "escape") return KeyRole::Back;
  if (key == "enter") return KeyRole::Confirm;
  if (key == "delete") return KeyRole::Restart;
  if (key == "backspace") return KeyRole::Reset;
  // None lets CmdKey go on to its message about an unknown key.
  return KeyRole::None;
}

}  // namespace

// As with RefuseAfterQuit, true means that the error has been reported and the caller must return.
bool ScriptRunner::RefuseUnderAd(const ScriptLine& line) {
  if (!host_.engine().covered()) return false;
  Error(line, "a full-screen ad covers the game: no input reaches it (key escape closes the ad)");
  return true;
}

Button* ScriptRunner::FindHudButton(bool gear) const {
  Engine& e = host_.engine();
  // The object found may be a label or picture inside the button, so the search goes from it up
  // through its parents to the first button that is active and enabled. An inactive object gives
  // null at once.
  auto live = [](GameObject* o) -> Button* {
    if (o == nullptr || !o->activeInHierarchy()) return nullptr;
    for (GameObject* p = o; p != nullptr; p = p->parent())
      if (auto* b = p->GetComponent<Button>(); b != nullptr && b->isActiveAndEnabled()) return b;
    return nullptr;
  };
  if (gear) {
    // The switch shows its drive face or its reverse face; the one on screen takes the tap.
    for (const char* field : {"UIController.DriveGearBtn", "UIController.ReverseGearBtn"}) {
      // ResolveTarget is called directly because a field that does not resolve is no script error
      // here; Resolve would stop the script instead of letting the next name be tried.
      ResolvedTarget t = ResolveTarget(e, field);
      if (t.ok)
        if (Button* b = live(t.target.object)) return b;
    }
    for (const char* name : {"GearButton", "GearSwitch", "Gear"})
      if (Button* b = live(e.FindByName(name))) return b;
    return nullptr;
  }
  for (const char* name : {"PauseButton", "Pause", "pauseButton", "PauseBtn"})
    if (Button* b = live(e.FindByName(name))) return b;
  return nullptr;
}

// ---- commands that act on the game ----

void ScriptRunner::CmdAdvance(const ScriptLine& line) {
  bool wait = line.words[0] == "wait";
  if (!Arity(line, 1, 1, wait ? "wait SECONDS" : "frames N")) return;
  if (RefuseAfterQuit(line)) return;
  if (wait) {
    double s = 0;
    if (!ParseDouble(line.words[1], s) || s < 0)
      return Error(line, "'" + line.words[1] + "' is not a number of seconds (0 or more)");
    // A week is 604800 seconds, and exactly that much is still accepted.
    if (s > 7 * 24 * 3600.0) return Error(line, "a wait is at most a week of game time");
    Ticks span = SecondsToTicks(s);
    // wait 0, or a time too short to make one tick, owes nothing and the next line follows without
    // a frame.
    if (span <= 0) return;
    // The goal is a fixed point in host time, counted from now, and FrameRan compares the clock
    // with it.
    pending_ = Pending{Pending::RealTime, 0, host_.engine().hostTicks() + span};
  } else {
    std::int64_t n = 0;
    if (!ParseInt64(line.words[1], n) || n < 0)
      return Error(line, "'" + line.words[1] + "' is not a number of frames (0 or more)");
    // The limit is 36288000 frames, a week at 60 frames per second.
    if (n > 7LL * 24 * 3600 * 60) return Error(line, "at most a week of frames at once");
    if (n > 0) pending_ = Pending{Pending::Frames, n, 0};
  }
}

void ScriptRunner::CmdPointer(const ScriptLine& line) {
  const std::string& cmd = line.words[0];
  if (!Arity(line, 1, 1, (cmd + " TARGET").c_str())) return;
  if (RefuseAfterQuit(line)) return;
  auto t = Resolve(line, line.words[1]);
  if (!t) return;
  Button* b = TargetComponent<Button>(*t);
  // Without an object the target is a field that holds nothing, which gets its own message.
  if (b == nullptr)
    return Error(line, line.words[1] + (t->object ? " has no button" : " reads none"));
  // A release is handled before the checks below, so a button that was pressed can be let go even
  // if an ad now covers the game or the button has become inactive.
  if (cmd == "release") {
    b->PointerUp();
    return;
  }
  if (RefuseUnderAd(line)) return;
  // These states are tested one by one, from the outside in, so that the message names the first
  // one that blocks the tap.
  if (!b->gameObject().activeInHierarchy())
    return Error(line, line.words[1] + " is not active in the hierarchy");
  if (!b->enabled()) return Error(line, line.words[1] + "'s button is disabled");
  if (!b->interactable) return Error(line, line.words[1] + " is not interactable");
  if (cmd == "tap") {
    b->Click();
  } else {
    // The button stays pressed until a release line; frames run in between see it held.
    b->PointerDown();
  }
}

void ScriptRunner::CmdToggle(const ScriptLine& line) {
  if (!Arity(line, 2, 2, "toggle TARGET on|off")) return;
  if (RefuseAfterQuit(line)) return;
  const std::string& v = line.words[2];
  if (v != "on" && v != "off") return Error(line, "a toggle is set on or off");
  // The ad is checked before the target is resolved, so under an ad even an unknown target gives
  // the message about the ad.
  if (RefuseUnderAd(line)) return;
  auto t = Resolve(line, line.words[1]);
  if (!t) return;
  Toggle* tg = TargetComponent<Toggle>(*t);
  if (tg == nullptr)
    return Error(line, line.words[1] + (t->object ? " has no toggle" : " reads none"));
  if (!tg->gameObject().activeInHierarchy())
    return Error(line, line.words[1] + " is not active in the hierarchy");
  if (!tg->interactable) return Error(line, line.words[1] + " is not interactable");
  // The wanted state is passed, not a flip, so the line does not depend on how the toggle stood
  // before.
  tg->Set(v == "on");
}

void ScriptRunner::CmdCall(const ScriptLine& line) {
  if (line.words.size() < 2) return Error(line, "usage: call Class.operation [ARG...]");
  if (RefuseAfterQuit(line)) return;
  const std::string& name = line.words[1];
  const auto& ops = Operations();
  auto it = ops.find(name);
  if (it == ops.end()) {
    std::string known;
    // For "Car.jump" the prefix is "Car.", and the message lists the operations that start with
    // it. Without a dot, find gives npos, adding 1 wraps to 0, and the empty prefix leaves the
    // list out.
    std::string prefix = name.substr(0, name.find('.') + 1);
    for (auto& [key, op] : ops)
      if (!prefix.empty() && key.rfind(prefix, 0) == 0)
        known += (known.empty() ? "" : ", ") + op.name;
    return Error(line, "unknown operation " + name +
                           (known.empty() ? ""
                                          : " (" + prefix.substr(0, prefix.size() - 1) +
                                                " has: " + known + ")"));
  }
  const Operation& op = it->second;
  // The component is looked up at each call, because a scene change can replace it.
  Component* c = FindComponentByClass(host_.engine(), op.className);
  if (c == nullptr || !c->isActiveAndEnabled())
    return Error(line, "no live " + op.className + " in the loaded scene");
  std::vector<std::string> args(line.words.begin() + 2, line.words.end());
  // The count is checked before run, so an operation gets exactly as many arguments as it
  // declares. Its answer is an error text, and an empty one means success.
  if (static_cast<int>(args.size()) != op.arity)
    return Error(line,
                 name + " takes " + (op.arity == 0 ? std::string("no arguments") : op.arguments));
  if (std::string why = op.run(host_.engine(), *c, args); !why.empty())
    return Error(line, name + ": " + why);
}

void ScriptRunner::CmdKey(const ScriptLine& line) {
  if (!Arity(line, 2, 2,
             "key gas|brake|left|right|handbrake|gear|pause|escape|enter|delete|backspace "
             "down|up"))
    return;
  if (RefuseAfterQuit(line)) return;
  const std::string& k = line.words[1];
  const std::string& dir = line.words[2];
  if (dir != "down" && dir != "up") return Error(line, "a key goes down or up");
  bool down = dir == "down";
  // gas, brake, left, right and handbrake write a held state that stays over the following frames
  // until an up line changes it. They do not ask whether an ad covers the game.
  DeviceInput& in = host_.engine().deviceInput;
  if (k == "gas") {
    in.throttle = down ? 1.f : 0.f;
  } else if (k == "brake") {
    in.brake = down ? 1.f : 0.f;
  } else if (k == "left" || k == "right") {
    // Letting go of a side clears the steering only if that side is still in force. After left
    // down and right down, steer is 1, so left up leaves it alone and right up sets it to 0.
    float side = k == "left" ? -1.f : 1.f;
    if (down)
      in.steer = side;
    else if (in.steer == side)
      in.steer = 0;
  } else if (k == "handbrake") {
    in.handbrake = down;
  } else if (k == "gear" || k == "pause") {
    if (!down) return;  // both act on the press, as their on-screen buttons do on a tap
    if (RefuseUnderAd(line)) return;
    Button* b = FindHudButton(k == "gear");
    if (b == nullptr) return Error(line, "there is no " + k + " button on screen");
    if (!b->interactable) return Error(line, "the " + k + " button is not interactable");
    b->Click();
  } else if (KeyRole role = RoleOfKeyName(k); role != KeyRole::None) {
    // These keys act on the press; their release is accepted and does nothing.
    if (!down) return;
    // Escape on a full-screen ad closes it, as the window build's Escape does.
    if (role == KeyRole::Back && host_.engine().covered()) {
      // This must come before RefuseUnderAd, which would refuse the one key that can close the ad.
      AdNetwork::Of(host_.engine()).Close();
      return;
    }
    if (RefuseUnderAd(line)) return;
    if (!PressKey(host_.engine(), role))
      return Error(line, "nothing on screen takes the " + k + " key");
  } else {
    Error(line, "unknown key '" + k +
                    "' (gas, brake, left, right, handbrake, gear, pause, escape, enter, delete, "
                    "backspace)");
  }
}

void ScriptRunner::CmdAutopilot(const ScriptLine& line) {
  if (!Arity(line, 1, 1, "autopilot on|off")) return;
  if (RefuseAfterQuit(line)) return;
  const std::string& v = line.words[1];
  if (v != "on" && v != "off") return Error(line, "the autopilot is on or off");
  // The null test must come first, since courses is read through that pointer. It applies to "off"
  // as well, so switching off also needs a catalogue.
  if (host_.catalogue() == nullptr ||
      !SetAutopilot(host_.engine(), v == "on", host_.catalogue()->courses))
    return Error(line, "no car or course to drive in this scene");
}

void ScriptRunner::CmdApp(const ScriptLine& line) {
  if (!Arity(line, 1, 1, "app pause|resume|quit")) return;
  if (RefuseAfterQuit(line)) return;
  const std::string& v = line.words[1];
  Engine& e = host_.engine();
  if (v == "pause") {
    e.SetApplicationPaused(true);
  } else if (v == "resume") {
    e.SetApplicationPaused(false);
  } else if (v == "quit") {
    // The flag is set before Quit, so it already holds for anything that runs during that call.
    quitByScript_ = true;
    e.Quit();
  } else {
    Error(line, "app takes pause, resume or quit");
  }
}

void ScriptRunner::CmdClock(const ScriptLine& line) {
  if (!Arity(line, 1, 1, "clock +H | clock -H | clock ISO")) return;
  const std::string& v = line.words[1];
  DeviceClock& clock = host_.engine().deviceClock;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    // The sign is the command's own: "--5" or "+-5" are not a number of hours.
    std::string number = v.substr(1);
    double hours = 0;
    if (number.empty() || number[0] == '+' || number[0] == '-' || !ParseDouble(number, hours))
      return Error(line, "'" + v + "' is not a number of hours");
    if (hours > kMaxClockMoveHours)
      return Error(line, "a clock move is at most 100 years (876000 hours)");
    // Hours become whole microseconds, rounded to the nearest: +1.5 gives 5400000000. The sign is
    // put back afterwards, so the limit above holds for moves in both directions.
    auto micros = static_cast<std::int64_t>(std::llround(hours * 3600e6));
    if (v[0] == '-') micros = -micros;
    // Both ends are far inside the 64-bit range: the years bound the clock, the move is bounded.
    std::int64_t to = clock.Now().unixMicros + micros;
    if (to < kEarliestClockMicros || to > kLatestClockMicros)
      return Error(line, "the clock would leave the years 0001 to 9999");
    clock.Advance(micros);
    return;
  }
  auto t = ParseIsoTime(v, clock.Now().utcOffsetMinutes);
  if (!t) return Error(line, "'" + v + "' is not a date and time like 2026-12-23T10:00:00+01:00");
  // The comparison is in UTC, so the offset counts: 0001-01-01T00:00:00+01:00 lies an hour before
  // the earliest moment and is refused.
  if (t->unixMicros < kEarliestClockMicros || t->unixMicros > kLatestClockMicros)
    return Error(line, "the clock is set within the years 0001 to 9999");
  clock.Set(*t);
}

void ScriptRunner::CmdNetAds(const ScriptLine& line) {
  bool net = line.words[0] == "net";
  if (!Arity(line, 1, 1, net ? "net online|offline" : "ads fill|nofill")) return;
  const std::string& v = line.words[1];
  if (net) {
    if (v != "online" && v != "offline") return Error(line, "net takes online or offline");
    // The words were checked above, so anything but "online" can only be "offline" here. The same
    // holds for fill and nofill below.
    host_.SetOnline(v == "online");
  } else {
    if (v != "fill" && v != "nofill") return Error(line, "ads takes fill or nofill");
    host_.SetAdsFill(v == "fill");
  }
}

void ScriptRunner::CmdSet(const ScriptLine& line) {
  // The field form goes first because it has four words, and the test for five words below would
  // refuse it.
  if (line.words.size() >= 2 && line.words[1] == "field") return SetField(line);
  if (line.words.size() != 5 || line.words[1] != "store")
    return Error(line, "usage: set store KEY int|text VALUE | set field Class.field VALUE");
  if (RefuseAfterQuit(line)) return;
  const std::string& key = line.words[2];
  const std::string& type = line.words[3];
  const std::string& value = line.words[4];
  if (key.empty()) return Error(line, "an empty key");
  PreferencesStore& store = host_.engine().prefs();
  if (type == "int") {
    std::int32_t n = 0;
    // The text must be a whole number in 32 bits: 2147483647 is taken, 2147483648 is out of range,
    // and "+5" or "5.0" is refused.
    auto r = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size())
      return Error(line, "'" + value + "' is not a 32-bit whole number");
    store.SetInt(key, n);
  } else if (type == "text") {
    store.SetString(key, value);
  } else {
    Error(line, "an entry is int or text");
  }
}

void ScriptRunner::SetField(const ScriptLine& line) {
  if (line.words.size() != 4) return Error(line, "usage: set field Class.field VALUE");
  if (RefuseAfterQuit(line)) return;
  const std::string& name = line.words[2];
  const std::string& value = line.words[3];
  std::size_t dot = name.find('.');
  // A dot is required, and the marks used in longer targets are refused, since the setting goes to
  // the whole class and not to one chosen object.
  if (dot == std::string::npos || name.find_first_of("[@/#") != std::string::npos)
    return Error(line,
                 "set field takes Class.field: a scene setting of every component of "
                 "the class");
  std::string className = name.substr(0, dot), field = name.substr(dot + 1);
  const SceneSetting* setting = FindSceneSetting(className, field);
  if (setting == nullptr) {
    // Both lists are built in one pass. If the class has settings, only its own fields are shown;
    // otherwise the message names all of them.
    std::string ofClass, all;
    for (const SceneSetting& s : SceneSettings()) {
      std::string full = std::string(s.className) + "." + s.field;
      all += (all.empty() ? "" : ", ") + full;
      if (className == s.className) ofClass += (ofClass.empty() ? "" : ", ") + std::string(s.field);
    }
    return Error(
        line, name + " is not a scene setting; set field changes only " +
                  (ofClass.empty() ? "these: " + all : "these of " + className + ": " + ofClass));
  }
  // The value is checked before anything is stored, so a bad one leaves no override behind for
  // later loads.
  if (!FitsSetting(*setting, value))
    return Error(line,
                 "'" + value + "' is not " + SettingKindName(setting->kind) + " (" + name + ")");
  // Later loads build the scenes afresh: the setting is kept and given to every component of the
  // class in a freshly built tree before it wakes, as if the scene had been authored with it.
  if (!settings_) {
    // The hook is installed once, at the first setting. It shares the list through its own copy of
    // the pointer, so later set field lines reach it without a new hook, and the list lives as
    // long as either holder.
    settings_ = std::make_shared<std::vector<SettingOverride>>();
    host_.engine().beforeAwake = [settings = settings_](GameObject& root) {
      std::vector<Component*> all;
      for (const SettingOverride& o : *settings) {
        // Cleared for each override, so that components found for the previous one do not receive
        // this value.
        all.clear();
        CollectComponentsOfClass(root, o.setting->className, all);
        for (Component* c : all)
          if (FoundField f = FindField(*c, o.setting->field); f.found && f.access.set)
            f.access.set(o.value);
      }
    };
  }
  // One override per setting is kept: setting a field to 3 and later to 5 leaves only the 5 for
  // the next load.
  std::erase_if(*settings_, [&](const SettingOverride& o) { return o.setting == setting; });
  settings_->push_back({setting, value});
  // Now the components already loaded get the value. If there are none, the command still succeeds
  // and the override waits for a later load. If one refuses, the error is reported, but the
  // override and the components set before it keep the new value.
  for (Component* c : ComponentsOfClass(host_.engine(), className))
    if (FoundField f = FindField(*c, field); !f.found || !f.access.set || !f.access.set(value))
      return Error(line, name + " cannot be set to '" + value + "'");
}

}  // namespace sp

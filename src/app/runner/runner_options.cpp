/*
 * Turns the runner's command-line words into a RunnerOptions and supplies the help text.
 * ParseRunnerOptions first registers each option with a CommandLine, tied to the field it fills,
 * and only then parses, so the fields change during line.Parse. Readers for options with a value
 * return an empty text on success or the reason for refusing it. Combinations that exclude each
 * other are checked last, and the caller gets the options and one error text together.
 */
#include "app/runner/runner_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "app/runner/iso_time.h"
#include "platform/engine/command_line.h"

namespace sp {
namespace {

// Reads the whole of s as an integer. The end pointer check refuses "12x", although from_chars has
// by then stored 12 in out, so out means something only when this returns true. Spaces and a
// leading plus sign are refused as well, and a number too large for T fails through r.ec.
template <class T>
bool ParseWhole(std::string_view s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads a finite number, fractions included. std::stod throws on text without a number and on
// overflow, and both end as false. As in ParseWhole, out may be written before the text is
// refused: "5s" stores 5 and returns false, because only one of the two characters was used.
bool ParseSeconds(std::string_view s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(std::string(s), &used);
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// The value of an option that takes one of two words: `out` is true for the first.
CommandLine::ValueReader EitherWord(const char* yes, const char* no, bool& out) {
  // The reader runs later, inside line.Parse, so out is captured by reference and must outlive the
  // CommandLine. The two words are captured as bare pointers, which suits the string literals
  // passed below. With "fill" and "nofill", the value "nofill" sets out to false, and "Fill" is
  // refused because the comparison is exact.
  return [yes, no, &out](const std::string& v) {
    if (v != yes && v != no) return std::string("takes ") + yes + " or " + no;
    out = v == yes;
    return std::string();
  };
}

}  // namespace

ParsedOptions ParseRunnerOptions(const std::vector<std::string>& args) {
  ParsedOptions p;
  // An alias into the result: the options registered below write straight into p.options, so p has
  // to stay in place until parsing is done.
  RunnerOptions& o = p.options;
  CommandLine line;
  line.Flag({"--help", "-h"}, o.help);
  line.Flag({"--version"}, o.version);
  line.Flag({"--json"}, o.json);
  line.Text({"--junit"}, o.junitPath);
  line.Flag({"--echo-log"}, o.echoLog);
  line.Text({"--script"}, o.scriptPath);
  line.Text({"--data-dir", "--data"}, o.dataDir);
  line.Flag({"--player-data"}, o.playerData);
  line.Text({"--verify-replay"}, o.verifyReplayPath);
  // ParseIsoTime gives an empty result for text it cannot read, and o.clock is then left as it
  // was.
  line.Value({"--clock"}, [&](const std::string& v) {
    auto t = ParseIsoTime(v);
    if (!t) return "'" + v + "' is not a date and time like 2026-12-23T10:00:00+01:00";
    o.clock = *t;
    return std::string();
  });
  line.Value({"--scene"}, [&](const std::string& v) {
    // Parses directly into o.scene, so a refused value can remain there: "-1" is a whole number
    // and is stored before the sign test refuses it. The options should be used only when the
    // error text is empty.
    if (!ParseWhole(v, o.scene) || o.scene < 0)
      return "'" + v + "' is not a scene build index (0, 1 or 2)";
    return std::string();
  });
  // The first word is the one that means true, so swapping the two would invert the option. The
  // same holds for --net below.
  line.Value({"--ads"}, EitherWord("fill", "nofill", o.adsFill));
  line.Value({"--ad-cap"}, [&](const std::string& v) {
    // Goes through a local because ParseSeconds may write before it fails; o.adCapSeconds keeps
    // its earlier state unless the value is accepted. Zero passes the test and is a setting of its
    // own, different from leaving the option out.
    double s = 0;
    if (!ParseSeconds(v, s) || s < 0) return "'" + v + "' is not a number of seconds (0 or more)";
    o.adCapSeconds = s;
    return std::string();
  });
  line.Value({"--net"}, EitherWord("online", "offline", o.online));
  line.Value({"--seed"}, [&](const std::string& v) {
    if (!ParseWhole(v, o.seed)) return "'" + v + "' is not a whole number (0 or more)";
    return std::string();
  });
  // Every option must be registered above this call, since the words are matched here. The result
  // is empty when all of them were accepted.
  p.error = line.Parse(args);
  // The checks on pairs wait until the whole line is parsed, so the order of the options does not
  // matter. They run only while there is no error, so a bad value is reported ahead of a conflict
  // and the first conflict found is the one shown.
  if (p.error.empty() && o.playerData && !o.dataDir.empty())
    p.error = "--player-data cannot go with --data-dir: give one of them";
  if (p.error.empty() && !o.verifyReplayPath.empty() && !o.scriptPath.empty())
    p.error = "--verify-replay cannot go with --script: a check plays no script";
  return p;
}

// The text is a raw string literal: line breaks and backslashes print as typed, so \xHH needs no
// doubling. The literal ends at the first closing parenthesis followed directly by a double quote,
// so that pair must not appear inside the text. Nothing ties it to the parser, so an option added,
// renamed or given another default in ParseRunnerOptions has to be changed here by hand, as do the
// commands and tolerances it lists.
const char* RunnerUsage() {
  return R"(usage: stuntpark-sim [options]

Plays the game without a window at a fixed 60 frames per second on a simulated clock, starting
as the phone does (the splash scene), and runs commands read one per line from --script FILE or
from standard input.

options:
  --script FILE        read the commands from FILE, or standard input for - (the default)
  --data-dir DIR       keep the store and the analytics files in DIR between runs
                       (default: a fresh temporary folder, removed at exit; --data too)
  --player-data        keep them in the player's data folder, the window game's:
                       $XDG_DATA_HOME/stuntpark, else ~/.local/share/stuntpark
  --verify-replay FILE play the replay FILE again on its course and car and print its finish
                       time; exit 0 when it gives the recorded finish and time, 1 with the
                       reason when not (changed inputs or time, another course, car or build),
                       2 when FILE cannot be read or is not a replay
  --clock ISO          the device's local time at start (default 2026-01-01T12:00:00+00:00)
  --scene N            start in scene N instead of 0 (0 splash, 1 MainMenu, 2 CarParking)
  --ads fill|nofill    whether the simulated ad network has ads ready (default fill)
  --ad-cap S           the interstitial frequency cap in seconds, 0 for none
                       (default: the game's own)
  --net online|offline the reachability answer (default online)
  --seed N             seed of everything random (default 1)
  --json               print results as JSON lines (bytes that are not UTF-8 as \xHH)
  --junit FILE         also write a JUnit XML report to FILE: one test case per expect
  --echo-log           copy the game's log lines to stderr as they are written
  --version            the game's version
  --help               this text

commands (TARGET: Class.field, Class.field[i], Class[N].field, Class@/Path/To/Object.field,
  Class[N], Class@/Path, /Root/Child/..., or #name; Class[N] is the N-th component of the class,
  from 0 in creation order, inactive ones included):
  wait S                          advance S seconds of real time, frame by frame
  frames N                        advance N frames
  tap TARGET                      click a button (an error when inactive or not interactable)
  press TARGET / release TARGET   pointer down / up on a control (pedals, steering buttons)
  toggle TARGET on|off            set a toggle and run its change handlers
  call Class.operation [ARG...]   run a public operation of the one live component of a class
  key NAME down|up                gas, brake, left, right, handbrake, gear, pause
  autopilot on|off                drive the loaded course's route
  app pause|resume|quit           application lifecycle
  clock +H | clock -H | clock ISO move the device clock by hours (at most 100 years), or set it;
                                  it stays within the years 0001 to 9999
  net online|offline              change the reachability answer
  ads fill|nofill                 change whether the ad network has ads ready
  set store KEY int|text VALUE    write a store entry (committed at the end of the frame)
  set field Class.field VALUE     change a scene setting of every component of the class, now and
                                  in every scene loaded later (before its components start):
                                  GameManager.isDebugging, .levelNo, .activeCar;
                                  UIController.i_TotalLevelsInGame,
                                  ._bAdsOnButtonAfterCompleteFail, .isTimer, ._StreeningType,
                                  .crossPromotionPage1, .crossPromotionPage2;
                                  HIntTweens.WaitTime; MainMenuController.speed, .storePage,
                                  .developerPage, .privacyPolicyPage, .crossPromotionPage1,
                                  .crossPromotionPage2; ConsentScript.PrivacyPolicy;
                                  LOcalNotification.title, .content
  print screen|store|events|ads|log|notifications|toasts|links|consent|TARGET

  expect scene NAME|INDEX
  expect active TARGET | expect inactive TARGET     active in the hierarchy (so are
                                  active-in-hierarchy and inactive-in-hierarchy)
  expect active-self TARGET | expect inactive-self TARGET   the object's own flag
  expect text TARGET "TEXT"
  expect store KEY VALUE | expect store KEY none
  expect timescale X
  expect field TARGET VALUE
  expect colour TARGET R G B [A] [±TOL]   an image's colour, else a text's (TOL 0.01)
  expect fill TARGET AMOUNT [±TOL]         an image's fill amount (TOL 0.001)
  expect picture TARGET NAME               an image's sprite
  expect position TARGET X Y Z [±TOL]      where the object stands in the world (TOL 0.01)
  expect rotation TARGET X Y Z [±TOL]      its rotation in degrees, Euler angles (TOL 0.5)
  expect scale TARGET S | X Y Z [±TOL]     its own scale (TOL 0.001)
  expect consent-passed true|false         the consent the ad network was started with
  (a tolerance is written ±0.01 or +-0.01)

  What the game sent or asked for is looked for since the previous match of its kind: an expect
  passes at the first match and the next one looks past it. expect no ... passes when nothing
  since then matches, and moves nothing:
  expect [no] event NAME [PARAM VALUE]
  expect [no] custom-event NAME
  expect [no] log "TEXT"          a log line containing TEXT
  expect [no] ad banner|interstitial|rewarded [PLACEMENT]   shown
  expect [no] ad banner-hidden [PLACEMENT]                  hidden (not replaced by the next)
  expect [no] ad load banner|interstitial|rewarded [PLACEMENT]   asked to load
  expect [no] notification [delivered] [channel ID] [title "TEXT"] [text "TEXT"]
                  [at ISO [±SECONDS]] [repeat HOURS|none]
                                  scheduled (or delivered); at matches within 60 s unless told
  expect toast "TEXT" | expect no toast ["TEXT"]
  expect link URL | expect no link [URL]   a web link the game asked to open

A line whose first word starts with # is a comment, and so is the rest of a line from a # that
stands alone or is followed by a space; "#name" elsewhere is a target. Texts with spaces go in
double quotes (\" and \\ inside them).

exit status: 0 every expect held; 1 an expect failed (every failure is reported with its line);
2 a command could not run, or bad input (options, script, data folder).
)";
}

}  // namespace sp

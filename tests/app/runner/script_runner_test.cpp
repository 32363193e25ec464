/*
 * Runs short scripts through ScriptRunner on a small scene and compares the exit status and the
 * printed text. BuildFixture makes the scene, RunOnFixture plays one script on a new GameHost and
 * returns an Outcome, and RunTable does so for a list of cases. The status is 0 when the expects
 * hold, 1 when one fails, and 2 when a command cannot run, which also ends the script. The
 * fixture's handlers leave their traces in Probe's counters, the store and the platform services,
 * where later lines of the same script read them back.
 */
#include "app/runner/script_runner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "app/runner/iso_time.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/toast.h"
#include "platform/analytics/custom_analytics_service.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/notify/notification_service.h"

namespace sp {
namespace {

// Counts what the runner did to the fixture scene, where `expect field` can read it.
class Probe final : public Component {
  SP_COMPONENT(Probe)

 public:
  // The counters start at 0 with each new scene, so a script can expect exact numbers.
  int taps = 0;
  int downs = 0;
  int ups = 0;
  int pauses = 0;
  int resumes = 0;
  int quits = 0;
  // One callback reports both directions, true for a pause and false for a resume. They are
  // counted apart so that a script can tell one of each from two of the same.
  void OnApplicationPause(bool paused) override { ++(paused ? pauses : resumes); }
  void OnApplicationQuit() override { ++quits; }
  // A script reaches a counter under the name listed here; a name that is not listed is answered
  // with "Probe has no field".
  void Inspect(FieldVisitor& v) override {
    SP_FIELD(v, taps);
    SP_FIELD(v, downs);
    SP_FIELD(v, ups);
    SP_FIELD(v, pauses);
    SP_FIELD(v, resumes);
    SP_FIELD(v, quits);
  }
};

// Returns the button, not its object, so a caller can set handlers or `interactable` directly and
// reach the object through gameObject().
Button& AddButton(GameObject& parent, const std::string& name) {
  GameObject& o = parent.CreateChild(name);
  return o.AddComponent<Button>();
}

// One small scene: a button that counts taps and presses, a hidden one, a locked one, a toggle
// that writes the store, a text, two objects with the same name, and a log line at start.
void BuildFixture(Engine& engine) {
  // The order in which buttons are added below fixes their indices: Go is Button[0], then Hidden,
  // Locked, Send and Ads. A button inserted among them shifts the indices that
  // TargetsNameAnyComponentOfAClass uses, and any further button changes the count of 5 it
  // expects.
  GameObject& root = engine.CreateObject("Canvas");
  Probe& probe = root.AddComponent<Probe>();
  // The click handlers run after this function has returned, so each carries its own copy of this
  // Ref.
  Ref<Probe> ref(&probe);
  Button& go = AddButton(root, "Go");
  go.onClick.push_back([ref] { ++ref.get()->taps; });
  go.onDown.push_back([ref] { ++ref.get()->downs; });
  go.onUp.push_back([ref] { ++ref.get()->ups; });
  // Hidden and Locked refuse a tap for different reasons, and the runner must name the right one:
  // Hidden is not active in the hierarchy, while Locked is active but not interactable.
  AddButton(root, "Hidden").gameObject().SetActive(false);
  AddButton(root, "Locked").interactable = false;
  // The toggle starts on. Setting it on again therefore changes nothing, calls no handler and
  // leaves the store without a Switch entry, which one case relies on.
  Toggle& toggle = root.CreateChild("Switch").AddComponent<Toggle>();
  toggle.onValueChanged.push_back([&engine](bool on) { engine.prefs().SetInt("Switch", on); });
  root.CreateChild("Label").AddComponent<Text>().text = "hello there";
  // The twins sit at different depths and have different paths, yet #Twin must be refused because
  // the name alone does not choose between them.
  root.CreateChild("Twin");
  root.CreateChild("Box").CreateChild("Twin");
  // Here the '#' belongs to the name itself. The target #Tagged must find this object although
  // none is called plain Tagged.
  root.CreateChild("#Tagged");
  // What the platform is asked for: an event, a toast, a link, a notification, the ad network
  // started without consent; then an ad load and a banner shown and hidden.
  AddButton(root, "Send").onClick.push_back([&engine] {
    engine.GetService<CustomAnalyticsService>().LogEvent("Sent");
    Toast::Of(engine).Show("No video available");
    engine.openedLinks.push_back("https://example.org/a");
    NotificationService& n = NotificationService::Of(engine);
    // The id given here is the one Schedule names below and the one `expect notification channel
    // channel_id` looks for.
    n.RegisterChannel({.id = "channel_id", .name = "Default Channel"});
    LocalTime at = engine.deviceClock.Now();
    // One day in microseconds. With the default clock of 2026-01-01T12:00 UTC the notification is
    // due at 2026-01-02T12:00, the time the notification cases expect.
    at.unixMicros += 24LL * 3600 * 1'000'000;
    n.Schedule(
        {.title = "T", .text = "X", .fireTime = at, .repeatInterval = std::chrono::hours(24)},
        "channel_id");
    // The argument is the consent that `expect consent-passed` reads back. A script that never
    // taps Send finds "none" there, since nothing else in the fixture starts the network.
    AdNetwork::Of(engine).Initialise(false);
  });
  // Kept apart from Send because the network starts only at a following frame; the scripts tap
  // Send, run two frames and then tap this.
  AddButton(root, "Ads").onClick.push_back([&engine] {
    AdNetwork& ads = AdNetwork::Of(engine);
    ads.LoadInterstitial(27);
    BannerView view = ads.NewBannerView();
    // Shown and hidden within one tap, so no banner is left on screen afterwards. The expects for
    // both must find them in the record of ad actions.
    ads.ShowBanner(5, view);
    ads.HideBanner(view);
  });
  // A bar to read a widget's look and an object's placement from, and an object that is active
  // itself below an inactive parent.
  GameObject& bar = root.CreateChild("Bar");
  // These values are written out again in the expectations of
  // WidgetsAndPlacementsReadWithATolerance; change them together.
  Image& image = bar.AddComponent<Image>();
  image.sprite = "bar_fill";
  image.fillAmount = 0.45f;
  image.color = Color{1, 0.5f, 0, 1};
  bar.transform().SetLocalScale({0.8f, 0.8f, 0.8f});
  bar.transform().SetLocalPosition({1, 2, 3});
  // A quarter turn about the y axis, which a script may equally write as -270 degrees.
  bar.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
  // Item stays active itself while its parent is switched off, which separates active-self from
  // active in the hierarchy.
  GameObject& shelf = root.CreateChild("Shelf");
  shelf.CreateChild("Item");
  shelf.SetActive(false);
  // The cases that expect a second match for "fixture" to fail need this to be the one log line
  // holding that word.
  Log::Info("fixture", "fixture scene built");
}

struct Outcome {
  int status = 0;
  std::string out;
  // getline drops the line ends and gives no extra empty entry after a final newline, so in JSON
  // mode each entry can be parsed as one object.
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

// Plays `script` on the fixture scene as stuntpark-sim plays a script file.
Outcome RunOnFixture(const std::string& script, bool json = false, RunnerOptions options = {},
                     GameHost** keep = nullptr) {
  std::string error;
  // The callback registers the fixture as scene 0, which is the scene RunnerOptions starts with by
  // default.
  std::unique_ptr<GameHost> host = GameHost::Create(options, error, [](Engine& e) {
    e.RegisterScene({0, "Fixture", BuildFixture});
  });
  EXPECT_NE(host, nullptr) << error;
  // ASSERT cannot be used in a function that returns a value, so the failure is noted above and
  // the caller gets the status of a run that could not go on, with the error as its output.
  if (!host) return {2, error};
  std::ostringstream out;
  ScriptRunner runner(*host, out, json);
  std::istringstream in(script);
  int number = 0;
  // Stopped is asked before the next line is read, so nothing after a failing command or its error
  // is executed. Lines are numbered from 1, blank and comment lines included, which is what the
  // "line N:" texts count.
  for (std::string text; !runner.Stopped() && std::getline(in, text);) {
    runner.Execute(++number, text);
    runner.RunOwedFrames();
  }
  // The order matters: Finish writes the closing summary into `out`, and str() copies it
  // afterwards. Braces guarantee evaluation from left to right; arguments in a call with
  // parentheses would not.
  Outcome r{static_cast<int>(runner.Finish()), out.str()};
  // Ownership passes to the caller, who must delete the host. If Create failed, the function has
  // already returned and *keep is untouched, so callers start it at nullptr.
  if (keep != nullptr) *keep = host.release();  // the caller looks at the engine afterwards
  return r;
}

struct CommandCase {
  const char* script;
  int status;
  const char* mentions;  // a text the output must hold ("" for none)
};

void RunTable(const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    // Each case gets a new host and scene, so counters, store entries and log positions do not
    // carry over from one case to the next.
    Outcome r = RunOnFixture(c.script);
    EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.out;
    // An empty `mentions` is found at position 0, so such a case checks the status only.
    EXPECT_NE(r.out.find(c.mentions), std::string::npos)
        << c.script << "\nwanted: " << c.mentions << "\n"
        << r.out;
  }
}

// Frames last 1/60 of a second, so `wait 1.5` reports 90. After `app quit` an expect still runs,
// so the quit can be observed; a tap at that point is refused, as the next test shows. The summary
// counts expects, not commands, which is why the case with only net, ads and clock lines ends with
// "0 passed".
TEST(ScriptRunner, EveryCommandDoesWhatItSays) {
  RunTable({
      {"frames 3\nexpect field Probe.taps 0", 0, "ok: 1 passed"},
      {"wait 1.5", 0, "90 frames"},
      {"frames 0\nwait 0", 0, "0 frames"},
      {"tap #Go\ntap /Canvas/Go\nexpect field Probe.taps 2", 0, "ok: 1 passed"},
      {"press #Go\nexpect field Probe.downs 1\nrelease #Go\nexpect field Probe.ups 1", 0,
       "ok: 2 passed"},
      {"toggle #Switch off\nexpect store Switch 0\ntoggle #Switch on\nexpect store Switch 1", 0,
       "ok: 2 passed"},
      {"toggle #Switch on\nexpect store Switch none", 0, "ok: 1 passed"},  // unchanged: no handler
      {"app pause\napp resume\nexpect field Probe.pauses 1\nexpect field Probe.resumes 1", 0,
       "ok: 2 passed"},
      {"app quit\nexpect field Probe.quits 1", 0, "ok: 1 passed"},
      {"set store Coins int 1200\nset store Name text \"two words\"\nexpect store Coins 1200\n"
       "expect store Name \"two words\"\nexpect store Other none",
       0, "ok: 3 passed"},
      {"expect text #Label \"hello there\"\nexpect active #Go\nexpect inactive #Hidden", 0,
       "ok: 3 passed"},
      {"expect active #Tagged", 0, "ok: 1 passed"},  // "#Tagged" is the object's own name
      {"expect scene 0\nexpect scene Fixture\nexpect timescale 1", 0, "ok: 3 passed"},
      {"expect log \"fixture scene built\"", 0, "ok: 1 passed"},
      {"expect field Toggle.isOn true\nexpect field Button.interactable 1", 0, "ok: 2 passed"},
      {"net offline\nnet online\nads nofill\nads fill\nclock +2\nclock -1.5", 0, "ok: 0 passed"},
      {"print screen", 0, "Go  [Button]"},
      {"print screen", 0, "Label  Text \"hello there\""},
      {"set store A int 5\nprint store", 0, "A = 5"},
      {"print log", 0, "fixture scene built"},
      {"print events", 0, "(no event)"},
      {"print ads", 0, "no banner on screen"},
      {"print notifications", 0, "nothing pending"},
      {"print #Locked", 0, "not interactable"},
      {"print Toggle.isOn", 0, "Toggle.isOn = true"},
      {"# a comment\n\n   \nexpect active #Go  # trailing comment", 0, "ok: 1 passed"},
  });
}

// A script mistake has status 2 whether the command is unknown, its arguments are malformed or its
// target cannot be used. 4000000000 is refused because a 32-bit signed entry ends at 2147483647.
// `call` separates an operation it does not know from a known one whose component is not in the
// scene.
TEST(ScriptRunner, CommandsThatCannotRunStopWithTheLineAndTheReason) {
  RunTable({
      {"jump 3", 2, "line 1: cannot run 'jump 3': unknown command 'jump'"},
      {"\nwait soon", 2, "line 2: cannot run 'wait soon': 'soon' is not a number of seconds"},
      {"wait -1", 2, "not a number of seconds"},
      {"wait", 2, "usage: wait SECONDS"},
      {"frames 1.5", 2, "not a number of frames"},
      {"tap #Hidden", 2, "#Hidden is not active in the hierarchy"},
      {"tap #Locked", 2, "#Locked is not interactable"},
      {"tap #Nobody", 2, "no object named Nobody"},
      {"tap #Twin", 2, "2 objects are named Twin"},
      {"tap /Canvas/Nope", 2, "no object at /Canvas/Nope"},
      {"tap #Label", 2, "#Label has no button"},
      {"tap Nothing", 2, "is not a target"},
      {"tap Ghost.field", 2, "no component Ghost in the loaded scene"},
      {"tap Probe.nothing", 2, "Probe has no field nothing"},
      {"tap Probe.taps[0]", 2, "Probe.taps is not a list"},
      {"toggle #Switch maybe", 2, "a toggle is set on or off"},
      {"toggle #Go on", 2, "#Go has no toggle"},
      {"call Nobody.Run", 2, "unknown operation Nobody.Run"},
      {"call GameManager.LevelFail", 2, "no live GameManager in the loaded scene"},
      {"call", 2, "usage: call Class.operation"},
      {"key jump down", 2, "unknown key 'jump'"},
      {"key gas sideways", 2, "a key goes down or up"},
      {"key pause down", 2, "there is no pause button on screen"},
      {"autopilot on", 2, "no car or course to drive in this scene"},
      {"autopilot maybe", 2, "the autopilot is on or off"},
      {"app sleep", 2, "app takes pause, resume or quit"},
      {"app quit\ntap #Go", 2, "line 2: cannot run 'tap #Go': the application has quit"},
      {"clock +soon", 2, "is not a number of hours"},
      {"clock yesterday", 2, "is not a date and time"},
      {"net wifi", 2, "net takes online or offline"},
      {"ads some", 2, "ads takes fill or nofill"},
      {"set store Coins int lots", 2, "is not a 32-bit whole number"},
      {"set store Coins int 4000000000", 2, "is not a 32-bit whole number"},
      {"set store Coins float 1", 2, "an entry is int or text"},
      {"set Coins 1", 2, "usage: set store KEY int|text VALUE"},
      {"print", 2, "usage: print"},
      {"expect", 2, "usage: expect [no] WHAT"},
      {"expect weather sunny", 2, "unknown expect 'weather'"},
      {"expect ad popup Default", 2, "an ad is banner, interstitial or rewarded"},
      {"expect timescale fast", 2, "'fast' is not a number"},
      {"expect field #Go 1", 2, "is not a field"},
      {"expect text #Go \"x\"", 2, "#Go has no text widget"},
      {"expect log \"open", 2,
       "line 1: cannot run 'expect log \"open': a quoted text is not closed"},
      // Nothing after an error runs: the expect below would fail and make it 1, not 2.
      {"jump\nexpect scene 5", 2, "error: 0 passed, 0 failed"},
  });
}

// A failed expect does not stop the script: eleven of the twelve lines fail, the last one still
// runs and passes, and the status is 1 instead of 2.
TEST(ScriptRunner, FailedExpectsAreAllReportedWithWhatWasFound) {
  Outcome r = RunOnFixture(
      "expect scene 2\n"
      "expect text #Label \"goodbye\"\n"
      "expect active #Hidden\n"
      "expect inactive #Go\n"
      "expect store Coins 5\n"
      "expect field Probe.taps 3\n"
      "expect timescale 0\n"
      "expect log \"never written\"\n"
      "expect event LevelProgression Started Level0\n"
      "expect custom-event Nothing\n"
      "expect ad banner MainMenu\n"
      "expect active #Go\n");
  EXPECT_EQ(r.status, 1);
  const char* wanted[] = {
      "line 1: expect scene 2",
      "found:    scene 0 (Fixture)",
      "line 2:",
      "expected: \"goodbye\"",
      "found:    \"hello there\"",
      "line 3:",
      "found:    inactive",
      "line 4:",
      "line 5:",
      "found:    Coins = none",
      "line 6:",
      "expected: 3",
      "line 7:",
      "line 8:",
      "line 9:",
      "no event since then",
      "line 10:",
      "line 11:",
      "no ad action since then",
      "failed: 1 passed, 11 failed",
  };
  // The texts are searched for one by one, so this checks that each is present, not the order in
  // which they come.
  for (const char* w : wanted) EXPECT_NE(r.out.find(w), std::string::npos) << w << "\n" << r.out;
  // In text mode a passed expect prints no line of its own; it shows only in the summary's count.
  EXPECT_EQ(r.out.find("line 12:"), std::string::npos) << r.out;
}

// An `expect no` looks at what was recorded after the last positive match of its kind. That is why
// the same event is found right after the tap but not once `expect custom-event Sent` has consumed
// it. It applies to recorded things only, so `expect no scene 0` is a usage error, as is a
// parameter name without its value.
TEST(ScriptRunner, ExpectNoPassesWhenNothingMatchesSinceThePreviousMatch) {
  RunTable({
      {"expect no custom-event Sent\nexpect no event LevelProgression Started Level0", 0,
       "ok: 2 passed"},
      {"tap #Send\nexpect no custom-event Sent", 1, "found:    custom event \"Sent\""},
      // The positive expect moved past the event: nothing is left to find.
      {"tap #Send\nexpect custom-event Sent\nexpect no custom-event Sent", 0, "ok: 2 passed"},
      {"expect no log \"fixture scene\"", 1, "expected: no log line containing"},
      {"expect log \"fixture\"\nexpect no log \"fixture\"", 0, "ok: 2 passed"},
      {"expect no toast\nexpect no link\nexpect no notification\nexpect no ad banner", 0,
       "ok: 4 passed"},
      {"tap #Send\nexpect no toast", 1, "found:    \"No video available\""},
      {"tap #Send\nexpect no toast \"Other\"\nexpect no link https://example.org/b", 0,
       "ok: 2 passed"},
      {"tap #Send\nexpect no link", 1, "found:    https://example.org/a"},
      {"tap #Send\nexpect no notification title T", 1, "found:    #1 \"T\" \"X\" on channel_id"},
      {"tap #Send\nexpect no notification title Other", 0, "ok: 1 passed"},
      {"expect no scene 0", 2, "'expect no' takes event, custom-event, log, ad,"},
      {"expect no event", 2, "usage: expect [no] event NAME [PARAM VALUE]"},
      {"expect no event A B", 2, "usage: expect [no] event NAME [PARAM VALUE]"},
  });
}

// The tolerance of `at` is in seconds: the notification is due at 12:00:00, so an expected
// 12:00:30 matches with ±60 and fails with ±10. A delivery needs both the clock moved past the due
// time and a frame in which it is noticed, hence `clock +24` followed by `frames 1`.
TEST(ScriptRunner, WhatThePlatformWasAskedForCanBeExpected) {
  RunTable({
      {"tap #Send\nexpect toast \"No video available\"\nexpect link https://example.org/a", 0,
       "ok: 2 passed"},
      {"tap #Send\nexpect toast \"Other\"", 1, "1 toast(s) since then, the last:"},
      {"expect toast \"No video available\"", 1, "found:    no toast since then"},
      {"tap #Send\nexpect link https://example.org/b", 1, "https://example.org/a"},
      {"tap #Send\nexpect notification channel channel_id title T text X at "
       "2026-01-02T12:00:00+00:00 repeat 24",
       0, "ok: 1 passed"},
      {"tap #Send\nexpect notification at 2026-01-02T12:00:30Z ±60", 0, "ok: 1 passed"},
      {"tap #Send\nexpect notification at 2026-01-02T12:00:30Z ±10", 1,
       "at 2026-01-02 12:00:00 (+00:00), every 24 h"},
      {"tap #Send\nexpect notification repeat none", 1, "expected: notification scheduled"},
      {"tap #Send\nexpect notification channel other", 1, "1 notification(s) since then"},
      // A notification comes once: the second expect looks past it.
      {"tap #Send\nexpect notification title T\nexpect notification title T", 1, "line 3:"},
      {"tap #Send\nclock +24\nframes 1\nexpect notification delivered title T", 0, "ok: 1 passed"},
      {"tap #Send\nexpect notification delivered", 1, "no delivery since then"},
      {"expect notification colour red", 2, "usage: expect [no] notification"},
      {"expect notification at tomorrow", 2, "'tomorrow' is not a date and time"},
      {"expect notification repeat -1", 2, "is not a number of hours"},
      {"expect consent-passed false", 1, "found:    none (the ad network was not started)"},
      {"tap #Send\nexpect consent-passed false", 0, "ok: 1 passed"},
      {"tap #Send\nexpect consent-passed true", 1, "found:    started with consent false"},
      {"expect consent-passed maybe", 2, "usage: expect consent-passed true|false"},
      // The network starts at the next frame; then a load, a banner shown, the banner hidden.
      {"tap #Send\nframes 2\ntap #Ads\nexpect ad load interstitial\nexpect ad banner 5\n"
       "expect ad banner-hidden\nexpect no ad banner-hidden",
       0, "ok: 4 passed"},
      {"tap #Send\nframes 2\ntap #Ads\nexpect ad load rewarded", 1, "load interstitial"},
      {"tap #Send\nframes 2\ntap #Ads\nexpect no ad load interstitial 27", 1,
       "expected: no load of interstitial for 27"},
      {"expect ad load", 2, "usage: expect [no] ad"},
      {"expect ad load popup", 2, "an ad is banner, interstitial or rewarded"},
      {"expect ad banner 1 2", 2, "usage: expect [no] ad"},
      {"tap #Send\nprint toasts", 0, "toast \"No video available\""},
      {"tap #Send\nprint links", 0, "https://example.org/a   <- next expect link looks from here"},
      {"print links", 0, "(no link opened)"},
      {"tap #Send\nprint consent", 0, "the ad network started with consent false"},
      {"tap #Send\nprint notifications", 0, "scheduled #1 \"T\" \"X\" on channel_id"},
  });
}

// The index counts inactive objects too, as Button[1] is the Hidden one. An index out of range or
// a path without such a component is a script error with status 2, not a failed expect, even when
// the line begins with `expect`.
TEST(ScriptRunner, TargetsNameAnyComponentOfAClass) {
  RunTable({
      // Buttons in creation order: Go, Hidden, Locked, Send, Ads.
      {"expect field Button[2].interactable false\nexpect field Button[0].interactable true", 0,
       "ok: 2 passed"},
      {"expect inactive-self Button[1]\nexpect active-self Button[2]", 0, "ok: 2 passed"},
      {"expect field Button@/Canvas/Locked.interactable false\nexpect active Button@/Canvas/Go", 0,
       "ok: 2 passed"},
      {"tap Button[0]\nexpect field Probe.taps 1", 0, "ok: 1 passed"},
      {"print Button[2]", 0, "/Canvas/Locked  active"},
      {"expect field Button[9].interactable true", 2,
       "Button[9] is out of range: the loaded scene has 5 Button"},
      {"expect field Button[x].interactable true", 2, "the number in [N] is not a whole number"},
      {"expect active Button@Canvas", 2, "write Class@/Path/To/Object"},
      {"expect active Button@/Canvas/Label", 2, "/Canvas/Label has no Button"},
      {"expect active Button@/Canvas/Nope", 2, "no object at /Canvas/Nope"},
      {"expect field Button[0].nothing 1", 2, "Button has no field nothing"},
  });
}

// Without a tolerance a small default applies: 1.005 passes for a position of 1, while a fill of
// 0.5 does not pass for 0.45. Rotations are compared by the angle between them, so -270 equals 90,
// and 92 is 2 degrees away and within ±3. A single number given to `scale` stands for the three
// axes.
TEST(ScriptRunner, WidgetsAndPlacementsReadWithATolerance) {
  RunTable({
      {"expect fill #Bar 0.45\nexpect fill #Bar 0.46 ±0.02\nexpect fill #Bar 0.46 +-0.02", 0,
       "ok: 3 passed"},
      {"expect fill #Bar 0.5", 1, "found:    fill 0.45"},
      {"expect picture #Bar bar_fill\nexpect colour #Bar 1 0.5 0\nexpect color #Bar 1 0.5 0 1 ±0",
       0, "ok: 3 passed"},
      {"expect picture #Bar other", 1, "found:    picture \"bar_fill\""},
      {"expect colour #Bar 1 1 1", 1, "found:    1 0.5 0"},
      {"expect position #Bar 1 2 3\nexpect position #Bar 1.005 2 3\nexpect position #Bar 1.1 2 3 "
       "±0.2",
       0, "ok: 3 passed"},
      {"expect position #Bar 1 2 4", 1, "found:    position 1 2 3"},
      // One rotation, however its angles are written.
      {"expect rotation #Bar 0 90 0\nexpect rotation #Bar 0 -270 0\nexpect rotation #Bar 0 92 0 ±3",
       0, "ok: 3 passed"},
      {"expect rotation #Bar 0 0 0", 1, "(90 degrees away)"},
      {"expect scale #Bar 0.8\nexpect scale #Bar 0.8 0.8 0.8 ±0.001", 0, "ok: 2 passed"},
      {"expect scale #Bar 1", 1, "found:    scale 0.8 0.8 0.8"},
      {"expect active-self /Canvas/Shelf/Item\nexpect inactive /Canvas/Shelf/Item\n"
       "expect inactive-in-hierarchy /Canvas/Shelf/Item\nexpect inactive-self /Canvas/Shelf",
       0, "ok: 4 passed"},
      {"expect active /Canvas/Shelf/Item", 1, "active itself, inactive in the hierarchy"},
      {"print #Bar", 0, "picture \"bar_fill\" fill 0.45 colour 1 0.5 0 1"},
      {"print #Bar", 0, "scale 0.8 0.8 0.8"},
      {"expect fill #Go 1", 2, "#Go has no image"},
      {"expect colour #Go 1 1 1", 2, "#Go has no image or text widget"},
      {"expect fill #Bar 0.4 ±x", 2, "'±x' is not a tolerance"},
      {"expect fill #Bar 0.4 ±-1", 2, "is not a tolerance"},
      {"expect fill #Bar", 2, "usage: expect fill TARGET AMOUNT [±TOL]"},
      {"expect scale #Bar 1 2", 2, "usage: expect scale TARGET S | X Y Z [±TOL]"},
      {"expect position #Bar 1 2 z", 2, "'z' is not a number"},
      {"expect position Probe.taps 1 2 3", 2, "Probe.taps names no scene object"},
  });
}

TEST(ScriptRunner, ExpectLogAndExpectEventLookOnlyPastTheLastMatch) {
  // The one fixture log line satisfies the first expect log, not a second one.
  Outcome r = RunOnFixture("expect log \"fixture\"\nexpect log \"fixture\"");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("line 2:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("line 1:"), std::string::npos) << r.out;
}

// Four commands give five objects: a pass, a fail, a print, the error and the closing summary. The
// summary says "error" although an expect failed as well, because a command that cannot run
// outranks a failed expect; it still counts 2 expects and 1 failure.
TEST(ScriptRunner, JsonPrintsOneObjectPerResult) {
  Outcome r = RunOnFixture(
      "expect active #Go\n"
      "expect active #Hidden\n"
      "print store\n"
      "tap #Hidden\n",
      true);
  EXPECT_EQ(r.status, 2);
  std::vector<nlohmann::json> objects;
  for (const std::string& l : r.lines()) {
    // With exceptions turned off a bad line gives a discarded value, so the test can show the line
    // instead of ending in a throw.
    auto j = nlohmann::json::parse(l, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "not JSON: " << l;
    objects.push_back(j);
  }
  // Checked with ASSERT because the lines below index into the list.
  ASSERT_EQ(objects.size(), 5u) << r.out;
  EXPECT_EQ(objects[0]["line"], 1);
  EXPECT_EQ(objects[0]["result"], "pass");
  EXPECT_EQ(objects[1]["result"], "fail");
  EXPECT_EQ(objects[1]["expected"], "active");
  EXPECT_EQ(objects[1]["found"], "inactive");
  EXPECT_EQ(objects[2]["print"], "store");
  EXPECT_EQ(objects[2]["lines"], nlohmann::json::array({"(empty)"}));
  EXPECT_EQ(objects[3]["line"], 4);
  EXPECT_EQ(objects[3]["result"], "error");
  EXPECT_EQ(objects[3]["command"], "tap #Hidden");
  EXPECT_NE(objects[3]["reason"].get<std::string>().find("not active"), std::string::npos);
  EXPECT_EQ(objects[4]["result"], "error");
  EXPECT_EQ(objects[4]["expects"], 2);
  EXPECT_EQ(objects[4]["failed"], 1);
}

// The expected times are written to the last digit, so they also show that the clock command
// itself lets no time pass. From 10:00 on the 23rd, 25 hours lead to 11:00 on the 24th, and half
// an hour back gives 09:30. A full date with Z replaces the offset as well.
TEST(ScriptRunner, ClockCommandsMoveAndSetTheDeviceClock) {
  RunnerOptions options;
  options.clock = *ParseIsoTime("2026-12-23T10:00:00+01:00");
  const struct {
    const char* script;
    const char* now;
  } cases[] = {
      {"", "2026-12-23T10:00:00.0000000+01:00"},
      {"clock +25", "2026-12-24T11:00:00.0000000+01:00"},
      {"clock -0.5", "2026-12-23T09:30:00.0000000+01:00"},
      {"clock 2027-01-01T00:00:00Z", "2027-01-01T00:00:00.0000000+00:00"},
      // Without an offset the device's own offset applies.
      {"clock 2027-01-01T08:00:00", "2027-01-01T08:00:00.0000000+01:00"},
  };
  for (const auto& c : cases) {
    GameHost* raw = nullptr;
    Outcome r = RunOnFixture(c.script, false, options, &raw);
    // Takes ownership before the ASSERT, which may leave the test early and would otherwise leak
    // the host.
    std::unique_ptr<GameHost> host(raw);
    ASSERT_EQ(r.status, 0) << c.script << "\n" << r.out;
    EXPECT_EQ(FormatIsoTime(host->engine().deviceClock.Now()), c.now) << c.script;
  }
}

// A single move may be at most 876000 hours, that is 100 years of 365 days, so 876001 is one hour
// too many. Midnight on the first day of year 1 at +14:00 is 14 hours earlier in UTC and so falls
// before year 0001.
TEST(ScriptRunner, ClockMovesThatWouldLeaveTheCalendarAreRefused) {
  RunTable({
      // A second sign is not a number: reading "-1e300" as the hours once negated the lowest
      // 64-bit number.
      {"clock --1e300", 2, "'--1e300' is not a number of hours"},
      {"clock +-5", 2, "'+-5' is not a number of hours"},
      {"clock -+5", 2, "'-+5' is not a number of hours"},
      {"clock +", 2, "'+' is not a number of hours"},
      {"clock +1e300", 2, "a clock move is at most 100 years"},
      {"clock -876001", 2, "a clock move is at most 100 years"},
      {"clock 0001-01-01T00:00:00+14:00", 2, "the clock is set within the years 0001 to 9999"},
  });
  // Moves that each fit but together would run the clock past the last writable year (they
  // once overflowed the clock's microseconds) stop with the line that went too far.
  std::string script;
  // Added up, the 4000 moves would be about 1.26e19 microseconds, more than the 9.22e18 or so a
  // signed 64-bit number holds, so the run must be stopped long before the last line.
  for (int i = 0; i < 4000; ++i) script += "clock +876000\n";
  Outcome r = RunOnFixture(script);
  EXPECT_EQ(r.status, 2) << r.out;
  // From 2026, 79 moves of 100 years reach 9926; the 80th would pass 9999.
  EXPECT_NE(r.out.find("line 80: cannot run 'clock +876000': the clock would leave the years"),
            std::string::npos)
      << r.out;
  // 23.5 hours into the last day is 23:30, still in year 9999; one more hour would be 00:30 in
  // year 10000. This shows the limit is checked on the resulting time, not on the size of the
  // move.
  Outcome back = RunOnFixture("clock 9999-12-31T00:00:00Z\nclock +23.5\nclock +1");
  EXPECT_NE(back.out.find("line 3: cannot run 'clock +1'"), std::string::npos) << back.out;
}

// E9 at the end of a word and FF anywhere are not valid UTF-8, and JSON text must be. Each such
// byte is expected as a backslash, an x and two hex digits, in printed lines, in the echoed
// command and in the reason alike. `set store` prints nothing, so three objects remain: the print,
// the error and the summary.
TEST(ScriptRunner, JsonCarriesBytesThatAreNotUtf8) {
  Outcome r = RunOnFixture("set store Name text \"caf\xE9\"\nprint store\nfr\xFFob 1\n", true);
  EXPECT_EQ(r.status, 2);
  std::vector<nlohmann::json> objects;
  for (const std::string& l : r.lines()) {
    auto j = nlohmann::json::parse(l, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "not JSON: " << l;
    objects.push_back(j);
  }
  ASSERT_EQ(objects.size(), 3u) << r.out;
  EXPECT_EQ(objects[0]["lines"][0], "Name = \"caf\\xE9\"");
  EXPECT_EQ(objects[1]["command"], "fr\\xFFob 1");
  EXPECT_NE(objects[1]["reason"].get<std::string>().find("unknown command 'fr\\xFFob'"),
            std::string::npos);
}

// An hour is played as 216000 frames of 1/60 of a second, and the device clock must move along
// with them. The start is read from `options`, which RunOnFixture received as a copy and so could
// not change. The allowed difference of 1e6 / 60 microseconds is one frame, about 16667.
TEST(ScriptRunner, RealTimePassingMovesTheDeviceClock) {
  RunnerOptions options;
  GameHost* raw = nullptr;
  Outcome r = RunOnFixture("wait 3600", false, options, &raw);
  std::unique_ptr<GameHost> host(raw);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::int64_t moved = host->engine().deviceClock.Now().unixMicros - options.clock.unixMicros;
  // Within a frame of an hour.
  EXPECT_NEAR(static_cast<double>(moved), 3600e6, 1e6 / 60) << moved;
}

}  // namespace
}  // namespace sp

/*
 * Runs the consent script alone, without the splash around it: a new engine is built over a chosen
 * store, the object is activated, one frame runs, and the outcome is read from the time scale, the
 * dialog, the log and the stored keys. The key "showConsent" marks the question as done,
 * "setConsent" holds the answer, and a time scale of 0 is how an open question holds the game.
 * Tables cover the states a launch can find and the buttons a player can press.
 */
#include "launch/consent_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "state/progress_store.h"

namespace sp {
namespace {

constexpr const char* kPolicy = "https://stuntpark.example/privacy";

// The consent object as the splash has it: inactive until activated, with its dialog below.
class ConsentTest : public ::testing::Test {
 protected:
  ConsentTest() { Log::SetEcho(false); }

  // Plays one launch. The holder is switched off before the script is added, so that the policy
  // address and the dialog are in place when activation lets the script start. The returned
  // reference is good until the next call, which destroys the engine.
  ConsentScript& Start(PrefsMap stored, bool dialogAuthoredActive = false) {
    // The old engine goes before the log is cleared, so that nothing written during its teardown
    // is counted as output of the new start.
    engine_.reset();
    Log::Clear();
    Engine::Options options;
    options.prefsBackend = std::make_unique<MemoryPrefsBackend>(std::move(stored));
    engine_ = std::make_unique<Engine>(std::move(options));
    GameObject& holder = engine_->CreateObject("Consent");
    holder.SetActive(false);
    ConsentScript& script = holder.AddComponent<ConsentScript>();
    script.PrivacyPolicy = kPolicy;
    GameObject& dialog = holder.CreateChild("dialog");
    dialog.SetActive(dialogAuthoredActive);
    script.dialog = &dialog;
    // Time runs beforehand, so a 0 found after the frame is the script's doing.
    engine_->timeScale = 1;
    holder.SetActive(true);
    engine_->RunFrameSeconds(1.0 / 60);
    return script;
  }

  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const LogLine& l : Log::Lines()) out.push_back(l.text);
    return out;
  }
  // Gives nullopt for a missing entry, which keeps "nothing was written" apart from a stored 0; a
  // plain read with a default would show both as 0.
  std::optional<int> Key(std::string_view key) {
    if (!ProgressStore(engine()).HasEntry(key)) return std::nullopt;
    return ProgressStore(engine()).ReadInt(key, 0);
  }

  Engine& engine() { return *engine_; }
  std::unique_ptr<Engine> engine_;
};

struct StartCase {
  const char* what;
  PrefsMap stored;
  // Rows vary this to tell "hidden by the script" from "left as it was": an answered question
  // hides a dialog authored shown, while a finished one with "Coming_From_OtherScene" set keeps
  // the authored state.
  bool dialogAuthoredActive;
  double timeScale;
  bool dialogShown;
  std::vector<std::string> lines;
  std::optional<int> comingAfter;  // "Coming_From_OtherScene" after the start
};

TEST_F(ConsentTest, StartStopsTimeWhileTheQuestionIsDueAndShowsTheDialog) {
  using V = std::vector<std::string>;
  // Time stops exactly in the rows where "showConsent" is missing, whatever "setConsent" says. The
  // logged answer is True for a stored 1; a stored 5 is logged as False. The rows with
  // "Coming_From_OtherScene" log nothing.
  const StartCase cases[] = {
      {"first start", {}, false, 0, true, V{"Initailizing start called..."}, std::nullopt},
      {"after yes",
       {{"showConsent", 1}, {"setConsent", 1}},
       true,
       1,
       false,
       V{"Consent Given as True", "Initailizing start called..."},
       std::nullopt},
      {"after no",
       {{"showConsent", 1}, {"setConsent", 0}},
       true,
       1,
       false,
       V{"Consent Given as False", "Initailizing start called..."},
       std::nullopt},
      {"after an odd stored answer",
       {{"showConsent", 1}, {"setConsent", 5}},
       false,
       1,
       false,
       V{"Consent Given as False", "Initailizing start called..."},
       std::nullopt},
      {"after ask me later",
       {{"setConsent", 0}},
       false,
       0,
       true,
       V{"Initailizing start called..."},
       std::nullopt},
      {"done, Coming_From_OtherScene, dialog authored shown",
       {{"showConsent", 1}, {"Coming_From_OtherScene", 1}},
       true,
       1,
       true,
       V{},
       0},
      {"done, Coming_From_OtherScene, dialog authored hidden",
       {{"showConsent", 1}, {"Coming_From_OtherScene", 1}},
       false,
       1,
       false,
       V{},
       0},
      // Time stands still until an answer: the dialog must come up, or the splash would hang.
      {"due, Coming_From_OtherScene", {{"Coming_From_OtherScene", 1}}, false, 0, true, V{}, 0},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.stored, c.dialogAuthoredActive);
    EXPECT_EQ(engine().timeScale, c.timeScale);
    EXPECT_EQ(engine_->FindByName("dialog")->activeSelf(), c.dialogShown);
    EXPECT_EQ(Lines(), c.lines);
    // A stored 1 is used up by the start and becomes 0, while a missing entry stays missing.
    EXPECT_EQ(Key(keys::kComingFromOtherScene), c.comingAfter);
  }
}

// One press and the state it must leave. The two optional values are the stored keys after the
// press, with nullopt for a key that must still be absent.
struct ButtonCase {
  const char* what;
  std::function<void(ConsentScript&)> press;
  double timeScale;
  bool dialogShown;
  std::optional<int> showConsent;
  std::optional<int> setConsent;
  std::vector<std::string> lines;  // written by the press
  bool openedPolicy;
};

// Each starts on a first launch where an earlier run had consented ("setConsent" 1) and then
// asked to be asked later, so every change of "setConsent" shows.
TEST_F(ConsentTest, EachButtonStoresItsAnswerAndRestartsTime) {
  using V = std::vector<std::string>;
  // Asking later sets the answer to 0 but leaves "showConsent" absent, so the question stays due.
  // The privacy page does the opposite: it stores "showConsent" 1, leaves the earlier answer at 1,
  // and keeps time stopped with the dialog up.
  const ButtonCase cases[] = {
      {"yes", [](ConsentScript& s) { s.Yes(); }, 1, false, 1, 1,
       V{"Consent: Yes pressed Consent Given 1"}, false},
      {"no", [](ConsentScript& s) { s.No(); }, 1, false, 1, 0,
       V{"Consent: No pressed Consent Given 0"}, false},
      {"ask me later", [](ConsentScript& s) { s.Decline(); }, 1, false, std::nullopt, 0,
       V{"Consent: Decline pressed Consent Given 0"}, false},
      {"privacy page", [](ConsentScript& s) { s.openPrivacyPolicy(); }, 0, true, 1, 1, V{}, true},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.what);
    ConsentScript& script = Start({{"setConsent", 1}});
    // The method has the opposite sense of the key it is named like: it is true while the question
    // is due, which is while no "showConsent" 1 is stored.
    ASSERT_TRUE(script.showConsent());
    Log::Clear();
    c.press(script);
    EXPECT_EQ(engine().timeScale, c.timeScale);
    EXPECT_EQ(engine_->FindByName("dialog")->activeSelf(), c.dialogShown);
    EXPECT_EQ(Key(keys::kShowConsent), c.showConsent);
    EXPECT_EQ(Key(keys::kSetConsent), c.setConsent);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(engine_->openedLinks, c.openedPolicy ? V{kPolicy} : V{});
    // The script's own idea of waiting must agree with what the player sees, also after the
    // privacy page, which stores a key but answers nothing.
    EXPECT_EQ(script.awaitingAnswer(), c.dialogShown);
  }
}

TEST_F(ConsentTest, QueriesReadTheStore) {
  ConsentScript& script = Start({});
  EXPECT_TRUE(script.showConsent());
  EXPECT_FALSE(script.getuserconsent());
  script.Yes();
  EXPECT_FALSE(script.showConsent());
  EXPECT_TRUE(script.getuserconsent());
  // Written behind the script's back after Yes(), so the query has to cope with a stored value
  // that none of the buttons writes.
  ProgressStore(engine()).WriteInt(keys::kSetConsent, 3);
  EXPECT_TRUE(script.getuserconsent()) << "anything but 0";

  // Yes() closed the dialog and finished the question; an explicit call must still bring it up
  // again.
  script.ShowConsentDialog();
  EXPECT_TRUE(engine_->FindByName("dialog")->activeSelf());
}

TEST_F(ConsentTest, QuitClearsAStoredComingFromOtherScene) {
  Start({{"showConsent", 1}});
  // Stored after the start on purpose: a 1 present at launch would already be reset to 0 by the
  // start, and the quit would have nothing left to clear.
  ProgressStore(engine()).WriteInt(keys::kComingFromOtherScene, 1);
  engine_->Quit();
  EXPECT_EQ(Key(keys::kComingFromOtherScene), 0);

  // Second launch without the entry: quitting may reset what exists but must not create it.
  Start({{"showConsent", 1}});
  engine_->Quit();
  EXPECT_EQ(Key(keys::kComingFromOtherScene), std::nullopt) << "nothing written when absent";
}

}  // namespace
}  // namespace sp

/*
 * Puts the data-consent question to the player at start while it is due and keeps the answer in
 * the progress store. Start freezes time for an open question; Yes, No and Decline each release
 * it, hide the dialog, store their result and log through Answer. The stored keys last between
 * runs, while the three private flags follow this run only, and awaitingAnswer draws on both.
 */
#include "launch/consent_script.h"

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "state/progress_store.h"

namespace sp {

bool ConsentScript::showConsent() {
  return ProgressStore(engine()).ReadInt(keys::kShowConsent, 0) == 0;
}

bool ConsentScript::getuserconsent() {
  return ProgressStore(engine()).ReadInt(keys::kSetConsent, 0) != 0;
}

void ConsentScript::ShowConsentDialog() { SetActive(dialog, true); }

// Before Start has run, asked_ is still false, so the store is read instead. Afterwards asked_
// holds what Start found, so openPrivacyPolicy writing "showConsent" = 1 does not end the wait
// while the dialog is still up.
bool ConsentScript::awaitingAnswer() const {
  if (answered_) return false;
  if (!started_) return ProgressStore(engine()).ReadInt(keys::kShowConsent, 0) == 0;
  return asked_;
}

void ConsentScript::Start() {
  started_ = true;
  const bool due = showConsent();
  engine().SetTimeScale(due ? 0.0 : 1.0);
  if (ProgressStore(engine()).ReadInt(keys::kComingFromOtherScene, 0) == 0) {
    SetActive(dialog, due);
    if (!due) {
      Log::Info(ProgressStore(engine()).ReadInt(keys::kSetConsent, 0) == 1 ? kConsentTrue
                                                                           : kConsentFalse);
    }
    Log::Info(kStartCalled);
  } else {
    // Time is stopped while the question is due; without the dialog nothing would start it again.
    if (due) SetActive(dialog, true);
    // Cleared once used, so the following start takes the full branch again.
    ProgressStore(engine()).WriteInt(keys::kComingFromOtherScene, 0);
  }
  asked_ = due;
}

// Callers write "setConsent" first, because the log line reads it back: after Yes it ends in 1,
// after No or Decline in 0.
void ConsentScript::Answer(const char* line) {
  answered_ = true;
  Log::Info(line + std::to_string(ProgressStore(engine()).ReadInt(keys::kSetConsent, 0)));
}

void ConsentScript::Yes() {
  engine().SetTimeScale(1.0);
  SetActive(dialog, false);
  ProgressStore(engine()).WriteInt(keys::kShowConsent, 1);
  ProgressStore(engine()).WriteInt(keys::kSetConsent, 1);
  Answer(kYesPressed);
}

void ConsentScript::No() {
  engine().SetTimeScale(1.0);
  SetActive(dialog, false);
  ProgressStore(engine()).WriteInt(keys::kShowConsent, 1);
  ProgressStore(engine()).WriteInt(keys::kSetConsent, 0);
  Answer(kNoPressed);
}

// Unlike No, this leaves "showConsent" unwritten.
void ConsentScript::Decline() {
  engine().SetTimeScale(1.0);
  SetActive(dialog, false);
  ProgressStore(engine()).WriteInt(keys::kSetConsent, 0);
  Answer(kDeclinePressed);
}

void ConsentScript::openPrivacyPolicy() {
  ProgressStore(engine()).WriteInt(keys::kShowConsent, 1);
  engine().OpenURL(PrivacyPolicy);
}

// A flag still at 1 on quitting would otherwise carry over into the next launch.
void ConsentScript::OnApplicationQuit() {
  if (ProgressStore(engine()).ReadInt(keys::kComingFromOtherScene, 0) == 1)
    ProgressStore(engine()).WriteInt(keys::kComingFromOtherScene, 0);
}

void ConsentScript::Inspect(FieldVisitor& v) {
  SP_FIELD(v, PrivacyPolicy);
  SP_FIELD(v, dialog);
}

}  // namespace sp

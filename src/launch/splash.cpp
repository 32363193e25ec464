/*
 * Leads from the splash to the menu by two routes: the one Start begins, and the one
 * RetryConnection begins when the network is reachable. Both activate the consent object and then
 * wait in scaled time before loading the menu scene.
 */
#include "launch/splash.h"

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"
#include "state/scene_ids.h"

namespace sp {

void splash::Start() { StartCoroutine(start()); }

Routine splash::start() {
  co_await Wait(1.5);
  SetActive(Consent, true);
  SetActive(loading, true);
  // Activating Consent can stop time, so this wait also holds back the menu until the question is
  // answered. With no question due, the menu loads 3.5 s after the start (1.5 + 2.0).
  co_await Wait(2.0);
  Log::Info(kReachable);
  engine().LoadScene(kMenuScene);
}

void splash::RetryConnection() {
  if (engine().internetReachability() != NetworkReachability::NotReachable) {
    StartCoroutine(WaitforConnecting());
  } else {
    SetActive(InternetConnectionPopup, true);
  }
}

// The fade panel is toggled twice, 2 s apart, so its tween ends in the state it began in.
Routine splash::WaitforConnecting() {
  co_await Wait(1.0);
  ToggleFade();
  co_await Wait(2.0);
  ToggleFade();
  SetActive(InternetConnectionPopup, false);
  SetActive(Consent, true);
  SetActive(loading, true);
  SetActive(connecting, false);
  co_await Wait(2.0);
  Log::Info(kReachable);
  engine().LoadScene(kMenuScene);
}

void splash::ToggleFade() {
  if (GameObject* panel = fadePanel.get())
    if (auto* tween = panel->GetComponent<PanelTween>()) tween->Toggle();
}

void splash::Inspect(FieldVisitor& v) {
  SP_FIELD(v, fadePanel);
  SP_FIELD(v, Consent);
  SP_FIELD(v, loading);
  SP_FIELD(v, InternetConnectionPopup);
  SP_FIELD(v, connecting);
}

}  // namespace sp

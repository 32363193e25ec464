#include "content/scenes.h"
#include "content/ui_builder.h"
#include "content/web_links.h"
#include "launch/consent_script.h"
#include "launch/local_notification.h"
#include "launch/mobilenotify.h"
#include "launch/splash.h"
#include "platform/tween/panel_tween.h"
#include "services/ads_manager.h"

namespace sp {

namespace {

// Our privacy-policy page, opened from the consent dialog.
constexpr const char* kPrivacyPolicyUrl = links::kPrivacyPolicy;

constexpr Color kBackdrop{0.05f, 0.07f, 0.12f, 1};
constexpr Color kDialogBack{0.1f, 0.12f, 0.2f, 1};
constexpr Color kYesColour{0.15f, 0.6f, 0.3f, 1};
constexpr Color kNoColour{0.55f, 0.2f, 0.2f, 1};
constexpr Color kQuietColour{0.3f, 0.3f, 0.38f, 1};

void BuildConsentDialog(GameObject& canvas, splash& gate) {
  // Inactive until the splash brings it up; activating it starts the consent component.
  GameObject& consent = ui::Panel(canvas, "Consent", {0, 0, 1280, 720});
  // Over the fade: a retry's fade may be under way, and held, while the question is open (the
  // dialog holds the game's time); the player must still see it and answer.
  consent.GetComponent<Widget>()->layer = 101;
  consent.SetActive(false);
  auto& script = consent.AddComponent<ConsentScript>();
  script.PrivacyPolicy = kPrivacyPolicyUrl;

  // Hidden as authored: the consent component shows it when the question is due, and a start
  // that skips the show/hide step must not put up a dialog that was already answered.
  GameObject& dialog = ui::Panel(consent, "dialog", {240, 110, 800, 500}, kDialogBack);
  dialog.SetActive(false);
  script.dialog = &dialog;
  ui::Label(dialog, "ConsentTitle", {40, 24, 720, 60}, "Your data, your choice", 40);
  ui::Label(dialog, "ConsentText", {40, 100, 720, 190},
            "Stunt Park uses your device's advertising and usage data to show ads that suit "
            "you and to learn which levels are too hard. You can play either way.",
            24);
  ConsentScript* s = &script;
  ui::MakeButton(
      dialog, "Yes", {40, 320, 220, 80}, "Yes", [s] { s->Yes(); }, kYesColour);
  ui::MakeButton(
      dialog, "No", {290, 320, 220, 80}, "No", [s] { s->No(); }, kNoColour);
  // Back puts the question off, as its own "later" control does; the dialog asks again next time.
  ui::MakeButton(
      dialog, "Decline", {540, 320, 220, 80}, "Ask me later", [s] { s->Decline(); }, kQuietColour)
      .key = KeyRole::Back;
  ui::MakeButton(
      dialog, "PrivacyPolicy", {250, 420, 300, 56}, "Privacy policy",
      [s] { s->openPrivacyPolicy(); }, kQuietColour);
  gate.Consent = &consent;
}

}  // namespace

void AddServiceObjects(Engine& engine) {
  engine.CreateObject("AdsManager").AddComponent<AdsManager>();
  auto& daily = engine.CreateObject("LocalNotification").AddComponent<LOcalNotification>();
  daily.title = "Your cars are waiting";
  daily.content = "A new day, new stunts: come back and park like a pro!";
}

// The ad service and the daily reminder live here. The splash is loaded exactly once per
// process, so their objects are created once and survive every later load; the single-instance
// rule of both only fires when a run starts in a later scene that adds them too. The two-minute
// reminder sits here alone: it is scheduled on every launch, and the notification service keeps
// it after the splash is gone.
//
// At start the backdrop, the title, the "Connecting..." indicator and the retry button are
// active; `loading` and `Consent` come up with the splash's start sequence, and the no-connection
// pop-up only when a retry finds no network.
void BuildSplashScene(Engine& engine) {
  AddServiceObjects(engine);
  engine.CreateObject("MobileNotify").AddComponent<mobilenotify>();

  GameObject& canvas = ui::Canvas(engine, "SplashCanvas");
  GameObject& controller = canvas.CreateChild("SplashController");
  auto& gate = controller.AddComponent<splash>();
  splash* g = &gate;

  ui::Panel(canvas, "Backdrop", {0, 0, 1280, 720}, kBackdrop);
  ui::Label(canvas, "Title", {240, 200, 800, 120}, "STUNT PARK", 84);

  GameObject& connecting = ui::Panel(canvas, "connecting", {440, 480, 400, 60});
  ui::Label(connecting, "ConnectingText", {0, 0, 400, 60}, "Connecting...", 28);
  gate.connecting = &connecting;

  GameObject& loading = ui::Panel(canvas, "loading", {440, 560, 400, 60});
  ui::Label(loading, "LoadingText", {0, 0, 400, 60}, "Loading...", 28);
  loading.SetActive(false);
  gate.loading = &loading;

  ui::Anchored(ui::MakeButton(
                   canvas, "Retry", {1060, 630, 190, 60}, "Retry", [g] { g->RetryConnection(); },
                   kQuietColour),
               kAnchorBottomRight);

  // A dialog over the dimmed splash, as every pop-up of the game is.
  GameObject& popup =
      ui::Panel(canvas, "InternetConnectionPopup", {0, 0, 1280, 720}, {0, 0, 0, 0.6f});
  GameObject& box = ui::Panel(popup, "Box", {340, 200, 600, 320}, kDialogBack);
  ui::Label(box, "NoConnectionText", {30, 30, 540, 160},
            "No internet connection. Check your connection and try again.", 28);
  ui::MakeButton(
      box, "PopupRetry", {80, 210, 200, 70}, "Retry", [g] { g->RetryConnection(); }, kYesColour);
  // Closing it (or Escape) leaves the player on the splash, which goes on to the menu by itself.
  ui::MakeButton(
      box, "PopupClose", {320, 210, 200, 70}, "Close",
      [self = Ref<GameObject>(&popup)] { SetActive(self, false); }, kQuietColour)
      .key = KeyRole::Back;
  popup.SetActive(false);
  gate.InternetConnectionPopup = &popup;

  BuildConsentDialog(canvas, gate);

  // Drawn over everything, and inactive (so it never stands in front of a tap) until a retry
  // fades through it: Toggle activates it.
  GameObject& fade = ui::Panel(canvas, "fadePanel", {0, 0, 1280, 720}, {0, 0, 0, 1});
  auto& tween = fade.AddComponent<PanelTween>();
  tween.startOpen = false;
  tween.closedAlpha = 0;
  tween.duration = 0.5;
  tween.endOfClose = PanelTween::EndOfClose::Deactivate;
  if (auto* img = fade.GetComponent<Image>()) img->layer = 100;
  fade.SetActive(false);
  gate.fadePanel = &fade;
}

}  // namespace sp

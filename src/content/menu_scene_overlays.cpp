// The menu's panels over the screens: popups, the rewarded-coins and exit dialogs, the loading
// overlay, the fade and the splash overlay.
#include "content/menu_scene_ui.h"
#include "content/ui_builder.h"
#include "menu/close_splash.h"
#include "menu/play_ui_anim.h"
#include "platform/ads/ad_network.h"
#include "platform/tween/panel_tween.h"

namespace sp::menu_ui {
namespace {

// The rewarded-coins panel pays only for a video watched to its end: its collect control comes up
// when the network reports the video complete, and a video closed early leaves the panel with
// its close control and a word why. It lives on the always-active canvas, so it hears the report
// while the panel is still down.
class RewardOffer final : public Component {
  SP_COMPONENT(RewardOffer)

 public:
  Ref<GameObject> collect;
  Ref<Text> title;

  // A new video was asked for: nothing is offered until it has played to its end.
  void Withdraw() { Show(false); }

  void OnEnable() override {
    Ref<RewardOffer> self(this);
    AdNetwork& net = AdNetwork::Of(gameObject().engine());
    net.Unsubscribe(AdEvent::RewardedVideoCompleted, Id());
    net.Subscribe(AdEvent::RewardedVideoCompleted, Id(), [self](int) {
      if (RewardOffer* o = self.get()) o->Show(true);
    });
  }
  void OnDisable() override {
    AdNetwork::Of(gameObject().engine()).Unsubscribe(AdEvent::RewardedVideoCompleted, Id());
  }

 private:
  [[nodiscard]] AdHandlerId Id() const { return {this, "RewardOffer"}; }
  void Show(bool watched) {
    SetActive(collect, watched);
    if (Text* t = title.get())
      t->text = watched ? "Thanks for watching!" : "The video was closed early: no coins this time";
  }
};

constexpr Color kDim{0, 0, 0, 0.6f};
constexpr Color kDialog = Color::Bytes(24, 30, 44, 240);
constexpr Color kGold = Color::Bytes(255, 196, 64);
constexpr Color kGreen = Color::Bytes(46, 170, 90);
constexpr Color kGrey = Color::Bytes(90, 96, 110);
constexpr Rect kFullScreen{0, 0, 1280, 720};

// A dialog that pops in from a smaller, transparent look.
GameObject& Dialog(GameObject& parent, const char* name, Rect rect) {
  GameObject& dialog = ui::Panel(parent, name, rect, kDialog);
  auto& tween = dialog.AddComponent<PanelTween>();
  tween.startOpen = false;
  tween.closedScale = 0.6f;
  tween.closedAlpha = 0;
  tween.duration = 0.3;
  tween.ease = PanelTween::Ease::OutBack;
  tween.unscaledTime = false;
  tween.endOfClose = PanelTween::EndOfClose::Deactivate;
  dialog.SetActive(false);
  return dialog;
}

// A popup that stays until its own close control hides it (after `alsoOnClose`, if given).
GameObject& Popup(GameObject& canvas, const char* name, const char* message, const char* closeName,
                  std::function<void()> alsoOnClose = {}) {
  GameObject& popup = ui::Panel(canvas, name, kFullScreen, kDim);
  popup.GetComponent<Image>()->layer = 10;
  GameObject& box = ui::Panel(popup, "Box", {390, 230, 500, 260}, kDialog);
  ui::Label(box, "Message", {20, 30, 460, 120}, message, 30);
  Ref<GameObject> self(&popup);
  Button& close = ui::MakeButton(
      box, closeName, {170, 170, 160, 64}, "OK",
      [self, alsoOnClose = std::move(alsoOnClose)] {
        if (alsoOnClose) alsoOnClose();
        SetActive(self, false);
      },
      kGrey);
  close.key = KeyRole::Back;
  popup.SetActive(false);
  return popup;
}

void BuildRewardPanels(GameObject& canvas, MainMenuController& mc, const MenuScreens& screens) {
  Ref<MainMenuController> ref(&mc);

  mc.noCoinsPopUp =
      &Popup(canvas, "NoCoinsPopUp", "Not enough coins for this car.\nWin levels or watch a video!",
             "#CloseNoCoins");

  // A sale asks before it spends: yes buys, no (or Escape) spends nothing.
  GameObject& ask = ui::Panel(canvas, "BuyConfirm", kFullScreen, kDim);
  ask.GetComponent<Image>()->layer = 10;
  GameObject& box = ui::Panel(ask, "Box", {350, 230, 580, 260}, kDialog);
  mc.buyQuestion = &ui::Label(box, "#BuyQuestion", {20, 30, 540, 120}, "", 32);
  ui::MakeButton(box, "#ConfirmPurchase", {110, 170, 160, 64}, "Buy",
                 Bind(mc, &MainMenuController::ConfirmPurchase), kGreen)
      .key = KeyRole::Confirm;
  ui::MakeButton(box, "#CancelPurchase", {310, 170, 160, 64}, "Cancel",
                 Bind(mc, &MainMenuController::CancelPurchase), kGrey)
      .key = KeyRole::Back;
  ask.SetActive(false);
  mc.buyConfirm = &ask;

  // The rewarded-coins panel: up from the video request on, it offers the coins once.
  GameObject& panel = ui::Panel(canvas, "RewardPanel", kFullScreen, kDim);
  panel.GetComponent<Image>()->layer = 10;
  panel.SetActive(false);
  GameObject& dialog = Dialog(panel, "RewardDialog", {390, 190, 500, 340});
  Text& title = ui::Label(dialog, "Title", {20, 24, 460, 56}, "Thanks for watching!", 34, kGold);
  Text& coins = ui::Label(dialog, "#RewardCoinText", {20, 90, 460, 50}, "0", 30);
  mc.coinText.emplace_back(&coins);
  // One grant per video offered: a second tap while the panel closes must not pay twice, so
  // the control disarms itself and the free-coins button arms it again with the next request.
  Button& collect =
      ui::MakeButton(dialog, "#CollectReward", {110, 170, 280, 72}, "Get 1000 coins", {}, kGreen);
  Ref<Button> collectRef(&collect);
  RewardOffer& offer = canvas.AddComponent<RewardOffer>();
  offer.collect = &collect.gameObject();
  offer.title = &title;
  collect.gameObject().SetActive(false);
  Ref<RewardOffer> offerRef(&offer);
  collect.onClick.push_back([ref, collectRef] {
    if (Button* b = collectRef.get()) b->interactable = false;
    if (MainMenuController* c = ref.get()) {
      c->RwardedComplete();
      c->adclose();
    }
  });
  screens.freeCoinsButton->onClick.push_back([collectRef, offerRef] {
    if (Button* b = collectRef.get()) b->interactable = true;
    if (RewardOffer* o = offerRef.get()) o->Withdraw();
  });
  ui::MakeButton(dialog, "#CloseReward", {190, 262, 120, 56}, "Close",
                 Bind(mc, &MainMenuController::adclose), kGrey)
      .key = KeyRole::Back;
  mc.addpanel = &panel;
  mc.addanim = &dialog;

  // Without a video the panel's animation was still started: closing the popup closes it again.
  mc.video_popup = &Popup(canvas, "VideoPopup", "No video is ready.\nPlease try again later.",
                          "#CloseNoVideo", Bind(mc, &MainMenuController::adclose));
}

void BuildExitPanel(GameObject& canvas, MainMenuController& mc) {
  GameObject& panel = ui::Panel(canvas, "ExitPanel", kFullScreen, kDim);
  panel.GetComponent<Image>()->layer = 10;
  panel.SetActive(false);
  GameObject& dialog = Dialog(panel, "ExitDialog", {390, 230, 500, 260});
  ui::Label(dialog, "Question", {20, 30, 460, 100}, "Leave Stunt Park?", 34);
  ui::MakeButton(dialog, "#ExitYes", {60, 170, 170, 64}, "Yes", Bind(mc, &MainMenuController::exit),
                 kGrey);
  ui::MakeButton(dialog, "#ExitNo", {270, 170, 170, 64}, "No",
                 Bind(mc, &MainMenuController::exitpanelclose), kGreen)
      .key = KeyRole::Back;
  mc.exitpanel = &panel;
  mc.exitanim = &dialog;
}

void BuildLoadingAndFade(GameObject& canvas, MainMenuController& mc) {
  GameObject& loading = ui::Panel(canvas, "Loading", kFullScreen, Color::Bytes(12, 14, 20));
  loading.GetComponent<Image>()->layer = 20;
  ui::Label(loading, "Text", {440, 300, 400, 60}, "Loading...", 36);
  // Drives across the overlay, one way per trip to the showroom.
  Image& car = ui::Picture(loading, "LoadingCar", {700, 400, 160, 70}, "car", kGold);
  auto& drive = car.gameObject().AddComponent<PanelTween>();
  drive.startOpen = false;
  drive.closedOffset = {-400, 0};
  drive.closedAlpha = 1;
  drive.duration = 1.0;
  drive.ease = PanelTween::Ease::InOutQuad;
  drive.unscaledTime = false;
  drive.endOfClose = PanelTween::EndOfClose::Nothing;
  loading.SetActive(false);
  mc.loading = &loading;
  mc.loadingcar = &car.gameObject();

  // Scaled, like the waits between its toggles, so fade and sequence stay in step.
  GameObject& fade = ui::Panel(canvas, "FadePanel", kFullScreen, {0, 0, 0, 1});
  fade.GetComponent<Image>()->layer = 30;
  auto& tween = fade.AddComponent<PanelTween>();
  tween.startOpen = false;
  tween.closedAlpha = 0;
  tween.duration = 0.25;
  tween.ease = PanelTween::Ease::Linear;
  tween.unscaledTime = false;
  tween.endOfClose = PanelTween::EndOfClose::Deactivate;
  fade.SetActive(false);
  mc.fadepanel = &fade;
}

}  // namespace

void BuildOverlays(GameObject& canvas, MainMenuController& mc, const MenuScreens& screens) {
  BuildRewardPanels(canvas, mc, screens);
  BuildExitPanel(canvas, mc);
  BuildLoadingAndFade(canvas, mc);
}

void BuildSplash(GameObject& canvas, MainMenuController& mc) {
  GameObject& overlay = ui::Panel(canvas, "#SplashOverlay", kFullScreen, Color::Bytes(14, 22, 40));
  overlay.GetComponent<Image>()->layer = 40;
  auto& splash = overlay.AddComponent<closeSplash>();
  splash.mc = &mc;
  splash.mainMenuPanel = mc.mainMenu;

  GameObject& title = ui::Panel(overlay, "SplashTitle", {240, 150, 800, 160});
  ui::Label(title, "Text", {0, 0, 800, 160}, "STUNT PARK", 96, kGold);
  auto& rise = title.AddComponent<PanelTween>();
  rise.startOpen = false;
  rise.closedOffset = {0, 60};
  rise.closedAlpha = 0;
  rise.duration = 0.6;
  rise.ease = PanelTween::Ease::OutCubic;
  rise.unscaledTime = false;
  rise.endOfClose = PanelTween::EndOfClose::Nothing;
  auto& opener = title.AddComponent<PlayUIAnim>();
  opener.delay = 0.3f;
  opener.isPlayOnStart = true;

  // The first entry of a run waits for this tap; it also brings up the controller and the menu.
  Ref<closeSplash> splashRef(&splash);
  Ref<MainMenuController> ref(&mc);
  ui::MakeButton(
      overlay, "#TapToStart", {440, 480, 400, 100}, "Tap to start",
      [splashRef, ref] {
        if (closeSplash* s = splashRef.get()) s->closeSplashScreen();
        if (MainMenuController* c = ref.get()) {
          c->gameObject().SetActive(true);
          SetActive(c->mainMenu, true);
        }
      },
      kGreen);
}

}  // namespace sp::menu_ui

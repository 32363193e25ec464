#include "support/screen_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/runner/script_runner.h"
#include "app/runner/targets.h"
#include "content/catalogue.h"
#include "content/replay_watch.h"
#include "gameplay/replay_recorder.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/log.h"
#include "state/game_session.h"

namespace sp::test {
namespace {

// A step of the walk: a runner line, or a stop at the screen now shown.
struct Step {
  const char* line;
  const char* stop = nullptr;
  bool banner = true;  // whether the stop is looked at with a banner up
};

// The road through the game. Each stop comes after the screen's animations have ended. Where a
// screen has a way back, the road takes it (and comes back) so that a walk that leaves screens
// by Escape tries it on each of them.
const std::vector<Step>& Road() {
  static const std::vector<Step> road = {
      {"set store showConsent int 1"},
      {"set store setConsent int 1"},
      // Enough coins for the second car, whose sale asks first.
      {"set store Coins int 2500"},
      // Offline, the splash's retry brings up the no-connection pop-up (no ads there yet).
      {"net offline"},
      {"wait 0.5"},
      {"tap #Retry"},
      {"expect active #InternetConnectionPopup"},
      {"", "no-connection pop-up", false},
      {"tap #PopupClose"},
      {"frames 1"},
      {"expect inactive #InternetConnectionPopup"},
      {"net online"},
      {"wait 3.5"},
      {"expect scene MainMenu"},
      {"tap #TapToStart"},
      {"wait 1.5"},
      {"expect active #DailyClaim"},
      {"", "daily calendar"},
      {"tap #DailyCloseWindow"},
      {"wait 1"},
      {"", "main menu"},
      {"tap #SettingsButton"},
      {"wait 1"},
      {"", "menu settings"},
      {"tap #BackFromSettings"},
      {"wait 1"},
      {"tap #ExitButton"},
      {"wait 1"},
      {"", "exit question"},
      {"tap #ExitNo"},
      {"wait 1"},
      {"tap #PlayButton"},
      {"wait 3.5"},
      {"expect active #EquipButton"},
      {"", "showroom"},
      {"tap #RightButton"},
      {"wait 1.2"},
      {"tap #EquipButton"},
      {"wait 0.5"},
      {"expect active MainMenuController.buyConfirm"},
      {"", "buy confirmation"},
      {"tap #CancelPurchase"},
      {"wait 0.5"},
      {"expect inactive MainMenuController.buyConfirm"},
      {"tap #LeftButton"},
      {"wait 1.2"},
      {"tap #BackFromShowroom"},
      {"wait 1.5"},
      {"expect active #PlayButton"},
      {"tap #PlayButton"},
      {"wait 3.5"},
      {"expect active #EquipButton"},
      {"tap #EquipButton"},
      {"wait 4"},
      {"expect active #Level1"},
      {"", "level selection"},
      {"tap #BackFromLevels"},
      {"wait 2.5"},
      {"expect active #EquipButton"},
      {"tap #EquipButton"},
      {"wait 4"},
      {"expect active #Level1"},
      {"tap #Level1"},
      {"wait 0.5"},
      {"", "level selection with a level chosen"},
      {"tap #StartLevel"},
      {"wait 5"},
      {"expect scene CarParking"},
      {"call UIController.SelectCarControls 0"},
      {"wait 0.5"},
      {"", "HUD steering mode 0"},
      {"call UIController.SelectCarControls 1"},
      {"wait 0.5"},
      {"", "HUD steering mode 1"},
      {"call UIController.SelectCarControls 2"},
      {"wait 0.5"},
      {"", "HUD steering mode 2"},
      {"call UIController.SelectCarControls 3"},
      {"wait 0.5"},
      {"", "HUD steering mode 3"},
      {"call UIController.SelectSteerSteerType"},
      {"wait 0.5"},
      {"", "HUD steering wheel"},
      {"call UIController.SelelctButtonSteerType"},
      {"wait 0.5"},
      {"", "HUD steering buttons"},
      {"key pause down"},
      {"wait 1"},
      {"expect active UIController.pausePanel"},
      {"", "pause"},
      {"tap #PauseResumeButton"},
      {"wait 1.5"},
      {"tap #SettingsButton"},
      {"wait 1"},
      {"expect active UIController.settingPanel"},
      {"", "in-level settings"},
      {"tap #CloseSettingsButton"},
      {"wait 1"},
      {"call GameManager.LevelFail"},
      {"wait 3.5"},
      {"expect active UIController.levelFail"},
      {"", "level failed"},
      {"tap #FailRestartButton"},
      {"wait 5"},
      {"call GameManager.LevelComplete"},
      {"wait 5"},
      {"expect active UIController.levelComplete"},
      {"", "level complete"},
      // The level's best run is kept (the walk puts one there), so the panel offers to watch it.
      {"tap #WatchBestButton"},
      {"", "replay watch", false},
      {"tap #RateButton"},
      {"wait 1"},
      {"", "rating prompt"},
      {"tap #CloseRateButton"},
      {"wait 0.5"},
      {"expect inactive #RatePanel"},
      {"expect active UIController.levelComplete"},
      // Level 2 starts with the gear hint (after the interstitial a restart may bring).
      {"set store LevelNo int 2"},
      {"set store UnlockLevels int 1"},
      {"call UIController.Restart"},
      {"wait 5"},
      {"expect active UIController._go_gearHint"},
      {"", "HUD with the gear hint"},
      // The last level, completed for the first time, crowns the player.
      {"set store LevelNo int 18"},
      {"set store UnlockLevels int 17"},
      {"call UIController.Restart"},
      {"wait 5"},
      {"call GameManager.LevelComplete"},
      {"wait 5"},
      {"expect active UIController.championPanel"},
      {"", "course champion"},
      {"tap #ChampionClose"},
      {"wait 0.5"},
      {"expect inactive UIController.championPanel"},
      {"expect active UIController.levelComplete"},
  };
  return road;
}

}  // namespace

std::unique_ptr<GameHost> LaunchGame(int scene) {
  Log::SetEcho(false);
  RunnerOptions options;
  options.scene = scene;
  std::string error;
  std::unique_ptr<GameHost> host = GameHost::Create(options, error);
  EXPECT_NE(host, nullptr) << error;
  return host;
}

void RunFor(GameHost& host, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) host.RunFrame();
}

std::string PathOf(const GameObject& object) {
  std::string path = object.name();
  for (const GameObject* p = object.parent(); p != nullptr; p = p->parent())
    path = p->name() + "/" + path;
  return path;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

const std::vector<ScreenShape>& ScreenShapes() {
  static const std::vector<ScreenShape> shapes = {
      {"16:9", 1280, 720},
      {"4:3", 1024, 768},
      {"19.5:9", 2340, 1080},
      {"19.5:9 with a notch", 2532, 1170, {141, 0, 141, 63}},
      {"21:9", 2520, 1080}};
  return shapes;
}

const Widget* CoveredBy(const Engine& engine, const Widget& control) {
  const Rect r = control.ScreenRect();
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  std::vector<const Widget*> widgets = CollectWidgets(engine);
  auto it = std::find(widgets.begin(), widgets.end(), &control);
  if (it == widgets.end()) return nullptr;
  for (++it; it != widgets.end(); ++it) {
    const auto* img = dynamic_cast<const Image*>(*it);
    if (img == nullptr || img->color.a * img->EffectiveAlpha() <= 0.05f) continue;
    if (img->sprite != "panel" && img->sprite != "rect") continue;
    // A picture inside the control itself is its look, not a cover.
    bool inside = false;
    for (const GameObject* o = &img->gameObject(); o != nullptr; o = o->parent())
      if (o == &control.gameObject()) inside = true;
    const Rect c = img->ScreenRect();
    if (!inside && c.x <= cx && cx <= c.x + c.w && c.y <= cy && cy <= c.y + c.h) return img;
  }
  return nullptr;
}

std::vector<ShownControl> ShownControls(const Engine& engine) {
  std::vector<ShownControl> out;
  for (const Widget* w : CollectWidgets(engine)) {
    bool live = false;
    if (const auto* b = dynamic_cast<const Button*>(w))
      live = b->interactable;
    else if (const auto* t = dynamic_cast<const Toggle*>(w))
      live = t->interactable;
    else
      live = dynamic_cast<const DragControl*>(w) != nullptr;
    if (live) out.push_back({w, PathOf(w->gameObject()), w->ScreenRect()});
  }
  return out;
}

namespace {

// In a walk that leaves screens by Escape, the line to play for a road's line: a tap on a
// control that goes back becomes the Escape key, which must press that very control. Gives
// the line, or an error when Escape would press another one (or none).
std::string EscapeInstead(const Engine& engine, const std::string& line, std::string& error) {
  if (line.rfind("tap ", 0) != 0) return line;
  const ResolvedTarget resolved = ResolveTarget(engine, line.substr(4));
  const Button* tapped = resolved.ok ? TargetComponent<Button>(resolved.target) : nullptr;
  if (tapped == nullptr || tapped->key != KeyRole::Back) return line;
  const Button* escape = TopmostKeyButton(engine, KeyRole::Back);
  if (escape != tapped)
    error = "Escape does not take the way back \"" + line.substr(4) + "\": it presses " +
            (escape != nullptr ? PathOf(escape->gameObject()) : std::string("nothing"));
  return "key escape down";
}

}  // namespace

std::string WalkEveryScreen(const std::function<void(const ScreenStop&)>& visit, WalkOptions walk) {
  Log::SetEcho(false);
  RunnerOptions options;  // from the splash, which brings up the ad service
  std::string error;
  std::unique_ptr<GameHost> host = GameHost::Create(options, error);
  if (!host) return error;
  // A kept best run of level 1 (a straight drive at full throttle) for the completion panel's
  // WATCH BEST; the host hands the file over as the window build's does.
  const Catalogue& catalogue = *host->catalogue();
  Replay best;
  best.determinismVersion = kDeterminismVersion;
  best.levelNumber = 1;
  best.courseHash = catalogue.courses.infos[0].contentHash;
  best.carHash = catalogue.cars[0].contentHash;
  best.finishMillis = 5000;
  best.inputs.assign(300, ReplayInput{255, 0, 0, false, false});
  std::ofstream(BestReplayPath(host->engine().dataDirectory, 1), std::ios::binary)
      << EncodeReplay(best);
  std::string watchPath;
  GameSession::Of(host->engine()).watchReplay = [&watchPath](const std::string& path) {
    watchPath = path;
  };
  std::ostringstream transcript;
  ScriptRunner runner(*host, transcript, false);
  int number = 0;
  for (const Step& step : Road()) {
    ++number;
    if (step.stop == nullptr) {
      std::string line = step.line, error;
      if (walk.leaveByEscape) line = EscapeInstead(host->engine(), line, error);
      if (!error.empty()) return error + "\n" + transcript.str();
      runner.Execute(number, line);
      runner.RunOwedFrames();
      if (runner.Stopped() || runner.expectsFailed() > 0)
        return "the walk could not play \"" + line + "\":\n" + transcript.str();
      continue;
    }
    // Every screen past the splash is looked at with a banner up.
    if (step.banner) {
      runner.Execute(number, "call AdsManager.SHOW_BANNER MainMenu");
      runner.Execute(number, "frames 1");
      runner.RunOwedFrames();
      if (runner.Stopped() || !AdNetwork::Of(host->engine()).banner())
        return std::string("no banner came up on the ") + step.stop + ":\n" + transcript.str();
    }
    if (!watchPath.empty()) {
      // The watch: its own controls over the replayed run, left by its way back.
      std::string why;
      std::optional<Replay> replay = ReadReplayToWatch(watchPath, catalogue, why);
      watchPath.clear();
      if (!replay) return "WATCH BEST handed a replay that cannot be watched: " + why;
      ReplayWatch watch(std::move(*replay), host->sharedCatalogue());
      for (const ScreenShape& shape : ScreenShapes()) {
        watch.controls().SetScreenSize(shape.width, shape.height);
        watch.Frame(1.0 / 60);
        visit(ScreenStop{step.stop, watch.controls(), shape, false});
      }
      watch.controls().SetScreenSize(1280, 720);
      if (walk.leaveByEscape) {
        PressKey(watch.controls(), KeyRole::Back);
      } else if (GameObject* back = watch.controls().FindByName("WatchBackButton")) {
        back->GetComponent<Button>()->Click();
      }
      if (!watch.leaving()) return "the replay watch cannot be left by its way back";
      continue;
    }
    for (const ScreenShape& shape : ScreenShapes()) {
      host->engine().SetScreenSize(shape.width, shape.height, shape.safe);
      host->RunFrame();  // what lays itself out in a frame (the steering hint) follows the shape
      visit(ScreenStop{step.stop, host->engine(), shape, step.banner});
    }
    host->engine().SetScreenSize(1280, 720);
  }
  return {};
}

}  // namespace sp::test

// stuntpark: the game in a desktop window. See --help.
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/runner/game_host.h"
#include "app/runner/runner_options.h"
#include "app/runner/script_runner.h"
#include "app/runner/session_script.h"
#include "content/catalogue.h"
#include "content/replay_watch.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/log.h"
#include "platform/engine/player_data_folder.h"
#include "platform/notify/notification_service.h"
#include "platform/render/game_window.h"
#include "platform/render/link_opener.h"
#include "platform/render/screenshot.h"
#include "platform/render/window_options.h"
#include "state/game_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHeadlessHint =
    "stuntpark: play the same game headless instead: stuntpark-sim --ad-cap 0 --script "
    "tests/journeys/typical_play.sim (or stuntpark-sim --help)";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Milliseconds of each frame's parts: the game's frame, drawing, and handing the picture over.
struct FrameTimes {
  std::vector<double> total, game, draw, present;
  long unchanged = 0;  // frames that looked like the one before and were not drawn
  void Add(double g, double d, double p) {
    if (total.size() > 100000) return;
    game.push_back(g);
    draw.push_back(d);
    present.push_back(p);
    total.push_back(g + d + p);
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void PrintStats(const FrameTimes& t, double firstFrameMs) {
  std::cerr << "stuntpark: first frame drawn " << firstFrameMs << " ms after start; " << t.unchanged
            << " frames unchanged and not drawn again\n";
  if (t.total.empty()) return;
  std::vector<double> all = t.total;
  std::sort(all.begin(), all.end());
  std::cerr << "stuntpark: " << all.size() << " frames, work per frame median " << Median(all)
            << " ms (game " << Median(t.game) << ", draw " << Median(t.draw) << ", present "
            << Median(t.present) << "), 95th percentile "
            << all[static_cast<std::size_t>(0.95 * static_cast<double>(all.size() - 1))]
            << " ms, worst " << all.back() << " ms\n";
}

// A replay being watched in the window: its controls get the window's input and are drawn over
// its world. The game stands still meanwhile, and comes back as it was when the watch is left.
struct Watching {
  std::unique_ptr<sp::ReplayWatch> watch;
  bool closesGame = false;  // started from the command line: leaving it ends the program
  std::string requested;    // a file the completion panel asked to watch

  // WATCH BEST: a file that can no longer be played (changed since the panel checked it) is
  // reported and the panel stays.
  void StartRequested(const std::shared_ptr<const sp::Catalogue>& catalogue) {
    if (requested.empty()) return;
    const std::string path = std::move(requested);
    requested.clear();
    std::string error;
    std::optional<sp::Replay> replay = sp::ReadReplayToWatch(path, *catalogue, error);
    if (!replay)
      sp::Log::Error("watch", error);
    else
      watch = std::make_unique<sp::ReplayWatch>(std::move(*replay), catalogue);
  }

  bool Frame(sp::render::GameWindow& window, double seconds) {
    if (!window.PumpEvents(watch->controls())) return false;
    watch->Frame(seconds);
    window.SetWorld(&watch->world());
    window.UpdateSound(watch->controls());
    if (window.Draw(watch->controls())) window.Present();
    if (!watch->leaving()) return true;
    window.SetWorld(nullptr);
    watch.reset();
    return !closesGame;
  }
};

// The session written down as a script of the headless runner (--record). It runs as the runner
// runs a script: 1/60 s frames, the input between frames, the clock moving with the frames, so the
// script's commands act at the same moments of game time as the player's input did.
struct Recording {
  sp::Engine& engine;
  sp::SessionScript script;

  void Take(const sp::render::InputAct& act) {
    using Kind = sp::render::InputAct::Kind;
    // After the game quit, the script has nothing more to say.
    if (engine.quitRequested()) return;
    switch (act.kind) {
      case Kind::Press:
      case Kind::Release:
      case Kind::Click:
      case Kind::Toggle: {
        const std::string target = sp::TargetOf(engine, *act.control);
        if (target.empty()) return script.Inexact("a control no target word names");
        if (act.kind == Kind::Press) script.Press(target);
        if (act.kind == Kind::Release) script.Release(target);
        if (act.kind == Kind::Click) script.Tap(target);
        if (act.kind == Kind::Toggle) script.Toggle(target, act.on);
        return;
      }
      case Kind::Drag:
        return script.Inexact("the on-screen wheel or stick dragged");
      case Kind::Key:
        // A key the runner has no key of its own for taps the button it pressed, by name. (The
        // runner's gear key finds the gear by names of its own, so the gear's button is named
        // too.)
        if (!sp::SessionScript::HasKey(act.role))
          if (sp::Button* b = sp::TopmostKeyButton(engine, act.role))
            if (std::string target = sp::TargetOf(engine, *b); !target.empty())
              return script.Tap(target);
        return script.Key(act.role);
      case Kind::CloseAd:
        // Escape on a full-screen ad closes it in the runner as in the window.
        return script.Key(sp::KeyRole::Back);
      case Kind::Background:
        script.Keys(engine.deviceInput);  // the window lets go of every key first
        return script.AppPause();
      case Kind::Foreground:
        return script.AppResume();
    }
  }

  // A frame as the runner runs it, after what the player did since the last one.
  void Frame() {
    script.Keys(engine.deviceInput);
    engine.RunQueuedInput();
    // A tap that quit the game (the exit question's Yes) ends the session: the runner runs no
    // frame after it either.
    if (engine.quitRequested()) return;
    engine.RunFrame(sp::GameHost::kFrameTicks);
    script.FrameRan();
  }
};

// One frame of play after another: the game's frame, its sound and its picture. Frame() says
// false when the game ends.
struct PlayLoop {
  sp::render::GameWindow& window;
  sp::Engine& engine;
  sp::render::LinkOpener& links;
  FrameTimes& frameMs;
  double& firstFrameMs;
  Watching& watching;
  std::shared_ptr<const sp::Catalogue> catalogue;
  Recording* recording;  // null unless --record
  Clock::time_point started;
  Clock::time_point last = Clock::now();
  int scene = -1;

  bool Frame() {
    watching.StartRequested(catalogue);
    if (watching.watch != nullptr) {
      const auto t0 = Clock::now();
      const double dt = std::clamp(std::chrono::duration<double>(t0 - last).count(), 0.0, 0.25);
      last = t0;
      if (!watching.Frame(window, dt)) return false;
      Pace(t0);
      return true;
    }
    if (!window.PumpEvents(engine) || engine.quitRequested()) return false;
    if (window.backgrounded()) {
      // In the background the game stands still, as a phone's game does, and uses no CPU. (A
      // hidden page gets no frames at all.)
#if !defined(__EMSCRIPTEN__)
      window.WaitEvents(100);
#endif
      last = Clock::now();
      return true;
    }
    if (engine.activeSceneIndex() != scene) {
      // A new scene: what the last one stored goes to the browser's storage at once.
      if (scene >= 0) sp::render::SaveToBrowserStorage();
      scene = engine.activeSceneIndex();
    }
    const auto t0 = Clock::now();
    const double dt = std::clamp(std::chrono::duration<double>(t0 - last).count(), 0.0, 0.25);
    last = t0;
    if (recording != nullptr)
      recording->Frame();
    else
      engine.RunFrameSeconds(dt);
    window.UpdateSound(engine);
    const auto tGame = Clock::now();
    // A frame that looks like the last one is not drawn again: a still menu costs no drawing.
    const bool drew = window.Draw(engine);
    const auto tDraw = Clock::now();
    if (drew) window.Present();
    const auto t1 = Clock::now();
    if (drew)
      frameMs.Add(Ms(tGame - t0), Ms(tDraw - tGame), Ms(t1 - tDraw));
    else
      ++frameMs.unchanged;
    if (firstFrameMs < 0) firstFrameMs = Ms(t1 - started);
    links.Reap();
    Pace(t0);
    return true;
  }

  // Without a display that waits for its refresh, keep to 60 frames a second. (The browser
  // calls each frame at its own refresh.)
  static void Pace([[maybe_unused]] Clock::time_point t0) {
#if !defined(__EMSCRIPTEN__)
    constexpr auto kFrame = std::chrono::microseconds(16'667);
    const auto t1 = Clock::now();
    if (t1 - t0 < kFrame)
      std::this_thread::sleep_for(kFrame - (t1 - t0) - std::chrono::microseconds(300));
#endif
  }
};

}  // namespace

int main(int argc, char** argv) {
  const auto started = Clock::now();
  sp::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  sp::render::ParsedWindowOptions parsed = sp::render::ParseWindowOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "stuntpark: " << parsed.error << "\n";
    return 2;
  }
  const sp::render::WindowOptions& o = parsed.options;
  if (o.help) {
    std::cout << sp::render::WindowUsage();
    return 0;
  }
  if (o.version) {
    std::cout << "stuntpark " << STUNTPARK_VERSION << "\n";
    return 0;
  }
  std::vector<std::string> script;
  if (o.scriptPath == "-") {
    for (std::string line; std::getline(std::cin, line);) script.push_back(line);
  } else if (!o.scriptPath.empty()) {
    std::ifstream in(o.scriptPath);
    if (!in) {
      std::cerr << "stuntpark: cannot read the script " << o.scriptPath << "\n";
      return 2;
    }
    for (std::string line; std::getline(in, line);) script.push_back(line);
  }

  // An unwritable recording is said now, not after the session it would lose.
  if (!o.recordPath.empty()) {
    if (std::string why = sp::CheckRecordingPath(o.recordPath); !why.empty()) {
      std::cerr << "stuntpark: --record: " << why << "\n";
      return 2;
    }
  }

  // Pictures and recorded sessions start from a fresh store; play keeps the player's progress in
  // their data folder.
  std::string dataDir = o.dataDir;
  const bool recording = !o.recordPath.empty();
  if (dataDir.empty() && !o.screenshot() && o.replayPath.empty() && !recording) {
    sp::PlayerDataFolder folder = sp::PlayerDataFolder::Find();
    if (!folder.error.empty()) {
      std::cerr << "stuntpark: " << folder.error << "\n";
      return 2;
    }
    dataDir = folder.path.string();
  }

  // The window first: with no display nothing of the player's store is touched.
  sp::render::GameWindow::Settings ws;
  ws.width = o.width;
  ws.height = o.height;
  ws.fullscreen = o.fullscreen;
  ws.vsync = o.vsync;
  ws.sound = o.sound && !o.screenshot();
  // A picture looks the same at every run and on every machine: full size unless asked.
  const bool fixed = o.screenshot() || o.fixedScale;
  ws.quality = fixed ? o.quality.value_or(sp::render::Quality::High) : o.quality;
  ws.adapt = !fixed;
  ws.requireDisplay = !o.screenshot();
  std::string error;
  std::unique_ptr<sp::render::GameWindow> window = sp::render::GameWindow::Open(ws, error);
  if (!window) {
    std::cerr << "stuntpark: " << error << "\n" << kHeadlessHint << "\n";
    return 3;
  }

  // Pictures start from a fresh store and a fixed clock, so each run shows the same screen.
  sp::RunnerOptions ro;
  ro.scene = o.scene;
  // A watched replay plays in an engine of its own; the game beside it starts on a fresh folder
  // of its own, so watching touches nothing of the player's.
  ro.dataDir = o.replayPath.empty() ? dataDir : std::string();
  if (!o.screenshot()) ro.clock = sp::DeviceClock::System().Now();
  // A recorded session's clock starts on a whole second, which its script's --clock carries.
  if (recording) ro.clock.unixMicros -= ro.clock.unixMicros % 1'000'000;
  sp::Log::SetEcho(!o.screenshot());
  std::unique_ptr<sp::GameHost> host = sp::GameHost::Create(ro, error);
  if (!host) {
    std::cerr << "stuntpark: " << error << "\n";
    // Started from a desktop menu there is no terminal to read; a picture run has no one to read
    // a dialog.
    if (!o.screenshot()) window->ShowError(error);
    return 2;
  }
  sp::Engine& engine = host->engine();
  sp::render::LinkOpener links;
  if (!o.screenshot()) {
    // A recorded session keeps the host's clock, which moves with the frames as the runner's does.
    if (!recording) engine.deviceClock = sp::DeviceClock::System();
    sp::NotificationService::Of(engine).desktopDelivery = true;
    engine.linkOpener = [&links](const std::string& url) { links.Open(url); };
    // A person closes an interstitial with its close button, as on a phone. (A recorded session
    // keeps the runner's ad timings.)
    if (!recording) sp::AdNetwork::Of(engine).settings.interstitialAutoCloseSeconds = 0;
  }

  FrameTimes frameMs;
  double firstFrameMs = -1;
  int status = 0;
  std::unique_ptr<Recording> record;
  if (recording) {
    record.reset(new Recording{engine, sp::SessionScript(ro, engine.prefs().entries())});
    window->onInput = [&record](const sp::render::InputAct& act) { record->Take(act); };
  }

  // Watching needs the content the host read; a replay it cannot play is refused before anything
  // is shown.
  Watching watching;
  if (!o.replayPath.empty()) {
    std::optional<sp::Replay> replay =
        sp::ReadReplayToWatch(o.replayPath, *host->catalogue(), error);
    if (!replay) {
      std::cerr << "stuntpark: " << error << "\n";
      if (!o.screenshot()) window->ShowError(error);
      return 2;
    }
    watching.watch = std::make_unique<sp::ReplayWatch>(std::move(*replay), host->sharedCatalogue());
    watching.closesGame = true;
  } else if (!recording) {
    // A recorded session offers no watching, as the runner does not: its script could not say it.
    sp::GameSession::Of(engine).watchReplay = [&watching](const std::string& path) {
      watching.requested = path;
    };
  }

  if (o.screenshot()) {
    sp::ScriptRunner runner(*host, std::cout, false);
    int number = 0;
    for (const std::string& line : script) {
      if (runner.Stopped()) break;
      runner.Execute(++number, line);
      int ran = 0;
      while (runner.Busy() && !runner.Stopped()) {
        window->PumpEvents(engine);
        runner.Step();
        // Drawing every frame of a long script costs more than it shows.
        if (++ran % 30 == 0) {
          window->Draw(engine, true);
          window->Present();
        }
      }
    }
    if (!script.empty()) status = static_cast<int>(runner.Finish());
    for (int i = 0; i < o.frames; ++i) {
      const auto t0 = Clock::now();
      watching.StartRequested(host->sharedCatalogue());
      sp::Engine& shown = watching.watch != nullptr ? watching.watch->controls() : engine;
      window->PumpEvents(shown);
      if (watching.watch != nullptr) {
        watching.watch->Frame(1.0 / 60);
        window->SetWorld(&watching.watch->world());
      } else {
        host->RunFrame();
      }
      const auto tGame = Clock::now();
      window->Draw(shown, true);
      const auto tDraw = Clock::now();
      if (i + 1 == o.frames) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> pixels = window->ReadPixels(w, h);
        if (std::string why = sp::render::WriteImage(o.screenshotPath, w, h, pixels);
            !why.empty()) {
          std::cerr << "stuntpark: " << why << "\n";
          status = 2;
        }
      }
      window->Present();
      const auto t1 = Clock::now();
      frameMs.Add(Ms(tGame - t0), Ms(tDraw - tGame), Ms(t1 - tDraw));
      if (firstFrameMs < 0) firstFrameMs = Ms(t1 - started);
    }
  } else {
    PlayLoop loop{
        *window,      engine, links, frameMs, firstFrameMs, watching, host->sharedCatalogue(),
        record.get(), started};
#if defined(__EMSCRIPTEN__)
    // The browser calls each frame when it draws; main's locals live on, and the page never ends
    // the program (a closed tab ends it without a word).
    emscripten_set_main_loop_arg(
        [](void* arg) {
          if (!static_cast<PlayLoop*>(arg)->Frame()) emscripten_cancel_main_loop();
        },
        &loop, 0, true);
#else
    while (loop.Frame()) {
    }
#endif
  }

  // Closing the window quits the game; the script says so when the game did not quit itself.
  if (record && !engine.quitRequested()) record->script.AppQuit();
  engine.Quit();  // the quit notification, and the store made durable
  host->Flush();
  if (record) {
    window->onInput = nullptr;
    const std::string text =
        record->script.Text(engine.activeSceneName(), engine.prefs().entries());
    if (std::string why = sp::WriteDataFileAtomically(o.recordPath, text); !why.empty()) {
      std::cerr << "stuntpark: --record: " << why << "\n";
      status = 2;
    } else if (record->script.inexact() > 0) {
      std::cerr << "stuntpark: " << o.recordPath << " holds " << record->script.inexact()
                << " acts its commands cannot repeat exactly (noted in it): its replay may end "
                   "elsewhere\n";
    }
  }
  if (o.stats) {
    PrintStats(frameMs, firstFrameMs);
    std::cerr << "stuntpark: quality " << sp::render::QualityName(window->resolution().quality())
              << ", the 3D picture at " << window->resolution().scale() << " of the window size\n";
  }
  host.reset();
  window.reset();
  links.Reap();
  return status;
}

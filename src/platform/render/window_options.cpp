/*
 * Turns the command line into WindowOptions or one error text. Each option is first bound to a
 * field or a handler, then Parse runs them, and only afterwards are combinations checked, because
 * options can come in any order. The first problem found is returned, and the options may then be
 * only partly filled.
 */
#include "platform/render/window_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/engine/command_line.h"

namespace sp::render {
namespace {

// Takes the whole text or nothing: "12a", "", " 5" and "+5" all fail, as does a number too big for
// int. `out` is written only on success, so a default survives a bad value.
bool ParseInt(const std::string& text, int low, int high, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

// The defaults and limits here are plain text, not tied to the constants and ranges used in
// ParseWindowOptions, so a change there has to be repeated here.
const char* WindowUsage() {
  return "usage: stuntpark [options]\n"
         "  --data-dir DIR      keep the progress store in DIR (default: "
         "$XDG_DATA_HOME/stuntpark, else ~/.local/share/stuntpark; --data too)\n"
         "  --scene N           start in scene N (0 splash, 1 MainMenu, 2 CarParking)\n"
         "  --fullscreen        start full screen (F11 switches at any time)\n"
         "  --size WxH          window size at start (default 1280x720)\n"
         "  --no-vsync          do not wait for the display between frames\n"
         "  --no-sound          run silent\n"
         "  --quality Q         low, medium or high: how sharp the 3D picture is drawn (default:\n"
         "                      chosen from the first seconds of play, and lowered for a while\n"
         "                      when frames run late; pictures are high)\n"
         "  --fixed-scale       draw every frame at the full size of the quality (high unless\n"
         "                      --quality says), however long frames take: the same drawing\n"
         "                      in every run, to compare machines or builds\n"
         "  --stats             print frame-time figures at exit\n"
         "  --replay FILE       watch the replay FILE (a best-levelN.replay of the data folder)\n"
         "                      instead of playing; nothing is kept from watching\n"
         "  --record FILE       write the session as a script of stuntpark-sim that plays it\n"
         "                      again and checks where it ended (scene, store); it plays from\n"
         "                      a fresh store and a clock that moves with 1/60 s frames, as\n"
         "                      the script will\n"
         "  --screenshot FILE   run, write the picture to FILE (.png or .bmp) and exit; time\n"
         "                      advances 1/60 s a frame so the picture is the same every run\n"
         "  --frames N          frames to run before the picture (default 120; 1 after a script)\n"
         "  --after S           the same in seconds of play (60 frames a second)\n"
         "  --script FILE       run the headless runner's commands from FILE (- for standard\n"
         "                      input) before the picture\n"
         "  --version           print the game's version\n"
         "  --help              this text\n"
         "keys: arrows or WASD drive, space handbrake, R gear, Esc back or pause, Enter next or\n"
         "      retry on a result, Delete restart the level, Backspace reset the car onto the\n"
         "      course, F11 full screen\n"
         "watching a replay: Space pause or play, . one step while paused, - and + slower and\n"
         "      faster (0.25x to 4x), left and right arrows 5 s back and on, Home the start,\n"
         "      drag the timeline to any moment, Esc leave\n"
         "gamepad: right trigger drive, left trigger brake, left stick steer, A handbrake,\n"
         "         X or Y gear, B or Start back or pause\n"
         "without a display, play the same game headless: stuntpark-sim --help\n";
}

ParsedWindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  ParsedWindowOptions r;
  WindowOptions& o = r.options;
  // Remembers which option set the frame count, since both --frames and --after end up in
  // o.frames. The handlers hold references to this and the other locals, so Parse has to run
  // before the function returns.
  bool afterGiven = false;
  CommandLine line;
  line.Flag({"--help", "-h"}, o.help);
  line.Flag({"--version"}, o.version);
  line.Flag({"--fullscreen"}, o.fullscreen);
  line.Flag({"--stats"}, o.stats);
  line.Flag({"--fixed-scale"}, o.fixedScale);
  // The options are negative but the fields positive, so these are collected here and turned round
  // once Parse has succeeded.
  bool noVsync = false, noSound = false;
  line.Flag({"--no-vsync"}, noVsync);
  line.Flag({"--no-sound"}, noSound);
  line.Text({"--screenshot"}, o.screenshotPath);
  line.Text({"--script"}, o.scriptPath);
  line.Text({"--data-dir", "--data"}, o.dataDir);
  line.Text({"--replay"}, o.replayPath);
  line.Text({"--record"}, o.recordPath);
  // A handler answers with an empty string to accept the value, or with the reason it is refused.
  line.Value({"--frames"}, [&](const std::string& v) {
    if (afterGiven) return std::string("cannot go with --after: give one of them");
    if (!ParseInt(v, 1, 1'000'000, o.frames))
      return "needs a whole number from 1 to 1000000, not '" + v + "'";
    return std::string();
  });
  line.Value({"--after"}, [&](const std::string& v) {
    // Read as the runner reads its seconds: the browser build's C++ library has no from_chars for
    // doubles.
    double seconds = 0;
    // stod stops at the first character it cannot use, so `used` must reach the end: "2s" uses 1
    // of 2 characters and is refused. A throw, for no number or one out of range, sets it to 0 and
    // ends in the same message.
    std::size_t used = 0;
    try {
      seconds = std::stod(v, &used);
    } catch (...) {
      used = 0;
    }
    // Written as !(seconds > 0) so that "nan", which stod accepts, is refused too.
    if (used == 0 || used != v.size() || !(seconds > 0) || seconds > 10000)
      return "needs seconds above 0 and up to 10000, not '" + v + "'";
    if (o.frames > 0) return std::string("cannot go with --frames: give one of them");
    // 2.5 seconds become 150 frames; 0.001 would round to 0 and is raised to 1. The 10000 second
    // limit gives 600000 frames, within what --frames allows.
    o.frames = std::max(1, static_cast<int>(std::lround(seconds * 60)));
    afterGiven = true;
    return std::string();
  });
  line.Value({"--scene"}, [&](const std::string& v) {
    if (!ParseInt(v, 0, 1000, o.scene)) return "needs a scene number (0, 1 or 2), not '" + v + "'";
    return std::string();
  });
  line.Value({"--quality"}, [&](const std::string& v) {
    o.quality = ParseQuality(v);
    if (!o.quality) return "needs low, medium or high, not '" + v + "'";
    return std::string();
  });
  line.Value({"--size"}, [&](const std::string& v) {
    // Splits at the first small x: "1280x720" gives 1280 and 720, while "800x600x2" fails because
    // "600x2" is not a whole number.
    auto x = v.find('x');
    if (x == std::string::npos || !ParseInt(v.substr(0, x), 320, 16384, o.width) ||
        !ParseInt(v.substr(x + 1), 200, 16384, o.height))
      return "needs WIDTHxHEIGHT of at least 320x200, not '" + v + "'";
    return std::string();
  });
  r.error = line.Parse(args);
  if (!r.error.empty()) return r;
  o.vsync = !noVsync;
  o.sound = !noSound;
  // A frame count above 0 here can only have been given by the user, as the default is filled in
  // at the end.
  if (o.frames > 0 && !o.screenshot()) {
    r.error = afterGiven ? "--after only counts towards a --screenshot"
                         : "--frames only counts towards a --screenshot";
    return r;
  }
  // With both --screenshot and --replay present, the message names --screenshot.
  if (!o.recordPath.empty() && (o.screenshot() || !o.replayPath.empty())) {
    r.error = std::string("--record plays a session: it cannot go with ") +
              (o.screenshot() ? "--screenshot" : "--replay");
    return r;
  }
  if (!o.recordPath.empty() && !o.dataDir.empty()) {
    r.error = "--record plays from a fresh store, as its script will: it cannot go with --data-dir";
    return r;
  }
  // Together with the --record check above this also rules out --record with --script: without a
  // screenshot it fails here, with one it has failed already.
  if (!o.scriptPath.empty() && !o.screenshot()) {
    r.error = "--script only runs with --screenshot";
    return r;
  }
  if (!o.replayPath.empty() && !o.scriptPath.empty()) {
    r.error = "--replay cannot go with --script: a watched replay takes no commands";
    return r;
  }
  // A count still below 0 means neither --frames nor --after was given. After a script one frame
  // is enough, since the script's own commands have brought the game to the moment wanted.
  if (o.screenshot() && o.frames < 0)
    o.frames = o.scriptPath.empty() ? WindowOptions::kDefaultScreenshotFrames : 1;
  return r;
}

}  // namespace sp::render

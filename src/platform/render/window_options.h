#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/render/resolution_scale.h"

namespace sp::render {

// The command line of the window build `stuntpark`.
struct WindowOptions {
  std::string screenshotPath;  // write the picture here and exit
  int frames = -1;             // frames to run before the picture (-1: the default)
  int scene = 0;               // the scene to start in
  std::string scriptPath;      // commands of the headless runner, run before the picture
  std::string dataDir;         // empty: the user's data folder (a fresh one for pictures)
  std::string replayPath;      // not empty: watch this replay instead of playing
  std::string recordPath;      // write the session as a script of the headless runner here
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool sound = true;
  std::optional<Quality> quality;  // none: chosen from the first seconds (pictures: high)
  bool fixedScale = false;         // every frame at the quality's full size (high unless given)
  bool stats = false;              // print frame-time figures at exit
  bool help = false;
  bool version = false;

  [[nodiscard]] bool screenshot() const { return !screenshotPath.empty(); }
  // Frames run before the picture when --frames is not given and there is no script: two
  // seconds of play (after a script, one frame).
  static constexpr int kDefaultScreenshotFrames = 120;
};

struct ParsedWindowOptions {
  WindowOptions options;
  std::string error;  // one line, empty when the command line was understood
};

ParsedWindowOptions ParseWindowOptions(const std::vector<std::string>& args);
const char* WindowUsage();

}  // namespace sp::render

#pragma once

#include <map>
#include <string>

#include "platform/engine/math.h"

namespace sp::render {

// The font the window build draws its texts with (the system's DejaVu font through SDL2_ttf),
// measured without a window or a GL context: the renderer and the checks of the screens' layout
// size texts by the same numbers.
class TextMetrics {
 public:
  TextMetrics() = default;
  ~TextMetrics();
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;

  // Starts the text library and finds the first DejaVu font; gives false (with one error line)
  // when either fails, and texts are not drawn then.
  bool Open();
  [[nodiscard]] bool open() const { return !fontPath_.empty(); }
  [[nodiscard]] const std::string& fontPath() const { return fontPath_; }

  // The font at this pixel size (a TTF_Font), opened once; nullptr when it cannot be.
  void* Font(int pixelSize);
  // The width `text` takes on one line.
  int Width(const std::string& text, int pixelSize);
  struct Extent {
    int width = 0, height = 0;
  };
  // The size of the picture drawn of `text`: one line, or wrapped at `wrapWidth` pixels when
  // that is above 0.
  Extent Measure(const std::string& text, int pixelSize, int wrapWidth);

 private:
  std::string fontPath_;
  std::map<int, void*> fonts_;
  bool started_ = false;
};

// How a text is drawn in its box (pixels): at its own size on one line when that fits; onto more
// lines, wrapped at the box's width, when it is too wide, has a space and the box is tall enough
// for two lines; else made smaller until its one line fits (`shrunk`).
struct TextFit {
  int pixelSize = 0;
  int wrapWidth = 0;  // 0: one line
  bool shrunk = false;
};
TextFit FitText(TextMetrics& metrics, const std::string& text, float fontPixels, const Rect& box);

}  // namespace sp::render

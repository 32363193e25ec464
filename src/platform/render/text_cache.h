#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/render/text_metrics.h"

namespace sp::render {

// Texts drawn by SDL2_ttf into OpenGL textures, kept while they are shown. Each text is drawn
// in white; the UI pass tints it with the widget's colour.
class TextCache {
 public:
  struct Entry {
    unsigned texture = 0;
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
  };

  TextCache() = default;
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Opens the first DejaVu font found; gives false (and the texts are not drawn) when none is.
  bool Open() { return metrics_.Open(); }
  [[nodiscard]] bool open() const { return metrics_.open(); }
  [[nodiscard]] const std::string& fontPath() const { return metrics_.fontPath(); }
  // The font's measures, which decide how a text fits its box.
  TextMetrics& metrics() { return metrics_; }

  // The texture of `text` at `pixelSize`, wrapped at `wrapWidth` pixels when that is above 0
  // with its lines aligned by `lineAlign` (0 left, 1 centre, 2 right); nullptr when the text is
  // empty or cannot be drawn.
  const Entry* Get(const std::string& text, int pixelSize, int wrapWidth, int lineAlign = 1);
  // Drops the textures not used for a while (call once a frame).
  void EndFrame();

 private:
  TextMetrics metrics_;
  std::map<std::tuple<std::string, int, int, int>, Entry> entries_;
  std::uint64_t frame_ = 0;
};

}  // namespace sp::render

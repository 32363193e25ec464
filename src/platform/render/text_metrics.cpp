/*
 * Finds a DejaVu font, opens it once per pixel size and measures texts with it. Open must succeed
 * first: until a path is stored, Font gives nullptr and the measures come out as 0. FitText builds
 * on Width to choose between one line, wrapping and a smaller size.
 */
#include "platform/render/text_metrics.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/engine/log.h"

namespace sp::render {
namespace {

// In order of preference: the first path that exists wins, so bold comes before regular within
// each folder.
constexpr const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

}  // namespace

// Fonts are closed before TTF_Quit, since they belong to the running library.
TextMetrics::~TextMetrics() {
  for (auto& [size, font] : fonts_)
    if (font != nullptr) TTF_CloseFont(static_cast<TTF_Font*>(font));
  if (started_) TTF_Quit();
}

bool TextMetrics::Open() {
  // The library counts its starts; this one is ours to end.
  if (!started_) {
    if (TTF_Init() != 0) {
      Log::Error("render", std::string("the text library does not start: ") + TTF_GetError());
      return false;
    }
    started_ = true;
  }
  for (const char* path : kFontCandidates) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      fontPath_ = path;
      return true;
    }
  }
  Log::Error("render", "no DejaVu font found (install fonts-dejavu-core): texts are not drawn");
  return false;
}

// A failed size is stored as nullptr as well, so its error is logged once and not at each request.
void* TextMetrics::Font(int pixelSize) {
  if (!open()) return nullptr;
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(fontPath_.c_str(), pixelSize);
  if (font == nullptr) Log::Error("render", std::string("cannot open the font: ") + TTF_GetError());
  fonts_[pixelSize] = font;
  return font;
}

int TextMetrics::Width(const std::string& text, int pixelSize) {
  return Measure(text, pixelSize, 0).width;
}

TextMetrics::Extent TextMetrics::Measure(const std::string& text, int pixelSize, int wrapWidth) {
  auto* font = static_cast<TTF_Font*>(Font(pixelSize));
  if (font == nullptr || text.empty()) return {};
  Extent e;
  if (wrapWidth <= 0) {
    if (TTF_SizeUTF8(font, text.c_str(), &e.width, &e.height) != 0) return {};
    return e;
  }
  // The wrapped picture's size is the one the renderer gets: the library's own line breaking.
  SDL_Surface* drawn = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255},
                                                      static_cast<Uint32>(wrapWidth));
  if (drawn == nullptr) return {};
  e = {drawn->w, drawn->h};
  SDL_FreeSurface(drawn);
  return e;
}

TextFit FitText(TextMetrics& metrics, const std::string& text, float fontPixels, const Rect& box) {
  TextFit fit;
  fit.pixelSize = std::max(6, static_cast<int>(std::lround(fontPixels)));
  const int width = metrics.Width(text, fit.pixelSize);
  if (width > box.w && box.w > 0) {
    if (text.find(' ') != std::string::npos && box.h > static_cast<float>(fit.pixelSize) * 1.9f) {
      fit.wrapWidth = static_cast<int>(box.w);
    } else {
      fit.pixelSize = std::max(6, static_cast<int>(static_cast<float>(fit.pixelSize) * box.w /
                                                   static_cast<float>(width)));
      fit.shrunk = true;
    }
  }
  return fit;
}

}  // namespace sp::render

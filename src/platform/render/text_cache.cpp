/*
 * Draws a text once with SDL_ttf, uploads it as a texture and hands out the same entry until it
 * goes unused. Get stamps each entry with the current frame number and EndFrame moves that number
 * on, so ageing depends on EndFrame being called. Uploads and deletions go straight to OpenGL and
 * need its context current.
 */
#include "platform/render/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/render/gl.h"

namespace sp::render {
namespace {

// Counted in EndFrame calls: a text last asked for in frame 10 is still there in frame 130 and
// goes in frame 131.
constexpr std::uint64_t kKeepFrames = 120;

}  // namespace

TextCache::~TextCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.texture);
}

const TextCache::Entry* TextCache::Get(const std::string& text, int pixelSize, int wrapWidth,
                                       int lineAlign) {
  if (!open() || text.empty() || pixelSize <= 0) return nullptr;
  if (wrapWidth <= 0) lineAlign = 0;  // one line: nothing to align
  auto key = std::make_tuple(text, pixelSize, wrapWidth, lineAlign);
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture != 0 ? &it->second : nullptr;
  }
  // Stored before drawing, so a text that fails keeps texture 0 and later calls return nullptr
  // early instead of drawing again. Map nodes do not move, so a returned pointer holds until
  // EndFrame erases its entry.
  Entry& e = entries_[key];
  e.lastUsed = frame_;
  auto* font = static_cast<TTF_Font*>(metrics_.Font(pixelSize));
  if (font == nullptr) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  TTF_SetFontWrappedAlign(font, lineAlign == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                : lineAlign == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                 : TTF_WRAPPED_ALIGN_LEFT);
  SDL_Surface* drawn = wrapWidth > 0
                           ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                            static_cast<Uint32>(wrapWidth))
                           : TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (drawn == nullptr) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(drawn);
  if (rgba == nullptr) return nullptr;
  glGenTextures(1, &e.texture);
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Surface rows may be padded. OpenGL wants the row length in pixels, hence the pitch over 4
  // bytes; it goes back to 0 below because the setting would affect later uploads too.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  e.width = rgba->w;
  e.height = rgba->h;
  SDL_FreeSurface(rgba);
  return &e;
}

void TextCache::EndFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      if (it->second.texture != 0) glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sp::render

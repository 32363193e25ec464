/*
 * Writes RGBA pixels to a PNG or BMP file and reads them back, both through the stb libraries.
 * Their function bodies are compiled here because of the two IMPLEMENTATION macros, so a second
 * source file defining those would break linking.
 */
#include "platform/render/screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>

namespace sp::render {

std::string WriteImage(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& rgba) {
  // Both factors are widened before multiplying, so a large picture cannot overflow int. A 2 x 2
  // picture must bring exactly 16 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return "the picture is empty";
  // The length is tested first: on a shorter path size() - 4 would wrap and substr would throw.
  const bool bmp = path.size() >= 4 && [&] {
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".bmp";
  }();
  const int ok = bmp ? stbi_write_bmp(path.c_str(), width, height, 4, rgba.data())
                     : stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
  if (ok == 0) return "cannot write the picture " + path;
  return {};
}

bool ReadImage(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  int channels = 0;
  // The final 4 makes stb deliver RGBA whatever the file holds; `channels` only receives the
  // file's own count.
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (data == nullptr) return false;
  rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace sp::render

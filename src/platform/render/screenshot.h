#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sp::render {

// Writes RGBA rows (from the top) to `path`: a PNG, or a BMP when the name ends in ".bmp".
// Gives an empty text or one line saying why it could not.
std::string WriteImage(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& rgba);

// Reads a PNG or BMP back as RGBA rows; gives false when it cannot (tests of the pictures).
bool ReadImage(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace sp::render

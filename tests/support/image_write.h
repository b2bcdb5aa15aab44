#pragma once

#include <string>

#include <image_io.h>

namespace zt {

// Writes `image` as binary PGM (P5); false when the file cannot be written.
bool writePgm(const std::string& path, const zembra_tools::GrayImage& image);

// Writes `image` as 8-bit gray PNG; false when the file cannot be written.
bool writePng(const std::string& path, const zembra_tools::GrayImage& image);

// PNG when `path` ends in ".png", PGM otherwise.
bool writeImage(const std::string& path, const zembra_tools::GrayImage& image);

} // namespace zt

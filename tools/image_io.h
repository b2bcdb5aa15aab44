#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zembra_tools {

// An 8-bit gray image, rows stored one after another.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    uint8_t* row(int r) { return pixels.data() + static_cast<size_t>(r) * width; }
    // Row pointers as the decoders take them; valid while the image lives and is not resized.
    std::vector<uint8_t*> rowPointers();
};

// Loads PGM, PNG or JPEG and converts it to gray. On failure returns false and says why in `error`.
bool loadGray(const std::string& path, GrayImage& image, std::string& error);

}

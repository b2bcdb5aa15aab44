#include "image_io.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNM
#include <stb_image.h>

namespace zembra_tools {

std::vector<uint8_t*> GrayImage::rowPointers() {
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int r = 0; r < height; ++r) rows[static_cast<size_t>(r)] = row(r);
    return rows;
}

bool loadGray(const std::string& path, GrayImage& image, std::string& error) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 1);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = path + ": " + (why ? why : "cannot read image");
        return false;
    }
    image.width = w;
    image.height = h;
    image.pixels.assign(data, data + static_cast<size_t>(w) * h);
    stbi_image_free(data);
    return true;
}

}

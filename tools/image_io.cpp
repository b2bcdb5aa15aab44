/*
 * Loads image files into a GrayImage using stb_image, built here with only its PNG, JPEG and PNM
 * decoders. stb does the colour-to-gray conversion, and the result is copied into the image's own
 * vector. rowPointers hands out per-row addresses into that vector.
 */
#include "image_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The final 1 asks stb for one channel, converting colour to gray. channels receives the
    // file's own channel count.
    unsigned char* data = stbi_load_from_file(file, &w, &h, &channels, 1);
    // The file is closed before data is checked, so both the success and the failure paths release
    // it.
    std::fclose(file);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = path + ": not a readable PGM, PNG or JPEG image (" + (why ? why : "unknown format") + ")";
        return false;
    }
    image.width = w;
    image.height = h;
    // The w × h gray bytes are copied, so stb's buffer can be freed at once.
    image.pixels.assign(data, data + static_cast<size_t>(w) * h);
    stbi_image_free(data);
    return true;
}

}

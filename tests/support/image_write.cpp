/*
 * Writes a gray image to disk as binary PGM or, through stb_image_write, as PNG, after checking
 * that its size and pixel buffer agree. writeImage picks the format from the path's suffix.
 */
#include "image_write.h"

#include <fstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace zt {

namespace {

bool valid(const zembra_tools::GrayImage& image) {
    // Width is widened to size_t before the multiply so large sizes do not overflow int. An empty
    // or mismatched buffer makes every writer return false.
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * image.height;
}

} // namespace

bool writePgm(const std::string& path, const zembra_tools::GrayImage& image) {
    if (!valid(image)) return false;
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << image.width << ' ' << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()),
              static_cast<std::streamsize>(image.pixels.size()));
    // The stream state after the write reflects both open and write failures.
    return static_cast<bool>(out);
}

bool writePng(const std::string& path, const zembra_tools::GrayImage& image) {
    return valid(image) &&
           stbi_write_png(path.c_str(), image.width, image.height, 1, image.pixels.data(), image.width);
}

bool writeImage(const std::string& path, const zembra_tools::GrayImage& image) {
    // The match is case-sensitive: "a.PNG", and any path shorter than four characters, is written
    // as PGM.
    const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return png ? writePng(path, image) : writePgm(path, image);
}

} // namespace zt

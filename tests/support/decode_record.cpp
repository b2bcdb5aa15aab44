/*
 * Opens, for each run, an append-mode record file named by an environment variable, and starts its
 * line with the image's size and pixel hash.
 */
#include "support/decode_record.h"

#include <cstdlib>

namespace zt {

uint64_t pixelHash(const zembra_tools::GrayImage& image) {
    uint64_t hash = 1469598103934665603ull;
    for (const uint8_t pixel : image.pixels)
        hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}

RecordFile openDecodeRecord(const char* variable, const zembra_tools::GrayImage& image) {
    const char* path = std::getenv(variable);
    // An unset or empty variable gives a null file, and the callers then skip recording.
    if (path == nullptr || *path == '\0') return nullptr;
    RecordFile file(std::fopen(path, "a"));
    if (file)
        std::fprintf(file.get(), "%dx%d %016llx", image.width, image.height,
                     static_cast<unsigned long long>(pixelHash(image)));
    return file;
}

} // namespace zt

#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "image_io.h"

namespace zt {

// FNV-1a over an image's pixels: names the image in a decode record.
uint64_t pixelHash(const zembra_tools::GrayImage& image);

struct RecordFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using RecordFile = std::unique_ptr<std::FILE, RecordFileCloser>;

// When the environment variable `variable` names a file, opens it to append one decode's line and writes
// the image's size and hash first, so two builds can be compared decode by decode; null when recording
// is off or the file cannot be opened.
RecordFile openDecodeRecord(const char* variable, const zembra_tools::GrayImage& image);

} // namespace zt

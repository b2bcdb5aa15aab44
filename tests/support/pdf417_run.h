#pragma once

#include <string>
#include <vector>

#include <image_io.h>

#include "zembra/pdf417.h"

namespace zt {

// One TPDF417_Info record copied out of the handle, with its data as owned bytes.
struct Pdf417Record {
    TPDF417_Info info;
    std::string data;
};

struct Pdf417Run {
    int returned = 0; // Decode_PDF417_Bits
    TPDF417_ImageInfo image{};
    std::vector<Pdf417Record> records; // the reported symbols, or the failure record when none
};

// Option changes a test applies to a fresh handle: (property number, value) pairs.
using Pdf417Settings = std::vector<std::pair<int, int>>;

// Runs the PDF417 family's whole call sequence (connect, set options, decode, image information, one
// record per symbol, disconnect) on a copy of `image`; the caller's image is not changed.
Pdf417Run runPdf417(const zembra_tools::GrayImage& image, const Pdf417Settings& settings = {});

} // namespace zt

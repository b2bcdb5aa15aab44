#pragma once

#include <string>
#include <vector>

#include <image_io.h>

#include "zembra/datamatrix.h"

namespace zt {

// One Data Matrix record with its identifier and text copied out of the library's buffers.
struct DmSymbol {
    std::string identifier; // "]d1".."]d6", or "N/A" for an undecoded candidate
    std::string text;
    bool terminated = false; // a NUL follows the text in the library's buffer
    TDM_Info info;           // Text points into freed memory once the run is over
};

struct DmRun {
    int result = 0; // DecodeDM_Bits
    TDM_ImageInfo image{};
    std::vector<DmSymbol> symbols; // records 0 .. SymbolCount - 1
};

// Default options: one symbol, both polarities, normal reading, no grading.
TDM_OptMode dmOptions(int maxSymbols = 1, int searchEffort = 0, int mirror = 1, int qualityMask = 0,
                      int markingType = 0);

// Runs the family's whole call sequence (connect, options, decode, image information, records,
// delete, disconnect) on the image. The image is passed by reference: the dot-peen path may write
// into it.
DmRun runDataMatrix(zembra_tools::GrayImage& image, const TDM_OptMode& options);

} // namespace zt

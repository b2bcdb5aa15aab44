#pragma once

#include <string>
#include <vector>

#include <image_io.h>

#include "zembra/aztec.h"

namespace zt {

// What one Aztec decode reported, copied out of the library.
struct AztecRun {
    int returned = 0; // Decode_AZ_Bits
    TAZ_ImageInfo image{};
    bool hasRecord = false; // Get_AZ_Info gave a record
    AZ_Info info{};
    std::string text;         // the record's data (bytes, zeros included)
    int layersProp = 0;       // debug property 60
    int codewordsProp = 0;    // 61
    int codewordBitsProp = 0; // 62
    int dataWordsProp = 0;    // 63
    // Debug property 50 of modules (x, y), |x|, |y| <= moduleHalf, row by row from (-h, -h): 255 where
    // the module has the bullseye centre's colour. Empty unless asked for.
    int moduleHalf = -1;
    std::vector<int> modules;
    // With recording on: what the last candidate left in the debug properties (depth maximum, centres,
    // ring corners, ray edges, the bullseye map's module positions), so a change in which candidates
    // are examined shows in the record even when the decode's outcome is the same.
    std::string diagnostics;
    int module(int x, int y) const {
        return modules[static_cast<size_t>((y + moduleHalf) * (2 * moduleHalf + 1) + x + moduleHalf)];
    }
};

// Runs the Aztec family's whole call sequence (connect, create options, decode, image information,
// record, delete, disconnect) on `image`, which the family only reads. The decoder is made for the
// image's own size unless `maxRows` / `maxCols` are given. With moduleHalf >= 0 the module readings
// are copied too.
AztecRun runAztec(const zembra_tools::GrayImage& image, int maxRows = 0, int maxCols = 0,
                  int moduleHalf = -1);

} // namespace zt

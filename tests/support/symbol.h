#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <image_io.h>
#include <zint.h>

namespace zt {

// What to encode, in libzint's own terms (zint.h constants); no human-readable text is ever drawn.
struct SymbolSpec {
    int symbology = BARCODE_QRCODE; // BARCODE_*
    std::string data;               // bytes handed to zint as they are
    int option1 = -1;               // zint option_1 (e.g. QR error-correction level 1..4)
    int option2 = 0;                // zint option_2 (e.g. QR version, Data Matrix size)
    int option3 = 0;                // zint option_3 (e.g. DM_SQUARE, ZINT_FULL_MULTIBYTE)
    int inputMode = DATA_MODE;      // DATA_MODE, UNICODE_MODE, GS1_MODE, ... (may be or-ed with ESCAPE_MODE)
    int eci = 0;                    // 0 = no ECI
    int outputOptions = 0;          // READER_INIT, BARCODE_DOTTY_MODE, BARCODE_QUIET_ZONES, ...
    std::string primary;            // linear part of a composite symbol, or MaxiCode primary message
    int structIndex = 0;            // structured append: 1-based position, used when structCount >= 2
    int structCount = 0;            // structured append: number of symbols in the set
    std::string structId;           // structured append: optional set id (up to 32 ASCII characters)
    float height = 0;               // linear and stacked symbols: height in modules; 0 = zint's default
};

// The symbol as a grid of modules, row-major. Each of zint's rows spans as many matrix rows as its
// height in modules (rounded so that the heights add up to the symbol's total), so a linear symbol of
// height 50 becomes 50 identical rows and a matrix symbol keeps one matrix row per module row.
struct ModuleMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<uint8_t> dark; // rows * cols entries, 1 = dark module

    // False outside the grid, so callers can probe the quiet zone freely.
    bool at(int r, int c) const {
        return r >= 0 && c >= 0 && r < rows && c < cols && dark[static_cast<size_t>(r) * cols + c] != 0;
    }
};

// Encodes `spec` into a module grid. On failure returns false with zint's message in `error`;
// zint's warnings (e.g. a non-compliant height) are not failures.
bool encode(const SymbolSpec& spec, ModuleMatrix& matrix, std::string* error = nullptr);

// The module grid of `spec` for a test: a failed encode is reported as a test failure carrying zint's
// message, and the grid then comes back empty.
ModuleMatrix encodeOrFail(const SymbolSpec& spec);

// zint's own raster drawing (for four-state bars, guard bars and the like), ink 0 on paper 255.
// `scale` is zint's: 2 x scale pixels per module, so 0.5 gives one pixel per module.
bool encodeBitmap(const SymbolSpec& spec, float scale, zembra_tools::GrayImage& image,
                  std::string* error = nullptr);

} // namespace zt

#pragma once

#include <string>
#include <vector>

#include "image_io.h"
#include "support/symbol.h"
#include "zembra/linear.h"

namespace zt {

// One record of a linear decode, copied out of the library.
struct LinearSymbol {
    int rreason = 0;
    int type = 0;
    std::string ident; // the three-character symbology identifier, e.g. "]C0"
    std::string text;
    int corners[8] = {}; // row, column of the four corners
    int bestLine = 0;
    LINEAR_SCAN_LINE lines[10] = {};
    std::vector<std::string> lineTexts; // the texts the ten lines read
    LINEAR_QUALITY quality = {};
    LINEAR_POSTAL postal = {}; // the bar measurements of an Intelligent Mail or four-state read
};

// What a whole linear call sequence gave for one image.
struct LinearRun {
    int decodeResult = 0; // what Decode_L_Bits answered
    int count = 0;
    int rejReason = 0;
    int bReason = 0;
    std::vector<LinearSymbol> symbols;
};

// The options that Connect_L_Decoder's first handle carries.
TL_OptMode linearDefaults();

// Connects a decoder, creates a handle with `options`, decodes the image, reads every record and
// disconnects. The image is passed as row pointers and may be changed by the decode (inverted
// four-state images).
LinearRun runLinear(zembra_tools::GrayImage& image, const TL_OptMode& options);
LinearRun runLinear(zembra_tools::GrayImage& image);

// Element widths along the middle row of a linear symbol's module grid, from its first bar to its last,
// `module` pixels per module: what the engine's element-width stage hands the symbology decoders.
std::vector<float> elementWidths(const ModuleMatrix& matrix, float module = 3);

// Reads the image information and every record of the last decode through `handle`.
LinearRun readLinear(void* handle, int decodeResult);

} // namespace zt
